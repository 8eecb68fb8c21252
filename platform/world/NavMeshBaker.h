// Baking a navigation mesh from a description of the walkable ground, with Recast.
//
// Build time only: the navbake tool (tools/navbake) and the tests call this. The game never bakes
// while it runs; it loads the .navmesh files the tool wrote (NavMesh::Load). The description's
// JSON form is documented in tools/navbake/README.md.
//
// Pieces of ground:
//   - boxes are solid from min.y to max.y; their top is walkable ground of their area, or a roof
//     nobody walks on when the area is NavArea::kNotWalkable (1), and whatever they stand on is
//     covered, so a building box leaves no walkable island inside itself;
//   - triangles are surfaces of their area, walkable where they slope no more than maxSlope;
//   - area volumes repaint the walkable ground inside them with another area (a square on a street);
//   - obstacles cut the ground inside them out of the mesh (footprints with no geometry of their own).
// The mesh keeps `agentRadius` away from every wall, so agent centres stay on it.
#pragma once

#include "platform/core/Vector3.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dv {

struct NavBakeSettings {
    float cellSize = 0.25f;            // units; the grid the ground is sampled on (smaller: finer, slower)
    float cellHeight = 0.2f;           // units; vertical sampling step
    float agentHeight = 2.0f;          // units; headroom needed to walk under something
    float agentRadius = 0.5f;          // units; clearance kept from walls
    float agentMaxClimb = 0.4f;        // units; steps up to this high are walkable
    float agentMaxSlope = 45.0f;       // degrees; steeper triangles are not walkable
    float regionMinSize = 4.0f;        // units (side of a square); smaller walkable islands are dropped
    float regionMergeSize = 10.0f;     // units; smaller regions are merged into neighbours
    float edgeMaxLength = 12.0f;       // units; longest polygon edge along walls (0: no limit)
    float edgeMaxError = 1.3f;         // cells; how far simplified walls may stray from the samples
    float detailSampleDistance = 6.0f; // cells; height sampling of the surface (0: flat polygons)
    float detailSampleMaxError = 1.0f; // cell heights; allowed height error of the surface
};

struct NavBakeBox {
    Vector3 min;
    Vector3 max;
    int area = 0; // 0 .. 15
};

struct NavBakeTriangle {
    Vector3 a, b, c;
    int area = 0; // 0 .. 15
};

struct NavBakeInput {
    NavBakeSettings settings;
    std::vector<NavBakeBox> boxes;
    std::vector<NavBakeTriangle> triangles;
    std::vector<NavBakeBox> areaVolumes;
    std::vector<NavBakeBox> obstacles; // area is ignored
};

struct NavBakeResult {
    bool ok = false;
    std::string bytes; // the .navmesh file when ok
    std::string error; // why not, otherwise
    int polygonCount = 0;
};

class NavMeshBaker {
public:
    // Reads the JSON description. nullopt with a reason in `error` when it is malformed.
    static std::optional<NavBakeInput> ParseDescription(std::string_view json, std::string& error);
    static NavBakeResult Bake(const NavBakeInput& input);
};

} // namespace dv
