// One pooled visual effect of the match: a hidden copy of an effect template that is shown while
// in use. The match makes every record once (the recruit, speed and shield pools) and recycles
// them; nothing is made or destroyed during play.
#pragma once

#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"

struct EffectInfo {
    bool Active = false;               // in use; false when made
    dv::Ref<dv::GameObject> EffectObj; // the effect's copy; hidden while not in use
    float EndTime = 0.0f;              // game time (seconds since start) at which a timed effect is returned
};
