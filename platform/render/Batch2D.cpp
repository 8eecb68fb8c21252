/*
 * Turns draw calls for sprites, images, rectangles and text into transformed vertices and index
 * runs, then orders these by depth and joins neighbours into few draw commands. A draw opens a
 * piece, appends its quads or its pie triangles, and closes the piece, which records its depth,
 * picture, clip and index range. Finish sorts the pieces and copies their index runs into the
 * final order, while the vertices stay where they were written. Pieces hold plain pointers to
 * pictures and indices into the clip list, so the pictures must live until the commands have been
 * used. Start a frame with Clear, and read the commands after Finish.
 */
#include "platform/render/Batch2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dv {

namespace {

// Out-of-range channels are clamped before scaling, because a value above 1 would not fit the
// byte. Rounding is to nearest, so 0.5 gives 127.5 and is stored as 128.
void PackColor(const Color& color, uint8_t out[4]) {
    auto channel = [](float v) {
        return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    out[0] = channel(color.r);
    out[1] = channel(color.g);
    out[2] = channel(color.b);
    out[3] = channel(color.a);
}

constexpr uint8_t kNoOutline[4] = {0, 0, 0, 0};

} // namespace

// The first two numbers are the image of the x axis, the next two that of the y axis. With 90
// degrees and scale (2, 1) they are about (0, 2) and (-1, 0), so the local point (1, 0) lands 2
// units above the position.
Transform2D Transform2D::TRS(Vector2 position, float degrees, Vector2 scale) {
    const float radians = degrees * Mathf::kDeg2Rad;
    const float cosine = std::cos(radians);
    const float sine = std::sin(radians);
    return {cosine * scale.x, sine * scale.x, -sine * scale.y, cosine * scale.y, position.x, position.y};
}

// The inner offset passes through this transform's linear part before the outer offset is added.
// With an outer scale of 2 and tx 10, an inner tx of 3 becomes 2 * 3 + 10 = 16.
Transform2D Transform2D::operator*(const Transform2D& inner) const {
    return {a * inner.a + c * inner.b, b * inner.a + d * inner.b,        a * inner.c + c * inner.d,
            b * inner.c + d * inner.d, a * inner.tx + c * inner.ty + tx, b * inner.tx + d * inner.ty + ty};
}

Batch2D::Batch2D() {
    Clear();
}

// Built once, on the first call, and shared by all batches. Its address never changes, which lets
// Finish join neighbouring rectangles, since it compares pictures by pointer.
const Image& Batch2D::WhiteImage() {
    static const Image white = [] {
        Image image(2, 2, PixelFormat::RGBA8);
        std::memset(image.Data(), 255, image.ByteSize());
        return image;
    }();
    return white;
}

void Batch2D::Clear() {
    m_vertices.clear();
    m_pieceIndices.clear();
    m_indices.clear();
    m_pieces.clear();
    m_sorted.clear();
    m_clips.clear();
    m_commands.clear();
    // The clip list was just emptied, so an index kept from the last frame would point at nothing
    // or at a later, unrelated rectangle.
    m_currentClip = -1;
}

// The rectangle is appended rather than overwritten, because earlier pieces still refer to theirs
// by index. It replaces the clip in force and is not intersected with it.
void Batch2D::SetClip(const Rect2D& rect) {
    m_clips.push_back(rect);
    m_currentClip = static_cast<int>(m_clips.size()) - 1;
}

void Batch2D::ClearClip() {
    m_currentClip = -1;
}

// There is a single open piece, so pieces cannot nest: each BeginPiece needs its EndPiece before
// the next one. The clip is captured here, so a later SetClip does not affect this piece.
void Batch2D::BeginPiece(const Image* texture, BatchMode mode, float depth) {
    m_open = {};
    m_open.depth = depth;
    m_open.order = static_cast<uint32_t>(m_pieces.size());
    m_open.texture = texture;
    m_open.mode = mode;
    m_open.clip = m_currentClip;
    m_open.firstIndex = static_cast<uint32_t>(m_pieceIndices.size());
}

void Batch2D::EndPiece() {
    m_open.indexCount = static_cast<uint32_t>(m_pieceIndices.size()) - m_open.firstIndex;
    // A piece whose quads were all cut away or empty is dropped here and never becomes a command.
    if (m_open.indexCount > 0) {
        m_pieces.push_back(m_open);
    }
}

// Applies the transform on the CPU, so draws with different transforms can share a command. The
// returned index counts from the start of the whole vertex array, which is why Finish can move
// index runs without rebasing them.
uint32_t Batch2D::AddVertex(const Transform2D& transform, Vector2 local, Vector2 uv, const uint8_t color[4],
                            const uint8_t outline[4], BatchMode mode) {
    Vertex2D vertex;
    const Vector2 p = transform.Apply(local);
    vertex.x = p.x;
    vertex.y = p.y;
    vertex.u = uv.x;
    vertex.v = uv.y;
    std::memcpy(vertex.color, color, 4);
    std::memcpy(vertex.outline, outline, 4);
    // Stored per vertex because one command may mix sprites and text.
    vertex.mode = static_cast<float>(mode);
    m_vertices.push_back(vertex);
    return static_cast<uint32_t>(m_vertices.size()) - 1;
}

void Batch2D::AddQuad(const Transform2D& transform, const Rect2D& local, const Rect2D& uv, const Rect2D* keep,
                      const uint8_t color[4], const uint8_t outline[4], BatchMode mode) {
    float x0 = local.x;
    float y0 = local.y;
    float x1 = local.Right();
    float y1 = local.Top();
    if (keep != nullptr) {
        x0 = std::max(x0, keep->x);
        y0 = std::max(y0, keep->y);
        x1 = std::min(x1, keep->Right());
        y1 = std::min(y1, keep->Top());
    }
    // Besides skipping quads with nothing left to show, this guards the divisions by width and
    // height below.
    if (x1 <= x0 || y1 <= y0 || local.width <= 0.0f || local.height <= 0.0f) {
        return;
    }
    // Texture coordinates are measured against the uncut rectangle, so a cut crops the picture
    // instead of squeezing it. With local x from 0 to 100 and u from 0.2 to 0.6, a cut at x = 50
    // gives u = 0.4. A negative uv height works too and flips the picture vertically.
    auto uvAt = [&](float x, float y) {
        return Vector2{uv.x + (x - local.x) / local.width * uv.width,
                       uv.y + (y - local.y) / local.height * uv.height};
    };
    const uint32_t first = AddVertex(transform, {x0, y0}, uvAt(x0, y0), color, outline, mode);
    AddVertex(transform, {x1, y0}, uvAt(x1, y0), color, outline, mode);
    AddVertex(transform, {x1, y1}, uvAt(x1, y1), color, outline, mode);
    AddVertex(transform, {x0, y1}, uvAt(x0, y1), color, outline, mode);
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) {
        m_pieceIndices.push_back(first + i);
    }
}

// Expects an amount strictly between 0 and 1 and a rectangle of positive size; DrawSprite checks
// both before calling.
void Batch2D::AddRadial(const Transform2D& transform, const Rect2D& local, const Rect2D& uv, float amount,
                        bool invert, const uint8_t color[4]) {
    // Angles run clockwise from 12 o'clock over the square [-1, 1]², then stretch to the rect.
    // The outline of the pie is centre, start, the corners passed, end: a fan from the centre.
    const float sweep = amount * 360.0f;
    auto pointAt = [&](float degrees) {
        const float radians = degrees * Mathf::kDeg2Rad;
        float dx = std::sin(radians);
        const float dy = std::cos(radians);
        if (invert) {
            dx = -dx;
        }
        // Dividing by the larger component pushes the direction out to the edge of the square: at
        // 45 degrees both are about 0.707, which gives the corner (1, 1). The larger one is never
        // below about 0.707, so the division cannot hit zero.
        const float scale = 1.0f / std::max(std::fabs(dx), std::fabs(dy));
        return Vector2{local.x + (dx * scale + 1.0f) * 0.5f * local.width,
                       local.y + (dy * scale + 1.0f) * 0.5f * local.height};
    };
    auto uvAt = [&](Vector2 p) {
        return Vector2{uv.x + (p.x - local.x) / local.width * uv.width,
                       uv.y + (p.y - local.y) / local.height * uv.height};
    };
    const Vector2 centre{local.x + local.width * 0.5f, local.y + local.height * 0.5f};
    const uint32_t centreIndex =
        AddVertex(transform, centre, uvAt(centre), color, kNoOutline, BatchMode::Sprite);
    uint32_t previous =
        AddVertex(transform, pointAt(0.0f), uvAt(pointAt(0.0f)), color, kNoOutline, BatchMode::Sprite);
    // Each step adds one triangle, up to the next corner or the end of the sweep. For an amount of
    // 0.5 the sweep is 180, so the points are at 45, 135 and 180 degrees. The final 360 closes the
    // stretch after the last corner.
    for (float corner : {45.0f, 135.0f, 225.0f, 315.0f, 360.0f}) {
        const float angle = std::min(corner, sweep);
        const Vector2 p = pointAt(angle);
        const uint32_t next = AddVertex(transform, p, uvAt(p), color, kNoOutline, BatchMode::Sprite);
        m_pieceIndices.push_back(centreIndex);
        // Clockwise on screen is the reverse winding; keep counter-clockwise triangles for
        // backends that cull, although ours does not.
        if (invert) {
            m_pieceIndices.push_back(previous);
            m_pieceIndices.push_back(next);
        } else {
            m_pieceIndices.push_back(next);
            m_pieceIndices.push_back(previous);
        }
        previous = next;
        // Stopping on equality avoids an empty triangle when the sweep ends exactly on a corner,
        // as 0.125 does at 45 degrees.
        if (corner >= sweep) {
            break;
        }
    }
}

void Batch2D::DrawSprite(const SpriteAtlas& atlas, const Sprite& sprite, const SpriteDraw& draw) {
    // One negative component is enough to take both from the sprite: {50, -1} draws at the
    // sprite's own size.
    const Vector2 size = (draw.size.x < 0.0f || draw.size.y < 0.0f) ? sprite.Size() : draw.size;
    const float amount = draw.fill == FillMethod::None ? 1.0f : std::clamp(draw.fillAmount, 0.0f, 1.0f);
    if (size.x <= 0.0f || size.y <= 0.0f || amount <= 0.0f || draw.tint.a <= 0.0f) {
        return;
    }
    uint8_t color[4];
    PackColor(draw.tint, color);
    // Places the pivot at the local origin, so that rotation and scale turn about it. A width of
    // 100 with pivot x 0.5 spans -50 to 50.
    const Rect2D local{-sprite.pivot.x * size.x, -sprite.pivot.y * size.y, size.x, size.y};
    // Local bottom maps to the sprite's bottom row (v1), local top to its top row (v0).
    const Rect2D uv{sprite.u0, sprite.v1, sprite.u1 - sprite.u0, sprite.v0 - sprite.v1};

    BeginPiece(&atlas.GetImage(), BatchMode::Sprite, draw.depth);
    // A partial radial fill returns before the 9-slice code, so it stretches the whole sprite even
    // when slicing was asked for. A full one falls through and is drawn like an unfilled sprite.
    if (draw.fill == FillMethod::Radial360 && amount < 1.0f) {
        AddRadial(draw.transform, local, uv, amount, draw.fillInvert, color);
        EndPiece();
        return;
    }
    // Linear fills only narrow this window; the geometry and its texture mapping stay those of the
    // full sprite. With width 200, amount 0.25 and inversion, the window is the rightmost 50
    // units.
    Rect2D keep = local;
    if (draw.fill == FillMethod::Horizontal) {
        keep.width = local.width * amount;
        if (draw.fillInvert) {
            keep.x = local.Right() - keep.width;
        }
    } else if (draw.fill == FillMethod::Vertical) {
        keep.height = local.height * amount;
        if (draw.fillInvert) {
            keep.y = local.Top() - keep.height;
        }
    }
    if (!draw.sliced || !sprite.border.Any()) {
        AddQuad(draw.transform, local, uv, &keep, color, kNoOutline, BatchMode::Sprite);
        EndPiece();
        return;
    }

    // 9-slice: corners keep their pixel size, edges stretch one way, the centre both. When the
    // drawn size is smaller than two borders, the borders shrink in proportion.
    SpriteBorder border = sprite.border;
    const float horizontal = border.left + border.right;
    // Borders of 30 and 10 in a width of 20 are halved to 15 and 5. The middle column then has
    // practically no width, and AddQuad drops cells without a positive size.
    if (horizontal > size.x) {
        border.left *= size.x / horizontal;
        border.right *= size.x / horizontal;
    }
    const float vertical = border.bottom + border.top;
    if (vertical > size.y) {
        border.bottom *= size.y / vertical;
        border.top *= size.y / vertical;
    }
    const float xs[4] = {local.x, local.x + border.left, local.Right() - border.right, local.Right()};
    const float ys[4] = {local.y, local.y + border.bottom, local.Top() - border.top, local.Top()};
    const float texelU = (sprite.u1 - sprite.u0) / static_cast<float>(sprite.width);
    const float texelV = (sprite.v1 - sprite.v0) / static_cast<float>(sprite.height);
    // These use the sprite's unshrunk borders, so a shrunken corner still shows its whole artwork.
    // The v list starts at v1 because rows are built from the bottom up.
    const float us[4] = {sprite.u0, sprite.u0 + sprite.border.left * texelU,
                         sprite.u1 - sprite.border.right * texelU, sprite.u1};
    const float vs[4] = {sprite.v1, sprite.v1 - sprite.border.bottom * texelV,
                         sprite.v0 + sprite.border.top * texelV, sprite.v0};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const Rect2D cell{xs[column], ys[row], xs[column + 1] - xs[column], ys[row + 1] - ys[row]};
            const Rect2D cellUv{us[column], vs[row], us[column + 1] - us[column], vs[row + 1] - vs[row]};
            // Every cell is cut by the same window, so a partial fill runs straight across the
            // cell boundaries.
            AddQuad(draw.transform, cell, cellUv, &keep, color, kNoOutline, BatchMode::Sprite);
        }
    }
    EndPiece();
}

void Batch2D::DrawImage(const Image& image, const Transform2D& transform, const Rect2D& rect, Color tint,
                        float depth, const Rect2D& uv) {
    if (image.Empty() || tint.a <= 0.0f) {
        return;
    }
    uint8_t color[4];
    PackColor(tint, color);
    BeginPiece(&image, BatchMode::Sprite, depth);
    // The caller's v runs down while local y runs up, so the range is reversed: the default {0, 0,
    // 1, 1} becomes {0, 1, 1, -1}, and the rectangle's bottom edge samples v = 1.
    AddQuad(transform, rect, {uv.x, uv.y + uv.height, uv.width, -uv.height}, nullptr, color, kNoOutline,
            BatchMode::Sprite);
    EndPiece();
}

void Batch2D::DrawRect(const Transform2D& transform, const Rect2D& rect, Color color, float depth) {
    // The centre of the white picture, so that filtering never reaches an edge.
    DrawImage(WhiteImage(), transform, rect, color, depth, {0.25f, 0.25f, 0.5f, 0.5f});
}

void Batch2D::DrawText(const Font& font, const TextLayout& layout, const TextDraw& draw) {
    uint8_t color[4];
    uint8_t outline[4];
    PackColor(draw.color, color);
    // Without an outline the green channel equals the red one; a clear outline colour makes the
    // shader's mix give the plain fill.
    PackColor(layout.Style().outline > 0 ? draw.outlineColor : Color::clear, outline);
    // Tests the packed alphas, so one that rounds to zero counts as invisible. Text with a clear
    // fill is still drawn if its outline shows.
    if (color[3] == 0 && outline[3] == 0) {
        return;
    }
    constexpr float kInversePage = 1.0f / static_cast<float>(Font::kPageSize);
    const auto& pages = font.Pages();
    int openPage = -1;
    for (const PlacedGlyph& placed : layout.Glyphs()) {
        const Glyph& glyph = placed.glyph;
        // A glyph without a valid page is skipped, and the page already open stays open for the
        // glyphs after it.
        if (glyph.page < 0 || static_cast<size_t>(glyph.page) >= pages.size()) {
            continue;
        }
        // Glyphs of one run may sit on several pages; each page is its own piece at the same depth.
        if (glyph.page != openPage) {
            if (openPage >= 0) {
                EndPiece();
            }
            BeginPiece(pages[static_cast<size_t>(glyph.page)].get(), BatchMode::Text, draw.depth);
            openPage = glyph.page;
        }
        // The glyph's top is measured up from the baseline, while a rectangle starts at its
        // bottom. With baseline 100, top 30 and height 40, the quad spans y from 90 to 130.
        const Rect2D quad{placed.penX + static_cast<float>(glyph.left),
                          placed.baseline + static_cast<float>(glyph.top - glyph.height),
                          static_cast<float>(glyph.width), static_cast<float>(glyph.height)};
        const Rect2D uv{static_cast<float>(glyph.x) * kInversePage,
                        static_cast<float>(glyph.y + glyph.height) * kInversePage,
                        static_cast<float>(glyph.width) * kInversePage,
                        -static_cast<float>(glyph.height) * kInversePage};
        AddQuad(draw.transform, quad, uv, nullptr, color, outline, BatchMode::Text);
    }
    if (openPage >= 0) {
        EndPiece();
    }
}

void Batch2D::Finish() {
    // Sorting a copy leaves the recorded pieces in draw order, so calling Finish again rebuilds
    // the same result.
    m_sorted = m_pieces;
    // Larger depths come first and so are painted underneath. The sort must be stable, or
    // overlapping draws of equal depth could swap places.
    std::stable_sort(m_sorted.begin(), m_sorted.end(),
                     [](const Piece& a, const Piece& b) { return a.depth > b.depth; });
    m_indices.clear();
    m_commands.clear();
    for (const Piece& piece : m_sorted) {
        const bool clipped = piece.clip >= 0;
        const Rect2D clip = clipped ? m_clips[static_cast<size_t>(piece.clip)] : Rect2D{};
        const auto first = static_cast<uint32_t>(m_indices.size());
        // Runs are laid end to end in paint order, so a joined command stays one contiguous range
        // and only its count has to grow.
        m_indices.insert(m_indices.end(), m_pieceIndices.begin() + piece.firstIndex,
                         m_pieceIndices.begin() + piece.firstIndex + piece.indexCount);
        const bool text = piece.mode == BatchMode::Text;
        if (!m_commands.empty()) {
            BatchCommand& last = m_commands.back();
            // A text-only command names its page as its texture too; a sprite joining it brings
            // its own picture.
            const bool textOnly =
                last.glyphs != nullptr && last.texture == last.glyphs && last.mode == BatchMode::Text;
            // Sprite A, text on page P, then sprite A again make one command; a sprite B or text
            // on page Q after that starts a new one. Only the last command is considered, since
            // joining an earlier one would change the paint order.
            const bool fits = text ? (last.glyphs == nullptr || last.glyphs == piece.texture)
                                   : (last.texture == piece.texture || textOnly);
            // Clips are compared by value, so setting an equal rectangle again does not split the
            // command.
            if (fits && last.clipped == clipped && (!clipped || last.clip == clip)) {
                if (text) {
                    last.glyphs = piece.texture;
                } else {
                    // Changes something only for a text-only command, whose page gives way to the
                    // sprite's picture; the page itself remains in `glyphs`.
                    last.texture = piece.texture;
                }
                last.indexCount += piece.indexCount;
                continue;
            }
        }
        m_commands.push_back({piece.texture, piece.mode, text ? piece.texture : nullptr, clipped, clip, first,
                              piece.indexCount});
    }
}

} // namespace dv
