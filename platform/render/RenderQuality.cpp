/*
 * Looks up the settings of a quality level in a fixed table and scales a drawable size by a given
 * factor.
 */
#include "platform/render/RenderQuality.h"

#include <algorithm>
#include <cmath>

namespace dv {

RenderQuality RenderQuality::ForLevel(int level) {
    static constexpr RenderQuality kLevels[] = {
        {0.5f, 0, false, 0},   {0.6f, 0, false, 0},   {0.7f, 0, false, 0},
        {0.8f, 2, true, 1024}, {0.9f, 4, true, 2048}, {1.0f, 4, true, 2048},
    };
    constexpr int kCount = static_cast<int>(sizeof(kLevels) / sizeof(kLevels[0]));
    return kLevels[std::clamp(level, 0, kCount - 1)];
}

void RenderQuality::ScaledSize(int width, int height, float scale, int& outWidth, int& outHeight) {
    // Rounded to the nearest pixel: 1281 at 0.5 gives 641, and a size of 0 gives 1.
    outWidth = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * scale)));
    outHeight = std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * scale)));
}

} // namespace dv
