// One item box: a box model with a ring under it, out in the city or hidden. Boxes are made once
// by ItemBoxMgr::Setup and only shown, hidden and moved afterwards.
#pragma once

#include "match/MatchTypes.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"

#include <cstdint>

struct ItemBoxInfo {
    bool Active = false;            // out and can be taken
    dv::Ref<dv::GameObject> Effect; // the ring under the box, a copy of "Effect/magic_ring_01"
    dv::Ref<dv::GameObject> Model;  // the box, a copy of "Model/Random_box"
    uint8_t ItemType = 0;           // eItemType: 0 Shield, 1 FastMove
};
