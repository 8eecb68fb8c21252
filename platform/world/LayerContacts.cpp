/*
 * Builds the symmetric table of layer pairs that touch and answers queries on it.
 * LoadProjectMatrix takes the resource's JSON through FromProjectSettings, which turns each entry
 * into two layer indices with ReadLayer and records them through SetTouches; when that yields
 * nothing, BuiltIn supplies the table. SetTouches writes both directions, so Touches(a, b) and
 * Touches(b, a) agree. The only state outside a matrix is the flag that limits the fallback
 * warning to once.
 */
#include "platform/world/LayerContacts.h"

#include "platform/assets/Resources.h"
#include "platform/core/Log.h"

namespace dv {

namespace {

bool g_fallbackWarned = false;

std::optional<int> ReadLayer(const Json& value) {
    if (value.is_number_integer()) {
        // The range is checked on 64 bits before narrowing: 4294967316 (2^32 + 20) cast straight
        // to int would typically come out as layer 20.
        const auto layer = value.get<int64_t>();
        if (layer >= 0 && layer < Layers::kCount) {
            return static_cast<int>(layer);
        }
        return std::nullopt;
    }
    // A string is looked up as a name and never parsed as a number, so "20" counts only if a layer
    // bears that name.
    if (value.is_string()) {
        const int layer = Layers::NameToLayer(value.get<std::string>());
        if (layer >= 0) {
            return layer;
        }
    }
    return std::nullopt;
}

} // namespace

LayerContactMatrix LayerContactMatrix::BuiltIn() {
    LayerContactMatrix m;
    for (int a = kFirstTeamLayer; a <= kLastTeamLayer; ++a) {
        for (int b = kFirstTeamLayer; b <= kLastTeamLayer; ++b) {
            if (a != b) {
                m.SetTouches(a, b, true);
            }
        }
        m.SetTouches(a, kCivilianLayer, true);
    }
    return m;
}

std::optional<LayerContactMatrix> LayerContactMatrix::FromProjectSettings(const Json& settings,
                                                                          std::string* error) {
    // `error` stays untouched here; LoadProjectMatrix relies on that to tell an absent member from
    // an unreadable one.
    if (!settings.is_object() || !settings.contains("layerContacts")) {
        return std::nullopt;
    }
    const Json& list = settings["layerContacts"];
    auto fail = [&](const std::string& why) -> std::optional<LayerContactMatrix> {
        if (error != nullptr) {
            *error = why;
        }
        return std::nullopt;
    };
    if (!list.is_array()) {
        return fail("\"layerContacts\" is not a list of layer pairs");
    }
    // Starts empty, so the list replaces the built-in contacts instead of adding to them; an empty
    // list gives a matrix where nothing touches.
    LayerContactMatrix m;
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& pair = list[i];
        if (!pair.is_array() || pair.size() != 2) {
            return fail("\"layerContacts\" entry " + std::to_string(i) + " is not a pair of layers");
        }
        auto a = ReadLayer(pair[0]);
        auto b = ReadLayer(pair[1]);
        if (!a || !b) {
            return fail("\"layerContacts\" entry " + std::to_string(i) +
                        " names an unknown layer: " + pair.dump());
        }
        m.SetTouches(*a, *b, true);
    }
    return m;
}

LayerContactMatrix LayerContactMatrix::LoadProjectMatrix() {
    if (auto* text = Resources::Load<TextAsset>("ProjectSettings")) {
        if (auto json = ParseJson(text->Text(), "ProjectSettings")) {
            std::string error;
            if (auto m = FromProjectSettings(*json, &error)) {
                return *m;
            }
            if (!error.empty()) {
                Log::Error("ProjectSettings: " + error + "; using the built-in layer contacts");
                return BuiltIn();
            }
        }
    }
    // Reached when the resource did not load, its text did not parse or the member is absent.
    if (!g_fallbackWarned) {
        g_fallbackWarned = true;
        Log::Warning(
            "ProjectSettings has no \"layerContacts\"; using the built-in layer contacts (team layers "
            "20-27 with each other and with 30)");
    }
    return BuiltIn();
}

bool LayerContactMatrix::Touches(int a, int b) const {
    // Mask already covers a bad `a`; `b` needs its own test because shifting by a negative or too
    // large count is undefined.
    if (b < 0 || b >= Layers::kCount) {
        return false;
    }
    return (Mask(a) & (1u << b)) != 0;
}

void LayerContactMatrix::SetTouches(int a, int b, bool touches) {
    if (a < 0 || a >= Layers::kCount || b < 0 || b >= Layers::kCount) {
        return;
    }
    const auto ia = static_cast<size_t>(a);
    const auto ib = static_cast<size_t>(b);
    if (touches) {
        // Both halves are written to keep the table symmetric: (20, 30) sets bit 30 in mask 20 and
        // bit 20 in mask 30.
        m_masks[ia] |= 1u << b;
        m_masks[ib] |= 1u << a;
    } else {
        m_masks[ia] &= ~(1u << b);
        m_masks[ib] &= ~(1u << a);
    }
}

} // namespace dv
