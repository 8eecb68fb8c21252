/*
 * Reads the bound framebuffer back into an image, turns it the right way up, makes it opaque and
 * writes it out as PNG. SaveScreenshot calls ReadFramebuffer, so a GL context must be current,
 * with the wanted framebuffer bound for reading.
 */
#include "platform/render/Screenshot.h"

#include "platform/core/Log.h"
#include "platform/render/GlApi.h"

#include <cstring>
#include <vector>

namespace dv {

Image ReadFramebuffer(int width, int height) {
    Image image(width, height, PixelFormat::RGBA8);
    // Returns before any GL call; SaveScreenshot reports an empty image as a failed write.
    if (image.Empty()) {
        return image;
    }
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> rows(rowBytes * static_cast<size_t>(height));
    // Rows must be packed tightly to fit `rows`: with an alignment of 8, a row 3 pixels wide would
    // take 16 bytes instead of 12.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    for (int y = 0; y < height; ++y) {
        // Flips the picture: with a height of 3, image row 0 comes from GL row 2 and row 2 from GL
        // row 0.
        std::memcpy(image.At(0, y), rows.data() + rowBytes * static_cast<size_t>(height - 1 - y), rowBytes);
    }
    for (size_t i = 3; i < image.ByteSize(); i += 4) {
        image.Data()[i] = 255;
    }
    image.MarkChanged();
    return image;
}

bool SaveScreenshot(const std::filesystem::path& file, int width, int height) {
    const Image image = ReadFramebuffer(width, height);
    if (image.Empty() || !image.WritePng(file)) {
        Log::Error("screenshot: cannot write " + file.string());
        return false;
    }
    Log::Info("screenshot: wrote " + file.string() + " (" + std::to_string(width) + "x" +
              std::to_string(height) + ")");
    return true;
}

} // namespace dv
