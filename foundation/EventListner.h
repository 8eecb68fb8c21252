// The named event registry: event names to the callbacks registered for them.
//
// Three separate tables, by the number of arguments the callbacks take (none, one, two; see
// EventCallback.h for the callback type and its untyped arguments). Triggering a name calls its
// callbacks of the matching table in registration order, synchronously.
//
// The tables differ on purpose in one way: a no-argument callback registered twice under a name
// is kept twice (and runs twice per trigger), while the one- and two-argument tables keep a
// callback once, moved to the end of the list by a second registration.
//
// A name is in a table only while its list is non-empty. Removal takes out the last occurrence.
// A trigger calls the list as it was when the trigger began: callbacks that register or remove
// callbacks of that name take effect from the next trigger.
#pragma once

#include "foundation/EventCallback.h"
#include "foundation/Singleton.h"

#include <any>
#include <map>
#include <string>
#include <vector>

class EventListner : public Singleton<EventListner> {
public:
    void RegisterListner(const std::string& eventName, const EventCallback& callback);
    void RegisterListner(const std::string& eventName, const EventCallback1& callback);
    void RegisterListner(const std::string& eventName, const EventCallback2& callback);
    // Under the callback's method name.
    void RegisterListner(const EventCallback& callback) { RegisterListner(callback.MethodName(), callback); }
    void RegisterListner(const EventCallback1& callback) { RegisterListner(callback.MethodName(), callback); }
    void RegisterListner(const EventCallback2& callback) { RegisterListner(callback.MethodName(), callback); }

    void RemoveEvent(const std::string& eventName, const EventCallback& callback);
    void RemoveEvent(const std::string& eventName, const EventCallback1& callback);
    void RemoveEvent(const std::string& eventName, const EventCallback2& callback);
    void RemoveEvent(const EventCallback& callback) { RemoveEvent(callback.MethodName(), callback); }
    void RemoveEvent(const EventCallback1& callback) { RemoveEvent(callback.MethodName(), callback); }
    void RemoveEvent(const EventCallback2& callback) { RemoveEvent(callback.MethodName(), callback); }

    void TriggerEvent(const std::string& eventName);
    void TriggerEvent(const std::string& eventName, const std::any& obj);
    void TriggerEvent(const std::string& eventName, const std::any& obj1, const std::any& obj2);

    // Empties the no-argument table only.
    void Reset();

    // Callbacks registered under the name in each table (0 when the name is absent).
    size_t CountListners(const std::string& eventName) const;
    size_t CountListners1(const std::string& eventName) const;
    size_t CountListners2(const std::string& eventName) const;

private:
    friend class Singleton<EventListner>;
    EventListner() = default;

    std::map<std::string, std::vector<EventCallback>> EventMap_;
    std::map<std::string, std::vector<EventCallback1>> EventMap1_;
    std::map<std::string, std::vector<EventCallback2>> EventMap2_;
};
