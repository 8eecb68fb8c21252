/*
 * Steps the z angle by unscaled frame time and wraps it with fmod, which keeps the sign: -370
 * becomes -10.
 */
#include "ui/IndicatorSpinner.h"

#include "platform/core/Quaternion.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"

#include <cmath>

void IndicatorSpinner::Update() {
    dv::Transform& t = transform();
    float angle = t.LocalEulerAngles().z + DegreesPerSecond * dv::Time::UnscaledDeltaTime();
    angle = std::fmod(angle, 360.0f);
    t.SetLocalRotation(dv::Quaternion::Euler(0.0f, 0.0f, angle));
}
