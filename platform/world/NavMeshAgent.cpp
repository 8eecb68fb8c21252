/*
 * Ties an agent's membership in NavWorld to its enabled state and answers queries from what the
 * simulation has stored in it. OnEnable adds the agent before placing it, and OnDisable clears its
 * motion along with its placement.
 */
#include "platform/world/NavMeshAgent.h"

#include "platform/world/NavWorld.h"

#include "platform/core/Transform.h"

namespace dv {

NavMeshAgent::~NavMeshAgent() {
    // OnDisable has normally taken the agent out already; this covers a component that dies
    // without its hooks (an engine torn down mid-frame).
    if (m_slot >= 0) {
        NavWorld::Remove(*this);
    }
}

void NavMeshAgent::SetVelocity(const Vector3& velocity) {
    m_velocity = velocity;
    // The flag marks the write itself, so setting an unchanged velocity still counts as rewriting
    // it.
    m_velocityWritten = true;
}

bool NavMeshAgent::IsOnNavMesh() const {
    // An agent placed under generation 4 fails this as soon as SetData makes it 5, though m_placed
    // is still true.
    return m_slot >= 0 && m_placed && m_meshGeneration == NavMesh::Generation() && NavMesh::IsLoaded();
}

bool NavMeshAgent::CalculatePath(const Vector3& targetPosition, NavPath& path) const {
    const NavMeshData* mesh = NavMesh::Current();
    if (mesh == nullptr || !IsOnNavMesh()) {
        path.ClearCorners();
        return false;
    }
    return mesh->CalculatePath(transform().Position(), targetPosition, areaMask, path);
}

void NavMeshAgent::OnEnable() {
    NavWorld::Install();
    NavWorld::Add(*this);
    m_velocity = Vector3::zero;
    m_lastMove = Vector3::zero;
    m_velocityWritten = false;
    m_warnedOffMesh = false;
    NavWorld::Place(*this);
}

void NavMeshAgent::OnDisable() {
    NavWorld::Remove(*this);
    m_placed = false;
    m_velocity = Vector3::zero;
    m_lastMove = Vector3::zero;
    m_velocityWritten = false;
}

} // namespace dv
