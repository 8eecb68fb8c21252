/*
 * Turns two renders of one scene into a cut-out picture, shrinks it and lays a coloured ring
 * behind it. Each step returns a new image and leaves its input alone. The alpha recovered first
 * becomes the colour weight when halving and the silhouette when outlining. Pixels whose alpha
 * comes out as 0 are skipped, which avoids dividing by zero and relies on new images starting as
 * transparent black.
 */
#include "tools/portraits/PortraitImage.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace portraits {

namespace {

uint8_t Byte(int value) {
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

// a·b/255 rounded, for bytes.
int MulBytes(int a, int b) {
    // Adding t >> 8 makes the shift divide by 255 rather than 256: 255·255 gives t = 65153, then
    // 65407 >> 8 = 255.
    const int t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

} // namespace

dv::Image AlphaFromBlackAndWhite(const dv::Image& overBlack, const dv::Image& overWhite) {
    const int width = std::min(overBlack.Width(), overWhite.Width());
    const int height = std::min(overBlack.Height(), overWhite.Height());
    dv::Image out(width, height, dv::PixelFormat::RGBA8);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* b = overBlack.At(x, y);
            const uint8_t* w = overWhite.At(x, y);
            // The three channels tell the same story up to rounding; their mean is the steadiest.
            const int through =
                (std::max(0, w[0] - b[0]) + std::max(0, w[1] - b[1]) + std::max(0, w[2] - b[2]) + 1) / 3;
            const int alpha = 255 - std::min(255, through);
            uint8_t* o = out.At(x, y);
            if (alpha == 0) {
                continue; // stays transparent black
            }
            for (int c = 0; c < 3; ++c) {
                // Over black the colour arrives dimmed by its coverage; dividing by alpha restores
                // it. With 100 over black and 155 over white in each channel, alpha is 200 and the
                // colour (25500 + 100) / 200 = 128.
                o[c] = Byte((b[c] * 255 + alpha / 2) / alpha);
            }
            o[3] = static_cast<uint8_t>(alpha);
        }
    }
    return out;
}

dv::Image HalveSize(const dv::Image& picture) {
    const int width = picture.Width() / 2;
    const int height = picture.Height() / 2;
    dv::Image out(width, height, dv::PixelFormat::RGBA8);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int sum[3] = {0, 0, 0};
            int alphaSum = 0;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const uint8_t* p = picture.At(2 * x + dx, 2 * y + dy);
                    for (int c = 0; c < 3; ++c) {
                        sum[c] += p[c] * p[3];
                    }
                    alphaSum += p[3];
                }
            }
            if (alphaSum == 0) {
                continue;
            }
            uint8_t* o = out.At(x, y);
            for (int c = 0; c < 3; ++c) {
                // One opaque pixel of 200 among three clear ones keeps its colour, 51000 / 255 =
                // 200, while alpha falls to 257 / 4 = 64.
                o[c] = Byte((sum[c] + alphaSum / 2) / alphaSum);
            }
            o[3] = static_cast<uint8_t>((alphaSum + 2) / 4);
        }
    }
    return out;
}

dv::Image AddOutline(const dv::Image& picture, int radius, const uint8_t color[3]) {
    const int width = picture.Width();
    const int height = picture.Height();
    // Weight of a covered pixel at each offset: full inside the radius, fading over the last
    // pixel so the outer rim is smooth.
    const int reach = radius + 1;
    const int side = 2 * reach + 1;
    std::vector<int> weight(static_cast<size_t>(side) * side);
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            const double d = std::sqrt(static_cast<double>(dx * dx + dy * dy));
            // Full up to half a pixel short of the radius, nothing from half a pixel beyond it.
            // For radius 7, distance 7 gives 0.5, stored as 128, and distance 8 gives 0.
            const double w = std::clamp(static_cast<double>(radius) + 0.5 - d, 0.0, 1.0);
            weight[static_cast<size_t>(dy + reach) * side + (dx + reach)] =
                static_cast<int>(std::lround(w * 255.0));
        }
    }
    dv::Image out(width, height, dv::PixelFormat::RGBA8);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The strongest weighted alpha nearby. A maximum, unlike a sum, keeps overlapping
            // neighbours from hardening the rim, and at 255 no further row can raise it.
            int ring = 0;
            for (int dy = -reach; dy <= reach && ring < 255; ++dy) {
                const int sy = y + dy;
                // The picture does not grow, so the outline is cut off where the figure comes near
                // the border.
                if (sy < 0 || sy >= height) {
                    continue;
                }
                for (int dx = -reach; dx <= reach; ++dx) {
                    const int sx = x + dx;
                    if (sx < 0 || sx >= width) {
                        continue;
                    }
                    const int w = weight[static_cast<size_t>(dy + reach) * side + (dx + reach)];
                    ring = std::max(ring, MulBytes(picture.At(sx, sy)[3], w));
                }
            }
            const uint8_t* p = picture.At(x, y);
            const int front = p[3];
            // At most 255 - front, so alpha cannot pass 255: front 200 with a full ring gives back
            // 55.
            const int back = MulBytes(ring, 255 - front); // the ring's share showing past the picture
            const int alpha = front + back;
            if (alpha == 0) {
                continue;
            }
            uint8_t* o = out.At(x, y);
            for (int c = 0; c < 3; ++c) {
                o[c] = Byte((p[c] * front + color[c] * back + alpha / 2) / alpha);
            }
            o[3] = Byte(alpha);
        }
    }
    return out;
}

} // namespace portraits
