// A named list of event handlers (IEventHandler.h), kept by the event service (EventService.h).
//
// Handlers are not owned: whoever puts a handler on a channel takes it off again
// (`RemoveHandler`, or `EventService::RemoveHandler` for every channel) before the handler goes
// away. The same handler may be on a channel more than once and then hears each broadcast as
// many times.
#pragma once

#include "foundation/IEventHandler.h"

#include <cstdint>
#include <string>
#include <vector>

class EventChannel {
public:
    EventChannel() = default;
    EventChannel(int32_t id, std::string channelName);

    // Channel number and name. The service sends by name (exact, byte-wise comparison).
    int32_t ID = 0;
    std::string Name = "EventChannel";

    // The handler count, refreshed from the list.
    int32_t HandlerCount();

    // Whether the service delivers to this channel. The channel's own Send and Broadcast do not
    // look at it.
    bool IsEnabled() const { return isSendable; }
    void IsEnabled(bool value) { isSendable = value; }

    // Drops every handler.
    void Reset();
    bool Contains(const IEventHandler* handler) const;
    // Appends the handler (duplicates allowed) and switches it on.
    IEventHandler* AddHandler(IEventHandler* handler);
    // Removes the first occurrence of the handler.
    void RemoveHandler(const IEventHandler* handler);

    // Delivers to `to` when it is switched on, whether or not it is on this channel.
    void Send(IEventHandler* to, IBaseEvent& evt);
    // Delivers to every switched-on handler, in the order they were added. A handler added
    // during a broadcast hears the next one; a handler removed during a broadcast (and perhaps
    // destroyed right after) is not called by it, nor by any broadcast nested inside it.
    void Broadcast(IBaseEvent& evt);

private:
    // Removal while a broadcast runs empties the handler's slot instead of erasing it, so the
    // running broadcasts keep their place; the empty slots are dropped when the outermost one ends.
    void DropEmptySlots();

    bool isSendable = true;
    int32_t handlerCount = 0;
    std::vector<IEventHandler*> handlerList; // null: removed during the running broadcast
    int broadcastDepth = 0;                  // broadcasts under way on this channel, nested ones included
    bool hasEmptySlots = false;
};
