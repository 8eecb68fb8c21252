// The small shared types of the match: what a model is, and which item a box or counter holds.
// Both travel as one byte: the item counters of the profile and the box records store the item
// type as its number.
#pragma once

#include <cstdint>

enum class eUnitType : uint8_t {
    Player = 0, // the user's leader
    Npc = 1,    // a rival leader
    Enemy = 2,  // a civilian
    Child = 3,  // a crowd member
};

enum class eItemType : uint8_t {
    Shield = 0,
    FastMove = 1,
};

// Team ids: 0 is the user's leader, 1-7 the rivals. A leader's model and its crowd members lie on
// physics layer kTeamLayerBase + team; pooled and removed models on layer 0.
inline constexpr int kTeamLayerBase = 20;
inline constexpr int kCivilianLayer = 30;
