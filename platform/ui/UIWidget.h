// Widgets: the things a UI panel draws. The base holds the rectangle, colour and depth that
// every widget has; labels, sprites and textures derive from it.
//
// Template fields (also inherited by UILabel, UISprite and UITexture):
//   width, height   size in the object's local UI units (float, default 100 × 100; at least 0)
//   pivot           the point of the rectangle that sits on the object's position: "TopLeft",
//                   "Top", "TopRight", "Left", "Center", "Right", "BottomLeft", "Bottom",
//                   "BottomRight" or its number in that order (default "Center")
//   color           [r, g, b] or [r, g, b, a], 0..1 (default white); alpha fades the widget
//   depth           int, default 0: order inside the widget's panel; a larger depth is drawn
//                   later, on top, and takes touches first
//
// A widget belongs to its nearest UIPanel (on its own object or above it). Drawing order:
// panels farther from the UI camera first (their local z along the camera's view; smaller is
// nearer), then by panel depth, then by widget depth, then in tree order. Widgets outside any
// panel are drawn as if their panel had their own z and depth 0.
#pragma once

#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/Matrix4x4.h"
#include "platform/core/Vector2.h"
#include "platform/render/Batch2D.h"

#include <cstdint>

namespace dv {

class UIPanel;

enum class UIPivot : uint8_t { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

// The pivot as a fraction of the rectangle, from its bottom-left corner (Center is (0.5, 0.5)).
Vector2 PivotOffset(UIPivot pivot);

class UIWidget : public Component {
public:
    static constexpr ComponentKind kKind = ComponentKind::UIWidget;
    using KindClass = UIWidget;
    UIWidget() { MarkKind(kKind); }

    float width = 100.0f;
    float height = 100.0f;
    UIPivot pivot = UIPivot::Center;
    Color color = Color::white;
    int depth = 0;

    // The rectangle in the object's local units: the pivot at (0, 0).
    Rect2D LocalRect() const;
    // Sets width and height (negative values count as 0).
    void SetDimensions(float w, float h);
    // Resizes to the natural pixel size of what the widget shows (a sprite's or an image's size,
    // a label's printed text); the base keeps its size.
    virtual void MakePixelPerfect() {}

    // The nearest panel: on this object or the closest one above it; nullptr when none.
    UIPanel* Panel() const;
    // color.a times the alpha of every panel above the widget.
    float FinalAlpha() const;

    // Adds the widget's draws to `batch`. `toBatch` maps the object's local units (x, y) into
    // batch units; `alpha` is the panel alpha to multiply in; `order` is the draw depth to pass.
    virtual void Fill(Batch2D& batch, const Transform2D& toBatch, float alpha, float order) {
        (void)batch;
        (void)toBatch;
        (void)alpha;
        (void)order;
    }
    // What Fill works out on the way besides the draws (a label's layout, which may resize it; a
    // sprite's lookup in its atlas), for frames whose batch nobody draws.
    virtual void Settle() {}

    // From the widget's local space into that of `frame` (a UI camera's transform), as
    // uigeom::LocalTo works it out; kept while neither world matrix it is made of is built anew
    // (the UI batch asks for it every frame, and most widgets stand still).
    const Matrix4x4& ToFrame(const Transform& frame) const;

private:
    mutable uint64_t m_frameStamp = 0; // Transform::WorldMatrixStamp values; 0 is never one
    mutable uint64_t m_ownStamp = 0;
    mutable Matrix4x4 m_toFrame;

protected:
    // `color` with its alpha multiplied by `alpha` (the panel alpha Fill is given).
    Color Tinted(float alpha) const {
        Color tint = color;
        tint.a *= alpha;
        return tint;
    }
};

} // namespace dv
