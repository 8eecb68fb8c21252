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

// The box of a polygon that is one: its corners go once around the sides of its bounding box in
// x and z, every edge along a side and all in one turning sense (corners may lie along the sides
// too). Detour's point-in-polygon test counts the edges a ray along +x crosses and takes an
// edge's lower end in z as on it and its upper end as not; for such a polygon only the two sides
// along z can cross, at their own x, so the test comes down to four comparisons (InBox).
struct FlatBox {
    float minX, minZ, maxX, maxZ;
};
// True, with the box, for a polygon of `count` corners (x, y, z each) that is a box of some area.
inline bool AsBox(const float* corners, int count, FlatBox& box) {
    if (count < 4 || !IsFinite(corners, count * 3)) {
        return false;
    }
    box = {corners[0], corners[2], corners[0], corners[2]};
    for (int i = 1; i < count; ++i) {
        box.minX = std::fmin(box.minX, corners[i * 3]);
        box.maxX = std::fmax(box.maxX, corners[i * 3]);
        box.minZ = std::fmin(box.minZ, corners[i * 3 + 2]);
        box.maxZ = std::fmax(box.maxZ, corners[i * 3 + 2]);
    }
    if (!(box.minX < box.maxX && box.minZ < box.maxZ)) {
        return false;
    }
    int sense = 0; // +1 when going round the box with x, then z growing along its first sides
    int boxCorners = 0;
    for (int i = 0, j = count - 1; i < count; j = i++) {
        const float* from = corners + j * 3;
        const float* to = corners + i * 3;
        const float dx = to[0] - from[0];
        const float dz = to[2] - from[2];
        int turn = 0;
        if (dz == 0.0f && dx != 0.0f && from[2] == box.minZ) {
            turn = dx > 0.0f ? 1 : -1;
        } else if (dz == 0.0f && dx != 0.0f && from[2] == box.maxZ) {
            turn = dx < 0.0f ? 1 : -1;
        } else if (dx == 0.0f && dz != 0.0f && from[0] == box.maxX) {
            turn = dz > 0.0f ? 1 : -1;
        } else if (dx == 0.0f && dz != 0.0f && from[0] == box.minX) {
            turn = dz < 0.0f ? 1 : -1;
        } else {
            return false; // an edge off the sides, across the box, or of no length
        }
        if (sense != 0 && turn != sense) {
            return false;
        }
        sense = turn;
        if ((from[0] == box.minX || from[0] == box.maxX) && (from[2] == box.minZ || from[2] == box.maxZ)) {
            ++boxCorners;
        }
    }
    return boxCorners == 4; // once around: going round twice meets each corner twice
}
// Whether (x, z) of `point` is inside `box` as Detour's test has it for that polygon: the sides
// at the minimum belong to it, those at the maximum do not.
inline bool InBox(const FlatBox& box, const float* point) {
    return box.minX <= point[0] && point[0] < box.maxX && box.minZ <= point[2] && point[2] < box.maxZ;
}

// One edge of a polygon as Detour's point-in-polygon test reads it: for corners i and j = i - 1
// (the last for the first), i's z and x, j's z, and j minus i in x and z, the differences worked
// out once. The test counts the edges a ray along +x from the point crosses: an edge whose ends
// lie on both sides of the point's z, where (z − iz) · dx / dz + ix lies beyond the point's x.
struct FlatEdge {
    float iz, jz, ix, dx, dz;
};
// The `count` edges of a polygon of `count` corners (x, y, z each), in Detour's order.
inline void ToEdges(const float* corners, int count, FlatEdge* edges) {
    for (int i = 0, j = count - 1; i < count; j = i++) {
        const float* vi = corners + i * 3;
        const float* vj = corners + j * 3;
        edges[i] = {vi[2], vj[2], vi[0], vj[0] - vi[0], vj[2] - vi[2]};
    }
}
// dtPointInPolygon on the polygon of these edges: the same comparisons and the same products,
// quotients and sums of the same floats, so the same answer to the last bit.
inline bool InEdges(const FlatEdge* edges, int count, const float* point) {
    const float x = point[0];
    const float z = point[2];
    bool inside = false;
    for (int k = 0; k < count; ++k) {
        const FlatEdge& e = edges[k];
        if ((e.iz > z) != (e.jz > z) && x < (z - e.iz) * e.dx / e.dz + e.ix) {
            inside = !inside;
        }
    }
    return inside;
}

// Polygon flags are 1 << area id (set by the baker), so a mask of areas is the include set.
void SetAreaMask(dtQueryFilter& filter, int areaMask);

// The polygon and surface point nearest to `point` within `radius` (a sphere); false if none.
// Detour polygon references are 32-bit here (Debian builds without DT_POLYREF64).
bool NearestInSphere(const NavMeshData& mesh, const float* point, float radius, const dtQueryFilter& filter,
                     float* nearest, unsigned int& polyRef);

} // namespace navdetour

} // namespace dv
