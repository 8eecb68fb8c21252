// The program-wide navigation mesh: the one the loaded scene names, used by every agent.
//
//     dv::NavMesh::Load("Nav/GameScene_1");                      // the scene loader does this
//     dv::NavMeshHit hit;
//     if (dv::NavMesh::SamplePosition(p, hit, 10.0f, 9)) { ... hit.position ... }
//
// Meshes are baked by tools/navbake at asset-build time and loaded as Binary resources (".navmesh");
// nothing here bakes. Loading a damaged or missing file logs an error and leaves no mesh: queries
// then answer false and agents stand still until a mesh arrives. Masks: see NavMeshData.h.
#pragma once

#include "platform/world/NavMeshData.h"
#include "platform/world/NavPath.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace dv {

class NavMesh {
public:
    static constexpr int AllAreas = -1;

    // Replaces the current mesh with the resource at `resourcePath` (for example "Nav/City_1").
    // On any failure the error is logged and no mesh is left loaded.
    static bool Load(std::string_view resourcePath);
    // The same from bytes already in memory; `sourceName` names them in the log.
    static bool LoadFromBytes(std::string_view bytes, std::string_view sourceName);
    // Makes `mesh` current (nullptr unloads). Agents are placed afresh on the new mesh.
    static void SetData(std::unique_ptr<NavMeshData> mesh);
    static void Unload() { SetData(nullptr); }
    static bool IsLoaded() { return Current() != nullptr; }
    static const NavMeshData* Current();
    // Changes whenever the current mesh is replaced; agents compare it to notice a new mesh.
    static uint64_t Generation();

    // Queries on the current mesh; all false when none is loaded. See NavMeshData.
    static bool SamplePosition(const Vector3& sourcePosition, NavMeshHit& hit, float maxDistance,
                               int areaMask);
    static bool FindClosestEdge(const Vector3& sourcePosition, NavMeshHit& hit, int areaMask);
    static bool CalculatePath(const Vector3& sourcePosition, const Vector3& targetPosition, int areaMask,
                              NavPath& path);
};

} // namespace dv
