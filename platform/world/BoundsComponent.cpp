#include "platform/world/BoundsComponent.h"

#include "platform/core/Transform.h"
#include "platform/world/WorldSystems.h"

#include <cstring>

namespace dv {

Bounds BoundsComponent::WorldBounds() const {
    const Transform& t = transform();
    const uint64_t stamp = t.WorldMatrixStamp();
    if (stamp != m_worldStamp || std::memcmp(&localBounds, &m_worldLocal, sizeof(Bounds)) != 0) {
        m_world = localBounds.Transformed(t.LocalToWorldMatrix());
        m_worldLocal = localBounds;
        m_worldStamp = stamp;
    }
    return m_world;
}

void BoundsComponent::Awake() {
    WorldSystems::Get().Visibility().Add(*this);
}

void BoundsComponent::OnDestroy() {
    if (m_system != nullptr) {
        m_system->Remove(*this);
    }
}

} // namespace dv
