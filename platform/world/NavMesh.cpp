/*
 * Owns the one current mesh and forwards queries to it. Loading goes from a resource to its bytes
 * to a parsed mesh, and each replacement, unloading included, ends in SetData, which also advances
 * the generation. Without a mesh, queries clear their output before answering false, so no result
 * of an earlier call lingers.
 */
#include "platform/world/NavMesh.h"

#include "platform/assets/Resources.h"
#include "platform/core/Log.h"

#include <string>

namespace dv {

namespace {
std::unique_ptr<NavMeshData> g_current;
// Starting at 1 keeps it apart from the 0 an agent holds before its first placement.
uint64_t g_generation = 1;
} // namespace

const NavMeshData* NavMesh::Current() {
    return g_current.get();
}
uint64_t NavMesh::Generation() {
    return g_generation;
}

// The assignment destroys the former mesh, so pointers got from Current end here. Unloading counts
// too: from generation 4, an unload gives 5 and the next load 6.
void NavMesh::SetData(std::unique_ptr<NavMeshData> mesh) {
    g_current = std::move(mesh);
    ++g_generation;
}

bool NavMesh::LoadFromBytes(std::string_view bytes, std::string_view sourceName) {
    std::string error;
    std::unique_ptr<NavMeshData> mesh = NavMeshData::FromBytes(bytes, error);
    if (!mesh) {
        Log::Error("navigation mesh \"" + std::string(sourceName) + "\" could not be loaded: " + error);
        Unload();
        return false;
    }
    SetData(std::move(mesh));
    return true;
}

bool NavMesh::Load(std::string_view resourcePath) {
    const Resource* resource = Resources::Load(resourcePath);
    // A null resource stays null through dynamic_cast, so the test below covers both a missing
    // resource and one of another type.
    const auto* asset = dynamic_cast<const BinaryAsset*>(resource);
    if (asset == nullptr || asset->Kind() != ResourceKind::Binary) {
        Log::Error("navigation mesh \"" + std::string(resourcePath) + "\" not found");
        Unload();
        return false;
    }
    return LoadFromBytes(asset->Bytes(), resourcePath);
}

bool NavMesh::SamplePosition(const Vector3& sourcePosition, NavMeshHit& hit, float maxDistance,
                             int areaMask) {
    if (!g_current) {
        hit = NavMeshHit{};
        return false;
    }
    return g_current->SamplePosition(sourcePosition, hit, maxDistance, areaMask);
}

bool NavMesh::FindClosestEdge(const Vector3& sourcePosition, NavMeshHit& hit, int areaMask) {
    if (!g_current) {
        hit = NavMeshHit{};
        return false;
    }
    return g_current->FindClosestEdge(sourcePosition, hit, areaMask);
}

bool NavMesh::CalculatePath(const Vector3& sourcePosition, const Vector3& targetPosition, int areaMask,
                            NavPath& path) {
    if (!g_current) {
        path.ClearCorners();
        return false;
    }
    return g_current->CalculatePath(sourcePosition, targetPosition, areaMask, path);
}

} // namespace dv
