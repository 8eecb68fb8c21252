/*
 * Ties a component's box to the visibility system: added on waking, removed on destruction, with
 * writes to the box reported in between.
 */
#include "platform/world/BoundsComponent.h"

#include "platform/core/Transform.h"
#include "platform/world/Visibility.h"
#include "platform/world/WorldSystems.h"

namespace dv {

Bounds BoundsComponent::WorldBounds() const {
    return localBounds.Transformed(transform().LocalToWorldMatrix());
}

void LocalBounds::Written() {
    // Without a system, a write just changes the stored box.
    if (m_owner->m_system != nullptr) {
        m_owner->m_system->LocalBoundsWritten(*m_owner);
    }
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
