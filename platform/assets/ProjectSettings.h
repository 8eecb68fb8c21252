// Project data shared by the engine's facilities: the resource "ProjectSettings"
// (resources/ProjectSettings.json).
//
//   {
//     "layers": { "0": "Default", "5": "UI", "8": "UILayer", "20": "Team0", ... },
//     ...sections read by other facilities (the physics layer-contact matrix, for one)
//   }
//
// The launcher and the test harness load it once at start-up, before any scene.
#pragma once

#include "platform/assets/Json.h"

#include <string_view>

namespace dv::ProjectSettings {

// Loads the resource and applies the layer names. False (with the reason logged) when the
// resource is missing or broken; the layers then keep the names they had.
bool Load();
// A top-level section of the loaded settings; nullptr when absent or not loaded.
const Json* Section(std::string_view name);

} // namespace dv::ProjectSettings
