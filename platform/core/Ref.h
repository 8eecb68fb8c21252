// Handles to scene objects.
//
// A `Ref<T>` never dangles: once its object is destroyed it reads as empty (`!ref`, `ref.Get() ==
// nullptr`). Game code keeps Refs to objects it does not own; ownership stays with the scene.
// Handles are for the main thread only.
#pragma once

#include "platform/core/Object.h"

#include <type_traits>
#include <utility>

namespace dv {

template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) { Attach(object != nullptr ? static_cast<const Object*>(object)->Life() : nullptr); }
    Ref(const Ref& other) { Attach(other.m_life); }
    Ref(Ref&& other) noexcept : m_life(std::exchange(other.m_life, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>> Ref(const Ref<U>& other) {
        Attach(other.Life());
    }
    ~Ref() { Release(); }

    Ref& operator=(const Ref& other) {
        if (m_life != other.m_life) {
            LifeBlock* life = other.m_life;
            if (life != nullptr) {
                ++life->refs;
            }
            Release();
            m_life = life;
        }
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) {
            Release();
            m_life = std::exchange(other.m_life, nullptr);
        }
        return *this;
    }
    Ref& operator=(std::nullptr_t) {
        Release();
        return *this;
    }

    T* Get() const { return (m_life != nullptr && m_life->object != nullptr) ? static_cast<T*>(m_life->object) : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }

    // Two handles are equal when they point at the same object; any two empty handles are equal,
    // also one whose object has died.
    template <class U> bool operator==(const Ref<U>& other) const {
        return static_cast<const void*>(AsObject()) == static_cast<const void*>(other.AsObject());
    }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    bool operator==(const T* object) const { return Get() == object; }

    LifeBlock* Life() const { return m_life; }
    const Object* AsObject() const { return m_life != nullptr ? m_life->object : nullptr; }

private:
    void Attach(LifeBlock* life) {
        m_life = life;
        if (m_life != nullptr) {
            ++m_life->refs;
        }
    }
// GCC 12 at -O2 reports a use after free here when several handles to one block die in one
// function: it cannot see that the count only reaches zero at the last of them. The count is the
// whole point of the block, so the warning is a false positive.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
    void Release() {
        LifeBlock* life = std::exchange(m_life, nullptr);
        if (life != nullptr && --life->refs == 0) {
            delete life;
        }
    }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

    LifeBlock* m_life = nullptr;
};

// A Ref to `object` viewed as U when it is one, else empty.
template <class U, class T> Ref<U> RefCast(const Ref<T>& ref) {
    return Ref<U>(dynamic_cast<U*>(ref.Get()));
}

} // namespace dv
