// Build-time baking with Recast: description -> heightfield -> regions -> polygons -> Detour tile
// -> .navmesh bytes (NavMeshFile.h). Only the navbake tool and the tests call this.
#include "platform/world/NavMeshBaker.h"

#include "platform/world/NavMeshData.h"
#include "platform/world/NavMeshFile.h"

#include "platform/assets/Json.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace dv {

namespace {

constexpr int kMaxGridSide = 8192; // cells; a city needs ~1,200 at the default cell size

// Recast's area 0 means "not walkable", so our area ids are shifted by one while Recast works and
// shifted back on the finished polygons. Our area 1 (not walkable) becomes Recast's null area.
unsigned char RecastArea(int area) {
    return area == NavArea::kNotWalkable ? RC_NULL_AREA : static_cast<unsigned char>(area + 1);
}

class BakeContext final : public rcContext {
public:
    BakeContext() : rcContext(true) {}
    std::string lastError;

protected:
    void doLog(const rcLogCategory category, const char* message, const int length) override {
        if (category == RC_LOG_ERROR) {
            lastError.assign(message, static_cast<size_t>(length));
        }
    }
};

struct HeightfieldDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDeleter {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool ValidArea(int area) {
    return area >= 0 && area < NavArea::kCount;
}

bool BoxOk(const NavBakeBox& box) {
    return Finite(box.min) && Finite(box.max) && box.min.x < box.max.x && box.min.z < box.max.z &&
           box.min.y <= box.max.y;
}

NavBakeResult Fail(std::string error) {
    NavBakeResult result;
    result.error = std::move(error);
    return result;
}

// ---- description parsing ----

bool ReadVector(const Json& j, Vector3& out) {
    if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number()) {
        return false;
    }
    out = Vector3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
    return Finite(out);
}

bool ReadArea(const Json& item, int& area, std::string& error, const std::string& where) {
    if (!item.contains("area")) {
        area = NavArea::kStreet;
        return true;
    }
    const Json& a = item["area"];
    if (!a.is_number_integer() || !ValidArea(a.get<int>())) {
        error = where + ": \"area\" must be an integer from 0 to 15";
        return false;
    }
    area = a.get<int>();
    return true;
}

bool ReadBoxList(const Json& root, const char* key, bool withArea, std::vector<NavBakeBox>& out,
                 std::string& error) {
    if (!root.contains(key)) {
        return true;
    }
    const Json& list = root[key];
    if (!list.is_array()) {
        error = std::string("\"") + key + "\" must be a list";
        return false;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string where = std::string(key) + "[" + std::to_string(i) + "]";
        const Json& item = list[i];
        NavBakeBox box;
        if (!item.is_object() || !item.contains("min") || !item.contains("max") ||
            !ReadVector(item["min"], box.min) || !ReadVector(item["max"], box.max)) {
            error = where + ": needs \"min\" and \"max\", each three numbers";
            return false;
        }
        if (!BoxOk(box)) {
            error = where + ": \"min\" must be below \"max\" on every axis";
            return false;
        }
        if (withArea && !ReadArea(item, box.area, error, where)) {
            return false;
        }
        out.push_back(box);
    }
    return true;
}

bool ReadMeshes(const Json& root, std::vector<NavBakeTriangle>& out, std::string& error) {
    if (!root.contains("meshes")) {
        return true;
    }
    const Json& list = root["meshes"];
    if (!list.is_array()) {
        error = "\"meshes\" must be a list";
        return false;
    }
    for (size_t m = 0; m < list.size(); ++m) {
        const std::string where = "meshes[" + std::to_string(m) + "]";
        const Json& item = list[m];
        if (!item.is_object() || !item.contains("vertices") || !item["vertices"].is_array() ||
            !item.contains("indices") || !item["indices"].is_array()) {
            error = where + ": needs \"vertices\" and \"indices\" lists";
            return false;
        }
        int area = 0;
        if (!ReadArea(item, area, error, where)) {
            return false;
        }
        std::vector<Vector3> vertices(item["vertices"].size());
        for (size_t v = 0; v < vertices.size(); ++v) {
            if (!ReadVector(item["vertices"][v], vertices[v])) {
                error = where + ": vertex " + std::to_string(v) + " is not three numbers";
                return false;
            }
        }
        const Json& indices = item["indices"];
        if (indices.size() % 3 != 0) {
            error = where + ": the number of indices is not a multiple of 3";
            return false;
        }
        for (size_t t = 0; t < indices.size(); t += 3) {
            size_t corner[3];
            for (size_t k = 0; k < 3; ++k) {
                const Json& index = indices[t + k];
                if (!index.is_number_unsigned() || index.get<uint64_t>() >= vertices.size()) {
                    error = where + ": index " + std::to_string(t + k) + " is not a vertex number";
                    return false;
                }
                corner[k] = index.get<size_t>();
            }
            out.push_back({vertices[corner[0]], vertices[corner[1]], vertices[corner[2]], area});
        }
    }
    return true;
}

bool ReadSettings(const Json& root, NavBakeSettings& settings, std::string& error) {
    if (!root.contains("settings")) {
        return true;
    }
    const Json& s = root["settings"];
    if (!s.is_object()) {
        error = "\"settings\" must be an object";
        return false;
    }
    struct Entry {
        const char* name;
        float* value;
    };
    const Entry entries[] = {
        {"cellSize", &settings.cellSize},
        {"cellHeight", &settings.cellHeight},
        {"agentHeight", &settings.agentHeight},
        {"agentRadius", &settings.agentRadius},
        {"agentMaxClimb", &settings.agentMaxClimb},
        {"agentMaxSlope", &settings.agentMaxSlope},
        {"regionMinSize", &settings.regionMinSize},
        {"regionMergeSize", &settings.regionMergeSize},
        {"edgeMaxLength", &settings.edgeMaxLength},
        {"edgeMaxError", &settings.edgeMaxError},
        {"detailSampleDistance", &settings.detailSampleDistance},
        {"detailSampleMaxError", &settings.detailSampleMaxError},
    };
    for (auto it = s.begin(); it != s.end(); ++it) {
        const std::string& key = it.key();
        const Json& value = it.value();
        const Entry* entry = nullptr;
        for (const Entry& e : entries) {
            if (key == e.name) {
                entry = &e;
            }
        }
        if (entry == nullptr) {
            error = "settings: unknown member \"" + key + "\"";
            return false;
        }
        if (!value.is_number() || !std::isfinite(value.get<double>())) {
            error = "settings: \"" + key + "\" must be a number";
            return false;
        }
        *entry->value = value.get<float>();
    }
    return true;
}

std::string CheckSettings(const NavBakeSettings& s) {
    if (!(s.cellSize > 0.0f) || !(s.cellHeight > 0.0f) || !(s.agentHeight > 0.0f) ||
        !(s.agentRadius >= 0.0f) || !(s.agentMaxClimb >= 0.0f) ||
        !(s.agentMaxSlope >= 0.0f && s.agentMaxSlope < 90.0f) || !(s.regionMinSize >= 0.0f) ||
        !(s.regionMergeSize >= 0.0f) || !(s.edgeMaxLength >= 0.0f) || !(s.edgeMaxError > 0.0f) ||
        !(s.detailSampleDistance >= 0.0f) || !(s.detailSampleMaxError >= 0.0f)) {
        return "settings out of range (sizes must be positive, the slope below 90 degrees)";
    }
    return {};
}

} // namespace

std::optional<NavBakeInput> NavMeshBaker::ParseDescription(std::string_view json, std::string& error) {
    const Json root = Json::parse(json.begin(), json.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    for (auto it = root.begin(); it != root.end(); ++it) {
        const std::string& key = it.key();
        if (key != "settings" && key != "boxes" && key != "meshes" && key != "areas" && key != "obstacles") {
            error = "unknown member \"" + key + "\"";
            return std::nullopt;
        }
    }
    NavBakeInput input;
    if (!ReadSettings(root, input.settings, error) || !ReadBoxList(root, "boxes", true, input.boxes, error) ||
        !ReadMeshes(root, input.triangles, error) ||
        !ReadBoxList(root, "areas", true, input.areaVolumes, error) ||
        !ReadBoxList(root, "obstacles", false, input.obstacles, error)) {
        return std::nullopt;
    }
    return input;
}

NavBakeResult NavMeshBaker::Bake(const NavBakeInput& input) {
    const NavBakeSettings& s = input.settings;
    if (std::string problem = CheckSettings(s); !problem.empty()) {
        return Fail(problem);
    }
    if (input.boxes.empty() && input.triangles.empty()) {
        return Fail("nothing to walk on: no boxes and no mesh triangles");
    }
    for (const auto* list : {&input.boxes, &input.areaVolumes, &input.obstacles}) {
        for (const NavBakeBox& box : *list) {
            if (!BoxOk(box) || !ValidArea(box.area)) {
                return Fail("a box has min not below max, or an area outside 0 to 15");
            }
        }
    }

    // Triangles, each turned to face up (Recast takes the slope from the winding).
    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<unsigned char> areas;
    verts.reserve(input.triangles.size() * 9);
    for (const NavBakeTriangle& t : input.triangles) {
        if (!Finite(t.a) || !Finite(t.b) || !Finite(t.c) || !ValidArea(t.area)) {
            return Fail("a triangle has a vertex that is not a number, or an area outside 0 to 15");
        }
        const Vector3 e0 = t.b - t.a;
        const Vector3 e1 = t.c - t.a;
        const bool facesUp = e0.z * e1.x - e0.x * e1.z >= 0.0f;
        const Vector3 corners[3] = {t.a, facesUp ? t.b : t.c, facesUp ? t.c : t.b};
        for (const Vector3& v : corners) {
            tris.push_back(static_cast<int>(verts.size() / 3));
            verts.insert(verts.end(), {v.x, v.y, v.z});
        }
        areas.push_back(RecastArea(t.area));
    }
    const int vertCount = static_cast<int>(verts.size() / 3);
    const int triCount = static_cast<int>(areas.size());

    float bmin[3] = {1e30f, 1e30f, 1e30f};
    float bmax[3] = {-1e30f, -1e30f, -1e30f};
    auto grow = [&](const Vector3& v) {
        for (int k = 0; k < 3; ++k) {
            bmin[k] = std::fmin(bmin[k], v[k]);
            bmax[k] = std::fmax(bmax[k], v[k]);
        }
    };
    for (const NavBakeBox& box : input.boxes) {
        grow(box.min);
        grow(box.max);
    }
    for (const NavBakeTriangle& t : input.triangles) {
        grow(t.a);
        grow(t.b);
        grow(t.c);
    }
    // A cell of margin below and above, so surfaces at the very bounds are sampled whole.
    bmin[1] -= s.cellHeight;
    bmax[1] += s.agentHeight + s.cellHeight;

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    cfg.maxEdgeLen = static_cast<int>(s.edgeMaxLength / s.cellSize);
    cfg.maxSimplificationError = s.edgeMaxError;
    cfg.minRegionArea = static_cast<int>(std::pow(s.regionMinSize / s.cellSize, 2.0f));
    cfg.mergeRegionArea = static_cast<int>(std::pow(s.regionMergeSize / s.cellSize, 2.0f));
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0.0f : s.cellSize * s.detailSampleDistance;
    cfg.detailSampleMaxError = s.cellHeight * s.detailSampleMaxError;
    std::memcpy(cfg.bmin, bmin, sizeof bmin);
    std::memcpy(cfg.bmax, bmax, sizeof bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    const double layers = std::ceil((bmax[1] - bmin[1]) / s.cellHeight);
    if (cfg.width <= 0 || cfg.height <= 0 || cfg.width > kMaxGridSide || cfg.height > kMaxGridSide) {
        return Fail("the ground is " + std::to_string(cfg.width) + " x " + std::to_string(cfg.height) +
                    " cells; at most " + std::to_string(kMaxGridSide) + " a side (raise cellSize)");
    }
    if (layers > RC_SPAN_MAX_HEIGHT) {
        return Fail("the ground is too tall for cellHeight (raise cellHeight)");
    }

    BakeContext ctx;
    std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
    if (!solid ||
        !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
        return Fail("out of memory for the heightfield");
    }

    // Boxes are solid columns, so anything under a building is covered by it.
    for (const NavBakeBox& box : input.boxes) {
        // Cells whose centre lies inside the box. The small slack keeps exact multiples of the
        // cell size from falling on the wrong side through rounding.
        const int x0 =
            std::max(0, static_cast<int>(std::ceil((box.min.x - bmin[0]) / cfg.cs - 0.5f - 1e-4f)));
        const int x1 = std::min(cfg.width - 1,
                                static_cast<int>(std::floor((box.max.x - bmin[0]) / cfg.cs - 0.5f + 1e-4f)));
        const int z0 =
            std::max(0, static_cast<int>(std::ceil((box.min.z - bmin[2]) / cfg.cs - 0.5f - 1e-4f)));
        const int z1 = std::min(cfg.height - 1,
                                static_cast<int>(std::floor((box.max.z - bmin[2]) / cfg.cs - 0.5f + 1e-4f)));
        const int y0 = std::max(0, static_cast<int>(std::floor((box.min.y - bmin[1]) / cfg.ch + 1e-4f)));
        const int y1 = std::max(y0 + 1, static_cast<int>(std::ceil((box.max.y - bmin[1]) / cfg.ch - 1e-4f)));
        for (int z = z0; z <= z1; ++z) {
            for (int x = x0; x <= x1; ++x) {
                if (!rcAddSpan(&ctx, *solid, x, z, static_cast<unsigned short>(y0),
                               static_cast<unsigned short>(y1), RecastArea(box.area), cfg.walkableClimb)) {
                    return Fail("out of memory while adding boxes");
                }
            }
        }
    }
    if (triCount > 0) {
        rcClearUnwalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), vertCount, tris.data(),
                                   triCount, areas.data());
        if (!rcRasterizeTriangles(&ctx, verts.data(), vertCount, tris.data(), areas.data(), triCount, *solid,
                                  cfg.walkableClimb)) {
            return Fail("could not rasterize the mesh triangles: " + ctx.lastError);
        }
    }
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
        return Fail("could not build the compact heightfield: " + ctx.lastError);
    }
    solid.reset();

    // Footprints go before erosion, so the mesh keeps its distance from them as from any wall;
    // area volumes after it, so a square keeps its full size next to the street around it.
    for (const NavBakeBox& box : input.obstacles) {
        rcMarkBoxArea(&ctx, &box.min.x, &box.max.x, RC_NULL_AREA, *chf);
    }
    if (cfg.walkableRadius > 0 && !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) {
        return Fail("could not erode the walkable area: " + ctx.lastError);
    }
    for (const NavBakeBox& box : input.areaVolumes) {
        rcMarkBoxArea(&ctx, &box.min.x, &box.max.x, RecastArea(box.area), *chf);
    }
    if (!rcBuildDistanceField(&ctx, *chf) ||
        !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
        return Fail("could not build regions: " + ctx.lastError);
    }
    std::unique_ptr<rcContourSet, ContourDeleter> contours(rcAllocContourSet());
    if (!contours || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours)) {
        return Fail("could not build contours: " + ctx.lastError);
    }
    std::unique_ptr<rcPolyMesh, PolyMeshDeleter> polys(rcAllocPolyMesh());
    if (!polys || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *polys)) {
        return Fail("could not build polygons: " + ctx.lastError);
    }
    std::unique_ptr<rcPolyMeshDetail, DetailDeleter> detail(rcAllocPolyMeshDetail());
    if (!detail ||
        !rcBuildPolyMeshDetail(&ctx, *polys, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *detail)) {
        return Fail("could not build the detail mesh: " + ctx.lastError);
    }
    if (polys->npolys == 0) {
        return Fail("no walkable ground is left after baking (is everything cut out or too small?)");
    }
    // Back to our area ids; the flags carry the area bit, which is what masks test. Detour's
    // default filter rejects polygons whose flags are 0, so every polygon gets one.
    for (int i = 0; i < polys->npolys; ++i) {
        const int area = polys->areas[i] - 1;
        polys->areas[i] = static_cast<unsigned char>(area);
        polys->flags[i] = static_cast<unsigned short>(1u << area);
    }

    dtNavMeshCreateParams params{};
    params.verts = polys->verts;
    params.vertCount = polys->nverts;
    params.polys = polys->polys;
    params.polyAreas = polys->areas;
    params.polyFlags = polys->flags;
    params.polyCount = polys->npolys;
    params.nvp = polys->nvp;
    params.detailMeshes = detail->meshes;
    params.detailVerts = detail->verts;
    params.detailVertsCount = detail->nverts;
    params.detailTris = detail->tris;
    params.detailTriCount = detail->ntris;
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    std::memcpy(params.bmin, polys->bmin, sizeof params.bmin);
    std::memcpy(params.bmax, polys->bmax, sizeof params.bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* tileData = nullptr;
    int tileSize = 0;
    if (!dtCreateNavMeshData(&params, &tileData, &tileSize)) {
        return Fail("Detour could not make the tile (more than 65,535 vertices? raise cellSize)");
    }

    std::string payload;
    navfile::AppendU32(payload, static_cast<uint32_t>(tileSize));
    payload.append(reinterpret_cast<const char*>(tileData), static_cast<size_t>(tileSize));
    dtFree(tileData);

    navfile::Header header{};
    std::memcpy(header.magic, navfile::kMagic, 4);
    header.version = navfile::kNavMeshFileVersion;
    header.tileCount = 1;
    header.checksum = navfile::Checksum(payload);
    std::memcpy(header.origin, polys->bmin, sizeof header.origin);
    header.tileWidth = std::fmax(polys->bmax[0] - polys->bmin[0], cfg.cs);
    header.tileHeight = std::fmax(polys->bmax[2] - polys->bmin[2], cfg.cs);
    header.maxTiles = 1;
    header.maxPolysPerTile = static_cast<uint32_t>(polys->npolys);

    NavBakeResult result;
    result.ok = true;
    result.polygonCount = polys->npolys;
    result.bytes.assign(reinterpret_cast<const char*>(&header), sizeof header);
    result.bytes += payload;
    return result;
}

} // namespace dv
