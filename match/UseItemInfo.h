// One item active on a leader: which one and when it runs out.
#pragma once

#include "match/MatchTypes.h"

struct UseItemInfo {
    float EndTime = 0.0f; // game time (seconds since start) at which the item ends
    eItemType ItemType = eItemType::Shield;
};
