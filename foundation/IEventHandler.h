// Something that takes events: a state machine, or anything placed on an event channel.
//
// `IsEnabled()` reads and `IsEnabled(bool)` writes the handler's switch; channels deliver only to
// handlers that are switched on.
#pragma once

#include "foundation/IBaseEvent.h"

class IEventHandler {
public:
    virtual ~IEventHandler() = default;

    virtual bool IsEnabled() const = 0;
    virtual void IsEnabled(bool value) = 0;
    virtual void OnEvent(IBaseEvent& evt) = 0;
};
