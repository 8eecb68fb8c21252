/*
 * Maps event names to lists of callbacks, with template helpers that work on any of the three
 * tables. The public overloads pick the table by callback type or argument count and hand it on.
 * Registration turns away callbacks that test false, so Trigger calls the entries without checking
 * them.
 */
#include "foundation/EventListner.h"

#include "platform/core/Log.h"

namespace {

template <class Callback> bool Usable(const std::string& eventName, const Callback& callback) {
    if (!callback) {
        dv::Log::Warning("EventListner.RegisterListner : an empty callback for \"" + eventName +
                         "\" was not registered");
        return false;
    }
    return true;
}

template <class Table, class Callback>
void RemoveLast(Table& table, const std::string& eventName, const Callback& callback) {
    auto it = table.find(eventName);
    if (it == table.end() || it->second.empty()) {
        return;
    }
    auto& list = it->second;
    // Searching from the back takes the newest duplicate: removing A from {A, B, A} leaves {A, B}.
    for (auto entry = list.rbegin(); entry != list.rend(); ++entry) {
        if (*entry == callback) {
            // A reverse iterator's base() lies one past its element, hence the step first: for
            // index 2 of 3, base() is 3 and next(entry).base() is 2. The erase invalidates entry,
            // so the loop must stop here.
            list.erase(std::next(entry).base());
            break;
        }
    }
    if (list.empty()) {
        table.erase(it);
    }
}

// Registration that keeps a callback once per name, at the end of the list.
template <class Table, class Callback>
void RegisterOnce(Table& table, const std::string& eventName, const Callback& callback) {
    // Removing one occurrence is enough, as this path never stores a second. RemoveLast may erase
    // the name itself, so the list is looked up again below, which recreates it. Registering A on
    // {A, B} gives {B, A}.
    RemoveLast(table, eventName, callback);
    table[eventName].push_back(callback);
}

template <class Table, class... Args>
void Trigger(const Table& table, const std::string& eventName, const Args&... args) {
    auto it = table.find(eventName);
    if (it == table.end() || it->second.empty()) {
        return;
    }
    const auto callbacks = it->second; // the list as it is now; callbacks may change the table
    for (const auto& callback : callbacks) {
        // The arguments are passed as const references and never moved from, so one callback
        // cannot use them up for the next.
        callback(args...);
    }
}

template <class Table> size_t Count(const Table& table, const std::string& eventName) {
    // find, unlike operator[], adds no empty list for an unknown name.
    auto it = table.find(eventName);
    return it != table.end() ? it->second.size() : 0;
}

} // namespace

void EventListner::RegisterListner(const std::string& eventName, const EventCallback& callback) {
    if (Usable(eventName, callback)) {
        // Appended without a search, so two registrations need two RemoveEvent calls to undo.
        EventMap_[eventName].push_back(callback);
    }
}

void EventListner::RegisterListner(const std::string& eventName, const EventCallback1& callback) {
    if (Usable(eventName, callback)) {
        RegisterOnce(EventMap1_, eventName, callback);
    }
}

void EventListner::RegisterListner(const std::string& eventName, const EventCallback2& callback) {
    if (Usable(eventName, callback)) {
        RegisterOnce(EventMap2_, eventName, callback);
    }
}

void EventListner::RemoveEvent(const std::string& eventName, const EventCallback& callback) {
    RemoveLast(EventMap_, eventName, callback);
}

void EventListner::RemoveEvent(const std::string& eventName, const EventCallback1& callback) {
    RemoveLast(EventMap1_, eventName, callback);
}

void EventListner::RemoveEvent(const std::string& eventName, const EventCallback2& callback) {
    RemoveLast(EventMap2_, eventName, callback);
}

void EventListner::TriggerEvent(const std::string& eventName) {
    Trigger(EventMap_, eventName);
}

void EventListner::TriggerEvent(const std::string& eventName, const std::any& obj) {
    Trigger(EventMap1_, eventName, obj);
}

void EventListner::TriggerEvent(const std::string& eventName, const std::any& obj1, const std::any& obj2) {
    Trigger(EventMap2_, eventName, obj1, obj2);
}

void EventListner::Reset() {
    EventMap_.clear();
}

size_t EventListner::CountListners(const std::string& eventName) const {
    return Count(EventMap_, eventName);
}
size_t EventListner::CountListners1(const std::string& eventName) const {
    return Count(EventMap1_, eventName);
}
size_t EventListner::CountListners2(const std::string& eventName) const {
    return Count(EventMap2_, eventName);
}
