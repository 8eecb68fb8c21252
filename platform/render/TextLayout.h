// Lays UTF-8 text out in lines: alignment, line breaks, optional wrapping, kerning.
//
// Layout space has x to the right and y up, in glyph-page pixels (the 2D batch's units at scale
// 1). The origin is the anchor point of the block: horizontally the left edge, the centre or the
// right edge of every line (by `align`); vertically the top of the first line, the middle of the
// block or the bottom of the last line (by `verticalAlign`). Lines are `lineHeight` apart.
//
// Wrapping (wrapWidth > 0) breaks at spaces; a word longer than the width is broken between
// characters. "\n" always starts a line; "\r" is ignored. Spaces at a wrap point are dropped and
// trailing spaces do not count towards a line's width, so centred and right-aligned text lines up.
//
// A layout keeps its buffers between builds: rebuilding the same label every frame allocates
// nothing once the buffers have grown.
//
// Build needs only the glyphs' advances and kerning; the bitmaps (page, rectangle, offsets) are
// fetched from the font, rendered there on first use, when Glyphs() is first asked for after a
// build: text that is laid out but never drawn renders nothing. The font must outlive the
// layout until then.
#pragma once

#include "platform/render/Font.h"

#include <string_view>
#include <vector>

namespace dv {

enum class TextAlign : uint8_t { Left, Center, Right };
enum class TextVerticalAlign : uint8_t { Top, Middle, Bottom };

struct TextStyle {
    int pixelSize = 24;
    int outline = 0; // outline thickness in pixels, 0 for none
    TextAlign align = TextAlign::Left;
    TextVerticalAlign verticalAlign = TextVerticalAlign::Top;
    float wrapWidth = 0.0f;   // pixels; 0 or less for no wrapping
    float lineSpacing = 1.0f; // multiple of the font's line height
};

struct PlacedGlyph {
    Glyph glyph;
    char32_t codePoint = 0;
    float penX = 0.0f;     // pen position on the baseline, layout space
    float baseline = 0.0f; // y of the baseline, layout space
    int line = 0;
};

struct TextLine {
    int firstGlyph = 0;
    int glyphCount = 0;
    float width = 0.0f; // pixels, trailing spaces excluded
};

class TextLayout {
public:
    void Build(Font& font, std::string_view utf8, const TextStyle& style);

    // The placed glyphs with their bitmaps.
    const std::vector<PlacedGlyph>& Glyphs() const {
        if (m_font != nullptr) {
            FetchBitmaps();
        }
        return m_glyphs;
    }
    const std::vector<TextLine>& Lines() const { return m_lines; }
    // Width of the widest line and height of the block (line count × line height), pixels.
    float Width() const { return m_width; }
    float Height() const { return m_height; }
    const TextStyle& Style() const { return m_style; }

private:
    void FinishLine(float width);
    void FetchBitmaps() const;

    // Placed with metrics-only glyphs until FetchBitmaps puts the font's full glyphs in (m_font
    // set while it has not).
    mutable std::vector<PlacedGlyph> m_glyphs;
    mutable Font* m_font = nullptr;
    std::vector<TextLine> m_lines;
    TextStyle m_style;
    float m_width = 0.0f;
    float m_height = 0.0f;
};

} // namespace dv
