// Fonts: a FreeType face from a ".ttf"/".otf" resource and the glyph pages it draws from.
//
//     Font* font = Font::Load("Fonts/NanumGothicBold");
//     float width = font->MeasureWidth("친구 3명", 32);
//
// Glyphs are rasterised on first use at a whole pixel size, optionally with an outline of a
// whole number of pixels (FreeType's stroker, round joins), and packed into glyph pages of
// kPageSize × kPageSize RG8 pixels: red is the glyph's coverage, green the coverage of the glyph
// grown by the outline (equal to red without one). A text quad samples both and mixes its fill
// and outline colours, so outlined text costs one quad per glyph. Pages are added as they fill,
// up to kMaxPages; past that, new glyphs keep their advance but draw nothing (logged once).
//
// Code points the face lacks draw as the face's missing-glyph box; U+FFFD (what the decoder
// puts in place of broken bytes) draws as "?" when the face has no glyph for it.
//
// Sizes are in pixels of the glyph pages, which the 2D batch maps 1:1 onto its units; clamped to
// 1..kMaxPixelSize, outlines to 0..kMaxOutline. Main thread only.
#pragma once

#include "platform/assets/Resources.h"
#include "platform/render/Image.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dv {

struct Glyph {
    int page = -1; // glyph page holding the bitmap; -1 when the glyph draws nothing (a space)
    int x = 0;     // bitmap rectangle in the page, pixels, from the page's top-left corner
    int y = 0;
    int width = 0;
    int height = 0;
    int left = 0;         // bitmap's left edge right of the pen position, pixels
    int top = 0;          // bitmap's top edge above the baseline, pixels
    float advance = 0.0f; // pen movement after the glyph, pixels
    uint32_t index = 0;   // glyph index in the face (kerning is looked up by it)
};

struct FontMetrics {
    float ascender = 0.0f;   // pixels above the baseline
    float descender = 0.0f;  // pixels below the baseline, negative
    float lineHeight = 0.0f; // baseline-to-baseline distance, pixels
};

class Font final : public Resource {
public:
    static constexpr int kPageSize = 1024;
    static constexpr int kMaxPages = 8;
    static constexpr int kMaxPixelSize = 256;
    static constexpr int kMaxOutline = 16;

    ~Font() override;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // A font from the bytes of a TrueType/OpenType file; nullptr (logged) when FreeType rejects
    // them. `path` names it in log lines.
    static std::unique_ptr<Font> FromBytes(std::string path, std::string bytes);
    // The font at a resource path ("Fonts/NanumGothic"); nullptr (logged) when missing or broken.
    static Font* Load(std::string_view path);
    // Makes ".ttf" and ".otf" resources load as Font. Load() does this itself.
    static void RegisterLoaders();

    const std::string& FamilyName() const { return m_family; }
    FontMetrics Metrics(int pixelSize);
    bool HasGlyph(char32_t codePoint) const;

    // The glyph of a code point, rasterised on first use. The reference stays valid for the life
    // of the font.
    const Glyph& GetGlyph(char32_t codePoint, int pixelSize, int outline = 0);
    // What laying text out needs of a glyph without its bitmap: the advance and the face's glyph
    // index, as GetGlyph gives them at any outline; no page, no rectangle. Loaded from the face
    // on first use (rendering an outlined glyph costs ten times as much), kept for the life of
    // the font.
    const Glyph& GetGlyphMetrics(char32_t codePoint, int pixelSize);
    // Extra pen movement between two glyphs from the face's kerning table (negative pulls them
    // together); 0 when the face has none.
    float Kerning(const Glyph& left, const Glyph& right, int pixelSize);
    float Kerning(char32_t left, char32_t right, int pixelSize);

    // Width of the widest line of `utf8` ("\n" starts a line): advances plus kerning.
    float MeasureWidth(std::string_view utf8, int pixelSize);

    const std::vector<std::unique_ptr<Image>>& Pages() const { return m_pages; }

private:
    struct Face;
    struct Page;

    Font(std::string path, std::string bytes);
    bool SetSize(int pixelSize);
    // The glyph's index and advance; false when the face cannot load it (it then draws nothing).
    bool LoadOutline(char32_t codePoint, int pixelSize, Glyph& glyph);
    Glyph Rasterise(char32_t codePoint, int pixelSize, int outline);
    bool Place(int width, int height, Glyph& glyph);

    std::string m_bytes; // FreeType reads the face from this memory for as long as it lives
    std::string m_family;
    std::unique_ptr<Face> m_face;
    int m_currentSize = 0;
    std::unordered_map<uint64_t, Glyph> m_glyphs;
    // The glyphs asked for last, one per slot of a small table in front of m_glyphs: text laid
    // out again every frame (timers, counters) finds its glyphs without a hash-map search. Keys
    // are GlyphKey values, which never have every bit set. Metrics-only glyphs share both under
    // keys with kMetricsKey set.
    struct RecentGlyph {
        uint64_t key = ~uint64_t{0};
        const Glyph* glyph = nullptr;
    };
    std::array<RecentGlyph, 256> m_recent{};
    // Line metrics by pixel size, and the kerning pairs asked for last in a small table keyed by
    // the two glyph indices and the size: labels lay the same words out again whenever a number
    // in them changes, and asking FreeType means switching its size back and forth.
    std::array<FontMetrics, kMaxPixelSize + 1> m_metrics{};
    std::array<bool, kMaxPixelSize + 1> m_hasMetrics{};
    struct KnownKerning {
        uint64_t key = ~uint64_t{0};
        float value = 0.0f;
    };
    static constexpr int kKerningSlotBits = 10;
    std::array<KnownKerning, size_t{1} << kKerningSlotBits> m_kerning{};
    std::vector<std::unique_ptr<Image>> m_pages;
    std::vector<std::unique_ptr<Page>> m_packers;
    bool m_loggedFull = false;
};

} // namespace dv
