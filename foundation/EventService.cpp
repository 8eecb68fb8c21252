/*
 * Holds the shared channels and routes each event to one channel, to those of a given name, or to
 * all. EventChannel::Broadcast does the delivery; this layer adds the test of the channel's switch
 * and the debug log. The delivering loops run over a copied list, whose shared pointers also keep
 * a removed channel alive until the loop ends.
 */
#include "foundation/EventService.h"

#include "platform/core/Log.h"

#include <algorithm>

void EventService::Init() {
    Immortal<EventService>::Init();
    if (!IsAlive()) {
        return; // a duplicate: the first service stays in charge
    }
    // Unlike Reset, this leaves the handlers on the dropped channels.
    channelList.clear();
}

void EventService::Reset() {
    for (auto& channel : channelList) {
        channel->Reset();
    }
    channelList.clear();
}

std::shared_ptr<EventChannel> EventService::CreateChannel() {
    auto channel = std::make_shared<EventChannel>();
    channelList.push_back(channel);
    if (DebugMode) {
        dv::Log::Info("EventService.CreateChannel : " + std::to_string(channel->ID) + " . " + channel->Name +
                          " :: ChannelCount : " + std::to_string(ChannelCount()),
                      this);
    }
    return channel;
}

std::shared_ptr<EventChannel> EventService::CreateChannel(const std::string& channelName) {
    auto channel = CreateChannel();
    channel->Name = channelName;
    // The channel is already in the list, so with two present the new one gets 3. After one of
    // three is removed, the next again gets 3.
    channel->ID = ChannelCount();
    return channel;
}

void EventService::RemoveChannel(const std::shared_ptr<EventChannel>& channel) {
    auto it = std::find(channelList.begin(), channelList.end(), channel);
    if (it != channelList.end()) {
        channelList.erase(it);
    }
}

void EventService::RemoveHandler(const IEventHandler* handler) {
    // No copy is needed here, because EventChannel::RemoveHandler calls no handler code that could
    // change the channel list.
    for (auto& channel : channelList) {
        channel->RemoveHandler(handler);
    }
}

void EventService::Send(const std::shared_ptr<EventChannel>& to, IBaseEvent& evt) {
    if (DebugMode) {
        dv::Log::Info("EventService.Send : " + evt.ToString(), this);
    }
    if (to && to->IsEnabled()) {
        to->Broadcast(evt);
    }
}

void EventService::Send(const std::string& channelName, IBaseEvent& evt) {
    // A snapshot: a handler may create or remove channels while the event is delivered.
    const auto channels = channelList;
    for (const auto& channel : channels) {
        if (channel->Name == channelName) {
            Send(channel, evt);
        }
    }
}

void EventService::Broadcast(IBaseEvent& evt) {
    if (DebugMode) {
        dv::Log::Info("EventService.Broadcast : " + evt.ToString(), this);
    }
    const auto channels = channelList;
    for (const auto& channel : channels) {
        // Tested just before delivery, so a handler can still switch off a later channel.
        if (channel->IsEnabled()) {
            channel->Broadcast(evt);
        }
    }
}
