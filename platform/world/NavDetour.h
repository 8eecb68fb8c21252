// The Detour side of a loaded mesh, for the other navigation sources of this folder (the agent
// simulation in NavWorld.cpp). It names Detour's types without including their headers, so the
// game that includes the public navigation headers never sees Detour.
#pragma once

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace dv {

class NavMeshData;

struct NavDetourAccess {
    static dtNavMeshQuery& Query(const NavMeshData& mesh);
    static const dtNavMesh& Mesh(const NavMeshData& mesh);
};

namespace navdetour {

// Polygon flags are 1 << area id (set by the baker), so a mask of areas is the include set.
void SetAreaMask(dtQueryFilter& filter, int areaMask);

// The polygon and surface point nearest to `point` within `radius` (a sphere); false if none.
// Detour polygon references are 32-bit here (Debian builds without DT_POLYREF64).
bool NearestInSphere(const NavMeshData& mesh, const float* point, float radius, const dtQueryFilter& filter,
                     float* nearest, unsigned int& polyRef);

} // namespace navdetour

} // namespace dv
