// The movement pass's inside tests. Box polygons: navdetour::AsBox must take only polygons that
// are boxes, and InBox must answer exactly as Detour's point-in-polygon test on their corners,
// on the sides and corners too (where the two differ first if a comparison is the wrong way).
// Other polygons: InEdges on the kept edges must answer exactly as Detour's test, on corners,
// along edges and a float step either side of them.
#include "platform/world/NavDetour.h"

#include <recastnavigation/DetourCommon.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

struct PolygonCase {
    std::string name;
    std::vector<float> xz; // corners, x and z each
    bool isBox;
};

std::vector<float> Corners(const std::vector<float>& xz) {
    std::vector<float> corners;
    for (size_t i = 0; i + 1 < xz.size(); i += 2) {
        corners.insert(corners.end(), {xz[i], 0.25f, xz[i + 1]});
    }
    return corners;
}

// Points on, just inside and just outside every side and corner of the box, and a few well in
// and out.
std::vector<float> ProbeValues(float lo, float hi) {
    std::vector<float> v;
    for (const float edge : {lo, hi}) {
        v.insert(v.end(), {edge, std::nextafter(edge, -INFINITY), std::nextafter(edge, INFINITY)});
    }
    v.insert(v.end(), {(lo + hi) * 0.5f, lo - 1.0f, hi + 1.0f});
    return v;
}

TEST(NavSurfaceTest, BoxPolygonsAreTakenAndAnsweredExactlyAsDetoursInsideTest) {
    const std::vector<PolygonCase> cases = {
        {"box, one winding", {-2.5f, 1, 3.75f, 1, 3.75f, 7.125f, -2.5f, 7.125f}, true},
        {"box, the other winding", {-2.5f, 1, -2.5f, 7.125f, 3.75f, 7.125f, 3.75f, 1}, true},
        {"box starting mid-side", {0, 1, 3.75f, 1, 3.75f, 7.125f, -2.5f, 7.125f, -2.5f, 1}, true},
        {"box, corners along its sides",
         {-2.5f, 1, 0.1f, 1, 3.75f, 1, 3.75f, 4, 3.75f, 7.125f, -2.5f, 7.125f},
         true},
        {"square turned on its corner", {0, -1, 1, 0, 0, 1, -1, 0}, false},
        {"trapezoid", {0, 0, 4, 0, 3, 2, 1, 2}, false},
        {"triangle", {0, 0, 4, 0, 0, 2}, false},
        {"L shape", {0, 0, 2, 0, 2, 1, 1, 1, 1, 2, 0, 2}, false},
        {"no area", {0, 0, 2, 0, 2, 0, 0, 0}, false},
        {"a corner twice", {0, 0, 2, 0, 2, 0, 2, 2, 0, 2}, false},
        {"round the box twice", {0, 0, 2, 0, 2, 2, 0, 2, 0, 0, 2, 0, 2, 2, 0, 2}, false},
        {"side walked back", {0, 0, 2, 0, 1, 0, 2, 0, 2, 2, 0, 2}, false},
        {"not finite", {0, 0, 2, 0, 2, NAN, 0, 2}, false},
    };
    for (const PolygonCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> corners = Corners(c.xz);
        const int count = static_cast<int>(corners.size() / 3);
        dv::navdetour::FlatBox box{};
        ASSERT_EQ(dv::navdetour::AsBox(corners.data(), count, box), c.isBox);
        if (!c.isBox) {
            continue;
        }
        for (const float x : ProbeValues(box.minX, box.maxX)) {
            for (const float z : ProbeValues(box.minZ, box.maxZ)) {
                const float point[3] = {x, 7.0f, z};
                EXPECT_EQ(dv::navdetour::InBox(box, point), dtPointInPolygon(point, corners.data(), count))
                    << "at " << x << ", " << z;
            }
        }
    }
}

TEST(NavSurfaceTest, KeptEdgesAnswerExactlyAsDetoursInsideTest) {
    const std::vector<PolygonCase> cases = {
        {"triangle", {0, 0, 4, 0, 0, 2}, false},
        {"trapezoid", {0, 0, 4, 0, 3, 2, 1, 2}, false},
        {"hexagon, the other winding", {0, 0, -1.5f, 1.25f, -1, 3, 1, 3.5f, 2.25f, 2, 1.75f, 0.5f}, false},
        {"L shape", {0, 0, 2, 0, 2, 1, 1, 1, 1, 2, 0, 2}, false},
        {"sliver", {0, 0, 30, 0.001f, 30, 0.002f}, false},
        {"far from the origin, odd fractions",
         {1021.3f, -877.1f, 1033.7f, -871.9f, 1029.9f, -859.3f, 1017.05f, -866.6f},
         false},
        {"box", {-2.5f, 1, 3.75f, 1, 3.75f, 7.125f, -2.5f, 7.125f}, true},
    };
    for (const PolygonCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> corners = Corners(c.xz);
        const int count = static_cast<int>(corners.size() / 3);
        std::vector<dv::navdetour::FlatEdge> edges(static_cast<size_t>(count));
        dv::navdetour::ToEdges(corners.data(), count, edges.data());
        // Corners, points along each edge, a float step either way of each, and a lattice over the box.
        std::vector<std::pair<float, float>> probes;
        float minX = corners[0], maxX = corners[0], minZ = corners[2], maxZ = corners[2];
        for (int i = 0; i < count; ++i) {
            const float* a = &corners[static_cast<size_t>(i) * 3];
            const float* b = &corners[static_cast<size_t>((i + 1) % count) * 3];
            minX = std::min(minX, a[0]);
            maxX = std::max(maxX, a[0]);
            minZ = std::min(minZ, a[2]);
            maxZ = std::max(maxZ, a[2]);
            for (const float t : {0.0f, 0.25f, 0.5f, 1.0f / 3.0f}) {
                const float x = a[0] + (b[0] - a[0]) * t;
                const float z = a[2] + (b[2] - a[2]) * t;
                for (const float px : {x, std::nextafter(x, -INFINITY), std::nextafter(x, INFINITY)}) {
                    for (const float pz : {z, std::nextafter(z, -INFINITY), std::nextafter(z, INFINITY)}) {
                        probes.emplace_back(px, pz);
                    }
                }
            }
        }
        for (int i = 0; i <= 40; ++i) {
            for (int k = 0; k <= 40; ++k) {
                probes.emplace_back(minX + (maxX - minX) * static_cast<float>(i) / 40.0f,
                                    minZ + (maxZ - minZ) * static_cast<float>(k) / 40.0f);
            }
        }
        int inside = 0;
        for (const auto& [x, z] : probes) {
            const float point[3] = {x, -3.0f, z};
            const bool detour = dtPointInPolygon(point, corners.data(), count);
            inside += detour ? 1 : 0;
            EXPECT_EQ(dv::navdetour::InEdges(edges.data(), count, point), detour) << "at " << x << ", " << z;
        }
        EXPECT_GT(inside, 0); // the probes reach inside too
    }
}

} // namespace
