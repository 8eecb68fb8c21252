// Pictures of what was drawn: the bound framebuffer read back into an image and saved as PNG.
#pragma once

#include "platform/render/Image.h"

#include <filesystem>

namespace dv {

// The `width` x `height` pixels at the bottom-left of the bound read framebuffer, top row first
// (GL reads bottom-up; files and Image run top-down). Alpha is set opaque: a screen has none.
Image ReadFramebuffer(int width, int height);

// Reads and writes `file` (PNG). False, after an error line naming the file, when it cannot be
// written; the folder is not created.
bool SaveScreenshot(const std::filesystem::path& file, int width, int height);

} // namespace dv
