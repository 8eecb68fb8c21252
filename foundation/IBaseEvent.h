// An event handed to state machines and event channels.
//
// The id is a property so that an event class may keep it wherever it likes; `BaseEvent` below
// is the plain form with a field. The text form, used by the event service's log lines, is the
// class name as written ("GoGameEvent"); an event may override `ToString` to say more.
#pragma once

#include "platform/core/Object.h"

#include <string>
#include <typeinfo>

class IBaseEvent {
public:
    virtual ~IBaseEvent() = default;

    virtual int eventID() const = 0;
    virtual void eventID(int value) = 0;

    virtual std::string ToString() const { return dv::Object::TypeNameOf(typeid(*this)); }
};

// An event that is nothing more than its id.
class BaseEvent : public IBaseEvent {
public:
    BaseEvent() = default;
    explicit BaseEvent(int id) : m_eventID(id) {}

    int eventID() const override { return m_eventID; }
    void eventID(int value) override { m_eventID = value; }

private:
    int m_eventID = 0;
};
