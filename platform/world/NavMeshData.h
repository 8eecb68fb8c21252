// One loaded navigation mesh and the questions asked of it.
//
// The mesh is baked at asset-build time (tools/navbake) into a .navmesh file; this class reads
// that file and answers nearest-point, closest-edge and path queries on Detour. Game code asks
// through `NavMesh` (the program-wide current mesh); tests and tools may hold their own.
//
// Areas and masks: every polygon has an area id; a mask is a bit set of area ids (bit i set =
// area i allowed), so mask 9 (binary 1001) means areas 0 and 3 and mask 1 area 0 alone.
// `NavMesh::AllAreas` (-1) allows every area. Every area costs 1 per unit walked.
//
// "On the mesh": a point that is not exactly on the surface is taken to the nearest surface
// point within kOnMeshRadius (a true sphere). Path ends, closest-edge queries and agents that
// are enabled or jump use it.
#pragma once

#include "platform/world/NavPath.h"

#include "platform/core/Vector3.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace dv {

// The area ids the city uses.
namespace NavArea {
inline constexpr int kStreet = 0;      // walkable street
inline constexpr int kNotWalkable = 1; // never on the mesh: building footprints, roofs, solid props
inline constexpr int kSquare = 3;      // a second walkable kind: squares, sidewalks
inline constexpr int kCount = 16;      // area ids are 0 .. 15
} // namespace NavArea

// The answer of a nearest-point or closest-edge query.
struct NavMeshHit {
    Vector3 position; // the point found, on the mesh surface
    // FindClosestEdge: unit vector across the edge, pointing from the wall into the walkable
    // side, level (y = 0). SamplePosition: zero.
    Vector3 normal;
    float distance = 0.0f; // world units from the query point (snapped to the mesh for edges)
    int mask = 0;          // the area bit of the polygon the point lies on (1 << area id)
    bool hit = false;
};

class NavMeshData {
public:
    // Points within this many units of the surface count as on the mesh.
    static constexpr float kOnMeshRadius = 3.0f;

    // Reads a .navmesh file. Damaged or foreign bytes give nullptr and a reason in `error`.
    // Everything in the file that Detour dereferences or converts is checked before Detour sees
    // it: every count and index, every ground polygon's detail triangles (at least one edge on
    // its outline), area ids (0 .. NavArea::kCount - 1), coordinates (within 1e6 units), the
    // tile size and the 16-bit box scale.
    static std::unique_ptr<NavMeshData> FromBytes(std::string_view bytes, std::string& error);
    ~NavMeshData();
    NavMeshData(const NavMeshData&) = delete;
    NavMeshData& operator=(const NavMeshData&) = delete;

    // The surface point of the allowed areas nearest to `point`, if one lies within
    // `maxDistance` (a sphere around the point, not a box). False for a negative or NaN radius
    // and for points millions of units out; radii beyond that reach search the whole mesh.
    bool SamplePosition(const Vector3& point, NavMeshHit& hit, float maxDistance, int areaMask) const;

    // The boundary of the allowed areas nearest to `point` (snapped onto the mesh first): walls,
    // the outer rim, and borders with areas outside the mask. False when the point is off the mesh.
    bool FindClosestEdge(const Vector3& point, NavMeshHit& hit, int areaMask) const;

    // The shortest walk from `from` to `to` over the allowed areas, into `path` (its corners are
    // replaced). True for a complete or a partial path; false, with no corners and status
    // Invalid, when either end is off the mesh.
    bool CalculatePath(const Vector3& from, const Vector3& to, int areaMask, NavPath& path) const;

    int PolygonCount() const;

private:
    friend struct NavDetourAccess;
    struct Impl;
    explicit NavMeshData(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace dv
