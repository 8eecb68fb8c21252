// The user's leader. The drag steering (GameInfo's per-frame update) writes a heading,
// MoveTargetLook; the leader keeps asking for a short path two units ahead along it, so it runs
// on until the user steers again. A, D, W and S move it directly, 40 units a second.
#pragma once

#include "match/Unit.h"
#include "platform/core/Vector3.h"

class Player : public Unit {
public:
    dv::Vector3 MoveTargetLook;        // unit heading on the ground, or zero for none
    float TargetPosUpdateDelay = 0.0f; // count-down to the next path request (period 0.2 s)

    // Speed 8.3 and the model of the costume the profile has chosen, then Unit::Init.
    void Init(const std::vector<std::any>& args) override;
    void Update() override;
};
