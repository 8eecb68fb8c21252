#include "platform/ui/UISprite.h"

#include "platform/render/SpriteAtlas.h"

#include <algorithm>

namespace dv {

const SpriteAtlas* UISprite::LoadedAtlas() {
    return m_atlas.Get(atlas, SpriteAtlas::Load); // logs when unusable
}

const Sprite* UISprite::CurrentSprite() {
    const SpriteAtlas* a = LoadedAtlas();
    if (a == nullptr || spriteName.empty()) {
        return nullptr;
    }
    if (m_foundIn != a || m_foundName != spriteName) {
        m_foundIn = a;
        m_foundName = spriteName;
        m_sprite = a->Find(spriteName); // warns once per missing name
    }
    return m_sprite;
}

void UISprite::MakePixelPerfect() {
    const Sprite* s = CurrentSprite();
    if (s == nullptr) {
        return;
    }
    if (type == UISpriteType::Sliced) {
        SetDimensions(std::max(width, s->border.left + s->border.right),
                      std::max(height, s->border.bottom + s->border.top));
        return;
    }
    SetDimensions(static_cast<float>(s->width), static_cast<float>(s->height));
}

void UISprite::Fill(Batch2D& batch, const Transform2D& toBatch, float alpha, float order) {
    const Sprite* s = CurrentSprite();
    if (s == nullptr) {
        return;
    }
    const Rect2D r = LocalRect();
    if (r.width <= 0.0f || r.height <= 0.0f) {
        return;
    }
    // The batch places the atlas sprite by its own pivot; put that point where it falls in the
    // widget's rectangle, so the widget's pivot alone decides the layout.
    const Vector2 at{r.x + s->pivot.x * r.width, r.y + s->pivot.y * r.height};
    SpriteDraw draw{.transform = toBatch * Transform2D::Translation(at),
                    .size = {r.width, r.height},
                    .tint = Tinted(alpha),
                    .depth = order,
                    .sliced = type == UISpriteType::Sliced,
                    .fill = FillMethod::None,
                    .fillAmount = 1.0f,
                    .fillInvert = invert};
    if (type == UISpriteType::Filled) {
        draw.fill =
            fillDirection == UIFillDirection::Horizontal
                ? FillMethod::Horizontal
                : (fillDirection == UIFillDirection::Vertical ? FillMethod::Vertical : FillMethod::Radial360);
        draw.fillAmount = std::clamp(fillAmount, 0.0f, 1.0f);
    }
    batch.DrawSprite(*m_foundIn, *s, draw); // the atlas `s` was found in
}

} // namespace dv
