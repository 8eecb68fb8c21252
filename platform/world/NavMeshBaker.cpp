// Build-time baking with Recast: description -> heightfield -> regions -> polygons -> Detour tile
// -> .navmesh bytes (NavMeshFile.h). Only the navbake tool and the tests call this.
//
// Index
//   helpers                 area ids for Recast, Recast's context and owners, input checks
//   description parsing     the JSON form (tools/navbake/README.md) into a NavBakeInput
//   baking                  BakeRun, one method per pass: CheckInput, CollectTriangles,
//                           Configure, Rasterize, CompactAndMark, BuildPolygons, ToOurAreas,
//                           WriteFile
//   NavMeshBaker            ParseDescription, Bake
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

// At the default cellSize of 0.25 this allows ground 2,048 units wide. Configure refuses anything
// wider before the heightfield is allocated.
constexpr int kMaxGridSide = 8192; // cells; a city needs ~1,200 at the default cell size

// Recast's area 0 means "not walkable", so our area ids are shifted by one while Recast works and
// shifted back on the finished polygons. Our area 1 (not walkable) becomes Recast's null area.
unsigned char RecastArea(int area) {
    // Area 0 becomes 1, area 2 becomes 3 and area 15 becomes 16, while area 1 becomes 0. Recast id
    // 2 is therefore never handed out, and ToOurAreas can undo the shift by subtracting one.
    return area == NavArea::kNotWalkable ? RC_NULL_AREA : static_cast<unsigned char>(area + 1);
}

// Keeps the text of the latest Recast error so that a failing pass can add it to its own message.
// One context serves the whole bake.
class BakeContext final : public rcContext {
public:
    // Passing true turns Recast's logging on. With it off, doLog is not called and lastError stays
    // empty.
    BakeContext() : rcContext(true) {}
    std::string lastError;

protected:
    void doLog(const rcLogCategory category, const char* message, const int length) override {
        // Warnings and progress messages are dropped, so a later one cannot overwrite the error
        // that explains a failure.
        if (category == RC_LOG_ERROR) {
            lastError.assign(message, static_cast<size_t>(length));
        }
    }
};

// Recast allocates these structures and their inner arrays with its own allocator, so each needs
// its matching rcFree function; a plain delete would skip the inner arrays. The deleters let
// BakeRun return early from any pass without leaking.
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

// NaN and infinity must be stopped early: they would spread into the bounds and then into the
// casts to cell numbers.
bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool ValidArea(int area) {
    return area >= 0 && area < NavArea::kCount;
}

// A flat box, with min.y equal to max.y, is accepted because Rasterize gives it one layer of
// thickness. On x and z the box needs a real extent. The comparisons are false for NaN, too.
bool BoxOk(const NavBakeBox& box) {
    return Finite(box.min) && Finite(box.max) && box.min.x < box.max.x && box.min.z < box.max.z &&
           box.min.y <= box.max.y;
}

// Leaves ok false, bytes empty and polygonCount 0, so a caller never sees a half-written file.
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
    // The finite check runs on the converted floats, because a JSON number such as 1e300 is a
    // valid double but does not fit a float.
    out = Vector3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
    return Finite(out);
}

bool ReadArea(const Json& item, int& area, std::string& error, const std::string& where) {
    // Leaving the area out is allowed and means street. An area that is present but wrong is an
    // error and does not fall back to street.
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

// Shared by boxes, areas and obstacles. A missing list counts as an empty one. Boxes are appended
// as they are read, so after a failure out may hold the earlier ones; ParseDescription then
// discards the whole input.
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
        // For obstacles withArea is false: an "area" member is not read and box.area keeps its
        // default 0, which passes the range check in CheckInput.
        if (withArea && !ReadArea(item, box.area, error, where)) {
            return false;
        }
        out.push_back(box);
    }
    return true;
}

// Expands indexed meshes into separate triangles. Indices count from 0 within their own mesh, and
// the mesh's one area is copied to each of its triangles.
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
        // This must hold before the loop below, which reads indices t, t + 1 and t + 2. With 7
        // indices the last round would start at 6 and read past the end.
        if (indices.size() % 3 != 0) {
            error = where + ": the number of indices is not a multiple of 3";
            return false;
        }
        for (size_t t = 0; t < indices.size(); t += 3) {
            size_t corner[3];
            for (size_t k = 0; k < 3; ++k) {
                const Json& index = indices[t + k];
                // Negative and fractional numbers fail the unsigned test. The comparison is made
                // in 64 bits, before the narrowing to size_t, so a huge index cannot wrap round to
                // a valid vertex. With 4 vertices, 3 passes and 4 is refused.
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

// Overwrites the members that are named and leaves the others at their NavBakeSettings defaults.
// Ranges are not judged here; CheckSettings does that when the bake starts.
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
    // The table ties each JSON name to the field it fills. A new setting needs a row here,
    // otherwise its name is refused as unknown, and a range test in CheckSettings.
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
        // Unknown names are refused so that a misspelt setting does not quietly bake with the
        // default.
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
    // The tests are written as "not in range" because any comparison with NaN is false, so NaN is
    // refused as well. cellSize and cellHeight must be above zero since Configure divides by them.
    // The slope stays below 90 degrees so that vertical triangles never count as walkable.
    if (!(s.cellSize > 0.0f) || !(s.cellHeight > 0.0f) || !(s.agentHeight > 0.0f) ||
        !(s.agentRadius >= 0.0f) || !(s.agentMaxClimb >= 0.0f) ||
        !(s.agentMaxSlope >= 0.0f && s.agentMaxSlope < 90.0f) || !(s.regionMinSize >= 0.0f) ||
        !(s.regionMergeSize >= 0.0f) || !(s.edgeMaxLength >= 0.0f) || !(s.edgeMaxError > 0.0f) ||
        !(s.detailSampleDistance >= 0.0f) || !(s.detailSampleMaxError >= 0.0f)) {
        return "settings out of range (sizes must be positive, the slope below 90 degrees)";
    }
    return {};
}

// ---- baking ----

// One bake, one method per pass, in the order Run calls them. A pass that fails sets m_error and
// returns false; the next ones then do not run.
class BakeRun {
public:
    // Keeps references, not copies, so the input must outlive the object. An instance is good for
    // one Run: CollectTriangles appends to its lists, and a second call would add the triangles
    // again.
    explicit BakeRun(const NavBakeInput& input) : m_in(input), m_s(input.settings) {}

    NavBakeResult Run() {
        // The order is fixed, as each pass uses what earlier ones left in the members. The
        // short-circuit stops at the first failure, while m_error holds its reason.
        if (!CheckInput() || !CollectTriangles() || !Configure() || !Rasterize() || !CompactAndMark() ||
            !BuildPolygons()) {
            return Fail(m_error);
        }
        // The ids must be shifted back before WriteFile, because Detour copies the areas and flags
        // into the tile there.
        ToOurAreas();
        return WriteFile();
    }

private:
    bool Refuse(std::string error) {
        m_error = std::move(error);
        return false;
    }

    // Settings in range, something to walk on, every box and area well formed.
    bool CheckInput() {
        // ParseDescription does not check setting ranges, and a caller can also fill NavBakeInput
        // in code, so the checks are made here for both.
        if (std::string problem = CheckSettings(m_s); !problem.empty()) {
            return Refuse(problem);
        }
        // Area volumes and obstacles only change ground that exists, so they do not count.
        // Configure also relies on this: with no box and no triangle its bounds would keep their
        // starting values of plus and minus 1e30.
        if (m_in.boxes.empty() && m_in.triangles.empty()) {
            return Refuse("nothing to walk on: no boxes and no mesh triangles");
        }
        for (const auto* list : {&m_in.boxes, &m_in.areaVolumes, &m_in.obstacles}) {
            for (const NavBakeBox& box : *list) {
                if (!BoxOk(box) || !ValidArea(box.area)) {
                    return Refuse("a box has min not below max, or an area outside 0 to 15");
                }
            }
        }
        return true;
    }

    // Triangles, each turned to face up (Recast takes the slope from the winding).
    bool CollectTriangles() {
        // Nine floats per triangle: three corners of three coordinates, with no vertex shared
        // between triangles.
        m_verts.reserve(m_in.triangles.size() * 9);
        for (const NavBakeTriangle& t : m_in.triangles) {
            if (!Finite(t.a) || !Finite(t.b) || !Finite(t.c) || !ValidArea(t.area)) {
                return Refuse("a triangle has a vertex that is not a number, or an area outside 0 to 15");
            }
            const Vector3 e0 = t.b - t.a;
            const Vector3 e1 = t.c - t.a;
            // This is the y part of the cross product e0 x e1. For a = (0,0,0), b = (1,0,0), c =
            // (0,0,1) it is 0 * 0 - 1 * 1 = -1, so b and c are swapped and the normal points up. A
            // vertical triangle gives 0 and keeps its order; the slope test drops it later.
            const bool facesUp = e0.z * e1.x - e0.x * e1.z >= 0.0f;
            const Vector3 corners[3] = {t.a, facesUp ? t.b : t.c, facesUp ? t.c : t.b};
            for (const Vector3& v : corners) {
                // The index is taken before the vertex is appended, so it names the one about to
                // be added: 0, 1, 2 for the first triangle, 3, 4, 5 for the next.
                m_tris.push_back(static_cast<int>(m_verts.size() / 3));
                m_verts.insert(m_verts.end(), {v.x, v.y, v.z});
            }
            m_areas.push_back(RecastArea(t.area));
        }
        return true;
    }

    // Recast's configuration: the bounds of the ground and the settings in cells; refuses a grid
    // too large for the cell size.
    bool Configure() {
        float bmin[3] = {1e30f, 1e30f, 1e30f};
        float bmax[3] = {-1e30f, -1e30f, -1e30f};
        auto grow = [&](const Vector3& v) {
            for (int k = 0; k < 3; ++k) {
                bmin[k] = std::fmin(bmin[k], v[k]);
                bmax[k] = std::fmax(bmax[k], v[k]);
            }
        };
        // Only boxes and triangles set the bounds. Area volumes and obstacles may reach past the
        // ground without making the grid larger.
        for (const NavBakeBox& box : m_in.boxes) {
            grow(box.min);
            grow(box.max);
        }
        for (const NavBakeTriangle& t : m_in.triangles) {
            grow(t.a);
            grow(t.b);
            grow(t.c);
        }
        // A cell of margin below and above, so surfaces at the very bounds are sampled whole.
        bmin[1] -= m_s.cellHeight;
        // The agent's height is added as well, so the grid has headroom above the highest ground.
        // It counts towards the layer limit below.
        bmax[1] += m_s.agentHeight + m_s.cellHeight;

        rcConfig& cfg = m_cfg;
        cfg = rcConfig{};
        cfg.cs = m_s.cellSize;
        cfg.ch = m_s.cellHeight;
        cfg.walkableSlopeAngle = m_s.agentMaxSlope;
        // Headroom and clearance round up and climb rounds down, so sampling never makes the agent
        // fit where the settings say it does not. The defaults give 2.0 / 0.2 = 10 layers of
        // height, 0.4 / 0.2 = 2 layers of climb and 0.5 / 0.25 = 2 cells of radius.
        cfg.walkableHeight = static_cast<int>(std::ceil(m_s.agentHeight / m_s.cellHeight));
        cfg.walkableClimb = static_cast<int>(std::floor(m_s.agentMaxClimb / m_s.cellHeight));
        cfg.walkableRadius = static_cast<int>(std::ceil(m_s.agentRadius / m_s.cellSize));
        cfg.maxEdgeLen = static_cast<int>(m_s.edgeMaxLength / m_s.cellSize);
        cfg.maxSimplificationError = m_s.edgeMaxError;
        // Recast wants an area in cells while the setting is the side of a square in units: 4 /
        // 0.25 = 16 cells a side, so 256 cells. The merge size gives 40 x 40 = 1,600.
        cfg.minRegionArea = static_cast<int>(std::pow(m_s.regionMinSize / m_s.cellSize, 2.0f));
        cfg.mergeRegionArea = static_cast<int>(std::pow(m_s.regionMergeSize / m_s.cellSize, 2.0f));
        // Detour's polygons have a fixed number of vertex slots, and a larger value here would
        // make the tile impossible to build.
        cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
        cfg.detailSampleDist =
            m_s.detailSampleDistance < 0.9f ? 0.0f : m_s.cellSize * m_s.detailSampleDistance;
        cfg.detailSampleMaxError = m_s.cellHeight * m_s.detailSampleMaxError;
        std::memcpy(cfg.bmin, bmin, sizeof bmin);
        std::memcpy(cfg.bmax, bmax, sizeof bmax);
        rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
        // cfg.height is the grid's extent along z, so the vertical layers have to be counted
        // separately.
        const double layers = std::ceil((bmax[1] - bmin[1]) / m_s.cellHeight);
        // Recast rounds to the nearest whole cell, so ground narrower than half a cell comes out
        // as 0 and is refused: 0.1 / 0.25 + 0.5 = 0.9, cut to 0.
        if (cfg.width <= 0 || cfg.height <= 0 || cfg.width > kMaxGridSide || cfg.height > kMaxGridSide) {
            return Refuse("the ground is " + std::to_string(cfg.width) + " x " + std::to_string(cfg.height) +
                          " cells; at most " + std::to_string(kMaxGridSide) + " a side (raise cellSize)");
        }
        // Recast packs span heights into a few bits, 8,191 layers at most, or about 1,638 units at
        // the default cellHeight. The limit also keeps the casts to unsigned short in Rasterize
        // within range.
        if (layers > RC_SPAN_MAX_HEIGHT) {
            return Refuse("the ground is too tall for cellHeight (raise cellHeight)");
        }
        return true;
    }

    // The heightfield: boxes as solid columns, then the triangles, then Recast's filters of
    // spans nobody can stand on.
    bool Rasterize() {
        const rcConfig& cfg = m_cfg;
        m_solid.reset(rcAllocHeightfield());
        if (!m_solid || !rcCreateHeightfield(&m_ctx, *m_solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                             cfg.cs, cfg.ch)) {
            return Refuse("out of memory for the heightfield");
        }
        // Boxes are solid columns, so anything under a building is covered by it.
        for (const NavBakeBox& box : m_in.boxes) {
            // Cells whose centre lies inside the box. The small slack keeps exact multiples of the
            // cell size from falling on the wrong side through rounding.
            const int x0 =
                std::max(0, static_cast<int>(std::ceil((box.min.x - cfg.bmin[0]) / cfg.cs - 0.5f - 1e-4f)));
            // The centre of cell x lies at (x + 0.5) * cs. With the grid starting at 0 and cells
            // of 0.25, a box from 1.0 to 2.0 gives x0 = ceil(3.4999) = 4 and x1 = floor(7.5001) =
            // 7, four cells. A neighbour starting at 2.0 begins at cell 8, with neither gap nor
            // overlap. A box that holds no cell centre has x1 below x0 and adds nothing.
            const int x1 =
                std::min(cfg.width - 1,
                         static_cast<int>(std::floor((box.max.x - cfg.bmin[0]) / cfg.cs - 0.5f + 1e-4f)));
            const int z0 =
                std::max(0, static_cast<int>(std::ceil((box.min.z - cfg.bmin[2]) / cfg.cs - 0.5f - 1e-4f)));
            const int z1 =
                std::min(cfg.height - 1,
                         static_cast<int>(std::floor((box.max.z - cfg.bmin[2]) / cfg.cs - 0.5f + 1e-4f)));
            const int y0 =
                std::max(0, static_cast<int>(std::floor((box.min.y - cfg.bmin[1]) / cfg.ch + 1e-4f)));
            // Heights round outwards, unlike x and z, and cover at least one layer. A flat box at
            // y = 0 over a grid starting at -0.2 gives y0 = 1 and ceil(0.9999) = 1, which is
            // raised to 2; otherwise its span would be empty.
            const int y1 =
                std::max(y0 + 1, static_cast<int>(std::ceil((box.max.y - cfg.bmin[1]) / cfg.ch - 1e-4f)));
            for (int z = z0; z <= z1; ++z) {
                for (int x = x0; x <= x1; ++x) {
                    // Recast merges a span with those it touches or overlaps in the same column.
                    // If their tops are within walkableClimb, the larger Recast id wins, so
                    // walkable ground beats the null area there.
                    if (!rcAddSpan(&m_ctx, *m_solid, x, z, static_cast<unsigned short>(y0),
                                   static_cast<unsigned short>(y1), RecastArea(box.area),
                                   cfg.walkableClimb)) {
                        return Refuse("out of memory while adding boxes");
                    }
                }
            }
        }
        const int vertCount = static_cast<int>(m_verts.size() / 3);
        const int triCount = static_cast<int>(m_areas.size());
        // A description made of boxes alone has no triangle arrays to pass on.
        if (triCount > 0) {
            // Sets the area of triangles steeper than the limit to null and leaves the others as
            // they are, so it must come before rasterizing. Steep triangles are still rasterized:
            // they block the way but cannot be stood on.
            rcClearUnwalkableTriangles(&m_ctx, cfg.walkableSlopeAngle, m_verts.data(), vertCount,
                                       m_tris.data(), triCount, m_areas.data());
            if (!rcRasterizeTriangles(&m_ctx, m_verts.data(), vertCount, m_tris.data(), m_areas.data(),
                                      triCount, *m_solid, cfg.walkableClimb)) {
                return Refuse("could not rasterize the mesh triangles: " + m_ctx.lastError);
            }
        }
        // This filter makes low steps such as kerbs walkable again when walkable ground lies
        // within the climb below them. It goes first, because after the ledge filter it would
        // bring back spans that one had removed.
        rcFilterLowHangingWalkableObstacles(&m_ctx, cfg.walkableClimb, *m_solid);
        // Removes spans beside a drop higher than the climb. Beyond the grid counts as a drop, so
        // the outermost cells are lost as well.
        rcFilterLedgeSpans(&m_ctx, cfg.walkableHeight, cfg.walkableClimb, *m_solid);
        // Removes spans with fewer than walkableHeight free layers above them, 10 by default.
        rcFilterWalkableLowHeightSpans(&m_ctx, cfg.walkableHeight, *m_solid);
        return true;
    }

    // The compact heightfield, with the obstacles cut out, the walls' clearance eroded and the
    // area volumes painted in.
    bool CompactAndMark() {
        const rcConfig& cfg = m_cfg;
        m_chf.reset(rcAllocCompactHeightfield());
        if (!m_chf ||
            !rcBuildCompactHeightfield(&m_ctx, cfg.walkableHeight, cfg.walkableClimb, *m_solid, *m_chf)) {
            return Refuse("could not build the compact heightfield: " + m_ctx.lastError);
        }
        // The compact form holds all that later passes read, so the solid one is freed now to
        // lower the peak memory of a large bake.
        m_solid.reset();
        // Footprints go before erosion, so the mesh keeps its distance from them as from any wall;
        // area volumes after it, so a square keeps its full size next to the street around it.
        for (const NavBakeBox& box : m_in.obstacles) {
            // Recast reads three floats from each pointer, so this relies on x, y and z lying next
            // to each other in Vector3. Only ground whose height is within the box's y range is
            // cut, so an obstacle must reach down to the surface it stands on.
            rcMarkBoxArea(&m_ctx, &box.min.x, &box.max.x, RC_NULL_AREA, *m_chf);
        }
        // An agentRadius of 0 gives 0 cells and skips the erosion: the mesh then runs right up to
        // the walls.
        if (cfg.walkableRadius > 0 && !rcErodeWalkableArea(&m_ctx, cfg.walkableRadius, *m_chf)) {
            return Refuse("could not erode the walkable area: " + m_ctx.lastError);
        }
        for (const NavBakeBox& box : m_in.areaVolumes) {
            // Recast repaints only spans that are still walkable, so a volume cannot bring back
            // ground cut or eroded earlier. Where volumes overlap, the later one wins, except that
            // a volume of area 1 cuts the ground and later ones cannot restore it.
            rcMarkBoxArea(&m_ctx, &box.min.x, &box.max.x, RecastArea(box.area), *m_chf);
        }
        return true;
    }

    // Regions, contours, polygons and the detail mesh; refuses a bake that leaves no polygon.
    bool BuildPolygons() {
        const rcConfig& cfg = m_cfg;
        // The regions grow from the distance field, so it has to be built first. The border size
        // is 0 because the whole ground becomes a single tile with no neighbours to match.
        if (!rcBuildDistanceField(&m_ctx, *m_chf) ||
            !rcBuildRegions(&m_ctx, *m_chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
            return Refuse("could not build regions: " + m_ctx.lastError);
        }
        m_contours.reset(rcAllocContourSet());
        if (!m_contours ||
            !rcBuildContours(&m_ctx, *m_chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *m_contours)) {
            return Refuse("could not build contours: " + m_ctx.lastError);
        }
        m_polys.reset(rcAllocPolyMesh());
        if (!m_polys || !rcBuildPolyMesh(&m_ctx, *m_contours, cfg.maxVertsPerPoly, *m_polys)) {
            return Refuse("could not build polygons: " + m_ctx.lastError);
        }
        m_detail.reset(rcAllocPolyMeshDetail());
        // The detail mesh samples heights from the compact heightfield, which is why m_chf is kept
        // after the polygons exist.
        if (!m_detail || !rcBuildPolyMeshDetail(&m_ctx, *m_polys, *m_chf, cfg.detailSampleDist,
                                                cfg.detailSampleMaxError, *m_detail)) {
            return Refuse("could not build the detail mesh: " + m_ctx.lastError);
        }
        // An empty mesh must not go further: its count would be written as maxPolysPerTile, and
        // NavMeshData::FromBytes refuses 0.
        if (m_polys->npolys == 0) {
            return Refuse("no walkable ground is left after baking (is everything cut out or too small?)");
        }
        return true;
    }

    // Back to our area ids; the flags carry the area bit, which is what masks test. Detour's
    // default filter rejects polygons whose flags are 0, so every polygon gets one.
    void ToOurAreas() {
        rcPolyMesh& polys = *m_polys;
        for (int i = 0; i < polys.npolys; ++i) {
            // Polygons come from walkable spans alone, so the Recast id is at least 1 and the
            // result never negative. Id 3 becomes area 2 with flag 4; id 16 becomes area 15 with
            // flag 0x8000, the top bit of the 16-bit flags.
            const int area = polys.areas[i] - 1;
            polys.areas[i] = static_cast<unsigned char>(area);
            polys.flags[i] = static_cast<unsigned short>(1u << area);
        }
    }

    // The Detour tile and the .navmesh file around it (NavMeshFile.h).
    NavBakeResult WriteFile() {
        const rcPolyMesh& polys = *m_polys;
        const rcPolyMeshDetail& detail = *m_detail;
        // Zeroed, so the off-mesh link count, the tile's grid position and its layer all stay 0.
        // The pointers set below are borrowed from m_polys and m_detail.
        dtNavMeshCreateParams params{};
        params.verts = polys.verts;
        params.vertCount = polys.nverts;
        params.polys = polys.polys;
        params.polyAreas = polys.areas;
        params.polyFlags = polys.flags;
        params.polyCount = polys.npolys;
        params.nvp = polys.nvp;
        params.detailMeshes = detail.meshes;
        params.detailVerts = detail.verts;
        params.detailVertsCount = detail.nverts;
        params.detailTris = detail.tris;
        params.detailTriCount = detail.ntris;
        // These three are in world units, taken from the settings, not the rounded cell counts in
        // m_cfg.
        params.walkableHeight = m_s.agentHeight;
        params.walkableRadius = m_s.agentRadius;
        params.walkableClimb = m_s.agentMaxClimb;
        std::memcpy(params.bmin, polys.bmin, sizeof params.bmin);
        std::memcpy(params.bmax, polys.bmax, sizeof params.bmax);
        params.cs = m_cfg.cs;
        params.ch = m_cfg.ch;
        params.buildBvTree = true;
        unsigned char* tileData = nullptr;
        int tileSize = 0;
        if (!dtCreateNavMeshData(&params, &tileData, &tileSize)) {
            return Fail("Detour could not make the tile (more than 65,535 vertices? raise cellSize)");
        }

        std::string payload;
        // The payload is a 4-byte size followed by the tile, the sequence FromBytes walks through
        // for each tile.
        navfile::AppendU32(payload, static_cast<uint32_t>(tileSize));
        payload.append(reinterpret_cast<const char*>(tileData), static_cast<size_t>(tileSize));
        // The buffer came from Detour's allocator and goes back through dtFree. The payload holds
        // its own copy by now.
        dtFree(tileData);

        navfile::Header header{};
        std::memcpy(header.magic, navfile::kMagic, 4);
        header.version = navfile::kNavMeshFileVersion;
        header.tileCount = 1;
        // Covers the payload only, size prefix included, so it must be computed after the payload
        // is complete. FromBytes compares it over the same bytes.
        header.checksum = navfile::Checksum(payload);
        // With the origin at the tile's own minimum corner, the tile sits at position (0, 0) of
        // Detour's tile grid, matching the zero position in params.
        std::memcpy(header.origin, polys.bmin, sizeof header.origin);
        // The single tile spans the whole ground. The floor of one cell keeps the size above zero,
        // since Detour divides by it to find a tile.
        header.tileWidth = std::fmax(polys.bmax[0] - polys.bmin[0], m_cfg.cs);
        header.tileHeight = std::fmax(polys.bmax[2] - polys.bmin[2], m_cfg.cs);
        header.maxTiles = 1;
        header.maxPolysPerTile = static_cast<uint32_t>(polys.npolys);

        NavBakeResult result;
        result.ok = true;
        result.polygonCount = polys.npolys;
        // The header is copied as raw memory and FromBytes reads it back the same way, so the tool
        // and the game must agree on struct layout and byte order.
        result.bytes.assign(reinterpret_cast<const char*>(&header), sizeof header);
        result.bytes += payload;
        return result;
    }

    // Both refer to the caller's input; m_s is the settings member inside m_in.
    const NavBakeInput& m_in;
    const NavBakeSettings& m_s;
    std::string m_error;
    BakeContext m_ctx;
    rcConfig m_cfg{};
    // The triangles as Recast takes them.
    std::vector<float> m_verts;
    // Three indices per triangle into m_verts, counted in vertices rather than floats.
    std::vector<int> m_tris;
    // One Recast id per triangle, in the order of m_tris. Rasterize changes the steep ones to null
    // in place.
    std::vector<unsigned char> m_areas;
    // These owners are filled one after another. m_solid is released once m_chf exists; the others
    // live until the run ends.
    std::unique_ptr<rcHeightfield, HeightfieldDeleter> m_solid;
    std::unique_ptr<rcCompactHeightfield, CompactDeleter> m_chf;
    std::unique_ptr<rcContourSet, ContourDeleter> m_contours;
    std::unique_ptr<rcPolyMesh, PolyMeshDeleter> m_polys;
    std::unique_ptr<rcPolyMeshDetail, DetailDeleter> m_detail;
};

} // namespace

std::optional<NavBakeInput> NavMeshBaker::ParseDescription(std::string_view json, std::string& error) {
    // The last argument turns exceptions off, so bad JSON comes back as a discarded value and is
    // reported through error.
    const Json root = Json::parse(json.begin(), json.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    // A misspelt list name such as "obstacle" would otherwise be passed over and leave the
    // footprints walkable without a word.
    for (auto it = root.begin(); it != root.end(); ++it) {
        const std::string& key = it.key();
        if (key != "settings" && key != "boxes" && key != "meshes" && key != "areas" && key != "obstacles") {
            error = "unknown member \"" + key + "\"";
            return std::nullopt;
        }
    }
    NavBakeInput input;
    // Each reader accepts a missing member, so "{}" parses to an empty input, which Bake then
    // refuses. Reading stops at the first problem, and error describes that one.
    if (!ReadSettings(root, input.settings, error) || !ReadBoxList(root, "boxes", true, input.boxes, error) ||
        !ReadMeshes(root, input.triangles, error) ||
        !ReadBoxList(root, "areas", true, input.areaVolumes, error) ||
        !ReadBoxList(root, "obstacles", false, input.obstacles, error)) {
        return std::nullopt;
    }
    return input;
}

NavBakeResult NavMeshBaker::Bake(const NavBakeInput& input) {
    // The temporary lasts until Run has returned, so its references to input stay valid. Nothing
    // is shared between calls.
    return BakeRun(input).Run();
}

} // namespace dv
