// Plain (non-component) singletons, made on first use of the class.
//
// `Singleton<T>`: T's parameterless constructor may be private if T befriends Singleton<T>.
// `Singleton<TManager, TBase>` adds a class-wide table of TBase objects keyed by an integer id.
#pragma once

#include "platform/core/Log.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

template <class T, class TBase = void> class Singleton;

template <class T> class Singleton<T, void> {
public:
    virtual ~Singleton() = default;

    static T* instance() {
        if (!Slot()) {
            Slot().reset(new T());
            Slot()->OnCreated();
        }
        return Slot().get();
    }
    static void setInstance(std::unique_ptr<T> value) { Slot() = std::move(value); }

protected:
    Singleton() = default;
    // Runs once, right after the instance has been made. Empty unless overridden.
    virtual void OnCreated() {}

private:
    static std::unique_ptr<T>& Slot() {
        static std::unique_ptr<T> slot;
        return slot;
    }
};

template <class TManager, class TBase> class Singleton {
public:
    virtual ~Singleton() = default;

    static TManager* instance() {
        if (!Slot()) {
            // The table is not cleared here: entries added before the first instance() call
            // belong to the class, not to the instance, and must survive its creation.
            Slot().reset(new TManager());
            Slot()->OnCreated();
        }
        return Slot().get();
    }
    static void setInstance(std::unique_ptr<TManager> value) { Slot() = std::move(value); }

    // The table keeps the objects it is given alive until they are removed.
    static std::unordered_map<int, std::shared_ptr<TBase>>& hashTable() {
        static std::unordered_map<int, std::shared_ptr<TBase>> table;
        return table;
    }

    static void setHashTable(std::unordered_map<int, std::shared_ptr<TBase>> table) {
        hashTable() = std::move(table);
    }

    // Fails, leaving the table unchanged, when the key is already present.
    static bool Add(int paramUID, std::shared_ptr<TBase> paramBase) {
        auto [it, added] = hashTable().emplace(paramUID, std::move(paramBase));
        (void)it;
        if (!added) {
            dv::Log::Error("Singleton.Add: an item with the key " + std::to_string(paramUID) +
                           " has already been added");
        }
        return added;
    }
    static TBase* Find(int paramUID) {
        auto it = hashTable().find(paramUID);
        return it != hashTable().end() ? it->second.get() : nullptr;
    }
    static void Remove(int paramUID) { hashTable().erase(paramUID); }
    static void RemoveAll() { hashTable().clear(); }

protected:
    Singleton() = default;
    virtual void OnCreated() {}

private:
    static std::unique_ptr<TManager>& Slot() {
        static std::unique_ptr<TManager> slot;
        return slot;
    }
};
