// The movement pass's shortcut for box polygons: navdetour::AsBox must take only polygons that
// are boxes, and InBox must answer exactly as Detour's point-in-polygon test on their corners,
// on the sides and corners too (where the two differ first if a comparison is the wrong way).
#include "platform/world/NavDetour.h"

#include <recastnavigation/DetourCommon.h>

#include <gtest/gtest.h>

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

} // namespace
