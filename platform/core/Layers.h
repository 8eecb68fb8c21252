// Named physics and rendering layers (0-31). The names are project data, loaded at start-up.
#pragma once

#include <string>
#include <string_view>

namespace dv::Layers {

constexpr int kCount = 32;

// -1 when no layer has this name.
int NameToLayer(std::string_view name);
// "" for an unnamed or out-of-range layer.
const std::string& LayerToName(int layer);
void SetName(int layer, std::string name);
void ClearNames();

} // namespace dv::Layers
