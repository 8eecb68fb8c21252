// The game's characters, item box and effect meshes, described as data and built into models.
#pragma once

#include "ModelBuilder.h"

#include <string>
#include <vector>

namespace modelgen {

enum class Hat { None, Cap, TopHat, Helmet, Crown, Bandana, Cone, ChefHat, PoliceCap, Beanie };
enum class Hair { Bald, Short, Mohawk, Long, Spiky, Ponytail, Bob, Messy };

// Extras, combined as bits.
enum Extra : unsigned {
    kTie = 1u << 0,
    kBackpack = 1u << 1,
    kBandages = 1u << 2,
    kBadge = 1u << 3,
    kBelt = 1u << 4,
    kScarf = 1u << 5,
    kGlasses = 1u << 6,
    kSkirt = 1u << 7,
    kShorts = 1u << 8,
    kLongSleeves = 1u << 9,
    kTorn = 1u << 10,
    kHeadband = 1u << 11, // in the shirt colour (the leaders' team band)
};

struct CharacterStyle {
    std::string name;
    bool zombie = true;
    Color skin;
    Color shirt; // the "Cloth" material's colour: torso and sleeves
    Color pants;
    Color shoes;
    Color hair;
    Color hat;
    Color eyes;
    Hat hatKind = Hat::None;
    Hair hairKind = Hair::Short;
    unsigned extras = 0;
};

// The leaders TT_zombie_M_01..08, the costumes TT_zombie_C_01..35 and the civilians.
std::vector<CharacterStyle> AllCharacters();
// The eight team colours, team 0 first (the colour of TT_zombie_M_0<team + 1>).
const std::vector<Color>& TeamColors();

ModelBuilder BuildCharacter(const CharacterStyle& style);
ModelBuilder BuildRandomBox();
// Flat ring of radius 1 for ground effects, white, fading inwards.
ModelBuilder BuildEffectRing();
// A unit-radius glow ball, white.
ModelBuilder BuildEffectOrb();

} // namespace modelgen
