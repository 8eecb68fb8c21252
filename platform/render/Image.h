// Images in memory: the pixels a texture is made from, and the PNG/JPEG resources behind them.
//
// Rows run from the top of the picture down, as in the files. An image carries an id that no
// other image of the run shares and a version that grows when its pixels change, so a GPU backend
// can keep one texture per id and upload again only when the version moved (glyph pages grow
// while text is drawn).
//
// Resources: `RegisterImageLoaders()` makes ".png" and ".jpg" files load as `ImageAsset`
// (decoded to RGBA8). `LoadImage(path)` registers them on first use and also accepts a picture
// that was loaded earlier as raw bytes.
#pragma once

#include "platform/assets/Resources.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dv {

enum class PixelFormat : uint8_t {
    RGBA8, // red, green, blue, alpha; not premultiplied
    RG8,   // two coverage channels; glyph pages keep the fill in red and the outline in green
};

int ChannelCount(PixelFormat format);

class Image {
public:
    Image();
    // Zero-filled (transparent). Sizes below 0 count as 0.
    Image(int width, int height, PixelFormat format);
    // A copy is another image: it gets its own id.
    Image(const Image& other);
    Image& operator=(const Image& other);
    Image(Image&& other) noexcept = default;
    Image& operator=(Image&& other) noexcept = default;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    PixelFormat Format() const { return m_format; }
    int Channels() const { return ChannelCount(m_format); }
    bool Empty() const { return m_width == 0 || m_height == 0; }

    uint8_t* Data() { return m_pixels.data(); }
    const uint8_t* Data() const { return m_pixels.data(); }
    size_t ByteSize() const { return m_pixels.size(); }
    // The first channel of pixel (x, y); no bounds check.
    uint8_t* At(int x, int y) {
        return m_pixels.data() + (static_cast<size_t>(y) * m_width + x) * Channels();
    }
    const uint8_t* At(int x, int y) const {
        return m_pixels.data() + (static_cast<size_t>(y) * m_width + x) * Channels();
    }

    uint64_t Id() const { return m_id; }
    uint32_t Version() const { return m_version; }
    // Call after writing pixels through Data() or At().
    void MarkChanged() { ++m_version; }

    // Decodes PNG, JPEG, BMP or TGA bytes into RGBA8. Nothing (and `error` filled) when the bytes
    // are not a picture it can read.
    static std::optional<Image> Decode(std::string_view bytes, std::string* error = nullptr);
    // The width and height of a picture Decode can read, from its header alone (nothing is
    // decoded); nothing when the bytes are not such a picture.
    struct Size {
        int width = 0;
        int height = 0;
    };
    static std::optional<Size> PeekSize(std::string_view bytes);
    // Writes RGBA8 or RG8 (as grey + alpha) to a PNG file. False when it cannot be written.
    bool WritePng(const std::filesystem::path& file) const;

private:
    int m_width = 0;
    int m_height = 0;
    PixelFormat m_format = PixelFormat::RGBA8;
    std::vector<uint8_t> m_pixels;
    uint64_t m_id = 0;
    uint32_t m_version = 1;
};

// A picture loaded from resources/.
class ImageAsset final : public Resource {
public:
    ImageAsset(std::string path, Image image)
        : Resource(std::move(path), ResourceKind::Texture), m_image(std::move(image)) {}
    const Image& GetImage() const { return m_image; }
    Image& GetImage() { return m_image; }

private:
    Image m_image;
};

void RegisterImageLoaders();
// Whether files ending in `extension` (".png", ".jpg") load as pictures.
bool IsImageExtension(std::string_view extension);
// The bytes of the picture file `file` of resource `path`, or nothing, with the image loader's
// log line, when it cannot be read. The image loader reads through it.
std::optional<std::string> ReadImageFile(const std::filesystem::path& file, const std::string& path);
// The picture at a resource path, or nullptr (logged) when there is none or it cannot be decoded.
const Image* LoadImage(std::string_view path);

} // namespace dv
