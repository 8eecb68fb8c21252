// The base of everything that lives in a scene: game objects, their transforms and components.
//
// Each object has a process-wide instance id, a type name (the class name as written, without
// namespaces) and a text form for log lines. Handles (`Ref<T>`, Ref.h) read as empty once the
// object is destroyed, so "exists and has not been destroyed" is a single test.
#pragma once

#include <cstdint>
#include <string>
#include <typeinfo>

namespace dv {

// Shared between an object and the handles that point at it. The object clears `object` when it
// dies; the block itself lives until the last handle lets go. Main thread only, so the count is
// a plain integer.
struct LifeBlock {
    class Object* object = nullptr;
    uint32_t refs = 0;
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    int GetInstanceID() const { return m_instanceId; }

    // The class name as written ("Transform", "UIMgr", "Immortal<UIMgr>"), namespaces stripped.
    std::string TypeName() const;
    // "name (TypeName)" for scene objects and components; the type name for anything else.
    virtual std::string ToString() const;
    virtual const std::string& Name() const;

    LifeBlock* Life() const { return m_life; }
    // False once the object has been destroyed, even while its memory is still held until the
    // end of the frame (a hook that destroyed its own object may safely ask this and return).
    bool IsAlive() const { return m_life->object == this; }

    // The type name of any C++ type, computed the same way as TypeName().
    static std::string TypeNameOf(const std::type_info& type);

private:
    friend class Engine;
    // Handles read as empty from here on; the memory is released later by the engine.
    void MarkDead() { m_life->object = nullptr; }

    int m_instanceId;
    LifeBlock* m_life;
};

} // namespace dv
