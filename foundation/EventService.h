// The event service: a persistent manager holding the event channels (EventChannel.h).
//
// An event goes to one channel, to every channel of a name, or to every channel; delivery is
// synchronous, handler after handler, channel after channel, in the order they were added.
// Channels are shared: one the service has dropped (`RemoveChannel`, `Reset`, `Init`) still works
// for whoever holds it, the service just no longer delivers to it.
//
// With `DebugMode` (scene data may set it) channel creation, sends and broadcasts are logged.
#pragma once

#include "foundation/EventChannel.h"
#include "foundation/Immortal.h"

#include <memory>
#include <string>
#include <vector>

class EventService : public Immortal<EventService> {
public:
    bool DebugMode = false;

    int ChannelCount() const { return static_cast<int>(channelList.size()); }

    // Base set-up, then a new, empty channel list.
    void Init() override;
    void ReInit() { Init(); }
    // Drops the handlers of every channel and every channel.
    void Reset();

    // A channel with the default id and name. The debug line is written before a name is given.
    std::shared_ptr<EventChannel> CreateChannel();
    // A channel named `channelName` whose id is its 1-based position at creation. Ids are not
    // unique once channels have been removed.
    std::shared_ptr<EventChannel> CreateChannel(const std::string& channelName);
    // Takes the channel off the list; its handlers stay on it.
    void RemoveChannel(const std::shared_ptr<EventChannel>& channel);
    // Removes the handler's first occurrence from every channel.
    void RemoveHandler(const IEventHandler* handler);

    // Broadcasts on `to` when it exists and is switched on.
    void Send(const std::shared_ptr<EventChannel>& to, IBaseEvent& evt);
    // Sends to every channel with this name, oldest first.
    void Send(const std::string& channelName, IBaseEvent& evt);
    // Broadcasts on every switched-on channel.
    void Broadcast(IBaseEvent& evt);

private:
    std::vector<std::shared_ptr<EventChannel>> channelList;
};
