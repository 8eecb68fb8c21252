// Navigation meshes: the loader, then the queries the match asks (nearest point, closest edge,
// path). The checksum is put right first, so the fuzzer's changes reach the tile checks behind it.
#include "platform/world/NavMesh.h"
#include "platform/world/NavMeshData.h"
#include "platform/world/NavMeshFile.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.size() >= sizeof(dv::navfile::Header)) {
        const uint32_t checksum =
            dv::navfile::Checksum(std::string_view(bytes).substr(sizeof(dv::navfile::Header)));
        std::memcpy(bytes.data() + offsetof(dv::navfile::Header, checksum), &checksum, 4);
    }
    std::string error;
    auto mesh = dv::NavMeshData::FromBytes(bytes, error);
    if (mesh == nullptr) {
        return 0;
    }
    // Points around the city and far outside it; radii from on-the-mesh to anywhere.
    const dv::Vector3 points[] = {{0, 0, 0}, {40, 0, -25}, {-120, 3, 80}, {500, -50, 500}, {1e5f, 0, -1e5f}};
    const float radii[] = {0.5f, dv::NavMeshData::kOnMeshRadius, 200.0f, 1e30f};
    dv::NavMeshHit first;
    bool haveFirst = false;
    for (const dv::Vector3& p : points) {
        for (float r : radii) {
            dv::NavMeshHit hit;
            if (mesh->SamplePosition(p, hit, r, dv::NavMesh::AllAreas)) {
                dv::NavMeshHit edge;
                mesh->FindClosestEdge(hit.position, edge, dv::NavMesh::AllAreas);
                if (!haveFirst) {
                    first = hit;
                    haveFirst = true;
                } else {
                    dv::NavPath path;
                    mesh->CalculatePath(first.position, hit.position, dv::NavMesh::AllAreas, path);
                }
            }
            mesh->SamplePosition(p, hit, r, 9);
        }
    }
    return 0;
}
