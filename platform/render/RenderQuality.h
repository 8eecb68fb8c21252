// What each graphics quality level (Application::QualityLevel, 0 fastest to 5 finest) turns on.
//
//   level  resolution scale  MSAA  shadows
//     0          0.50         0    blob shadows
//     1          0.60         0    blob shadows
//     2          0.70         0    blob shadows
//     3          0.80         2    shadow map 1024   (the level the start state asks for)
//     4          0.90         4    shadow map 2048
//     5          1.00         4    shadow map 2048
//
// The world is drawn at the scaled size and stretched onto the window; the UI and the developer
// overlay are drawn afterwards at the window's full size, so text stays sharp at every level.
#pragma once

namespace dv {

struct RenderQuality {
    float resolutionScale = 1.0f; // of the drawable size, (0, 1]
    int msaaSamples = 0;          // 0 for none
    bool shadowMap = false;       // false: blob shadows under characters
    int shadowMapSize = 0;        // texels along a side, 0 without a shadow map

    // Out-of-range levels are clamped to 0 .. 5.
    static RenderQuality ForLevel(int level);
    // The scaled size of a drawable size, never below 1 x 1.
    static void ScaledSize(int width, int height, float scale, int& outWidth, int& outHeight);
};

} // namespace dv
