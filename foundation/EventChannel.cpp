/*
 * Keeps a channel's list of raw handler pointers and walks it to deliver events, while handlers
 * may change that same list from inside OnEvent. broadcastDepth decides how removal works: at zero
 * entries are erased, above zero they are nulled and hasEmptySlots is set. The outermost Broadcast
 * then compacts the list on its way out.
 */
#include "foundation/EventChannel.h"

#include <algorithm>
#include <utility>

EventChannel::EventChannel(int32_t id, std::string channelName) : ID(id), Name(std::move(channelName)) {}

int32_t EventChannel::HandlerCount() {
    // Emptied slots do not count: {A, null, B} gives 3 - 1 = 2.
    handlerCount = static_cast<int32_t>(handlerList.size() -
                                        std::count(handlerList.begin(), handlerList.end(), nullptr));
    return handlerCount;
}

void EventChannel::Reset() {
    if (broadcastDepth > 0) {
        std::fill(handlerList.begin(), handlerList.end(), nullptr);
        hasEmptySlots = !handlerList.empty();
    } else {
        handlerList.clear();
    }
    handlerCount = 0;
}

bool EventChannel::Contains(const IEventHandler* handler) const {
    // Without the null test, a search for null would match a slot emptied during a broadcast.
    return handler != nullptr &&
           std::find(handlerList.begin(), handlerList.end(), handler) != handlerList.end();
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
    auto it =
        handler != nullptr ? std::find(handlerList.begin(), handlerList.end(), handler) : handlerList.end();
    if (it != handlerList.end()) {
        if (broadcastDepth > 0) {
            *it = nullptr;
            hasEmptySlots = true;
        } else {
            handlerList.erase(it);
        }
    }
    HandlerCount();
}

void EventChannel::Send(IEventHandler* to, IBaseEvent& evt) {
    if (to != nullptr && to->IsEnabled()) {
        to->OnEvent(evt);
    }
}

void EventChannel::Broadcast(IBaseEvent& evt) {
    // Handlers appended from here on sit past `end` and wait for the next broadcast. The list
    // never shrinks while a broadcast runs, so the index stays valid.
    const size_t end = handlerList.size();
    // As a scope guard this restores the depth even if a handler throws. A nested broadcast ending
    // takes the depth from 2 to 1 and leaves the slots for the outer one.
    struct Depth {
        EventChannel& channel;
        explicit Depth(EventChannel& c) : channel(c) { ++channel.broadcastDepth; }
        ~Depth() {
            if (--channel.broadcastDepth == 0 && channel.hasEmptySlots) {
                channel.DropEmptySlots();
            }
        }
    } depth(*this);
    for (size_t i = 0; i < end; ++i) {
        // Read afresh by index at each step: an earlier handler may have nulled this slot, or an
        // append may have reallocated the list.
        IEventHandler* handler = handlerList[i];
        if (handler != nullptr && handler->IsEnabled()) {
            handler->OnEvent(evt);
        }
    }
}

void EventChannel::DropEmptySlots() {
    std::erase(handlerList, nullptr);
    hasEmptySlots = false;
}
