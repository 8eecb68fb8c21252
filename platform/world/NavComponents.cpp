/*
 * Binds the public data members of NavMeshAgent to text names through member pointers, leaving its
 * private simulation state out.
 */
#include "platform/world/NavComponents.h"

#include "platform/world/NavMeshAgent.h"

#include "platform/assets/ComponentRegistry.h"

namespace dv {

void RegisterNavigationComponents() {
    // Each string stands apart from its member, so renaming a member in C++ need not change its
    // registered name.
    ComponentRegistry::Register<NavMeshAgent>("NavMeshAgent")
        .Field("radius", &NavMeshAgent::radius)
        .Field("height", &NavMeshAgent::height)
        .Field("acceleration", &NavMeshAgent::acceleration)
        .Field("avoidancePriority", &NavMeshAgent::avoidancePriority)
        .Field("obstacleAvoidanceType", &NavMeshAgent::obstacleAvoidanceType)
        .Field("autoRepath", &NavMeshAgent::autoRepath)
        .Field("areaMask", &NavMeshAgent::areaMask);
}

} // namespace dv
