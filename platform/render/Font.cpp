/*
 * Turns code points into glyphs drawn on shared two-channel pages, with red for the fill and green
 * for the fill plus its outline. GetGlyph looks in a small table of recent glyphs, then in the
 * map, and on a miss has Rasterise load the outline, render it and find room through Place.
 * GetGlyphMetrics uses the same caches but stops after loading, so measuring text takes no page
 * room. They all share one FreeType face, which has a single current size and a single glyph slot,
 * so the size has to be set before each load and the slot read before the next one.
 */
#include "platform/render/Font.h"

#include "platform/core/Log.h"
#include "platform/render/Utf8.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <stb_rect_pack.h>

#include <algorithm>
#include <mutex>

namespace dv {

// The three FreeType handles behind a font. The face and stroker were made from the library, so
// they are released before it; the null checks let a font that failed halfway be destroyed as
// well.
struct Font::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Stroker stroker = nullptr;

    ~Face() {
        if (stroker != nullptr) {
            FT_Stroker_Done(stroker);
        }
        if (face != nullptr) {
            FT_Done_Face(face);
        }
        if (library != nullptr) {
            FT_Done_FreeType(library);
        }
    }
};

// The skyline packer of one glyph page. Glyphs are packed one at a time as they are first used.
struct Font::Page {
    stbrp_context context{};
    // The packing context keeps pointers into this vector, so it must not be resized, nor a Page
    // copied or moved, once the context is set up.
    std::vector<stbrp_node> nodes;

    // One node for each pixel of page width lets the packer place rectangles to the pixel without
    // running out of nodes.
    Page() : nodes(kPageSize) { stbrp_init_target(&context, kPageSize, kPageSize, nodes.data(), kPageSize); }
};

namespace {

// One pixel of empty space around every glyph so that linear filtering never reads a neighbour.
constexpr int kGlyphPadding = 1;

// Code point in the low 32 bits, size from bit 32, outline from bit 48: 'A' at size 24 with
// outline 2 is 0x0002001800000041. The callers clamp first, since a negative size would spill over
// the outline bits.
uint64_t GlyphKey(char32_t codePoint, int pixelSize, int outline) {
    return static_cast<uint64_t>(codePoint) | (static_cast<uint64_t>(pixelSize) << 32) |
           (static_cast<uint64_t>(outline) << 48);
}

// Marks the key of a metrics-only glyph (outlines stay below 2^15).
constexpr uint64_t kMetricsKey = uint64_t{1} << 63;

// The slot of a glyph key in Font::m_recent: the code point, size and metrics bit mixed, top
// bits taken (a glyph and its metrics then do not take each other's slot).
size_t RecentSlot(uint64_t key) {
    // The shifts bring the high fields down before the cast to 32 bits would drop them: the size
    // lands from bit 5 up (24 adds 768) and the metrics bit lands on bit 4. The product then wraps
    // at 32 bits.
    const uint32_t mixed = static_cast<uint32_t>(key ^ (key >> 27) ^ (key >> 59)) * 2654435761u;
    // Leaves 8 bits, so the slot is between 0 and 255.
    return mixed >> 24;
}

// Keeps FT_Glyph handles released on every path out of Rasterise.
struct GlyphHandle {
    // FreeType's conversions are given this field's address; they destroy the old glyph and store
    // the new one here, so the destructor frees whichever came last.
    FT_Glyph glyph = nullptr;
    ~GlyphHandle() {
        if (glyph != nullptr) {
            FT_Done_Glyph(glyph);
        }
    }
};

} // namespace

Font::Font(std::string path, std::string bytes)
    : Resource(std::move(path), ResourceKind::Font), m_bytes(std::move(bytes)),
      m_face(std::make_unique<Face>()) {}

// Defined here because Face and Page are complete types only in this file, and unique_ptr needs
// that to delete them.
Font::~Font() = default;

// Each failing return destroys the font, and ~Face then frees the handles opened so far.
std::unique_ptr<Font> Font::FromBytes(std::string path, std::string bytes) {
    std::unique_ptr<Font> font(new Font(std::move(path), std::move(bytes)));
    Face& f = *font->m_face;
    if (FT_Init_FreeType(&f.library) != 0) {
        Log::Error("font " + font->Path() + ": FreeType did not start");
        return nullptr;
    }
    // FreeType does not copy the bytes, so the pointer comes from the font's own m_bytes, which
    // must stay unchanged while the face is open.
    if (FT_New_Memory_Face(f.library, reinterpret_cast<const FT_Byte*>(font->m_bytes.data()),
                           static_cast<FT_Long>(font->m_bytes.size()), 0, &f.face) != 0) {
        f.face = nullptr;
        Log::Error("font " + font->Path() + ": not a font FreeType can read");
        return nullptr;
    }
    // Rasterise and the stroker work on outlines, so a bitmap-only font could not be drawn.
    if (!FT_IS_SCALABLE(f.face)) {
        Log::Error("font " + font->Path() + ": has no outlines (bitmap-only fonts are not supported)");
        return nullptr;
    }
    // Glyphs are looked up by Unicode code point, and another character map would give wrong
    // indices.
    if (FT_Select_Charmap(f.face, FT_ENCODING_UNICODE) != 0) {
        Log::Error("font " + font->Path() + ": has no Unicode character map");
        return nullptr;
    }
    if (FT_Stroker_New(f.library, &f.stroker) != 0) {
        f.stroker = nullptr;
        Log::Error("font " + font->Path() + ": FreeType stroker unavailable");
        return nullptr;
    }
    font->m_family = f.face->family_name != nullptr ? f.face->family_name : "";
    return font;
}

void Font::RegisterLoaders() {
    static std::once_flag once;
    // Load comes through here on each call, so the registration is guarded to run once, also
    // across threads.
    std::call_once(once, [] {
        auto loader = [](const std::filesystem::path& file,
                         const std::string& path) -> std::unique_ptr<Resource> {
            auto bytes = Resources::ReadFile(file);
            if (!bytes) {
                Log::Error("font " + path + ": cannot read " + file.string());
                return nullptr;
            }
            return FromBytes(path, std::move(*bytes));
        };
        // One loader serves both endings, because FreeType recognises the format from the bytes.
        Resources::RegisterLoader(".ttf", ResourceKind::Font, loader);
        Resources::RegisterLoader(".otf", ResourceKind::Font, loader);
    });
}

Font* Font::Load(std::string_view path) {
    RegisterLoaders();
    return Resources::LoadAs<Font>(path, "font");
}

// The face has one current size, shared by metrics, glyphs and kerning, so each of them calls this
// before using it. Remembering the size saves FreeType from rescaling. After a failure
// m_currentSize is left as it was.
bool Font::SetSize(int pixelSize) {
    if (pixelSize == m_currentSize) {
        return true;
    }
    if (FT_Set_Pixel_Sizes(m_face->face, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
        return false;
    }
    m_currentSize = pixelSize;
    return true;
}

FontMetrics Font::Metrics(int pixelSize) {
    // Clamped before it is used as an array index.
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    const size_t slot = static_cast<size_t>(pixelSize);
    if (m_hasMetrics[slot]) {
        return m_metrics[slot];
    }
    FontMetrics metrics;
    if (!SetSize(pixelSize)) {
        // Default metrics are returned but not remembered, so the next call tries again.
        return metrics;
    }
    const FT_Size_Metrics& m = m_face->face->size->metrics;
    // FreeType counts in 1/64 pixel: 1184 becomes 18.5.
    metrics.ascender = static_cast<float>(m.ascender) / 64.0f;
    metrics.descender = static_cast<float>(m.descender) / 64.0f;
    metrics.lineHeight = static_cast<float>(m.height) / 64.0f;
    m_metrics[slot] = metrics;
    m_hasMetrics[slot] = true;
    return metrics;
}

bool Font::HasGlyph(char32_t codePoint) const {
    // Index 0 is the font's "missing glyph", which FreeType returns for characters the map lacks.
    return FT_Get_Char_Index(m_face->face, codePoint) != 0;
}

// A glyph that could not be drawn is cached like the others, so a character that fails is not
// rasterised again on each use. The key is built after clamping, so sizes 0 and 1 share an entry.
const Glyph& Font::GetGlyph(char32_t codePoint, int pixelSize, int outline) {
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    outline = std::clamp(outline, 0, kMaxOutline);
    const uint64_t key = GlyphKey(codePoint, pixelSize, outline);
    RecentGlyph& recent = m_recent[RecentSlot(key)];
    if (recent.key == key) {
        return *recent.glyph;
    }
    auto it = m_glyphs.find(key);
    if (it == m_glyphs.end()) {
        it = m_glyphs.emplace(key, Rasterise(codePoint, pixelSize, outline)).first;
    }
    recent = {key, &it->second}; // the map's entries stay put as it grows
    return it->second;
}

// The extra key bit keeps this entry apart from the drawn glyph of the same size, whose entry also
// has a place on a page.
const Glyph& Font::GetGlyphMetrics(char32_t codePoint, int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    const uint64_t key = GlyphKey(codePoint, pixelSize, 0) | kMetricsKey;
    RecentGlyph& recent = m_recent[RecentSlot(key)];
    if (recent.key == key) {
        return *recent.glyph;
    }
    auto it = m_glyphs.find(key);
    if (it == m_glyphs.end()) {
        Glyph glyph;
        // The result is not checked: after a failure the glyph keeps its default advance and is
        // cached that way.
        LoadOutline(codePoint, pixelSize, glyph);
        it = m_glyphs.emplace(key, glyph).first;
    }
    recent = {key, &it->second};
    return it->second;
}

// Leaves the loaded outline in the face's glyph slot, where Rasterise picks it up; the next load
// overwrites it.
bool Font::LoadOutline(char32_t codePoint, int pixelSize, Glyph& glyph) {
    FT_Face face = m_face->face;
    FT_UInt index = FT_Get_Char_Index(face, codePoint);
    // Only the replacement character falls back to '?'. Other characters the font lacks keep index
    // 0 and get its missing-glyph shape.
    if (index == 0 && codePoint == Utf8::kReplacement) {
        index = FT_Get_Char_Index(face, U'?');
    }
    glyph.index = index;
    // Embedded bitmaps are refused so that the slot holds an outline, which the stroker needs.
    if (!SetSize(pixelSize) || FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0) {
        return false;
    }
    glyph.advance = static_cast<float>(face->glyph->advance.x) / 64.0f;
    return true;
}

// Each early return hands back what is known so far, so a glyph without a picture still has its
// advance and moves the pen.
Glyph Font::Rasterise(char32_t codePoint, int pixelSize, int outline) {
    Glyph glyph;
    if (!LoadOutline(codePoint, pixelSize, glyph)) {
        return glyph;
    }
    FT_Face face = m_face->face;
    // A space ends here: it has an advance but no points.
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || face->glyph->outline.n_points == 0) {
        return glyph;
    }

    GlyphHandle fill;
    GlyphHandle grown;
    if (FT_Get_Glyph(face->glyph, &fill.glyph) != 0) {
        return glyph;
    }
    if (outline > 0) {
        // The stroker works on a copy, because both the plain fill and the grown shape are needed.
        if (FT_Glyph_Copy(fill.glyph, &grown.glyph) != 0) {
            return glyph;
        }
        // The radius is in 1/64 pixel, so an outline of 3 pixels is 192.
        FT_Stroker_Set(m_face->stroker, outline * 64, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
        // The outside border of every contour: the glyph grown by `outline` pixels, holes shrunk.
        if (FT_Glyph_StrokeBorder(&grown.glyph, m_face->stroker, 0, 1) != 0 ||
            FT_Glyph_To_Bitmap(&grown.glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
            return glyph;
        }
    }
    // Rendered only after the copy above was taken, since a bitmap can no longer be stroked.
    if (FT_Glyph_To_Bitmap(&fill.glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
        return glyph;
    }
    auto* fillBitmap = reinterpret_cast<FT_BitmapGlyph>(fill.glyph);
    auto* grownBitmap = grown.glyph != nullptr ? reinterpret_cast<FT_BitmapGlyph>(grown.glyph) : nullptr;

    // The box that covers both bitmaps, with y counted upwards from the baseline. A fill at left
    // 1, top 10, 8 wide and 10 high, with a grown shape at left -1, top 12, 12 wide and 14 high,
    // gives left -1, right 11, top 12, bottom -2: a box of 12 by 14.
    int left = fillBitmap->left;
    int top = fillBitmap->top;
    int right = left + static_cast<int>(fillBitmap->bitmap.width);
    int bottom = top - static_cast<int>(fillBitmap->bitmap.rows);
    if (grownBitmap != nullptr) {
        left = std::min(left, grownBitmap->left);
        top = std::max(top, grownBitmap->top);
        right = std::max(right, grownBitmap->left + static_cast<int>(grownBitmap->bitmap.width));
        bottom = std::min(bottom, grownBitmap->top - static_cast<int>(grownBitmap->bitmap.rows));
    }
    const int width = right - left;
    const int height = top - bottom;
    if (width <= 0 || height <= 0) {
        return glyph;
    }
    if (!Place(width, height, glyph)) {
        return glyph;
    }
    glyph.left = left;
    glyph.top = top;

    Image& page = *m_pages[static_cast<size_t>(glyph.page)];
    auto copy = [&](const FT_BitmapGlyph bitmapGlyph, int channel) {
        const FT_Bitmap& bitmap = bitmapGlyph->bitmap;
        // Where this bitmap starts within the common box; in the example above the fill starts 2
        // pixels in and 2 down.
        const int offsetX = bitmapGlyph->left - left;
        const int offsetY = top - bitmapGlyph->top;
        const int pitch = bitmap.pitch;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            // The pitch is the byte distance between rows and may be more than the width. When it
            // is negative the lowest row comes first in memory, so row 0 is read from the end.
            const unsigned char* source =
                pitch >= 0 ? bitmap.buffer + row * pitch : bitmap.buffer + (bitmap.rows - 1 - row) * (-pitch);
            uint8_t* target = page.At(glyph.x + offsetX, glyph.y + offsetY + static_cast<int>(row)) + channel;
            // Steps two bytes per pixel, so the other channel is untouched. Keeping the larger
            // value means that the second copy into green cannot weaken the first.
            for (unsigned column = 0; column < bitmap.width; ++column, target += 2) {
                *target = std::max(*target, source[column]);
            }
        }
    };
    copy(fillBitmap, 0);
    copy(fillBitmap, 1); // the outline covers the fill too, so green is never below red
    if (grownBitmap != nullptr) {
        copy(grownBitmap, 1);
    }
    page.MarkChanged();
    return glyph;
}

// Reserves the glyph's room plus the padding: a 20x30 glyph asks for 22x32, and its picture starts
// one pixel in from the reserved corner. On false the glyph has no place and its caller returns it
// without a picture.
bool Font::Place(int width, int height, Glyph& glyph) {
    stbrp_rect rect{};
    rect.w = width + 2 * kGlyphPadding;
    rect.h = height + 2 * kGlyphPadding;
    // Too large even for an empty page, so no new page is opened for it.
    if (rect.w > kPageSize || rect.h > kPageSize) {
        return false;
    }
    // Newer glyphs go to the last page; earlier pages are full or nearly so.
    if (!m_packers.empty() && stbrp_pack_rects(&m_packers.back()->context, &rect, 1) == 1 &&
        rect.was_packed) {
        glyph.page = static_cast<int>(m_pages.size()) - 1;
    } else {
        if (static_cast<int>(m_pages.size()) >= kMaxPages) {
            if (!m_loggedFull) {
                m_loggedFull = true;
                Log::Warning("font " + Path() + ": all " + std::to_string(kMaxPages) +
                             " glyph pages are full; further glyphs are not drawn");
            }
            return false;
        }
        // Packers and pages are added in pairs, so the last packer always belongs to the last
        // page.
        m_packers.push_back(std::make_unique<Page>());
        m_pages.push_back(std::make_unique<Image>(kPageSize, kPageSize, PixelFormat::RG8));
        rect.was_packed = 0;
        if (stbrp_pack_rects(&m_packers.back()->context, &rect, 1) != 1 || !rect.was_packed) {
            return false;
        }
        glyph.page = static_cast<int>(m_pages.size()) - 1;
    }
    glyph.x = rect.x + kGlyphPadding;
    glyph.y = rect.y + kGlyphPadding;
    glyph.width = width;
    glyph.height = height;
    return true;
}

// Missing glyphs and fonts without a kerning table give 0. Known pairs come from a table with one
// entry per slot, where a new pair simply replaces the old one.
float Font::Kerning(const Glyph& left, const Glyph& right, int pixelSize) {
    FT_Face face = m_face->face;
    if (!FT_HAS_KERNING(face) || left.index == 0 || right.index == 0) {
        return 0.0f;
    }
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    // Glyph indices of a face fit in 16 bits; the key keeps 24 of each and 9 for the size.
    constexpr uint32_t kIndexLimit = 1u << 24;
    // A larger index would run into its neighbour's bits in the key, so such a pair is computed
    // afresh each time and never stored.
    const bool keyed = left.index < kIndexLimit && right.index < kIndexLimit;
    const uint64_t key =
        (uint64_t{left.index} << 33) | (uint64_t{right.index} << 9) | static_cast<uint64_t>(pixelSize);
    // The slot: the top bits of the key times a large odd constant (the pairs of a few digits
    // at a few sizes would pile up in a handful of slots with the low bits alone).
    KnownKerning& known = m_kerning[(key * 0x9E3779B97F4A7C15ull) >> (64 - kKerningSlotBits)];
    if (keyed && known.key == key) {
        return known.value;
    }
    // Has to come before FT_Get_Kerning, which scales its answer to the face's current size.
    if (!SetSize(pixelSize)) {
        return 0.0f;
    }
    FT_Vector delta{};
    if (FT_Get_Kerning(face, left.index, right.index, FT_KERNING_DEFAULT, &delta) != 0) {
        return 0.0f;
    }
    // Again 1/64 pixel: -64 pulls the right glyph one pixel closer. A result of 0 is stored too,
    // which spares the next lookup.
    const float value = static_cast<float>(delta.x) / 64.0f;
    if (keyed) {
        known = {key, value};
    }
    return value;
}

float Font::Kerning(char32_t left, char32_t right, int pixelSize) {
    return Kerning(GetGlyphMetrics(left, pixelSize), GetGlyphMetrics(right, pixelSize), pixelSize);
}

// The width of the widest line. With advances of 10, 12 and 9 and a kerning of -1 between A and B,
// "AB\nC" has lines of 21 and 9 and gives 21.
float Font::MeasureWidth(std::string_view utf8, int pixelSize) {
    float widest = 0.0f;
    float width = 0.0f;
    const Glyph* previous = nullptr;
    size_t pos = 0;
    while (pos < utf8.size()) {
        const char32_t codePoint = Utf8::Next(utf8, pos);
        if (codePoint == U'\n') {
            widest = std::max(widest, width);
            width = 0.0f;
            // Kerning does not reach across a line break, so the new line starts without a left
            // neighbour.
            previous = nullptr;
            continue;
        }
        if (codePoint == U'\r') {
            continue;
        }
        const Glyph& glyph = GetGlyphMetrics(codePoint, pixelSize);
        if (previous != nullptr) {
            width += Kerning(*previous, glyph, pixelSize);
        }
        width += glyph.advance;
        // The address stays valid while later glyphs are added, since it points into the map and
        // not into the table of recent glyphs.
        previous = &glyph;
    }
    // The last line has no newline to close it, so it is compared here; empty text gives 0.
    return std::max(widest, width);
}

} // namespace dv
