// The sprites of the UI atlas, drawn from code in one look: a few colours (toxic green, purple
// night, bone white, blood orange), rounded corners, thick dark outlines.
#pragma once

#include "platform/render/Font.h"
#include "platform/render/Image.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace atlasgen {

struct SpriteArt {
    std::string name;
    dv::Image image;
    std::array<float, 2> pivot{0.5f, 0.5f};
    std::array<int, 4> border{0, 0, 0, 0}; // left, bottom, right, top; all 0 for none
};

// The number of costume portraits ("Costume_icon_00" ... "Costume_icon_35").
inline constexpr int kCostumeCount = 36;
inline constexpr int kPortraitSize = 160;

// Every sprite. Portraits come from `portraitDir`/Costume_icon_NN.png where such a file exists
// and decodes; the others get the placeholder head. `report` receives one line per portrait taken
// from the folder and per file that could not be used.
std::vector<SpriteArt> DrawAllSprites(dv::Font& boldFont,
                                      const std::optional<std::filesystem::path>& portraitDir,
                                      std::vector<std::string>& report);

} // namespace atlasgen
