/*
 * Keeps one process-wide table of 32 layer names, built on first use with slot 0 named "Default",
 * and looks it up in both directions.
 */
#include "platform/core/Layers.h"

#include <array>

namespace dv::Layers {

namespace {
std::array<std::string, kCount>& Names() {
    static std::array<std::string, kCount> names = [] {
        std::array<std::string, kCount> n;
        n[0] = "Default";
        return n;
    }();
    return names;
}
} // namespace

int NameToLayer(std::string_view name) {
    // Unnamed slots hold an empty string, so without this check an empty name would match the
    // first of them, such as 1 after ClearNames.
    if (name.empty()) {
        return -1;
    }
    for (int i = 0; i < kCount; ++i) {
        if (Names()[static_cast<size_t>(i)] == name) {
            return i;
        }
    }
    return -1;
}

const std::string& LayerToName(int layer) {
    static const std::string kEmpty;
    return (layer >= 0 && layer < kCount) ? Names()[static_cast<size_t>(layer)] : kEmpty;
}

void SetName(int layer, std::string name) {
    if (layer >= 0 && layer < kCount) {
        Names()[static_cast<size_t>(layer)] = std::move(name);
    }
}

void ClearNames() {
    for (auto& n : Names()) {
        n.clear();
    }
    Names()[0] = "Default";
}

} // namespace dv::Layers
