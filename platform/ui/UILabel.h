// Labels: UTF-8 text (Hangul included) in one font, size and colour, with an optional outline.
//
//     label->text = "KILLS : 3";          // laid out again on the next draw or size query
//
// Template fields (plus UIWidget's width, height, pivot, color, depth):
//   text           UTF-8 string ("\n" breaks a line), default ""
//   font           font resource path, default "Fonts/NanumGothicBold"
//   fontSize       int pixels of the glyph pages = UI units at scale 1, default 32 (1..256)
//   alignment      "Left", "Center" or "Right" (or 0, 1, 2), default "Center": where each line
//                  sits across the widget's width
//   effect         "None" or "Outline" (or 0, 1), default "None"
//   effectDistance int outline thickness in pixels, default 2 (0..16)
//   effectColor    outline colour, default black
//   overflow       how the text and the rectangle relate (default "ResizeFreely"):
//                    "ResizeFreely"  width and height follow the text; no wrapping
//                    "ResizeHeight"  wraps at `width`; height follows the text
//                    "ClampContent"  wraps at `width`; the rectangle stays as it is
//                    "ShrinkContent" wraps at `width`; the font size shrinks (down to 1) until
//                                    the text fits the rectangle
//   spacingY       float, extra multiple of the line height between lines, default 0
//
// The text block sits in the widget's rectangle: across by `alignment`, up and down by the
// pivot's row (top pivots: text from the top; middle: centred; bottom: from the bottom).
// A missing font logs once and draws nothing; sizes then read as 0.
#pragma once

#include "platform/ui/UIPathCache.h"
#include "platform/ui/UIWidget.h"

#include "platform/render/TextLayout.h"

#include <string>

namespace dv {

class Font;

enum class UILabelEffect : uint8_t { None, Outline };
enum class UILabelOverflow : uint8_t { ResizeFreely, ResizeHeight, ClampContent, ShrinkContent };

class UILabel : public UIWidget {
public:
    static constexpr const char* kDefaultFont = "Fonts/NanumGothicBold";

    std::string text;
    std::string font = kDefaultFont;
    int fontSize = 32;
    TextAlign alignment = TextAlign::Center;
    UILabelEffect effect = UILabelEffect::None;
    int effectDistance = 2;
    Color effectColor = Color::black;
    UILabelOverflow overflow = UILabelOverflow::ResizeFreely;
    float spacingY = 0.0f;

    // Lays the text out now if anything changed since the last layout (and, for ResizeFreely and
    // ResizeHeight, updates width and height). Drawing and the queries below call it.
    void UpdateLayout();
    // Size of the laid-out text block in the object's local units.
    Vector2 PrintedSize();
    // The font size actually used (smaller than fontSize when ShrinkContent had to shrink).
    int FinalFontSize();
    const TextLayout& Layout();
    // The loaded font; nullptr when `font` names none.
    Font* LoadedFont();

    // Fits the rectangle to the text (as ResizeFreely does once).
    void MakePixelPerfect() override;
    void Fill(Batch2D& batch, const Transform2D& toBatch, float alpha, float order) override;
    void Settle() override { UpdateLayout(); }

private:
    TextStyle StyleFor(int pixelSize) const;

    TextLayout m_layout;
    uicache::PathCache<Font> m_font;
    // Inputs of the last layout; a change of any of them lays the text out again.
    std::string m_laidText;
    int m_laidSize = -1;
    int m_laidOutline = -1;
    TextAlign m_laidAlign = TextAlign::Left;
    UILabelOverflow m_laidOverflow = UILabelOverflow::ResizeFreely;
    float m_laidWidth = -1.0f;
    float m_laidHeight = -1.0f;
    float m_laidSpacing = 0.0f;
    int m_finalSize = 0;
};

} // namespace dv
