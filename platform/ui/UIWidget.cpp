/*
 * Works out a widget's rectangle from its size and pivot, its matrix into a camera's space, and
 * its alpha under its panel. The matrix is cached by the stamps of the two world matrices behind
 * it.
 */
#include "platform/ui/UIWidget.h"

#include "platform/core/GameObject.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIPanel.h"

#include <algorithm>

namespace dv {

Vector2 PivotOffset(UIPivot pivot) {
    const int i = static_cast<int>(pivot);
    if (i < 0 || i > 8) {
        return {0.5f, 0.5f};
    }
    const int column = i % 3; // left, centre, right
    const int row = i / 3;    // top, middle, bottom
    // TopRight is 2, so column 2 and row 0 give (1, 1); rows count down while y goes up.
    return {static_cast<float>(column) * 0.5f, 1.0f - static_cast<float>(row) * 0.5f};
}

Rect2D UIWidget::LocalRect() const {
    const float w = std::max(0.0f, width);
    const float h = std::max(0.0f, height);
    const Vector2 p = PivotOffset(pivot);
    // A 100 × 40 widget with pivot TopLeft gets (0, -40, 100, 40).
    return {-p.x * w, -p.y * h, w, h};
}

const Matrix4x4& UIWidget::ToFrame(const Transform& frame) const {
    const uint64_t frameStamp = frame.WorldMatrixStamp();
    const uint64_t ownStamp = transform().WorldMatrixStamp();
    // There is one cached matrix, so asking for another frame replaces it.
    if (frameStamp != m_frameStamp || ownStamp != m_ownStamp) {
        m_toFrame = uigeom::LocalTo(&frame, transform());
        m_frameStamp = frameStamp;
        m_ownStamp = ownStamp;
    }
    return m_toFrame;
}

void UIWidget::SetDimensions(float w, float h) {
    width = std::max(0.0f, w);
    height = std::max(0.0f, h);
}

UIPanel* UIWidget::Panel() const {
    return gameObject().GetComponentInParent<UIPanel>();
}

float UIWidget::FinalAlpha() const {
    const UIPanel* panel = Panel();
    return color.a * (panel != nullptr ? panel->FinalAlpha() : 1.0f);
}

} // namespace dv
