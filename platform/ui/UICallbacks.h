// Callback lists of the widget toolkit, and the interface through which touches reach components.
//
//     UIEventListener::Get(*button).onClick.Add([this] { Close(); });
//     int id = listener.onPress.Add([](GameObject& sender, bool pressed) { ... });
//     listener.onPress.Remove(id);
//
// A callback may be written with or without the sender (the object that was touched) in front
// of its arguments. Callbacks run in the order they were added. A callback may add or remove
// callbacks of the same list while it runs: one removed then is not called, one added is called
// from the next Invoke on. Main thread only.
#pragma once

#include "platform/core/Vector2.h"

#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace dv {

class GameObject;

template <class... Args> class UICallbackList {
public:
    using Callback = std::function<void(GameObject&, Args...)>;

    // Adds a callback; the id removes it again. Accepts void(GameObject&, Args...) or void(Args...).
    template <class F> int Add(F&& callback) {
        const int id = m_nextId++;
        if constexpr (std::is_invocable_v<F&, GameObject&, Args...>) {
            m_entries.push_back({id, Callback(std::forward<F>(callback))});
        } else {
            static_assert(std::is_invocable_v<F&, Args...>,
                          "a UI callback takes (GameObject&, args...) or (args...)");
            m_entries.push_back({id, Callback([f = std::forward<F>(callback)](
                                                  GameObject&, Args... args) mutable { f(args...); })});
        }
        return id;
    }
    template <class F> UICallbackList& operator+=(F&& callback) {
        Add(std::forward<F>(callback));
        return *this;
    }
    // False when no callback has this id.
    bool Remove(int id) {
        for (auto& e : m_entries) {
            if (e.id == id) {
                e.id = 0;
                e.callback = nullptr;
                m_dirty = true;
                Sweep();
                return true;
            }
        }
        return false;
    }
    void Clear() {
        for (auto& e : m_entries) {
            e.id = 0;
            e.callback = nullptr;
        }
        m_dirty = true;
        Sweep();
    }
    bool Empty() const {
        for (const auto& e : m_entries) {
            if (e.id != 0) {
                return false;
            }
        }
        return true;
    }
    int Count() const {
        int n = 0;
        for (const auto& e : m_entries) {
            n += e.id != 0 ? 1 : 0;
        }
        return n;
    }

    void Invoke(GameObject& sender, Args... args) {
        ++m_running;
        // Index loop: entries added while running land past `end` and wait for the next call.
        const size_t end = m_entries.size();
        for (size_t i = 0; i < end && i < m_entries.size(); ++i) {
            if (m_entries[i].id == 0) {
                continue;
            }
            Callback call = m_entries[i].callback; // a copy: the callback may remove itself
            call(sender, args...);
        }
        --m_running;
        Sweep();
    }

private:
    struct Entry {
        int id = 0; // 0 once removed
        Callback callback;
    };
    void Sweep() {
        if (m_running > 0 || !m_dirty) {
            return;
        }
        std::erase_if(m_entries, [](const Entry& e) { return e.id == 0; });
        m_dirty = false;
    }

    std::vector<Entry> m_entries;
    int m_nextId = 1;
    int m_running = 0;
    bool m_dirty = false;
};

// Components that want touches implement this next to Component; UICamera calls every enabled
// component of the touched object that does, in component order.
//
// The order of one touch: OnPress(true) on the object under the finger when it comes down;
// OnDrag(delta) while it moves; OnDragOver(true/false) when it moves back onto or off the
// pressed object; OnPress(false) on the pressed object when the finger lifts; then OnClick on it
// when the finger lifts over the same object and the touch did not turn into a scroll.
class UITouchHandler {
public:
    virtual ~UITouchHandler() = default;
    virtual void OnPress(bool pressed) { (void)pressed; }
    virtual void OnClick() {}
    // Movement of the finger since the last frame, screen pixels.
    virtual void OnDrag(Vector2 delta) { (void)delta; }
    virtual void OnDragOver(bool over) { (void)over; }
};

} // namespace dv
