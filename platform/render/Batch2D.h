// The 2D batch: the triangles of one frame's UI (sprites, images, text), ordered by depth.
//
//     batch.Clear();
//     batch.DrawSprite(*atlas, *atlas->Find("Booster_icon"), {.transform = Transform2D::Translation({0,
//     200}), .depth = -10}); layout.Build(*font, "친구", {.pixelSize = 40, .outline = 3, .align =
//     TextAlign::Center}); batch.DrawText(layout, {.color = Color::white, .outlineColor = Color::black});
//     batch.Finish();            // sorts, then Vertices(), Indices() and Commands() are ready
//     renderer.Draw(batch, view);
//
// Units and axes are the caller's: the UI draws in UI-layer units (x right, y up, origin at the
// screen centre) and hands the visible rectangle to the renderer. Depth follows the UI camera:
// a smaller depth is nearer, so larger depths are drawn first; draws of equal depth keep the
// order they were made in. A draw's triangles never split across depths.
//
// This part is plain CPU work with no GL in it: a backend uploads the arrays and runs the
// commands in order. Each command names the picture it samples and the clip rectangle (scissor)
// in force, and says by its mode how to read the picture: sprites multiply the picture by their
// tint; text reads a glyph page (red fill, green outline) and mixes its two colours.
//
// The buffers are kept between frames, so a steady UI allocates nothing after the first frames.
// With designated initialisers, name `.transform` first (`{.transform = {}, .depth = 3}`): GCC's
// -Wextra warns when leading members are left out.
#pragma once

#include "platform/core/Color.h"
#include "platform/core/Vector2.h"
#include "platform/render/Image.h"
#include "platform/render/SpriteAtlas.h"
#include "platform/render/TextLayout.h"

#include <cstdint>
#include <vector>

namespace dv {

struct Rect2D {
    float x = 0.0f; // left
    float y = 0.0f; // bottom
    float width = 0.0f;
    float height = 0.0f;

    float Right() const { return x + width; }
    float Top() const { return y + height; }
    bool operator==(const Rect2D&) const = default;
};

// x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct Transform2D {
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, tx = 0.0f, ty = 0.0f;

    static Transform2D Translation(Vector2 offset) { return {1.0f, 0.0f, 0.0f, 1.0f, offset.x, offset.y}; }
    // Scale, then rotate (degrees, counter-clockwise), then move.
    static Transform2D TRS(Vector2 position, float degrees, Vector2 scale);
    Vector2 Apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // This transform after `inner`: (*this * inner).Apply(p) == Apply(inner.Apply(p)).
    Transform2D operator*(const Transform2D& inner) const;
};

enum class FillMethod : uint8_t {
    None,
    Horizontal, // keeps the left share (the right share when inverted)
    Vertical,   // keeps the bottom share (the top share when inverted)
    Radial360,  // a pie from 12 o'clock, clockwise (counter-clockwise when inverted)
};

struct SpriteDraw {
    Transform2D transform;      // where the sprite's pivot goes, and its rotation and scale
    Vector2 size{-1.0f, -1.0f}; // drawn size in batch units; negative: the sprite's pixel size
    Color tint = Color::white;
    float depth = 0.0f;
    bool sliced = false; // stretch by the 9-slice borders (when the sprite has them)
    FillMethod fill = FillMethod::None;
    float fillAmount = 1.0f; // 0..1
    bool fillInvert = false;
};

struct TextDraw {
    Transform2D transform; // where the layout's origin goes
    Color color = Color::white;
    Color outlineColor = Color::black; // used when the layout was built with an outline
    float depth = 0.0f;
};

enum class BatchMode : uint8_t { Sprite = 0, Text = 1 };

struct Vertex2D {
    float x = 0.0f;
    float y = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    uint8_t color[4] = {255, 255, 255, 255}; // tint, or the text fill colour
    uint8_t outline[4] = {0, 0, 0, 0};       // text outline colour
    float mode = 0.0f;                       // BatchMode as a number
};

// One draw call. Sprites sample `texture` and text samples `glyphs`, so a run of draws that
// alternates between the sprites of one atlas and the text of one glyph page (a marker's frame,
// its label, the next marker's frame...) stays one command; `mode` is its first draw's.
struct BatchCommand {
    const Image* texture = nullptr; // the picture of its sprites (for a command of text only, its page)
    BatchMode mode = BatchMode::Sprite;
    const Image* glyphs = nullptr; // the glyph page of its text; nullptr when it holds none
    bool clipped = false;
    Rect2D clip;             // batch units, when clipped
    uint32_t firstIndex = 0; // into Indices()
    uint32_t indexCount = 0;
};

class Batch2D {
public:
    Batch2D();

    // Forgets the last frame's draws (keeps the memory).
    void Clear();

    // Draws after this are cut to `rect` (batch units, axis-aligned), until ClearClip().
    void SetClip(const Rect2D& rect);
    void ClearClip();

    void DrawSprite(const SpriteAtlas& atlas, const Sprite& sprite, const SpriteDraw& draw);
    // A whole picture, or the `uv` part of it, over `rect` in the transform's space (a texture
    // widget, a downloaded banner). v runs down the picture.
    void DrawImage(const Image& image, const Transform2D& transform, const Rect2D& rect, Color tint,
                   float depth, const Rect2D& uv = {0.0f, 0.0f, 1.0f, 1.0f});
    // A plain rectangle in one colour.
    void DrawRect(const Transform2D& transform, const Rect2D& rect, Color color, float depth);
    // Every glyph of the layout. The font that built the layout must outlive the frame.
    void DrawText(const Font& font, const TextLayout& layout, const TextDraw& draw);

    // Sorts by depth and builds the commands. Draw calls after Finish start a new frame's worth
    // only after Clear().
    void Finish();

    const std::vector<Vertex2D>& Vertices() const { return m_vertices; }
    const std::vector<uint32_t>& Indices() const { return m_indices; }
    const std::vector<BatchCommand>& Commands() const { return m_commands; }

    // A 2×2 white picture; DrawRect samples it.
    static const Image& WhiteImage();

private:
    struct Piece {
        float depth = 0.0f;
        uint32_t order = 0;
        const Image* texture = nullptr;
        BatchMode mode = BatchMode::Sprite;
        int clip = -1;
        uint32_t firstIndex = 0; // into m_pieceIndices
        uint32_t indexCount = 0;
    };
    struct Corner {
        Vector2 position; // local
        Vector2 uv;
    };

    void BeginPiece(const Image* texture, BatchMode mode, float depth);
    void EndPiece();
    uint32_t AddVertex(const Transform2D& transform, Vector2 local, Vector2 uv, const uint8_t color[4],
                       const uint8_t outline[4], BatchMode mode);
    // An axis-aligned quad in local space, cut to `keep` (local space too); UVs follow the cut.
    void AddQuad(const Transform2D& transform, const Rect2D& local, const Rect2D& uv, const Rect2D* keep,
                 const uint8_t color[4], const uint8_t outline[4], BatchMode mode);
    void AddRadial(const Transform2D& transform, const Rect2D& local, const Rect2D& uv, float amount,
                   bool invert, const uint8_t color[4]);

    std::vector<Vertex2D> m_vertices;
    std::vector<uint32_t> m_pieceIndices; // in draw order
    std::vector<uint32_t> m_indices;      // in depth order, after Finish
    std::vector<Piece> m_pieces;
    std::vector<Piece> m_sorted;
    std::vector<Rect2D> m_clips;
    std::vector<BatchCommand> m_commands;
    int m_currentClip = -1;
    Piece m_open;
};

} // namespace dv
