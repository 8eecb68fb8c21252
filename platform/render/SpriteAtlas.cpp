/*
 * Builds named sprites from a JSON description and the picture it cuts up, checking the numbers
 * before they are used. Load keeps one atlas per path. It first tries FromPictureFile, which reads
 * the picture's size from its header and keeps the file's bytes for later, and otherwise goes
 * through LoadImage and FromJson with decoded pixels. Both ways share FromDescription for the
 * checks and the sprites. The pixels sit in a shared Picture whose `ready` flag is set last, so
 * GetImage can test it without a lock and call DecodePicture when needed.
 */
#include "platform/render/SpriteAtlas.h"

#include "platform/assets/Json.h"
#include "platform/core/Log.h"

#include <cmath>
#include <mutex>

namespace dv {

namespace {

// Pivots are fractions of the sprite; a few sprites' lengths out is already far off any use.
constexpr double kMaxPivot = 16.0;

// Reads a number member; `fallback` when it is absent, nothing when it is there but not a number.
// Read as a double: a float would turn 1e39 into infinity on the way.
std::optional<double> Number(const Json& object, const char* key, double fallback) {
    // The caller can tell the cases apart: a missing "x" gives the fallback, while "x": "10" gives
    // nothing because it is text.
    auto it = object.find(key);
    if (it == object.end()) {
        return fallback;
    }
    if (!it->is_number()) {
        return std::nullopt;
    }
    return it->get<double>();
}

// A picture side as the description gives it, when an int holds it (checked before the
// conversion, which is undefined beyond).
std::optional<int> PictureSide(const std::optional<double>& value) {
    // 2147483648 is 2^31, the first value too large for an int. The negated test also turns away
    // NaN, which fails every comparison. A fraction is cut off: 2048.7 becomes 2048.
    if (!value || !(*value >= 0.0 && *value < 2147483648.0)) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

} // namespace

// The picture is moved in only after the description has passed. `ready` is set after the image is
// in place, so GetImage never decodes an atlas made here.
std::optional<SpriteAtlas> SpriteAtlas::FromJson(std::string_view json, Image image, std::string name) {
    auto atlas = FromDescription(json, image.Width(), image.Height(), std::move(name));
    if (atlas) {
        atlas->m_picture->image = std::make_shared<Image>(std::move(image));
        atlas->m_picture->ready.store(true, std::memory_order_release);
    }
    return atlas;
}

std::optional<SpriteAtlas> SpriteAtlas::FromDescription(std::string_view json, int pictureWidth,
                                                        int pictureHeight, std::string name) {
    // `name` is still needed for the log lines up to the size checks; it is moved into the atlas
    // only after them.
    auto parsed = ParseJson(json, "sprite atlas " + name);
    if (!parsed) {
        return std::nullopt;
    }
    if (!parsed->is_object() || !parsed->contains("sprites") || !(*parsed)["sprites"].is_object()) {
        Log::Error("sprite atlas " + name + ": no \"sprites\" object");
        return std::nullopt;
    }
    // A description without a size passes, since the fallback is the picture's own side.
    const auto width = PictureSide(Number(*parsed, "width", pictureWidth));
    const auto height = PictureSide(Number(*parsed, "height", pictureHeight));
    if (!width || !height || *width != pictureWidth || *height != pictureHeight) {
        Log::Error("sprite atlas " + name + ": the description is for another picture size than " +
                   std::to_string(pictureWidth) + "x" + std::to_string(pictureHeight));
        return std::nullopt;
    }
    // A 0 x 0 picture with a matching description gets past the check above, and the divisions
    // below need sides above 0.
    if (pictureWidth == 0 || pictureHeight == 0) {
        Log::Error("sprite atlas " + name + ": the picture is empty");
        return std::nullopt;
    }

    SpriteAtlas atlas;
    atlas.m_name = std::move(name);
    atlas.m_picture->width = pictureWidth;
    atlas.m_picture->height = pictureHeight;
    const float inverseWidth = 1.0f / static_cast<float>(pictureWidth);
    const float inverseHeight = 1.0f / static_cast<float>(pictureHeight);
    // A bad entry is logged and skipped; the sprites around it are still added.
    for (const auto& [spriteName, entry] : (*parsed)["sprites"].items()) {
        // The name goes in by an init-capture: clang 14 cannot capture a structured binding.
        auto bad = [&atlas, &sprite = spriteName](const std::string& why) {
            Log::Error("sprite atlas " + atlas.m_name + ": sprite \"" + sprite + "\" left out: " + why);
        };
        if (!entry.is_object()) {
            bad("not an object");
            continue;
        }
        // The fallbacks lie outside the accepted range, so a missing member fails the same test as
        // a bad one.
        const auto x = Number(entry, "x", -1.0);
        const auto y = Number(entry, "y", -1.0);
        const auto w = Number(entry, "w", 0.0);
        const auto h = Number(entry, "h", 0.0);
        // The null checks come first because the later tests read the values. The sums are made in
        // double, before any conversion to int, so huge numbers can't overflow. In a picture 2048
        // wide, x 2000 with w 96 reaches 2096 and is left out.
        if (!x || !y || !w || !h || !(*x >= 0.0) || !(*y >= 0.0) || !(*w >= 1.0) || !(*h >= 1.0) ||
            !(*x + *w <= pictureWidth) || !(*y + *h <= pictureHeight)) {
            bad("its rectangle is missing or outside the picture");
            continue;
        }
        Sprite sprite;
        sprite.name = spriteName;
        // Fractions are cut off, as in x 10.9 to 10. Cutting both position and size can't push the
        // far edge outwards, so the rectangle stays inside the picture.
        sprite.x = static_cast<int>(*x);
        sprite.y = static_cast<int>(*y);
        sprite.width = static_cast<int>(*w);
        sprite.height = static_cast<int>(*h);
        // Without a "pivot" the sprite keeps its default, the centre.
        if (auto pivot = entry.find("pivot"); pivot != entry.end()) {
            if (!pivot->is_array() || pivot->size() != 2 || !(*pivot)[0].is_number() ||
                !(*pivot)[1].is_number()) {
                bad("\"pivot\" is not two numbers");
                continue;
            }
            const double px = (*pivot)[0].get<double>();
            const double py = (*pivot)[1].get<double>();
            // Values outside 0..1 are allowed, so a pivot may lie beside the sprite, up to 16 of
            // its lengths from the corner.
            if (!(std::fabs(px) <= kMaxPivot) || !(std::fabs(py) <= kMaxPivot)) {
                bad("\"pivot\" is too far outside the sprite");
                continue;
            }
            sprite.pivot = {static_cast<float>(px), static_cast<float>(py)};
        }
        if (auto border = entry.find("border"); border != entry.end()) {
            bool ok = border->is_array() && border->size() == 4;
            double sides[4] = {0, 0, 0, 0};
            // Stops at the first bad side. `ok` starts false for anything but an array of four, so
            // the indexing below can't run past its end.
            for (size_t i = 0; ok && i < 4; ++i) {
                ok = (*border)[i].is_number() && (*border)[i].get<double>() >= 0.0;
                sides[i] = ok ? (*border)[i].get<double>() : 0.0;
            }
            if (!ok) {
                bad("\"border\" is not four numbers of 0 or more");
                continue;
            }
            // The order is left, bottom, right, top, so 0 and 2 share the width and 1 and 3 the
            // height. For a sprite 96 wide, left 60 and right 40 make 100 and are refused.
            if (!(sides[0] + sides[2] <= *w) || !(sides[1] + sides[3] <= *h)) {
                bad("its borders are wider than the sprite");
                continue;
            }
            sprite.border = {static_cast<float>(sides[0]), static_cast<float>(sides[1]),
                             static_cast<float>(sides[2]), static_cast<float>(sides[3])};
        }
        // Worked out from the whole-pixel rectangle, so the edges fall on pixel borders. In a
        // picture 2048 wide, x 10 and width 96 give u0 = 10/2048 and u1 = 106/2048.
        sprite.u0 = static_cast<float>(sprite.x) * inverseWidth;
        sprite.v0 = static_cast<float>(sprite.y) * inverseHeight;
        sprite.u1 = static_cast<float>(sprite.x + sprite.width) * inverseWidth;
        sprite.v1 = static_cast<float>(sprite.y + sprite.height) * inverseHeight;
        atlas.m_sprites.emplace(spriteName, std::move(sprite));
    }
    return atlas;
}

// `handled` tells Load who deals with the picture. When it is false, Load falls back to LoadImage;
// when it is true and nothing is returned, the failure is final and no second way is tried.
std::optional<SpriteAtlas> SpriteAtlas::FromPictureFile(std::string_view json, const std::string& imagePath,
                                                        const std::string& name, bool& handled) {
    RegisterImageLoaders();
    const auto file = Resources::FileFor(imagePath);
    const std::string extension = file ? file->extension().string() : std::string();
    handled = IsImageExtension(extension);
    if (!handled) {
        return std::nullopt; // missing, or another kind: LoadImage says which
    }
    // What the image loader checks before it decodes, with its log lines.
    auto bytes = ReadImageFile(*file, imagePath);
    if (!bytes) {
        return std::nullopt;
    }
    const auto size = Image::PeekSize(*bytes);
    if (!size) {
        Log::Error("image " + imagePath + ": cannot decode " + file->string() +
                   " (not a picture it can read)");
        return std::nullopt;
    }
    // The sprites are checked against the size in the header, and DecodePicture later holds the
    // decoded pixels to that same size.
    auto atlas = FromDescription(json, size->width, size->height, name);
    if (atlas) {
        atlas->m_picture->path = imagePath;
        // `ready` stays false here, which is what makes the first GetImage decode these bytes.
        atlas->m_picture->bytes = std::move(*bytes);
    }
    return atlas;
}

// Can be const because it changes the Picture behind the pointer, which copies of the atlas share.
// Whatever happens, it leaves an image in place, since GetImage dereferences it without a check.
void SpriteAtlas::DecodePicture() const {
    Picture& picture = *m_picture;
    std::lock_guard lock(picture.mutex);
    // Another thread may have decoded while this one waited for the lock. A relaxed read is enough
    // because the mutex already orders the two.
    if (picture.ready.load(std::memory_order_relaxed)) {
        return;
    }
    std::string error;
    auto image = Image::Decode(picture.bytes, &error);
    // The sprites' rectangles and texture coordinates rest on the size from the header, so a
    // picture of another size is treated as a failed decode.
    if (image && (image->Width() != picture.width || image->Height() != picture.height)) {
        error =
            "it is " + std::to_string(image->Width()) + "x" + std::to_string(image->Height()) + " after all";
        image.reset();
    }
    if (!image) {
        Log::Error("sprite atlas " + m_name + ": its picture " + picture.path + " does not decode (" + error +
                   "); its sprites draw nothing");
        image = Image(picture.width, picture.height, PixelFormat::RGBA8); // transparent
    }
    picture.image = std::make_shared<Image>(std::move(*image));
    // Assigning a new string gives up the file's bytes, which aren't needed any more.
    picture.bytes = std::string();
    // Must come last: the release store pairs with the acquire load in GetImage, so a thread that
    // sees true also sees the finished image.
    picture.ready.store(true, std::memory_order_release);
}

// The lock is held for the whole load, so two threads asking for the same path load it once. The
// atlases are held by pointer and not removed here, so returned pointers stay valid as the map
// grows.
SpriteAtlas* SpriteAtlas::Load(std::string_view path) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<SpriteAtlas>, std::less<>> atlases;
    std::lock_guard lock(mutex);
    // A null entry counts as found: a path that failed before gives nullptr straight away.
    if (auto it = atlases.find(path); it != atlases.end()) {
        return it->second.get();
    }
    const std::string name(path);
    auto* text = Resources::Load<TextAsset>(path);
    if (text == nullptr) {
        Log::Error("sprite atlas " + name + " is not a text resource in the resources");
        atlases[name] = nullptr; // asked again, it stays missing without another round of log lines
        return nullptr;
    }
    std::string imagePath;
    // Parsed here just for the picture's path; FromDescription parses the text again for the rest.
    // Bad JSON, or an "image" that is missing or not text, leaves the path empty.
    if (auto parsed = ParseJson(text->Text(), "sprite atlas " + name); parsed && parsed->is_object()) {
        if (auto it = parsed->find("image"); it != parsed->end() && it->is_string()) {
            imagePath = it->get<std::string>();
        }
    }
    if (imagePath.empty() || imagePath == name) {
        Log::Error("sprite atlas " + name + ": no usable \"image\" path");
        atlases[name] = nullptr;
        return nullptr;
    }
    bool handled = false;
    auto atlas = FromPictureFile(text->Text(), imagePath, name, handled);
    if (!handled) {
        const Image* image = LoadImage(imagePath);
        if (image == nullptr) {
            atlases[name] = nullptr;
            return nullptr;
        }
        // FromJson takes its image by value, so the atlas gets a copy and the loaded one stays as
        // it is.
        atlas = FromJson(text->Text(), *image, name);
    }
    // Indexing creates a null entry, so an atlas that could not be built is remembered as missing
    // too.
    auto& slot = atlases[name];
    if (atlas) {
        slot = std::make_unique<SpriteAtlas>(std::move(*atlas));
    }
    return slot.get();
}

// The pointer leads into the atlas's own map and holds as long as the atlas does.
const Sprite* SpriteAtlas::Find(std::string_view spriteName) const {
    if (auto it = m_sprites.find(spriteName); it != m_sprites.end()) {
        return &it->second;
    }
    // insert reports true only when the name is new to the set, which limits the warning to once
    // per name.
    if (m_reportedMissing.insert(std::string(spriteName)).second) {
        Log::Warning("sprite atlas " + m_name + " has no sprite \"" + std::string(spriteName) + "\"");
    }
    return nullptr;
}

} // namespace dv
