// Callbacks for the named event registry (EventListner.h).
//
// A callback is a method bound to an object, together with the method's name. Two callbacks are
// equal when they call the same function on the same object, however and wherever they were
// made, which is what lets a registration be found again and removed:
//
//     listner->RegisterListner("OnRankUp", EventCallback(this, &ResultPanel::OnRankUp, "OnRankUp"));
//     listner->RemoveEvent(DV_EVENT_CALLBACK(this, &ResultPanel::OnRankUp));   // name "OnRankUp"
//
// The name is what `RegisterListner(callback)` and `RemoveEvent(callback)` use as the event name.
// It may be written qualified ("&ResultPanel::OnRankUp"); only the part after the last "::" is
// kept, which is how DV_EVENT_CALLBACK passes the method's spelling through.
//
// Arguments are untyped: the one- and two-argument callbacks take `const std::any&`, which holds
// whatever the sender passed (usually a pointer such as `dv::GameObject*`) and is handed over
// untouched; the callback takes its value out with std::any_cast.
//
// When the object is an engine object (a component, a game object), the callback holds a handle
// to it and does nothing once the object has been destroyed, instead of calling into freed memory.
#pragma once

#include "platform/core/Object.h"
#include "platform/core/Ref.h"

#include <any>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>

namespace dv_detail {
// "&ResultPanel::OnRankUp" -> "OnRankUp".
inline std::string MethodNameOf(std::string_view spelled) {
    size_t colon = spelled.rfind("::");
    if (colon != std::string_view::npos) {
        spelled.remove_prefix(colon + 2);
    }
    while (!spelled.empty() && (spelled.front() == '&' || spelled.front() == ' ')) {
        spelled.remove_prefix(1);
    }
    while (!spelled.empty() && spelled.back() == ' ') {
        spelled.remove_suffix(1);
    }
    return std::string(spelled);
}
} // namespace dv_detail

template <class... Args> class BasicEventCallback {
public:
    BasicEventCallback() = default;

    // A method of `obj` (which may be of a class derived from the method's class).
    template <class O, class C, class = std::enable_if_t<std::is_base_of_v<C, O>>>
    BasicEventCallback(O* obj, void (C::*method)(Args...), std::string_view methodName)
        : m_name(dv_detail::MethodNameOf(methodName)) {
        Bind(obj, static_cast<C*>(obj), method);
    }
    template <class O, class C, class = std::enable_if_t<std::is_base_of_v<C, O>>>
    BasicEventCallback(O* obj, void (C::*method)(Args...) const, std::string_view methodName)
        : m_name(dv_detail::MethodNameOf(methodName)) {
        Bind(obj, static_cast<C*>(obj), method);
    }
    // A free function (or a static method): equal to callbacks of the same function.
    BasicEventCallback(void (*function)(Args...), std::string_view functionName)
        : m_name(dv_detail::MethodNameOf(functionName)) {
        SetIdentity(nullptr, function);
        if (function != nullptr) {
            m_invoke = [function](Args... args) { function(args...); };
        }
    }

    const std::string& MethodName() const { return m_name; }
    explicit operator bool() const { return static_cast<bool>(m_invoke); }

    // Does nothing for an empty callback, or once its engine object has been destroyed.
    void operator()(Args... args) const {
        if (!m_invoke || (m_watchesObject && !m_object)) {
            return;
        }
        m_invoke(args...);
    }

    bool operator==(const BasicEventCallback& other) const {
        return m_target == other.m_target && m_functionType == other.m_functionType &&
               m_functionSize == other.m_functionSize &&
               std::memcmp(m_function.data(), other.m_function.data(), m_functionSize) == 0;
    }

private:
    // The identity uses the address seen as the method's class, so the same object reached
    // through a derived pointer gives the same callback.
    template <class O, class C, class M> void Bind(O* obj, C* self, M method) {
        SetIdentity(self, method);
        if constexpr (std::is_base_of_v<dv::Object, O>) {
            m_object = obj;
            m_watchesObject = obj != nullptr;
        }
        if (self != nullptr) {
            m_invoke = [self, method](Args... args) { (self->*method)(args...); };
        }
    }

    // The identity of the call: the object's address and the bytes of the function or member
    // pointer, together with its type (equal bytes of different pointer types mean nothing).
    template <class F> void SetIdentity(const void* target, F function) {
        static_assert(sizeof(F) <= kMaxFunctionSize, "function pointer larger than expected");
        m_target = target;
        m_functionType = typeid(F);
        m_functionSize = sizeof(F);
        std::memcpy(m_function.data(), &function, sizeof(F));
    }

    static constexpr size_t kMaxFunctionSize = 32;

    std::string m_name;
    std::function<void(Args...)> m_invoke;
    const void* m_target = nullptr;
    std::type_index m_functionType = typeid(void);
    size_t m_functionSize = 0;
    std::array<unsigned char, kMaxFunctionSize> m_function{};
    dv::Ref<dv::Object> m_object;
    bool m_watchesObject = false;
};

using EventCallback = BasicEventCallback<>;
using EventCallback1 = BasicEventCallback<const std::any&>;
using EventCallback2 = BasicEventCallback<const std::any&, const std::any&>;

// A callback of the right kind for `method` (taking nothing, one or two `const std::any&`), named
// after the method as written: DV_EVENT_CALLBACK(this, &ResultPanel::OnRankUp) is named "OnRankUp".
template <class O, class C, class... Args>
BasicEventCallback<Args...> MakeEventCallback(O* obj, void (C::*method)(Args...), std::string_view name) {
    return BasicEventCallback<Args...>(obj, method, name);
}
template <class O, class C, class... Args>
BasicEventCallback<Args...> MakeEventCallback(O* obj, void (C::*method)(Args...) const,
                                              std::string_view name) {
    return BasicEventCallback<Args...>(obj, method, name);
}

#define DV_EVENT_CALLBACK(obj, method) MakeEventCallback((obj), method, #method)
