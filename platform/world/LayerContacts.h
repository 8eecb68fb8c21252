// Which layers make contacts with which: the layer-contact matrix.
//
// Project data: the "layerContacts" member of the JSON resource "ProjectSettings" lists the pairs
// of layers that touch, by number or by layer name:
//
//     "layerContacts": [[20, 21], [20, 30], ["Team1", "Civilian"], ...]
//
// A pair works both ways; pairs not listed do not touch, and a layer touches itself only when
// listed with itself. Without the member (or the resource) the built-in matrix below is used and
// one warning is logged per run: the team layers 20-27 touch each other and the civilian layer
// 30, no layer touches itself, and every other layer (0 among them) touches nothing. A member
// that cannot be read logs an error and also gives the built-in matrix.
//
// The matrix decides trigger contacts only; ray casts take a layer mask of their own.
#pragma once

#include "platform/assets/Json.h"
#include "platform/core/Layers.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace dv {

class LayerContactMatrix {
public:
    static constexpr int kFirstTeamLayer = 20;
    static constexpr int kLastTeamLayer = 27;
    static constexpr int kCivilianLayer = 30;

    // Nothing touches anything.
    LayerContactMatrix() = default;
    static LayerContactMatrix BuiltIn();
    // The matrix of a parsed ProjectSettings document. nullopt when it has no "layerContacts"
    // member; an unreadable member fills `error` and also gives nullopt.
    static std::optional<LayerContactMatrix> FromProjectSettings(const Json& settings, std::string* error);
    // The project's matrix: the resource "ProjectSettings" if it has one, else the built-in one.
    static LayerContactMatrix LoadProjectMatrix();

    // Out-of-range layers touch nothing.
    bool Touches(int a, int b) const;
    void SetTouches(int a, int b, bool touches);
    // Bit i is set when `layer` touches layer i.
    uint32_t Mask(int layer) const {
        return (layer >= 0 && layer < Layers::kCount) ? m_masks[static_cast<size_t>(layer)] : 0u;
    }

private:
    std::array<uint32_t, Layers::kCount> m_masks{};
};

} // namespace dv
