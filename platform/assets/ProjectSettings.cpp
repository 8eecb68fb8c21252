/*
 * Reads the project settings resource, hands its layer names to Layers and keeps the parsed tree
 * for Section to look into. The kept tree is replaced only after the text has parsed to an object,
 * so a failed reload leaves the earlier sections in place.
 */
#include "platform/assets/ProjectSettings.h"

#include "platform/assets/Resources.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"

#include <charconv>
#include <string>

namespace dv::ProjectSettings {

namespace {
Json g_settings = Json::object();
}

bool Load() {
    const auto* text = Resources::Load<TextAsset>("ProjectSettings");
    if (text == nullptr) {
        Log::Error("ProjectSettings: resource missing; layers keep their names");
        return false;
    }
    auto data = ParseJson(text->Text(), "ProjectSettings");
    if (!data || !data->is_object()) {
        Log::Error("ProjectSettings: not a JSON object; layers keep their names");
        return false;
    }
    if (auto layers = data->find("layers"); layers != data->end() && layers->is_object()) {
        // Reached only when the file has a layers object; without one the present names stay.
        Layers::ClearNames();
        for (auto it = layers->begin(); it != layers->end(); ++it) {
            const std::string& key = it.key();
            int layer = -1;
            auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), layer);
            // The whole key must be a number: "5a" parses to 5 but stops at the a, so it is
            // skipped.
            if (ec != std::errc() || end != key.data() + key.size() || layer < 0 || layer >= Layers::kCount ||
                !it->is_string()) {
                Log::Warning("ProjectSettings: layer entry \"" + key + "\" skipped (a number 0-31 with a name)");
                continue;
            }
            Layers::SetName(layer, it->get<std::string>());
        }
    }
    g_settings = std::move(*data);
    return true;
}

// Points into g_settings, so the next successful Load ends the pointer's validity.
const Json* Section(std::string_view name) {
    auto it = g_settings.find(std::string(name));
    return it != g_settings.end() ? &*it : nullptr;
}

} // namespace dv::ProjectSettings
