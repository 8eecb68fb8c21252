// Sprites: a named picture of the UI atlas, stretched over the widget's rectangle.
//
//     sprite->spriteName = "Booster_icon";
//     sprite->MakePixelPerfect();          // the rectangle becomes the picture's pixel size
//     sprite->fillAmount = 0.4f;           // with type Filled
//
// Template fields (plus UIWidget's width, height, pivot, color, depth; `color` is the tint):
//   atlas          atlas resource path, default "UI/Atlas"
//   spriteName     the sprite's name in the atlas, default "" (draws nothing)
//   spriteType     the member `type` ("type" names the component in a template): "Simple",
//                  "Sliced" or "Filled" (or 0, 1, 2), default "Simple":
//                    Simple  the picture stretched over the rectangle
//                    Sliced  9-slice: borders keep their pixel size, the middle stretches
//                    Filled  only `fillAmount` of the picture is drawn, by `fillDirection`
//   fillDirection  "Horizontal", "Vertical" or "Radial360" (or 0, 1, 2), default "Horizontal"
//   fillAmount     float 0..1, default 1 (clamped when drawn)
//   invert         bool, default false: fill from the other side (Radial360: counter-clockwise)
//
// A name the atlas lacks draws nothing (the atlas warns once per name).
#pragma once

#include "platform/ui/UIPathCache.h"
#include "platform/ui/UIWidget.h"

#include <string>

namespace dv {

class SpriteAtlas;
struct Sprite;

enum class UISpriteType : uint8_t { Simple, Sliced, Filled };
enum class UIFillDirection : uint8_t { Horizontal, Vertical, Radial360 };

class UISprite : public UIWidget {
public:
    static constexpr const char* kDefaultAtlas = "UI/Atlas";

    std::string atlas = kDefaultAtlas;
    std::string spriteName;
    UISpriteType type = UISpriteType::Simple;
    UIFillDirection fillDirection = UIFillDirection::Horizontal;
    float fillAmount = 1.0f;
    bool invert = false;

    // The atlas and the sprite named now; nullptr when either is missing.
    const SpriteAtlas* LoadedAtlas();
    const Sprite* CurrentSprite();

    // Resizes the rectangle to the sprite's pixel size (Sliced sprites keep their size but grow
    // to at least their borders). Nothing changes when the sprite is missing.
    void MakePixelPerfect() override;
    void Fill(Batch2D& batch, const Transform2D& toBatch, float alpha, float order) override;
    void Settle() override { (void)CurrentSprite(); }

private:
    uicache::PathCache<const SpriteAtlas> m_atlas;
    const Sprite* m_sprite = nullptr;
    std::string m_foundName; // the name m_sprite was looked up by
    const SpriteAtlas* m_foundIn = nullptr;
};

} // namespace dv
