// Turns its object about the UI camera's view axis at a steady rate, in real time, so the busy
// indicator keeps spinning while the game clock is stopped.
#pragma once

#include "platform/core/Component.h"

class IndicatorSpinner : public dv::Component {
public:
    // Template field. Negative turns clockwise as seen through the UI camera.
    float DegreesPerSecond = -360.0f;

    void Update() override;
};
