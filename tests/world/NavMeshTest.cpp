// Navigation mesh: baking, loading (and refusing damaged files), nearest point, closest edge, paths.
#include "tests/world/NavTestMesh.h"

#include "platform/world/NavMesh.h"
#include "platform/world/NavMeshBaker.h"
#include "platform/world/NavMeshData.h"
#include "platform/world/NavMeshFile.h"

#include "platform/core/Log.h"
#include "tests/support/ResourceFolder.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

using dv::NavMeshHit;
using dv::NavPath;
using dv::NavPathStatus;
using dv::Vector3;

// Follows navigation meshes from description and file bytes to query answers. The query tests
// share one read-only mesh, loaded once for the suite, while the load tests go through resource
// files and the program-wide mesh, which is unloaded after each test. The file tests damage a copy
// of good bytes and, where the damage lies behind the checksum, reseal it so that a later check
// has to catch it. The baker tests start from JSON, which passes through ParseDescription and then
// Bake, and in one case on into a loaded mesh. Errors are matched by fragments of their text, so
// rewording a message can fail a test.
constexpr int kStreet = 1 << 0;
// The street is bit 0 and the square bit 3, so a query for both passes 1 | 8 = 9. The mask in a
// hit has only the bit of the area found there, even when the query allowed both.
constexpr int kSquare = 1 << 3;
constexpr int kStreetAndSquare = kStreet | kSquare; // 9

class NavMeshQueryTest : public ::testing::Test {
protected:
    // The suite takes the mesh over from the smart pointer as a raw one, so TearDownTestSuite has
    // to delete it.
    static void SetUpTestSuite() { s_mesh = navtest::Load().release(); }
    static void TearDownTestSuite() {
        delete s_mesh;
        s_mesh = nullptr;
    }
    static const dv::NavMeshData& Mesh() { return *s_mesh; }
    // Set only between suite setup and teardown, so Mesh() must not be called from outside a test
    // of this suite. It is shared by the tests, which is why Mesh() hands it out as const.
    static inline dv::NavMeshData* s_mesh = nullptr;
};

// ---- nearest point ----

struct SampleCase {
    const char* name;
    Vector3 point;
    // Radius of a sphere around the point, not half the side of a box; several rows lie between
    // the two.
    float radius;
    int mask;
    // When false, the three values after it are not read, so those rows leave them zero.
    bool found;
    int foundMask;    // area bit of the point found
    Vector3 expected; // where it should be, when found
    float tolerance;
};

TEST_F(NavMeshQueryTest, SamplePositionHonoursMaskAndRadius) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The expected points are compared loosely, up to 0.4 off, to leave room for mesh borders that
    // do not fall exactly on the round numbers. The rim is expected at x = 19.5 here, and the edge
    // and partial path tests use the same place. For the row with unlimited radius the nearest
    // square point is its corner (6, 0, 6), about 100.4 from (0, 100, 0).
    const SampleCase cases[] = {
        {"street point, street mask", {0, 0, 0}, 1.0f, kStreet, true, kStreet, {0, 0, 0}, 0.25f},
        {"street point, square mask", {0, 0, 0}, 1.0f, kSquare, false, 0, {}, 0},
        {"square point, street mask", {10, 0, 10}, 1.0f, kStreet, false, 0, {}, 0},
        {"square point, square mask", {10, 0, 10}, 1.0f, kSquare, true, kSquare, {10, 0, 10}, 0.25f},
        {"square point, mask 9", {10, 0, 10}, 1.0f, kStreetAndSquare, true, kSquare, {10, 0, 10}, 0.25f},
        {"below the ground (spawn sampling)",
         {0, -3, 0},
         10.0f,
         kStreetAndSquare,
         true,
         kStreet,
         {0, 0, 0},
         0.25f},
        {"square mask from the street beside it",
         {5.5f, 0, 10},
         1.0f,
         kSquare,
         true,
         kSquare,
         {6, 0, 10},
         0.35f},
        // The square's corner (6, 6) is 3.54 away from (3.5, 3.5): inside a box of half-size 3, outside the
        // sphere.
        {"corner outside the sphere but inside its box", {3.5f, 0, 3.5f}, 3.0f, kSquare, false, 0, {}, 0},
        {"corner inside a bigger sphere", {3.5f, 0, 3.5f}, 4.5f, kSquare, true, kSquare, {6, 0, 6}, 0.4f},
        // (22, 2.4, 0) is 2.5 beyond the rim and 2.4 above it: 3.4 away, although within 3 on each axis.
        {"beyond the rim, inside the box only", {22.0f, 2.4f, 0}, 3.0f, kStreet, false, 0, {}, 0},
        {"beyond the rim, inside the sphere",
         {22.0f, 2.4f, 0},
         4.0f,
         kStreet,
         true,
         kStreet,
         {19.5f, 0, 0},
         0.35f},
        {"roof of the building", {-12, 4, 10}, 1.0f, dv::NavMesh::AllAreas, false, 0, {}, 0},
        {"floor inside the building", {-12, 0, 10}, 1.0f, dv::NavMesh::AllAreas, false, 0, {}, 0},
        {"inside the cut-out block", {-4, 0, 0}, 1.0f, dv::NavMesh::AllAreas, false, 0, {}, 0},
        {"negative radius", {0, 0, 0}, -1.0f, kStreet, false, 0, {}, 0},
        {"NaN point", {nan, 0, 0}, 5.0f, kStreet, false, 0, {}, 0},
        // Detour turns the search box into tile indices: an unbounded box overflows them.
        {"any distance",
         {0, 100, 0},
         std::numeric_limits<float>::max(),
         kSquare,
         true,
         kSquare,
         {6, 0, 6},
         0.4f},
        {"a point millions of units out",
         {0, 1e8f, 0},
         std::numeric_limits<float>::max(),
         kStreet,
         false,
         0,
         {},
         0},
    };
    for (const SampleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh hit for every row, so an answer left over from the row before cannot pass for
        // this one.
        NavMeshHit hit;
        const bool found = Mesh().SamplePosition(c.point, hit, c.radius, c.mask);
        // A wrong answer ends the whole test here, so the rows after it do not run.
        ASSERT_EQ(found, c.found);
        EXPECT_EQ(hit.hit, c.found);
        if (found) {
            EXPECT_EQ(hit.mask, c.foundMask);
            EXPECT_LT(Vector3::Distance(hit.position, c.expected), c.tolerance)
                << hit.position.x << ", " << hit.position.y << ", " << hit.position.z;
            // The distance runs in three dimensions from the point asked about, not from its
            // projection on the ground: for the spawn row at y = -3 it is about 3.
            EXPECT_NEAR(hit.distance, Vector3::Distance(c.point, hit.position), 1e-3f);
            EXPECT_LE(hit.distance, c.radius);
        }
    }
}

// ---- closest edge ----

struct EdgeCase {
    const char* name;
    Vector3 point;
    int mask;
    Vector3 normal; // expected direction, from the wall into the walkable side
    // A negative value also means that the normal is not compared, since no particular wall is
    // expected.
    float distance; // expected distance, or < 0 for "farther than 5"
};

TEST_F(NavMeshQueryTest, FindClosestEdgeNormalPointsIntoTheWalkableSide) {
    // Distance and position give the edge: from x = 0 with 1.5 to go, the block's edge is at -1.5,
    // and from 18.5 with 1.0 the rim is at 19.5. The last two rows ask at the same point. With the
    // street mask alone the square's border at x = 6 acts as a wall, 1.5 away; with both areas
    // allowed one can walk across it, and the nearest edge is more than 5 away.
    const EdgeCase cases[] = {
        {"east of the block", {0, 0, 0}, dv::NavMesh::AllAreas, {1, 0, 0}, 1.5f},
        {"south of the block", {-4, 0, -4}, dv::NavMesh::AllAreas, {0, 0, -1}, 1.5f},
        {"near the floor's rim", {18.5f, 0, 0}, dv::NavMesh::AllAreas, {-1, 0, 0}, 1.0f},
        {"street beside the square, mask 1", {4.5f, 0, 10}, kStreet, {-1, 0, 0}, 1.5f},
        {"street beside the square, mask 9", {4.5f, 0, 10}, kStreetAndSquare, {}, -1.0f},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        NavMeshHit hit;
        ASSERT_TRUE(Mesh().FindClosestEdge(c.point, hit, c.mask));
        EXPECT_NEAR(hit.normal.Magnitude(), 1.0f, 1e-4f);
        // Exact on purpose: the normal has to be level, with no tilt at all.
        EXPECT_EQ(hit.normal.y, 0.0f);
        if (c.distance >= 0.0f) {
            // Both vectors have length 1, so the dot product is the cosine of the angle between
            // them; 0.95 allows about 18 degrees.
            EXPECT_GT(Vector3::Dot(hit.normal, c.normal), 0.95f)
                << hit.normal.x << ", " << hit.normal.y << ", " << hit.normal.z;
            EXPECT_NEAR(hit.distance, c.distance, 0.35f);
            // Stepping along the normal leaves the wall: the point is on the walkable side.
            NavMeshHit sample;
            // The radius of 0.05 is much shorter than the step of 0.3, so the query cannot succeed
            // by falling back to the edge itself. A normal that pointed into the wall would
            // therefore fail here.
            EXPECT_TRUE(Mesh().SamplePosition(hit.position + hit.normal * 0.3f, sample, 0.05f, c.mask));
        } else {
            EXPECT_GT(hit.distance, 5.0f);
        }
    }
}

// The point is 10 above the floor. Both the return value and the hit flag must say that nothing
// was found.
TEST_F(NavMeshQueryTest, FindClosestEdgeFailsFarFromTheMesh) {
    NavMeshHit hit;
    EXPECT_FALSE(Mesh().FindClosestEdge({0, 10, 0}, hit, dv::NavMesh::AllAreas));
    EXPECT_FALSE(hit.hit);
}

// ---- paths ----

float PathLength(const NavPath& path) {
    float length = 0.0f;
    // Starts at 1 because a stretch needs two corners; a path with none or one has length 0.
    for (size_t i = 1; i < path.corners.size(); ++i) {
        length += Vector3::Distance(path.corners[i - 1], path.corners[i]);
    }
    return length;
}

// True when some stretch of the path passes through the box [min, max] (x and z).
bool PathCrosses(const NavPath& path, float minX, float maxX, float minZ, float maxZ) {
    for (size_t i = 1; i < path.corners.size(); ++i) {
        // Tests 51 points on a stretch, both corners included, so they lie a fiftieth of its
        // length apart: 0.24 for a stretch of 12. Boxes passed in have to be wide compared with
        // that.
        for (int s = 0; s <= 50; ++s) {
            const Vector3 p =
                Vector3::Lerp(path.corners[i - 1], path.corners[i], static_cast<float>(s) / 50.0f);
            // Strict comparisons: a path that runs exactly along the side of the box does not
            // cross it.
            if (p.x > minX && p.x < maxX && p.z > minZ && p.z < maxZ) {
                return true;
            }
        }
    }
    return false;
}

TEST_F(NavMeshQueryTest, PathGoesAroundTheBlock) {
    NavPath path;
    ASSERT_TRUE(Mesh().CalculatePath({-10, 0, 0}, {2, 0, 0}, dv::NavMesh::AllAreas, path));
    EXPECT_EQ(path.status, NavPathStatus::Complete);
    // The straight line runs through the block, so at least one corner is needed between start and
    // end.
    ASSERT_GE(path.corners.size(), 3u);
    EXPECT_LT(Vector3::Distance(path.corners.front(), {-10, 0, 0}), 0.3f);
    EXPECT_LT(Vector3::Distance(path.corners.back(), {2, 0, 0}), 0.3f);
    EXPECT_FALSE(PathCrosses(path, -6.0f, -2.0f, -2.0f, 2.0f));
    // The straight line is 12 long. Passing the block with half a unit to spare takes about 4.3 +
    // 5 + 4.3 = 13.6, so 12.5 separates the two.
    EXPECT_GT(PathLength(path), 12.5f);
}

TEST_F(NavMeshQueryTest, PathMaskKeepsOffExcludedAreas) {
    NavPath across;
    ASSERT_TRUE(Mesh().CalculatePath({10, 0, 3}, {10, 0, 17}, kStreetAndSquare, across));
    EXPECT_EQ(across.corners.size(), 2u); // straight over the square
    NavPath around;
    ASSERT_TRUE(Mesh().CalculatePath({10, 0, 3}, {10, 0, 17}, kStreet, around));
    EXPECT_EQ(around.status, NavPathStatus::Complete);
    // The box begins 0.3 inside the square's border at 6, so a path that hugs the border is not
    // taken for one that crosses.
    EXPECT_FALSE(PathCrosses(around, 6.3f, 13.7f, 6.3f, 13.7f));
    // Straight across would be 14. Around the corners it is about 5 + 8 + 5 = 18.
    EXPECT_GT(PathLength(around), 17.0f);
}

TEST_F(NavMeshQueryTest, UnreachableTargetGivesPartialPathToTheNearestReachablePoint) {
    NavPath path;
    // A partial path still returns true, so callers have to look at the status to learn whether
    // the target was reached.
    ASSERT_TRUE(Mesh().CalculatePath({0, 0, 0}, {30, 0, 0}, dv::NavMesh::AllAreas, path));
    EXPECT_EQ(path.status, NavPathStatus::Partial);
    ASSERT_FALSE(path.corners.empty());
    const Vector3 end = path.corners.back();
    EXPECT_NEAR(end.x, 19.5f, 0.4f); // the floor's rim facing the island
    EXPECT_NEAR(end.z, 0.0f, 0.4f);
}

TEST_F(NavMeshQueryTest, FailedPathLeavesNoCornersAndNewPathReplacesOldCorners) {
    NavPath path;
    // Five old corners against the two of the new path: if the query appended to the list or
    // overwrote only its start, the size check would show it.
    path.corners = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {1, 1, 1}, {2, 2, 2}};
    path.status = NavPathStatus::Complete;
    ASSERT_TRUE(Mesh().CalculatePath({-10, 0, -10}, {10, 0, -10}, dv::NavMesh::AllAreas, path));
    EXPECT_EQ(path.corners.size(), 2u);
    EXPECT_LT(Vector3::Distance(path.corners[0], {-10, 0, -10}), 0.3f);

    // The caller edits the corners in place; the next request starts from a clean list.
    path.corners[1] = {0, 0, 0};
    path.corners.push_back({5, 0, 5});
    // The edited corners must be gone and the old Complete status replaced, even though this
    // request finds no path.
    EXPECT_FALSE(
        Mesh().CalculatePath({0, 0, 0}, {0, 0, 40}, dv::NavMesh::AllAreas, path)); // far off the mesh
    EXPECT_TRUE(path.corners.empty());
    EXPECT_EQ(path.status, NavPathStatus::Invalid);
    EXPECT_FALSE(
        Mesh().CalculatePath({0, 9, 0}, {5, 0, 5}, dv::NavMesh::AllAreas, path)); // start off the mesh
    EXPECT_TRUE(path.corners.empty());
}

// ---- the program-wide mesh and loading ----

class NavMeshLoadTest : public ::testing::Test {
protected:
    // The loaded mesh belongs to the whole program, so without this it would stay in place for the
    // next test.
    void TearDown() override { dv::NavMesh::Unload(); }
    // Supplies the log that the error checks below read.
    dvtest::TestWorld world;
};

TEST_F(NavMeshLoadTest, QueriesAnswerFalseWithNoMesh) {
    // Makes the test independent of whatever was loaded before it.
    dv::NavMesh::Unload();
    NavMeshHit hit;
    NavPath path;
    // A leftover corner, so that the emptiness check below proves the failing query cleared the
    // list.
    path.corners = {{1, 1, 1}};
    EXPECT_FALSE(dv::NavMesh::IsLoaded());
    EXPECT_FALSE(dv::NavMesh::SamplePosition({0, 0, 0}, hit, 5.0f, kStreet));
    EXPECT_FALSE(dv::NavMesh::FindClosestEdge({0, 0, 0}, hit, kStreet));
    EXPECT_FALSE(dv::NavMesh::CalculatePath({0, 0, 0}, {1, 0, 1}, kStreet, path));
    EXPECT_TRUE(path.corners.empty());
}

TEST_F(NavMeshLoadTest, LoadsFromResourcesAndDropsTheMeshWhenALaterFileIsBroken) {
    dvtest::ResourceFolder resources;
    resources.Write("Nav/Test.navmesh", navtest::Bytes());
    std::string broken = navtest::Bytes();
    // XOR with a nonzero value is certain to change the byte. The middle of the file lies past the
    // header, in the part the checksum covers.
    broken[broken.size() / 2] ^= 0x5a;
    resources.Write("Nav/Broken.navmesh", broken);

    // The name is given without the extension under which the file was written.
    ASSERT_TRUE(dv::NavMesh::Load("Nav/Test"));
    NavMeshHit hit;
    EXPECT_TRUE(dv::NavMesh::SamplePosition({10, 0, 10}, hit, 1.0f, kSquare));

    // A failed load does not keep the earlier mesh: afterwards none is loaded, and queries would
    // answer false.
    EXPECT_FALSE(dv::NavMesh::Load("Nav/Broken"));
    EXPECT_FALSE(dv::NavMesh::IsLoaded());
    EXPECT_TRUE(world.log().Has(dv::LogLevel::Error, "navigation mesh \"Nav/Broken\" could not be loaded: "
                                                     "checksum does not match: the file is damaged"))
        << world.log().Dump();

    EXPECT_FALSE(dv::NavMesh::Load("Nav/Missing"));
    EXPECT_TRUE(world.log().Has(dv::LogLevel::Error, "navigation mesh \"Nav/Missing\" not found"));
}

// Detour's tile layout, as far as the damage below needs it: the tile header is 100 bytes with
// polyCount at 24 and vertCount at 28; vertices (12 bytes each) follow, then 32-byte polygons whose
// vertex indices start 4 bytes in.
constexpr size_t kTileStart = sizeof(dv::navfile::Header) + 4;

// Copied with memcpy because an offset into the string need not be aligned for a 32-bit read.
uint32_t ReadU32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}
void WriteU32(std::string& bytes, size_t at, uint32_t v) {
    std::memcpy(bytes.data() + at, &v, 4);
}
void WriteU16(std::string& bytes, size_t at, uint16_t v) {
    std::memcpy(bytes.data() + at, &v, 2);
}

void WriteF32(std::string& bytes, size_t at, float v) {
    std::memcpy(bytes.data() + at, &v, 4);
}

// Where the parts of the first tile start, from the counts in its Detour header (a 100-byte
// header, then vertices, polygons, links, detail meshes, detail vertices, detail triangles).
struct TileLayout {
    // Works out the offsets one after the other, since a part begins where the one before it ends.
    // The counts are widened to size_t before they are multiplied, so a large count cannot wrap at
    // 32 bits.
    explicit TileLayout(const std::string& b)
        : verts(kTileStart + 100), polys(verts + 12 * size_t{ReadU32(b, kTileStart + 28)}),
          polyCount(ReadU32(b, kTileStart + 24)), links(polys + 32 * size_t{polyCount}),
          linkCount(ReadU32(b, kTileStart + 32)), detailMeshes(links + 12 * size_t{linkCount}),
          detailVerts(detailMeshes + 12 * size_t{ReadU32(b, kTileStart + 36)}),
          detailTris(detailVerts + 12 * size_t{ReadU32(b, kTileStart + 40)}) {}
    // Members are initialised in the order of declaration, not in that of the constructor's list.
    // As later offsets use earlier ones, these lines must keep their order.
    size_t verts, polys;
    uint32_t polyCount;
    size_t links;
    uint32_t linkCount;
    size_t detailMeshes, detailVerts, detailTris;

    // The last byte of a 32-byte polygon holds the area in its low six bits and the polygon type
    // in the top two.
    size_t AreaAndType(size_t poly) const { return polys + 32 * poly + 31; }
    // Index of the polygon's first detail triangle, a 32-bit number 4 bytes into its 12-byte
    // detail mesh record.
    size_t TriBase(size_t poly) const { return detailMeshes + 12 * poly + 4; }
    // A single byte, so it is written through the string directly rather than with WriteU32.
    size_t TriCount(size_t poly) const { return detailMeshes + 12 * poly + 9; }
};

// Recomputes the checksum so the damage reaches the structural checks behind it.
void Reseal(std::string& bytes) {
    // Only the bytes after the header are summed. Changes to header fields therefore need no
    // reseal, while changes to a tile do.
    const uint32_t checksum =
        dv::navfile::Checksum(std::string_view(bytes).substr(sizeof(dv::navfile::Header)));
    WriteU32(bytes, 12, checksum);
}

TEST(NavMeshFileTest, DamagedFilesAreRefusedWithAReason) {
    struct Case {
        const char* name;
        // A plain function pointer, which lambdas without captures convert to. The bytes come by
        // value, so the damage is done to a copy.
        std::string (*damage)(std::string);
        const char* reason; // a fragment of the error
    };
    const Case cases[] = {
        {"empty", [](std::string) { return std::string(); }, "shorter than its header"},
        {"cut inside the header", [](std::string b) { return b.substr(0, 20); }, "shorter than its header"},
        {"other magic",
         [](std::string b) {
             b[0] = 'X';
             return b;
         },
         "not a navigation mesh file"},
        {"newer version",
         [](std::string b) {
             // The version is in the file header, outside the checksum, so no reseal is needed.
             WriteU32(b, 4, 2);
             return b;
         },
         "file version 2"},
        {"flipped byte",
         [](std::string b) {
             // Left unsealed on purpose: here the checksum itself has to notice the change.
             b[b.size() - 7] ^= 1;
             return b;
         },
         "checksum"},
        {"cut inside the tile",
         [](std::string b) {
             // Resealed after the cut, so what is left to notice is that the tile is shorter than
             // its stated size.
             b.resize(b.size() - 64);
             Reseal(b);
             return b;
         },
         "bad size"},
        {"stray bytes at the end",
         [](std::string b) {
             b += "junk";
             Reseal(b);
             return b;
         },
         "stray bytes"},
        {"no tiles",
         [](std::string b) {
             WriteU32(b, 8, 0);
             return b;
         },
         "parameters out of range"},
        {"vertex count larger than the data",
         [](std::string b) {
             // One more vertex claims 12 bytes that the tile does not have.
             WriteU32(b, kTileStart + 28, ReadU32(b, kTileStart + 28) + 1);
             Reseal(b);
             return b;
         },
         "header describes"},
        {"polygon count that does not match the rest",
         [](std::string b) {
             WriteU32(b, kTileStart + 24, ReadU32(b, kTileStart + 24) + 1);
             Reseal(b);
             return b;
         },
         "do not fit together"},
        {"vertex index outside the tile",
         [](std::string b) {
             const size_t polys = kTileStart + 100 + 12 * size_t{ReadU32(b, kTileStart + 28)};
             // The first vertex index of the first polygon becomes 65520, far more than the tile
             // has vertices.
             WriteU16(b, polys + 4, 0xfff0);
             Reseal(b);
             return b;
         },
         "points outside the tile"},
        {"tile magic",
         [](std::string b) {
             // The tile carries its own magic number, apart from the one at the start of the file.
             WriteU32(b, kTileStart, 0x12345678);
             Reseal(b);
             return b;
         },
         "not Detour mesh data"},
        // Detour's nearest point beside a polygon walks its detail triangles' outline edges and
        // dereferences null when there are none.
        {"ground polygon without detail triangles",
         [](std::string b) {
             b[TileLayout(b).TriCount(0)] = 0;
             Reseal(b);
             return b;
         },
         "no detail triangle on its outline"},
        {"detail triangles with no edge on the outline",
         [](std::string b) {
             const TileLayout tile(b);
             const uint32_t base = ReadU32(b, tile.TriBase(0));
             // The count is read as unsigned because a plain char may be negative from 128 up.
             for (uint8_t t = 0; t < static_cast<uint8_t>(b[tile.TriCount(0)]); ++t) {
                 // A detail triangle takes 4 bytes, three vertex indices and then flags that mark
                 // which edges lie on the polygon's outline. Zero flags keep the triangle but take
                 // away its outline edges.
                 b[tile.detailTris + 4 * (base + t) + 3] = 0;
             }
             Reseal(b);
             return b;
         },
         "no detail triangle on its outline"},
        {"area id 40",
         [](std::string b) {
             b[TileLayout(b).AreaAndType(0)] = 40;
             Reseal(b);
             return b;
         },
         "has area 40"},
        {"area id 16",
         [](std::string b) {
             // 16 would fit the six bits Detour has for an area, which reach 63, so the limit
             // tested here is the narrower one of this program.
             b[TileLayout(b).AreaAndType(0)] = 16;
             Reseal(b);
             return b;
         },
         "has area 16"},
        {"no room for links",
         [](std::string b) {
             // The layout is taken before the erase and stays as it was, so linkCount still holds
             // the old number after the header's count is set to 0.
             const TileLayout tile(b);
             b.erase(tile.links, 12 * size_t{tile.linkCount});
             WriteU32(b, kTileStart + 32, 0);
             // The tile's size stands in the 4 bytes before it. It must shrink by the bytes
             // erased, or the size check would refuse the file before the link check is reached.
             WriteU32(b, kTileStart - 4, ReadU32(b, kTileStart - 4) - 12 * tile.linkCount);
             Reseal(b);
             return b;
         },
         "no room for links"},
        {"vertex far out",
         [](std::string b) {
             WriteF32(b, TileLayout(b).verts, 1e30f);
             Reseal(b);
             return b;
         },
         "within reach"},
        {"walkable climb not a number",
         [](std::string b) {
             // NaN answers false to both less-than and greater-than, so a range check that only
             // looks for values too small or too large would let it through.
             WriteF32(b, kTileStart + 68, std::numeric_limits<float>::quiet_NaN());
             Reseal(b);
             return b;
         },
         "within reach"},
        {"box scale beyond 16 bits",
         [](std::string b) {
             // Detour multiplies coordinates by this factor to store boxes as 16-bit numbers,
             // which end at 65535. At 1e9 even an extent of 1 unit is far beyond that.
             WriteF32(b, kTileStart + 96, 1e9f);
             Reseal(b);
             return b;
         },
         "16-bit boxes"},
        {"tiny tiles",
         [](std::string b) {
             WriteF32(b, 28, 1e-20f);
             return b;
         },
         "parameters out of range"},
        // Detour's box queries visit every grid cell a box covers: 16 million cells here.
        {"tiles spread over millions of grid cells",
         [](std::string b) {
             // At 0.01 a unit spans 100 cells, so 4000 by 4000 cells, the 16 million named above,
             // cover 40 by 40 units. The value itself is not refused as out of range; the expected
             // error is about the number of cells.
             WriteF32(b, 28, 0.01f);
             WriteF32(b, 32, 0.01f);
             return b;
         },
         "cells of the tile grid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(dv::NavMeshData::FromBytes(c.damage(navtest::Bytes()), error), nullptr);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    std::string error;
    // The untouched bytes must load, which shows that the refusals above come from the damage and
    // not from the file the cases start with.
    EXPECT_NE(dv::NavMeshData::FromBytes(navtest::Bytes(), error), nullptr) << error;
}

// ---- the description the navbake tool reads ----

TEST(NavMeshBakerTest, MalformedDescriptionsAreRefusedWithAReason) {
    struct Case {
        const char* json;
        const char* reason;
    };
    // Unknown members are errors, so a misspelt setting is not silently ignored. List entries are
    // named by position, counted from 0. In the row that expects index 2, the value at that
    // position is 1, while the only vertex is number 0.
    const Case cases[] = {
        {"[1, 2]", "not a JSON object"},
        {"{\"boxes\": [", "not a JSON object"},
        {R"({"ground": []})", "unknown member \"ground\""},
        {R"({"settings": {"cellsize": 0.3}})", "unknown member \"cellsize\""},
        {R"({"boxes": [{"min": [0, 0, 0], "max": [1, 1]}]})", "boxes[0]: needs \"min\" and \"max\""},
        {R"({"boxes": [{"min": [2, 0, 0], "max": [1, 1, 1]}]})", "boxes[0]: \"min\" must be below"},
        {R"({"areas": [{"min": [0, 0, 0], "max": [1, 1, 1], "area": 16}]})", "areas[0]: \"area\" must be"},
        {R"({"meshes": [{"vertices": [[0, 0, 0]], "indices": [0, 0, 1]}]})", "meshes[0]: index 2"},
        {R"({"meshes": [{"vertices": [[0, 0, 0]], "indices": [0, 0]}]})", "multiple of 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        std::string error;
        EXPECT_FALSE(dv::NavMeshBaker::ParseDescription(c.json, error).has_value());
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(NavMeshBakerTest, BakeRefusesWhatCannotMakeAMesh) {
    struct Case {
        const char* name;
        const char* json;
        const char* reason;
    };
    // These descriptions are well formed, so the parser accepts them and the refusal has to come
    // from Bake. In the last row 500 / 0.01 by 10 / 0.01 gives 50000 by 1000 cells, 50 million in
    // all.
    const Case cases[] = {
        {"nothing", "{}", "nothing to walk on"},
        {"all cut out", R"({"boxes": [{"min": [0, -1, 0], "max": [10, 0, 10]}],
                            "obstacles": [{"min": [-1, -2, -1], "max": [11, 1, 11]}]})",
         "no walkable ground"},
        {"bad settings",
         R"({"settings": {"cellSize": 0}, "boxes": [{"min": [0, -1, 0], "max": [10, 0, 10]}]})",
         "settings out of range"},
        {"too many cells",
         R"({"settings": {"cellSize": 0.01}, "boxes": [{"min": [0, -1, 0], "max": [500, 0, 10]}]})",
         "raise cellSize"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        auto input = dv::NavMeshBaker::ParseDescription(c.json, error);
        // Stops before the dereference below, which needs a parsed value.
        ASSERT_TRUE(input.has_value()) << error;
        const dv::NavBakeResult result = dv::NavMeshBaker::Bake(*input);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
    }
}

TEST(NavMeshBakerTest, MeshTrianglesOfEitherWindingAreWalkableUnlessTooSteep) {
    // A flat 10 x 10 quad wound downward, and a 60-degree ramp beside it.
    const char* json = R"({
      "meshes": [
        { "vertices": [[0, 0, 0], [10, 0, 0], [10, 0, 10], [0, 0, 10]], "indices": [0, 1, 2, 0, 2, 3] },
        { "vertices": [[20, 0, 0], [30, 17.3, 0], [30, 17.3, 10], [20, 0, 10]], "indices": [0, 1, 2, 0, 2, 3] }
      ]
    })";
    std::string error;
    auto input = dv::NavMeshBaker::ParseDescription(json, error);
    ASSERT_TRUE(input.has_value()) << error;
    const dv::NavBakeResult result = dv::NavMeshBaker::Bake(*input);
    ASSERT_TRUE(result.ok) << result.error;
    auto mesh = dv::NavMeshData::FromBytes(result.bytes, error);
    ASSERT_NE(mesh, nullptr) << error;
    NavMeshHit hit;
    EXPECT_TRUE(mesh->SamplePosition({5, 0, 5}, hit, 0.5f, dv::NavMesh::AllAreas));
    // The description names no areas, so the ground comes out as the street's bit.
    EXPECT_EQ(hit.mask, kStreet);
    // The middle of the ramp: halfway along its run of 10 and its rise of 17.3, a slope of about
    // 60 degrees. The flat quad ends 15 units away, so with a radius of 1 it cannot supply the
    // answer.
    EXPECT_FALSE(mesh->SamplePosition({25, 8.65f, 5}, hit, 1.0f, dv::NavMesh::AllAreas));
}

} // namespace
