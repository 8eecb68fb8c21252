#include "foundation/EventChannel.h"

#include <algorithm>
#include <utility>

EventChannel::EventChannel(int32_t id, std::string channelName) : ID(id), Name(std::move(channelName)) {}

int32_t EventChannel::HandlerCount() {
    handlerCount = static_cast<int32_t>(handlerList.size());
    return handlerCount;
}

void EventChannel::Reset() {
    handlerList.clear();
    handlerCount = 0;
}

bool EventChannel::Contains(const IEventHandler* handler) const {
    return std::find(handlerList.begin(), handlerList.end(), handler) != handlerList.end();
}

IEventHandler* EventChannel::AddHandler(IEventHandler* handler) {
    if (handler == nullptr) {
        return nullptr;
    }
    handlerList.push_back(handler);
    HandlerCount();
    handler->IsEnabled(true);
    return handler;
}

void EventChannel::RemoveHandler(const IEventHandler* handler) {
    auto it = std::find(handlerList.begin(), handlerList.end(), handler);
    if (it != handlerList.end()) {
        handlerList.erase(it);
    }
    HandlerCount();
}

void EventChannel::Send(IEventHandler* to, IBaseEvent& evt) {
    if (to != nullptr && to->IsEnabled()) {
        to->OnEvent(evt);
    }
}

void EventChannel::Broadcast(IBaseEvent& evt) {
    const std::vector<IEventHandler*> handlers = handlerList;
    for (IEventHandler* handler : handlers) {
        if (handler->IsEnabled()) {
            handler->OnEvent(evt);
        }
    }
}
