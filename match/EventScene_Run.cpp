/*
 * Scales each step by the frame time, keeping the pace independent of frame rate.
 */
#include "match/EventScene_Run.h"

#include "platform/core/Time.h"
#include "platform/core/Transform.h"

void EventScene_Run::Update() {
    transform().Translate(transform().Forward() * (3.0f * dv::Time::DeltaTime()));
}
