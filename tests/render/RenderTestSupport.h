// Fonts and pictures shared by the render tests.
#pragma once

#include "platform/assets/Resources.h"
#include "platform/render/Font.h"

#include <filesystem>
#include <memory>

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

inline std::filesystem::path BuildOutputDir() {
    // Tests run in the build tree's tests/ folder (see tests/CMakeLists.txt).
    auto dir = std::filesystem::current_path() / "render-output";
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace dvtest
