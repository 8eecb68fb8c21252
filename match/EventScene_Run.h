// An extra of the scripted scene: walks straight on along its own forward direction at 3 units a
// second, for ever.
#pragma once

#include "platform/core/Component.h"

class EventScene_Run : public dv::Component {
public:
    void Update() override;
};
