// Lists of live toolkit components kept per engine (not for game code): a list met under a newer
// engine than the one it was filled under starts empty, so tests that make one engine per case
// never see the components of an earlier one.
#pragma once

#include "platform/core/Engine.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace dv::uireg {

template <class T> class EngineList {
public:
    std::vector<T*>& Items() {
        if (m_generation != Engine::Generation()) {
            m_items.clear();
            m_generation = Engine::Generation();
        }
        return m_items;
    }
    void Add(T& item) {
        auto& items = Items();
        if (std::find(items.begin(), items.end(), &item) == items.end()) {
            items.push_back(&item);
        }
    }
    void Remove(T& item) {
        auto& items = Items();
        auto it = std::find(items.begin(), items.end(), &item);
        if (it != items.end()) {
            items.erase(it); // keeps the enable order
        }
    }

private:
    std::vector<T*> m_items;
    uint64_t m_generation = 0;
};

} // namespace dv::uireg
