/*
 * Lays text out in two passes over shared glyph and line arrays. The first places code points from
 * x = 0 and, when a line overflows, moves its unfinished word down to a new line; the second
 * shifts the glyphs for alignment, which has to wait until the line widths and the number of lines
 * are final. Build works on metrics alone and leaves m_font set; FetchBitmaps later swaps in the
 * full glyphs without touching their positions.
 */
#include "platform/render/TextLayout.h"

#include "platform/render/Utf8.h"

#include <algorithm>
#include <cmath>

namespace dv {

namespace {

// U+3000 is the ideographic space. The no-break space U+00A0 is not listed, so it sticks to its
// word and counts as ink.
bool IsBreakSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0x3000;
}

} // namespace

// Needs an open line in m_lines and counts every glyph from its first to the end of m_glyphs, so
// it must run before the next line's glyphs are added; the wrap code corrects the count
// afterwards.
void TextLayout::FinishLine(float width) {
    TextLine& line = m_lines.back();
    line.glyphCount = static_cast<int>(m_glyphs.size()) - line.firstGlyph;
    line.width = width;
}

void TextLayout::FetchBitmaps() const {
    Font& font = *m_font;
    // A null m_font marks the fetch as done, so later Glyphs() calls return the array directly
    // until the next Build.
    m_font = nullptr;
    // The same clamp as in Build, so the bitmaps have the size that the pen positions were
    // computed for.
    const int size = std::clamp(m_style.pixelSize, 1, Font::kMaxPixelSize);
    for (PlacedGlyph& placed : m_glyphs) {
        placed.glyph = font.GetGlyph(placed.codePoint, size, m_style.outline);
    }
}

void TextLayout::Build(Font& font, std::string_view utf8, const TextStyle& style) {
    m_font = &font;
    m_glyphs.clear();
    m_lines.clear();
    m_style = style;
    m_width = 0.0f;
    m_height = 0.0f;

    const int size = std::clamp(style.pixelSize, 1, Font::kMaxPixelSize);
    const FontMetrics metrics = font.Metrics(size);
    const float lineHeight = metrics.lineHeight * style.lineSpacing;
    const bool wrap = style.wrapWidth > 0.0f;

    // First pass: pen positions from x = 0 on each line, baselines and alignment after.
    m_lines.push_back({});
    float penX = 0.0f;
    float inkWidth = 0.0f; // line width without trailing spaces
    int lastSpace = -1;    // index of the last space on this line: the preferred wrap point
    const Glyph* previous = nullptr;
    size_t pos = 0;
    while (pos < utf8.size()) {
        const char32_t codePoint = Utf8::Next(utf8, pos);
        if (codePoint == U'\r') {
            continue;
        }
        if (codePoint == U'\n') {
            FinishLine(inkWidth);
            m_lines.push_back({static_cast<int>(m_glyphs.size()), 0, 0.0f});
            penX = inkWidth = 0.0f;
            lastSpace = -1;
            previous = nullptr;
            continue;
        }
        const Glyph& glyph = font.GetGlyphMetrics(codePoint, size);
        float kerning = previous != nullptr ? font.Kerning(*previous, glyph, size) : 0.0f;
        const bool space = IsBreakSpace(codePoint);
        const int first = m_lines.back().firstGlyph;
        const bool lineHasInk = inkWidth > 0.0f; // never break in front of a line's first word
        // Spaces may run past the limit, since they are dropped or left out of the width. With
        // wrapWidth 50, advances of 10 and no kerning, "abc def" overflows at "e" (50 + 10 > 50):
        // the break index is 4, the first line ends at index 3 with width 30, and "d" moves from x
        // = 40 to 0, so "e" lands at 10.
        if (wrap && !space && lineHasInk && penX + kerning + glyph.advance > style.wrapWidth) {
            // Break after the last space, or before this glyph when the word fills the line.
            const int breakAt = lastSpace >= 0 ? lastSpace + 1 : static_cast<int>(m_glyphs.size());
            int end = breakAt;
            // Steps back over the whole run of spaces, so that several in a row vanish together.
            while (end > first && IsBreakSpace(m_glyphs[static_cast<size_t>(end - 1)].codePoint)) {
                --end;
            }
            float lineWidth = 0.0f;
            if (end > first) {
                const PlacedGlyph& last = m_glyphs[static_cast<size_t>(end - 1)];
                lineWidth = last.penX + last.glyph.advance;
            }
            const float shift = breakAt < static_cast<int>(m_glyphs.size())
                                    ? m_glyphs[static_cast<size_t>(breakAt)].penX
                                    : penX;
            m_glyphs.erase(m_glyphs.begin() + end, m_glyphs.begin() + breakAt);
            FinishLine(lineWidth);
            // FinishLine also counted the word that moves down, so the count is set again to what
            // stays.
            m_lines.back().glyphCount = end - first;
            m_lines.push_back({end, 0, 0.0f});
            penX = 0.0f;
            for (size_t i = static_cast<size_t>(end); i < m_glyphs.size(); ++i) {
                m_glyphs[i].penX -= shift;
                m_glyphs[i].line = static_cast<int>(m_lines.size()) - 1;
                penX = m_glyphs[i].penX + m_glyphs[i].glyph.advance;
            }
            inkWidth = penX;
            // The moved word holds no space, because the break was taken after the last one.
            lastSpace = -1;
            if (m_glyphs.size() == static_cast<size_t>(end)) {
                // The kerning was measured against a glyph that is now on the line above.
                kerning = 0.0f; // this glyph starts the new line
            }
        }
        m_glyphs.push_back({glyph, codePoint, penX + kerning, 0.0f, static_cast<int>(m_lines.size()) - 1});
        penX += kerning + glyph.advance;
        if (space) {
            lastSpace = static_cast<int>(m_glyphs.size()) - 1;
        } else {
            inkWidth = penX;
        }
        previous = &glyph;
    }
    // Closes the last line even for empty text, which gives one line without glyphs.
    FinishLine(inkWidth);

    // Second pass: baselines from the vertical anchor, x from the horizontal one. Line starts are
    // whole pixels so that glyph bitmaps land on the pixel grid at scale 1.
    const auto lineCount = static_cast<float>(m_lines.size());
    m_height = (lineCount - 1.0f) * lineHeight + (metrics.ascender - metrics.descender);
    float top = 0.0f;
    if (style.verticalAlign == TextVerticalAlign::Middle) {
        top = std::round(m_height * 0.5f);
    } else if (style.verticalAlign == TextVerticalAlign::Bottom) {
        top = m_height;
    }
    for (size_t lineIndex = 0; lineIndex < m_lines.size(); ++lineIndex) {
        const TextLine& line = m_lines[lineIndex];
        m_width = std::max(m_width, line.width);
        float startX = 0.0f;
        if (style.align == TextAlign::Center) {
            // A width of 25 gives floor(-12.5) = -13, a whole pixel.
            startX = std::floor(-line.width * 0.5f);
        } else if (style.align == TextAlign::Right) {
            startX = -line.width;
        }
        // Rounded from the exact position each time, so that fractions of the line height don't
        // add up from line to line.
        const float baseline =
            std::round(top - metrics.ascender - static_cast<float>(lineIndex) * lineHeight);
        for (int i = line.firstGlyph; i < line.firstGlyph + line.glyphCount; ++i) {
            PlacedGlyph& placed = m_glyphs[static_cast<size_t>(i)];
            placed.penX += startX;
            placed.baseline = baseline;
        }
    }
}

} // namespace dv
