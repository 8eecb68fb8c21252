// Sprite atlas descriptions, against a picture of the size the description claims (up to 4
// million pixels), so the fuzzer gets past the size check to the sprites.
#include "fuzz/FuzzWorld.h"

#include "platform/assets/Json.h"
#include "platform/core/Log.h"
#include "platform/render/SpriteAtlas.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (dv::Log::SetConsoleEnabled(false), true);
    (void)quiet;
    const std::string_view json(reinterpret_cast<const char*>(data), size);
    // This size stands when the text is no JSON object, and each side keeps its default when its
    // key is missing, not an integer or outside 1 to 4096.
    int width = 64;
    int height = 32;
    if (auto parsed = dv::ParseJson(json, "probe"); parsed && parsed->is_object()) {
        auto side = [&](const char* key, int& out) {
            auto it = parsed->find(key);
            // The range is tested as int64_t, before the cast, so narrowing to int cannot change
            // the value.
            if (it != parsed->end() && it->is_number_integer() && it->get<int64_t>() >= 1 &&
                it->get<int64_t>() <= 4096) {
                out = static_cast<int>(it->get<int64_t>());
            }
        };
        side("width", width);
        side("height", height);
    }
    // Two sides within range can still be too much together: 2048 x 2048 is exactly the limit and
    // goes on, 4096 x 4096 is four times it and stops here.
    if (int64_t{width} * height > 4 * 1024 * 1024) {
        return 0;
    }
    auto atlas = dv::SpriteAtlas::FromJson(json, dv::Image(width, height, dv::PixelFormat::RGBA8), "UI/Fuzz");
    if (atlas) {
        for (const auto& [name, sprite] : atlas->Sprites()) {
            // A sprite may touch the far edge: in a 64 wide picture, x 60 with width 4 ends at 64
            // and passes.
            if (sprite.x < 0 || sprite.y < 0 || sprite.x + sprite.width > width ||
                sprite.y + sprite.height > height) {
                dvfuzz::Fail("a sprite kept outside its picture");
            }
        }
        atlas->Find("NoSuchSprite");
    }
    return 0;
}
