/*
 * Keeps a text layout together with the inputs it was built from and rebuilds it when one of them
 * differs. The size queries, Layout and Fill all pass through UpdateLayout first, so fields may be
 * changed freely between calls. Depending on the overflow mode, a rebuild writes the measured size
 * back to the rectangle or steps down to a smaller font size. Fill then anchors the finished block
 * in the rectangle.
 */
#include "platform/ui/UILabel.h"

#include "platform/core/Log.h"
#include "platform/render/Font.h"

#include <algorithm>

namespace dv {

Font* UILabel::LoadedFont() {
    if (m_font.Stale(font)) {
        // Real sizes are clamped to at least 1, so -1 matches none of them. Must run before Get,
        // which records the new path and ends the staleness.
        m_laidSize = -1; // lay out again with the new face
    }
    // Font::Load logs a missing or broken font itself; it caches, so asking again is cheap.
    return m_font.Get(font, Font::Load);
}

TextStyle UILabel::StyleFor(int pixelSize) const {
    TextStyle style;
    style.pixelSize = pixelSize;
    style.outline = effect == UILabelEffect::Outline ? std::clamp(effectDistance, 0, Font::kMaxOutline) : 0;
    style.align = alignment;
    // Relies on the pivot values running three to a row, top row first: 4 / 3 = 1 is the middle
    // row.
    const int row = static_cast<int>(pivot) / 3;
    style.verticalAlign = row == 0 ? TextVerticalAlign::Top
                                   : (row == 1 ? TextVerticalAlign::Middle : TextVerticalAlign::Bottom);
    // The floor of 1 keeps a zero width from becoming 0, the value that stands for no wrapping.
    style.wrapWidth = overflow == UILabelOverflow::ResizeFreely ? 0.0f : std::max(1.0f, width);
    style.lineSpacing = 1.0f + spacingY;
    return style;
}

void UILabel::UpdateLayout() {
    // Has to precede the comparison below, because a changed font path resets m_laidSize here.
    Font* face = LoadedFont();
    const int size = std::clamp(fontSize, 1, Font::kMaxPixelSize);
    const int outline = effect == UILabelEffect::Outline ? effectDistance : 0;
    // The rectangle's sides are compared only in modes where they shape the layout; elsewhere a
    // change to them costs no rebuild.
    const bool usesWidth = overflow != UILabelOverflow::ResizeFreely;
    const bool usesHeight = overflow == UILabelOverflow::ShrinkContent;
    if (m_laidSize == size && m_laidText == text && m_laidOutline == outline && m_laidAlign == alignment &&
        m_laidOverflow == overflow && m_laidSpacing == spacingY && (!usesWidth || m_laidWidth == width) &&
        (!usesHeight || m_laidHeight == height)) {
        return;
    }
    m_laidText = text;
    m_laidSize = size;
    m_laidOutline = outline;
    m_laidAlign = alignment;
    m_laidOverflow = overflow;
    m_laidSpacing = spacingY;
    if (face == nullptr) {
        m_layout = TextLayout();
        m_finalSize = size;
        m_laidWidth = width;
        m_laidHeight = height;
        return;
    }
    int used = size;
    m_layout.Build(*face, text, StyleFor(used));
    if (overflow == UILabelOverflow::ShrinkContent) {
        // One size at a time: labels shrink only when their text changes, and the text is short.
        while (used > 1 && (m_layout.Height() > height + 0.01f || m_layout.Width() > width + 0.01f)) {
            // Stops at size 1 even if the text still overflows; the 0.01 slack absorbs rounding in
            // the measured size.
            --used;
            m_layout.Build(*face, text, StyleFor(used));
        }
    }
    m_finalSize = used;
    if (overflow == UILabelOverflow::ResizeFreely) {
        width = m_layout.Width();
        height = m_layout.Height();
    } else if (overflow == UILabelOverflow::ResizeHeight) {
        height = m_layout.Height();
    }
    // Stored after the resize, so the label's own write does not look like a changed input next
    // time.
    m_laidWidth = width;
    m_laidHeight = height;
}

Vector2 UILabel::PrintedSize() {
    UpdateLayout();
    return {m_layout.Width(), m_layout.Height()};
}

int UILabel::FinalFontSize() {
    UpdateLayout();
    return m_finalSize;
}

const TextLayout& UILabel::Layout() {
    UpdateLayout();
    return m_layout;
}

void UILabel::MakePixelPerfect() {
    const Vector2 printed = PrintedSize();
    if (overflow == UILabelOverflow::ResizeFreely || overflow == UILabelOverflow::ClampContent) {
        SetDimensions(printed.x, printed.y);
    } else {
        height = printed.y;
    }
    // Without this the next UpdateLayout could wrap or shrink the text again to fit the tightened
    // rectangle.
    m_laidWidth = width;
    m_laidHeight = height;
}

void UILabel::Fill(Batch2D& batch, const Transform2D& toBatch, float alpha, float order) {
    UpdateLayout();
    Font* face = m_font.Loaded();
    if (face == nullptr || m_layout.Glyphs().empty()) {
        return;
    }
    const Rect2D r = LocalRect();
    Vector2 origin;
    origin.x = alignment == TextAlign::Left
                   ? r.x
                   : (alignment == TextAlign::Center ? r.x + r.width * 0.5f : r.Right());
    const int row = static_cast<int>(pivot) / 3;
    origin.y = row == 0 ? r.Top() : (row == 1 ? r.y + r.height * 0.5f : r.y);
    const Color fill = Tinted(alpha);
    Color outline = effectColor;
    // The outline fades along with the text: effect alpha 0.5 under fill alpha 0.5 gives 0.25.
    outline.a *= fill.a;
    if (fill.a <= 0.0f) {
        return;
    }
    batch.DrawText(*face, m_layout,
                   {.transform = toBatch * Transform2D::Translation(origin),
                    .color = fill,
                    .outlineColor = outline,
                    .depth = order});
}

} // namespace dv
