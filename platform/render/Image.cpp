/*
 * Turns encoded image bytes into CPU pixel buffers and connects that decoding to the resource
 * system. A load by path first makes sure the loaders are registered; a loader then reads the
 * file, decodes it and wraps the pixels in an asset, and a failed read or decode is logged and
 * yields null. Each construction or copy of an image draws a fresh id from a shared counter, so
 * two buffers with equal pixels still differ in identity.
 */
#include "platform/render/Image.h"

#include "platform/core/Log.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

namespace dv {

namespace {

uint64_t NextImageId() {
    static std::atomic<uint64_t> next{1};
    // fetch_add returns the value before the increment, so the first id is 1; being atomic, it
    // gives threads that create images at once different ids.
    return next.fetch_add(1);
}

} // namespace

int ChannelCount(PixelFormat format) {
    return format == PixelFormat::RG8 ? 2 : 4;
}

Image::Image() : m_id(NextImageId()) {}

Image::Image(int width, int height, PixelFormat format)
    : m_width(width > 0 ? width : 0), m_height(height > 0 ? height : 0), m_format(format),
      m_id(NextImageId()) {
    // The cast comes first so the whole product is computed in size_t: 40000 x 20000 RGBA8 needs
    // 3.2 billion bytes, too many for a 32-bit int. A negative side was clamped to 0 and gives an
    // empty buffer.
    m_pixels.assign(static_cast<size_t>(m_width) * m_height * ChannelCount(format), 0);
}

Image::Image(const Image& other)
    : m_width(other.m_width), m_height(other.m_height), m_format(other.m_format), m_pixels(other.m_pixels),
      m_id(NextImageId()) {}

Image& Image::operator=(const Image& other) {
    if (this != &other) {
        m_width = other.m_width;
        m_height = other.m_height;
        m_format = other.m_format;
        m_pixels = other.m_pixels;
        // The content is replaced, so the old id must not survive; the version restarts with the
        // new id.
        m_id = NextImageId();
        m_version = 1;
    }
    return *this;
}

std::optional<Image> Image::Decode(std::string_view bytes, std::string* error) {
    int width = 0;
    int height = 0;
    int channels = 0;
    // The final 4 makes stb expand every source to four channels, which is why the copy below can
    // assume RGBA8; `channels` only receives the file's own count.
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                            static_cast<int>(bytes.size()), &width, &height, &channels, 4);
    if (pixels == nullptr) {
        if (error != nullptr) {
            const char* reason = stbi_failure_reason();
            *error = reason != nullptr ? reason : "unknown image format";
        }
        return std::nullopt;
    }
    Image image(width, height, PixelFormat::RGBA8);
    std::memcpy(image.Data(), pixels, image.ByteSize());
    stbi_image_free(pixels);
    return image;
}

std::optional<Image::Size> Image::PeekSize(std::string_view bytes) {
    int width = 0;
    int height = 0;
    int channels = 0;
    if (stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()),
                              &width, &height, &channels) == 0) {
        return std::nullopt;
    }
    return Size{width, height};
}

bool Image::WritePng(const std::filesystem::path& file) const {
    if (Empty()) {
        return false;
    }
    // Rows are tightly packed, so the stride is width times channels. A two-channel image is
    // written as grey plus alpha.
    return stbi_write_png(file.string().c_str(), m_width, m_height, Channels(), m_pixels.data(),
                          m_width * Channels()) != 0;
}

bool IsImageExtension(std::string_view extension) {
    // The match is case-sensitive and includes the dot: ".PNG" and "png" are both refused.
    return extension == ".png" || extension == ".jpg";
}

std::optional<std::string> ReadImageFile(const std::filesystem::path& file, const std::string& path) {
    auto bytes = Resources::ReadFile(file);
    if (!bytes) {
        Log::Error("image " + path + ": cannot read " + file.string());
    }
    return bytes;
}

void RegisterImageLoaders() {
    static std::once_flag once;
    // Later calls do nothing, and a thread arriving during the first waits until both extensions
    // are registered.
    std::call_once(once, [] {
        auto loader = [](const std::filesystem::path& file,
                         const std::string& path) -> std::unique_ptr<Resource> {
            auto bytes = ReadImageFile(file, path);
            if (!bytes) {
                return nullptr;
            }
            std::string error;
            auto image = Image::Decode(*bytes, &error);
            if (!image) {
                Log::Error("image " + path + ": cannot decode " + file.string() + " (" + error + ")");
                return nullptr;
            }
            return std::make_unique<ImageAsset>(path, std::move(*image));
        };
        Resources::RegisterLoader(".png", ResourceKind::Texture, loader);
        Resources::RegisterLoader(".jpg", ResourceKind::Texture, loader);
    });
}

const Image* LoadImage(std::string_view path) {
    RegisterImageLoaders();
    const ImageAsset* asset = Resources::LoadAs<ImageAsset>(path, "image");
    // The pointer refers to the image inside the asset, so the caller must not delete it.
    return asset != nullptr ? &asset->GetImage() : nullptr;
}

} // namespace dv
