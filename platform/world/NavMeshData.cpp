// Loading a .navmesh file and the queries on it. See NavMeshFile.h for the layout.
#include "platform/world/NavMeshData.h"

#include "platform/world/NavDetour.h"
#include "platform/world/NavMeshFile.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace dv {

static_assert(sizeof(dtPolyRef) == 4, "Debian's Detour uses 32-bit polygon refs: never define DT_POLYREF64");

namespace {

using navdetour::ToFloats;
using navdetour::ToVector;

constexpr int kQueryNodes = 4096;      // search nodes of path and circle queries
constexpr int kMaxPathPolys = 1024;    // polygons of one path; longer walks end partial
constexpr int kMaxCorners = 1024;      // corners of one path
constexpr int kMaxCirclePolys = 256;   // polygons gathered per closest-edge ring
constexpr int kMaxWallSegments = 64;   // wall pieces of one polygon (6 edges, split by neighbours)
constexpr float kMaxEdgeSearch = 4096; // no city is wider; beyond it a mesh with no rim is broken
// Tile data counts beyond these are damage, not a bigger city.
constexpr int kMaxTileCount = 1 << 22;
// Coordinates beyond this are damage too. It keeps every squared distance Detour works out
// between two points of the mesh finite: an infinite one never counts as the nearest, and then
// Detour's closest-point search is left with no edge at all.
constexpr float kMaxCoordinate = 1e6f;
// Detour turns (point - origin) / tile size into an int tile index: with points within
// kMaxSearchReach that stays far inside an int.
constexpr float kMinTileSize = 0.01f;
constexpr float kMaxSearchReach = 4 * kMaxCoordinate;
// Detour's box queries visit every grid cell (tile width by tile height) the box covers; the
// queries are clamped to the box around the tiles, and the cells of that box are bounded here.
constexpr double kMaxGridCells = 1 << 16;
// Detour keeps its bounding-volume boxes in 16-bit steps and converts query boxes to them.
constexpr float kMaxQuantizedSpan = 65534.0f;

bool WithinSearchReach(const float* point) {
    for (int i = 0; i < 3; ++i) {
        if (!(std::fabs(point[i]) <= kMaxSearchReach)) {
            return false;
        }
    }
    return true;
}

bool WithinReach(const float* values, int count) {
    for (int i = 0; i < count; ++i) {
        if (!(std::fabs(values[i]) <= kMaxCoordinate)) {
            return false;
        }
    }
    return true;
}

// A detail triangle edge that lies on the polygon's outline (Detour's DT_DETAIL_EDGE_BOUNDARY,
// two bits per edge).
bool HasOutlineEdge(unsigned char edgeFlags) {
    return (edgeFlags & 0x15) != 0;
}

int64_t Align4(int64_t size) {
    return (size + 3) & ~int64_t{3};
}

// Checks every count and index of one Detour tile against its size, so that a damaged file
// can never make Detour read outside the buffer. `data` is 4-byte aligned (dtAlloc).
bool ValidateTile(const unsigned char* data, size_t size, std::string& error) {
    if (size < sizeof(dtMeshHeader)) {
        error = "tile data shorter than its header";
        return false;
    }
    const auto* header = reinterpret_cast<const dtMeshHeader*>(data);
    if (header->magic != DT_NAVMESH_MAGIC) {
        error = "tile data is not Detour mesh data";
        return false;
    }
    if (header->version != DT_NAVMESH_VERSION) {
        error = "tile data version " + std::to_string(header->version) + ", expected " +
                std::to_string(DT_NAVMESH_VERSION);
        return false;
    }
    const int counts[] = {header->polyCount,       header->vertCount,       header->maxLinkCount,
                          header->detailMeshCount, header->detailVertCount, header->detailTriCount,
                          header->bvNodeCount,     header->offMeshConCount, header->offMeshBase};
    for (int c : counts) {
        if (c < 0 || c > kMaxTileCount) {
            error = "tile counts out of range";
            return false;
        }
    }
    // Vertex and neighbour indices are 16-bit in Detour's polygons.
    if (header->vertCount > 0xffff || header->polyCount > 0x7fff || header->offMeshBase > header->polyCount ||
        header->offMeshConCount != header->polyCount - header->offMeshBase ||
        header->detailMeshCount < header->offMeshBase) {
        error = "tile counts do not fit together";
        return false;
    }
    // At least one link: Detour writes the end of its free list at links[maxLinkCount - 1].
    if (header->maxLinkCount < 1) {
        error = "tile has no room for links";
        return false;
    }
    const float agent[] = {header->walkableHeight, header->walkableRadius, header->walkableClimb};
    if (!WithinReach(header->bmin, 3) || !WithinReach(header->bmax, 3) || !WithinReach(agent, 3) ||
        !std::isfinite(header->bvQuantFactor)) {
        error = "tile bounds are not numbers within reach";
        return false;
    }
    for (int axis = 0; axis < 3; ++axis) {
        const float span = header->bmax[axis] - header->bmin[axis];
        if (!(span >= 0.0f) || !(header->bvQuantFactor >= 0.0f) ||
            !(header->bvQuantFactor * span <= kMaxQuantizedSpan)) {
            error = "tile bounds do not fit Detour's 16-bit boxes";
            return false;
        }
    }

    const int64_t headerSize = Align4(sizeof(dtMeshHeader));
    const int64_t vertsSize = Align4(int64_t{sizeof(float)} * 3 * header->vertCount);
    const int64_t polysSize = Align4(int64_t{sizeof(dtPoly)} * header->polyCount);
    const int64_t linksSize = Align4(int64_t{sizeof(dtLink)} * header->maxLinkCount);
    const int64_t detailMeshesSize = Align4(int64_t{sizeof(dtPolyDetail)} * header->detailMeshCount);
    const int64_t detailVertsSize = Align4(int64_t{sizeof(float)} * 3 * header->detailVertCount);
    const int64_t detailTrisSize = Align4(int64_t{4} * header->detailTriCount);
    const int64_t bvTreeSize = Align4(int64_t{sizeof(dtBVNode)} * header->bvNodeCount);
    const int64_t offMeshSize = Align4(int64_t{sizeof(dtOffMeshConnection)} * header->offMeshConCount);
    const int64_t expected = headerSize + vertsSize + polysSize + linksSize + detailMeshesSize +
                             detailVertsSize + detailTrisSize + bvTreeSize + offMeshSize;
    if (expected != static_cast<int64_t>(size)) {
        error = "tile data is " + std::to_string(size) + " bytes, its header describes " +
                std::to_string(expected);
        return false;
    }

    const unsigned char* cursor = data + headerSize;
    const auto* verts = reinterpret_cast<const float*>(cursor);
    cursor += vertsSize;
    const auto* polys = reinterpret_cast<const dtPoly*>(cursor);
    cursor += polysSize + linksSize;
    const auto* detailMeshes = reinterpret_cast<const dtPolyDetail*>(cursor);
    cursor += detailMeshesSize;
    const auto* detailVerts = reinterpret_cast<const float*>(cursor);
    cursor += detailVertsSize;
    const unsigned char* detailTris = cursor;
    cursor += detailTrisSize;
    const auto* bvNodes = reinterpret_cast<const dtBVNode*>(cursor);
    cursor += bvTreeSize;
    const auto* offMesh = reinterpret_cast<const dtOffMeshConnection*>(cursor);

    if (!WithinReach(verts, 3 * header->vertCount) ||
        !WithinReach(detailVerts, 3 * header->detailVertCount)) {
        error = "tile vertices are not numbers within reach";
        return false;
    }
    for (int i = 0; i < header->polyCount; ++i) {
        const dtPoly& poly = polys[i];
        const bool offMeshPoly = i >= header->offMeshBase;
        const int expectedType = offMeshPoly ? DT_POLYTYPE_OFFMESH_CONNECTION : DT_POLYTYPE_GROUND;
        if (poly.getType() != expectedType || poly.vertCount > DT_VERTS_PER_POLYGON ||
            poly.vertCount < (offMeshPoly ? 2 : 3)) {
            error = "polygon " + std::to_string(i) + " is malformed";
            return false;
        }
        // Area bits are 1 << area in an int mask; the areas are 0 .. NavArea::kCount - 1.
        if (poly.getArea() >= NavArea::kCount) {
            error = "polygon " + std::to_string(i) + " has area " + std::to_string(poly.getArea()) +
                    ", beyond the " + std::to_string(NavArea::kCount) + " areas";
            return false;
        }
        for (int j = 0; j < poly.vertCount; ++j) {
            const unsigned short nei = poly.neis[j];
            const bool badNeighbour = nei != 0 && (nei & DT_EXT_LINK) == 0 && nei - 1 >= header->polyCount;
            if (poly.verts[j] >= header->vertCount || badNeighbour) {
                error = "polygon " + std::to_string(i) + " points outside the tile";
                return false;
            }
        }
    }
    for (int i = 0; i < header->offMeshBase; ++i) {
        const dtPolyDetail& detail = detailMeshes[i];
        if (int64_t{detail.vertBase} + detail.vertCount > header->detailVertCount ||
            int64_t{detail.triBase} + detail.triCount > header->detailTriCount) {
            error = "detail mesh " + std::to_string(i) + " points outside the tile";
            return false;
        }
        const int vertexLimit = polys[i].vertCount + detail.vertCount;
        bool outline = false;
        for (unsigned int t = 0; t < detail.triCount; ++t) {
            const unsigned char* tri = detailTris + (size_t{detail.triBase} + t) * 4;
            if (tri[0] >= vertexLimit || tri[1] >= vertexLimit || tri[2] >= vertexLimit) {
                error = "detail triangle of polygon " + std::to_string(i) + " points outside the tile";
                return false;
            }
            outline = outline || HasOutlineEdge(tri[3]);
        }
        // The nearest point beside a polygon is taken on the outline edges of its detail
        // triangles; Detour assumes there is one and dereferences null when there is none.
        if (!outline) {
            error = "polygon " + std::to_string(i) + " has no detail triangle on its outline";
            return false;
        }
    }
    for (int i = 0; i < header->bvNodeCount; ++i) {
        const int index = bvNodes[i].i;
        const bool ok = index >= 0 ? index < header->polyCount
                                   : (index >= -header->bvNodeCount && i - index <= header->bvNodeCount);
        if (!ok) {
            error = "bounding volume node " + std::to_string(i) + " points outside the tile";
            return false;
        }
    }
    for (int i = 0; i < header->offMeshConCount; ++i) {
        if (offMesh[i].poly < header->offMeshBase || offMesh[i].poly >= header->polyCount ||
            !WithinReach(offMesh[i].pos, 6) || !(offMesh[i].rad >= 0.0f) ||
            !(offMesh[i].rad <= kMaxCoordinate)) {
            error = "off-mesh link " + std::to_string(i) + " is malformed";
            return false;
        }
    }
    return true;
}

// The nearest surface point inside a sphere, over every polygon the search box touches.
class NearestInSphereQuery final : public dtPolyQuery {
public:
    NearestInSphereQuery(const dtNavMeshQuery& query, const float* center, float radius)
        : m_query(query), m_bestSqr(radius * radius) {
        dtVcopy(m_center, center);
    }
    void process(const dtMeshTile*, dtPoly**, dtPolyRef* refs, int count) override {
        for (int i = 0; i < count; ++i) {
            float closest[3];
            bool overPoly = false;
            if (dtStatusFailed(m_query.closestPointOnPoly(refs[i], m_center, closest, &overPoly))) {
                continue;
            }
            const float distanceSqr = dtVdistSqr(m_center, closest);
            if (distanceSqr <= m_bestSqr) {
                m_bestSqr = distanceSqr;
                m_bestRef = refs[i];
                dtVcopy(m_best, closest);
            }
        }
    }
    dtPolyRef BestRef() const { return m_bestRef; }
    const float* Best() const { return m_best; }

private:
    const dtNavMeshQuery& m_query;
    float m_center[3];
    float m_bestSqr;
    dtPolyRef m_bestRef = 0;
    float m_best[3] = {0, 0, 0};
};

int AreaBitOf(const dtNavMesh& mesh, dtPolyRef ref) {
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    if (dtStatusFailed(mesh.getTileAndPolyByRef(ref, &tile, &poly))) {
        return 0;
    }
    return 1 << poly->getArea();
}

} // namespace

struct NavMeshData::Impl {
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    int polygonCount = 0;
    float bounds[6] = {0, 0, 0, 0, 0, 0}; // around every tile: min x, y, z, max x, y, z
    // Scratch space of the queries; the game asks on one thread only.
    std::vector<dtPolyRef> pathPolys = std::vector<dtPolyRef>(kMaxPathPolys);
    std::vector<float> straightPath = std::vector<float>(kMaxCorners * 3);
    std::vector<dtPolyRef> circlePolys = std::vector<dtPolyRef>(kMaxCirclePolys);
    std::vector<float> wallSegments = std::vector<float>(kMaxWallSegments * 6);

    ~Impl() {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
    }
};

NavMeshData::NavMeshData(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
NavMeshData::~NavMeshData() = default;

int NavMeshData::PolygonCount() const {
    return m_impl->polygonCount;
}

std::unique_ptr<NavMeshData> NavMeshData::FromBytes(std::string_view bytes, std::string& error) {
    if (bytes.size() < sizeof(navfile::Header)) {
        error = "file is " + std::to_string(bytes.size()) + " bytes, shorter than its header";
        return nullptr;
    }
    navfile::Header header;
    std::memcpy(&header, bytes.data(), sizeof header);
    if (std::memcmp(header.magic, navfile::kMagic, 4) != 0) {
        error = "not a navigation mesh file";
        return nullptr;
    }
    if (header.version != navfile::kNavMeshFileVersion) {
        error = "file version " + std::to_string(header.version) + ", this build reads version " +
                std::to_string(navfile::kNavMeshFileVersion);
        return nullptr;
    }
    const std::string_view payload = bytes.substr(sizeof header);
    if (navfile::Checksum(payload) != header.checksum) {
        error = "checksum does not match: the file is damaged";
        return nullptr;
    }
    if (header.tileCount == 0 || header.tileCount > navfile::kNavMeshMaxTiles ||
        header.maxTiles < header.tileCount || header.maxTiles > navfile::kNavMeshMaxTiles ||
        header.maxPolysPerTile == 0 || header.maxPolysPerTile > 0x8000 || !WithinReach(header.origin, 3) ||
        !(header.tileWidth >= kMinTileSize) || !(header.tileHeight >= kMinTileSize) ||
        !(header.tileWidth <= kMaxCoordinate) || !(header.tileHeight <= kMaxCoordinate)) {
        error = "mesh parameters out of range";
        return nullptr;
    }

    auto impl = std::make_unique<Impl>();
    impl->mesh = dtAllocNavMesh();
    impl->query = dtAllocNavMeshQuery();
    if (impl->mesh == nullptr || impl->query == nullptr) {
        error = "out of memory";
        return nullptr;
    }
    dtNavMeshParams params{};
    dtVcopy(params.orig, header.origin);
    params.tileWidth = header.tileWidth;
    params.tileHeight = header.tileHeight;
    params.maxTiles = static_cast<int>(header.maxTiles);
    params.maxPolys = static_cast<int>(header.maxPolysPerTile);
    if (dtStatusFailed(impl->mesh->init(&params))) {
        error = "Detour refused the mesh parameters";
        return nullptr;
    }

    size_t offset = 0;
    for (uint32_t t = 0; t < header.tileCount; ++t) {
        uint32_t size = 0;
        if (payload.size() - offset < 4) {
            error = "file ends before tile " + std::to_string(t);
            return nullptr;
        }
        std::memcpy(&size, payload.data() + offset, 4);
        offset += 4;
        if (size == 0 || size % 4 != 0 || size > payload.size() - offset) {
            error = "tile " + std::to_string(t) + " has a bad size";
            return nullptr;
        }
        auto* data = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM));
        if (data == nullptr) {
            error = "out of memory";
            return nullptr;
        }
        std::memcpy(data, payload.data() + offset, size);
        offset += size;
        std::string tileError;
        if (!ValidateTile(data, size, tileError)) {
            dtFree(data);
            error = "tile " + std::to_string(t) + ": " + tileError;
            return nullptr;
        }
        const auto* tileHeader = reinterpret_cast<const dtMeshHeader*>(data);
        const int polyCount = tileHeader->polyCount;
        for (int axis = 0; axis < 3; ++axis) {
            impl->bounds[axis] =
                t == 0 ? tileHeader->bmin[axis] : std::fmin(impl->bounds[axis], tileHeader->bmin[axis]);
            impl->bounds[3 + axis] =
                t == 0 ? tileHeader->bmax[axis] : std::fmax(impl->bounds[3 + axis], tileHeader->bmax[axis]);
        }
        if (polyCount > params.maxPolys) {
            dtFree(data);
            error = "tile " + std::to_string(t) + " has more polygons than the mesh allows";
            return nullptr;
        }
        // With DT_TILE_FREE_DATA the mesh owns the buffer once it accepts it.
        if (dtStatusFailed(
                impl->mesh->addTile(data, static_cast<int>(size), DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(data);
            error = "Detour refused tile " + std::to_string(t);
            return nullptr;
        }
        impl->polygonCount += polyCount;
    }
    if (offset != payload.size()) {
        error = std::to_string(payload.size() - offset) + " stray bytes after the last tile";
        return nullptr;
    }
    const double cells = (std::floor((impl->bounds[3] - impl->bounds[0]) / header.tileWidth) + 1) *
                         (std::floor((impl->bounds[5] - impl->bounds[2]) / header.tileHeight) + 1);
    if (!(cells <= kMaxGridCells)) {
        error = "the tiles spread over more than " + std::to_string(static_cast<int>(kMaxGridCells)) +
                " cells of the tile grid";
        return nullptr;
    }
    if (dtStatusFailed(impl->query->init(impl->mesh, kQueryNodes))) {
        error = "Detour could not set up queries";
        return nullptr;
    }
    return std::unique_ptr<NavMeshData>(new NavMeshData(std::move(impl)));
}

// ---- queries ------------------------------------------------------------------------------------

bool NavMeshData::SamplePosition(const Vector3& point, NavMeshHit& hit, float maxDistance,
                                 int areaMask) const {
    hit = NavMeshHit{};
    dtQueryFilter filter;
    navdetour::SetAreaMask(filter, areaMask);
    float center[3];
    ToFloats(point, center);
    float nearest[3];
    dtPolyRef ref = 0;
    if (!navdetour::NearestInSphere(*this, center, maxDistance, filter, nearest, ref)) {
        return false;
    }
    hit.position = ToVector(nearest);
    hit.distance = std::sqrt(dtVdistSqr(center, nearest));
    hit.mask = AreaBitOf(*m_impl->mesh, ref);
    hit.hit = true;
    return true;
}

bool NavMeshData::FindClosestEdge(const Vector3& point, NavMeshHit& hit, int areaMask) const {
    hit = NavMeshHit{};
    Impl& impl = *m_impl;
    dtQueryFilter filter;
    navdetour::SetAreaMask(filter, areaMask);
    float center[3];
    ToFloats(point, center);
    float start[3];
    dtPolyRef startRef = 0;
    if (!navdetour::NearestInSphere(*this, center, kOnMeshRadius, filter, start, startRef)) {
        return false;
    }

    // Rings of growing radius: a wall within the ring's radius is the nearest one, because the
    // straight line to it stays inside the ring and on the mesh (anything in the way is a nearer wall).
    float bestSqr = std::numeric_limits<float>::max();
    float bestA[3] = {0, 0, 0};
    float bestB[3] = {0, 0, 0};
    float bestT = 0.0f;
    dtPolyRef bestRef = 0;
    for (float radius = 2.0f;; radius *= 4.0f) {
        int polyCount = 0;
        impl.query->findPolysAroundCircle(startRef, start, radius, &filter, impl.circlePolys.data(), nullptr,
                                          nullptr, &polyCount, kMaxCirclePolys);
        for (int p = 0; p < polyCount; ++p) {
            int segmentCount = 0;
            impl.query->getPolyWallSegments(impl.circlePolys[p], &filter, impl.wallSegments.data(), nullptr,
                                            &segmentCount, kMaxWallSegments);
            for (int s = 0; s < segmentCount; ++s) {
                const float* a = &impl.wallSegments[s * 6];
                const float* b = a + 3;
                float t = 0.0f;
                const float distanceSqr = dtDistancePtSegSqr2D(start, a, b, t);
                if (distanceSqr < bestSqr) {
                    bestSqr = distanceSqr;
                    dtVcopy(bestA, a);
                    dtVcopy(bestB, b);
                    bestT = t;
                    bestRef = impl.circlePolys[p];
                }
            }
        }
        if (bestRef != 0 && bestSqr <= radius * radius) {
            break;
        }
        if (radius >= kMaxEdgeSearch) {
            if (bestRef == 0) {
                return false;
            }
            break;
        }
    }

    float onEdge[3];
    dtVlerp(onEdge, bestA, bestB, bestT);
    // Across the edge, turned toward the inside of the polygon that owns it (polygons are convex,
    // so their centre is on the walkable side of every edge).
    Vector3 normal(-(bestB[2] - bestA[2]), 0.0f, bestB[0] - bestA[0]);
    normal = normal.Normalized();
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    impl.mesh->getTileAndPolyByRefUnsafe(bestRef, &tile, &poly);
    float centre[3] = {0, 0, 0};
    for (int i = 0; i < poly->vertCount; ++i) {
        dtVadd(centre, centre, &tile->verts[poly->verts[i] * 3]);
    }
    dtVscale(centre, centre, 1.0f / static_cast<float>(poly->vertCount));
    if ((centre[0] - onEdge[0]) * normal.x + (centre[2] - onEdge[2]) * normal.z < 0.0f) {
        normal = -normal;
    }
    hit.position = ToVector(onEdge);
    hit.normal = normal;
    hit.distance = std::sqrt(dtVdistSqr(start, onEdge));
    hit.mask = 1 << poly->getArea();
    hit.hit = true;
    return true;
}

bool NavMeshData::CalculatePath(const Vector3& from, const Vector3& to, int areaMask, NavPath& path) const {
    path.ClearCorners();
    Impl& impl = *m_impl;
    dtQueryFilter filter;
    navdetour::SetAreaMask(filter, areaMask);
    float source[3];
    float target[3];
    ToFloats(from, source);
    ToFloats(to, target);
    float start[3];
    float end[3];
    dtPolyRef startRef = 0;
    dtPolyRef endRef = 0;
    if (!navdetour::NearestInSphere(*this, source, kOnMeshRadius, filter, start, startRef) ||
        !navdetour::NearestInSphere(*this, target, kOnMeshRadius, filter, end, endRef)) {
        return false;
    }
    int polyCount = 0;
    const dtStatus status = impl.query->findPath(startRef, endRef, start, end, &filter, impl.pathPolys.data(),
                                                 &polyCount, kMaxPathPolys);
    if (dtStatusFailed(status) || polyCount == 0) {
        return false;
    }
    const dtPolyRef last = impl.pathPolys[polyCount - 1];
    const bool partial = dtStatusDetail(status, DT_PARTIAL_RESULT) || last != endRef;
    if (last != endRef) {
        // The search stopped at the polygon nearest the destination: end at its point nearest it.
        float clamped[3];
        if (dtStatusSucceed(impl.query->closestPointOnPoly(last, end, clamped, nullptr))) {
            dtVcopy(end, clamped);
        }
    }
    int cornerCount = 0;
    if (dtStatusFailed(impl.query->findStraightPath(start, end, impl.pathPolys.data(), polyCount,
                                                    impl.straightPath.data(), nullptr, nullptr, &cornerCount,
                                                    kMaxCorners)) ||
        cornerCount == 0) {
        return false;
    }
    path.corners.reserve(static_cast<size_t>(cornerCount));
    for (int i = 0; i < cornerCount; ++i) {
        path.corners.push_back(ToVector(&impl.straightPath[i * 3]));
    }
    path.status = partial ? NavPathStatus::Partial : NavPathStatus::Complete;
    return true;
}

// ---- access for the agent simulation -------------------------------------------------------------

dtNavMeshQuery& NavDetourAccess::Query(const NavMeshData& mesh) {
    return *mesh.m_impl->query;
}
const dtNavMesh& NavDetourAccess::Mesh(const NavMeshData& mesh) {
    return *mesh.m_impl->mesh;
}
const float* NavDetourAccess::Bounds(const NavMeshData& mesh) {
    return mesh.m_impl->bounds;
}

namespace navdetour {

void SetAreaMask(dtQueryFilter& filter, int areaMask) {
    filter.setIncludeFlags(static_cast<unsigned short>(static_cast<unsigned int>(areaMask) & 0xffffu));
    filter.setExcludeFlags(0);
}

bool NearestInSphere(const NavMeshData& mesh, const float* point, float radius, const dtQueryFilter& filter,
                     float* nearest, unsigned int& polyRef) {
    if (!(radius >= 0.0f) || !WithinSearchReach(point)) {
        return false;
    }
    // No two points of a mesh are farther apart than this, and Detour converts the search box
    // to tile indices, which a huge box would overflow.
    radius = std::fmin(radius, kMaxSearchReach);
    const dtNavMeshQuery& query = NavDetourAccess::Query(mesh);
    // Growing boxes: a point found within a box's half-size is the nearest overall, since every
    // nearer point lies inside that box. Most questions end in the first, small box.
    float half = std::fmin(radius, 1.0f);
    const float* bounds = NavDetourAccess::Bounds(mesh);
    for (;;) {
        NearestInSphereQuery search(query, point, half);
        // The search box cut to the box around the tiles, where every polygon lies: the same
        // polygons, and never more grid cells than the mesh spans.
        float lo[3];
        float hi[3];
        bool inside = true;
        for (int axis = 0; axis < 3; ++axis) {
            lo[axis] = std::fmax(point[axis] - half, bounds[axis]);
            hi[axis] = std::fmin(point[axis] + half, bounds[3 + axis]);
            inside = inside && lo[axis] <= hi[axis];
        }
        if (inside) {
            float center[3];
            float extents[3];
            for (int axis = 0; axis < 3; ++axis) {
                center[axis] = 0.5f * (lo[axis] + hi[axis]);
                extents[axis] = 0.5f * (hi[axis] - lo[axis]);
            }
            query.queryPolygons(center, extents, &filter, &search);
        }
        if (search.BestRef() != 0) {
            dtVcopy(nearest, search.Best());
            polyRef = search.BestRef();
            return true;
        }
        if (half >= radius) {
            return false;
        }
        half = (half * 4.0f < radius && half < 1e6f) ? half * 4.0f : radius;
    }
}

} // namespace navdetour

} // namespace dv
