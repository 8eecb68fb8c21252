// The Detour side of a loaded mesh, for the other navigation sources of this folder (the agent
// simulation in NavWorld.cpp). It names Detour's types without including their headers, so the
// game that includes the public navigation headers never sees Detour.
#pragma once

#include "platform/core/Vector3.h"

#include <cmath>

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace dv {

class NavMeshData;

struct NavDetourAccess {
    static dtNavMeshQuery& Query(const NavMeshData& mesh);
    static const dtNavMesh& Mesh(const NavMeshData& mesh);
    // The box around every tile: min x, y, z, then max x, y, z.
    static const float* Bounds(const NavMeshData& mesh);
};

namespace navdetour {

// Detour takes points as three floats.
inline void ToFloats(const Vector3& v, float* out) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}
inline Vector3 ToVector(const float* v) {
    return {v[0], v[1], v[2]};
}
inline bool IsFinite(const float* v, int count) {
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(v[i])) {
            return false;
        }
    }
    return true;
}

// Polygon flags are 1 << area id (set by the baker), so a mask of areas is the include set.
void SetAreaMask(dtQueryFilter& filter, int areaMask);

// The polygon and surface point nearest to `point` within `radius` (a sphere); false if none.
// Detour polygon references are 32-bit here (Debian builds without DT_POLYREF64).
bool NearestInSphere(const NavMeshData& mesh, const float* point, float radius, const dtQueryFilter& filter,
                     float* nearest, unsigned int& polyRef);

} // namespace navdetour

} // namespace dv
