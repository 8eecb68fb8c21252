// Fonts, pictures and picture checks shared by the render tests.
#pragma once

#include "platform/assets/Resources.h"
#include "platform/render/Font.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>

namespace dvtest {

// The shipped font, read straight from the source tree so that tests which swap the resource
// folder cannot free it under another test.
inline dv::Font& ShippedFont(const char* file = "Fonts/NanumGothic.ttf") {
    static std::unique_ptr<dv::Font> regular;
    static std::unique_ptr<dv::Font> bold;
    const bool isBold = std::string_view(file).find("Bold") != std::string_view::npos;
    std::unique_ptr<dv::Font>& slot = isBold ? bold : regular;
    if (slot == nullptr) {
        const auto path = std::filesystem::path(DV_DEFAULT_RESOURCES_DIR) / file;
        auto bytes = dv::Resources::ReadFile(path);
        if (bytes) {
            slot = dv::Font::FromBytes(file, std::move(*bytes));
        }
    }
    if (slot == nullptr) {
        std::abort(); // the shipped font is part of the tree; without it nothing here means anything
    }
    return *slot;
}

// How much a drawn picture varies, over every third pixel each way: its distinct colours and
// the variance of their luma. A picture where nothing was drawn has one colour and none.
struct PictureSpread {
    size_t colours = 0;
    double lumaVariance = 0.0;
};

inline PictureSpread SpreadOf(const dv::Image& image) {
    std::set<uint32_t> colours;
    double sum = 0.0;
    double sumSquares = 0.0;
    int samples = 0;
    for (int y = 0; y < image.Height(); y += 3) {
        for (int x = 0; x < image.Width(); x += 3) {
            const uint8_t* p = image.At(x, y);
            colours.insert(static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2]);
            const double luma = 0.3 * p[0] + 0.6 * p[1] + 0.1 * p[2];
            sum += luma;
            sumSquares += luma * luma;
            ++samples;
        }
    }
    if (samples == 0) {
        return {};
    }
    const double mean = sum / samples;
    return {colours.size(), sumSquares / samples - mean * mean};
}

inline std::filesystem::path BuildOutputDir() {
    // Tests run in the build tree's tests/ folder (see tests/CMakeLists.txt).
    auto dir = std::filesystem::current_path() / "render-output";
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace dvtest
