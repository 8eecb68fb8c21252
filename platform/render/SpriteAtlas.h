// Sprite atlases: named rectangles of one picture, with a pivot and 9-slice borders.
//
// An atlas is two resources: a JSON description and the picture it cuts up. The UI atlas is
// "UI/Atlas" (resources/UI/Atlas.json) with its picture "UI/Atlas_image"
// (resources/UI/Atlas_image.png); both are written by tools/atlasgen. The description:
//
//     {
//       "image": "UI/Atlas_image",          resource path of the picture
//       "width": 2048, "height": 1024,      size of the picture in pixels (checked on load)
//       "sprites": {
//         "Booster_icon": {
//           "x": 10, "y": 20, "w": 96, "h": 96,   pixel rectangle, from the picture's top-left
//           "pivot": [0.5, 0.5],                  optional; 0..1 from the sprite's bottom-left
//           "border": [12, 12, 12, 12]            optional 9-slice borders in pixels:
//         }                                       left, bottom, right, top
//       }
//     }
//
// Looking up a name the atlas does not have gives nullptr and a warning, once per name.
//
// Load reads the picture's file and checks its header (a picture it can read, of the size the
// description gives) but decodes the pixels only when GetImage() first asks for them: a run that
// never draws never decodes. Should the pixels then not decode after all, that is logged and the
// atlas's picture is a transparent one of its size: its sprites draw nothing.
#pragma once

#include "platform/core/Vector2.h"
#include "platform/render/Image.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace dv {

struct SpriteBorder {
    float left = 0.0f; // pixels
    float bottom = 0.0f;
    float right = 0.0f;
    float top = 0.0f;

    bool Any() const { return left > 0.0f || bottom > 0.0f || right > 0.0f || top > 0.0f; }
};

struct Sprite {
    std::string name;
    int x = 0; // pixel rectangle in the atlas picture, from its top-left corner
    int y = 0;
    int width = 0;
    int height = 0;
    Vector2 pivot{0.5f, 0.5f}; // 0..1 from the sprite's bottom-left corner
    SpriteBorder border;
    // Texture coordinates: u to the right, v down the picture (row 0 is v = 0).
    float u0 = 0.0f;
    float v0 = 0.0f; // top edge
    float u1 = 0.0f;
    float v1 = 0.0f; // bottom edge

    Vector2 Size() const { return {static_cast<float>(width), static_cast<float>(height)}; }
};

class SpriteAtlas {
public:
    // The atlas whose description is the text resource `path` ("UI/Atlas"). Loaded once and
    // kept for the run; nullptr (logged) when the description or its picture is unusable.
    static SpriteAtlas* Load(std::string_view path);
    // Builds an atlas from a description and its picture. `name` labels log lines. Sprites
    // with bad rectangles are left out with an error; a description that is not JSON, or whose
    // size does not match the picture, gives nothing.
    static std::optional<SpriteAtlas> FromJson(std::string_view json, Image image, std::string name);

    const std::string& Name() const { return m_name; }
    // The picture, decoded on the first call after Load. Any thread.
    const Image& GetImage() const {
        if (!m_picture->ready.load(std::memory_order_acquire)) {
            DecodePicture();
        }
        return *m_picture->image;
    }
    size_t Count() const { return m_sprites.size(); }
    bool Contains(std::string_view spriteName) const { return m_sprites.find(spriteName) != m_sprites.end(); }
    // nullptr and a warning (the first time for each name) when the atlas has no such sprite.
    const Sprite* Find(std::string_view spriteName) const;
    const std::map<std::string, Sprite, std::less<>>& Sprites() const { return m_sprites; }

private:
    // The picture, or the bytes it is decoded from on first need.
    struct Picture {
        std::mutex mutex;
        std::atomic<bool> ready{false};
        std::string path;  // resource path, for the log line of a failed decode
        std::string bytes; // the file, until decoded
        int width = 0;
        int height = 0;
        std::shared_ptr<Image> image;
    };

    // FromJson's checks and sprites, for a picture of `width` × `height`.
    static std::optional<SpriteAtlas> FromDescription(std::string_view json, int width, int height,
                                                      std::string name);
    // SpriteAtlas::Load's picture: read and checked from its header, decoded later.
    static std::optional<SpriteAtlas> FromPictureFile(std::string_view json, const std::string& imagePath,
                                                      const std::string& name, bool& handled);
    void DecodePicture() const;

    std::string m_name;
    std::shared_ptr<Picture> m_picture = std::make_shared<Picture>();
    std::map<std::string, Sprite, std::less<>> m_sprites;
    mutable std::set<std::string, std::less<>> m_reportedMissing;
};

} // namespace dv
