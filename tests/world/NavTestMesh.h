// The small mesh the navigation tests walk on, baked at test time through the navbake code.
//
//   floor     area 0 (street), x and z from -20 to 20, top at y = 0
//   square    area 3, x and z from 6 to 14
//   block     obstacle cut out of the floor, x from -6 to -2, z from -2 to 2
//   building  solid box of area 1 (not walkable), x from -14 to -10, z from 8 to 12, 4 high
//   island    area 0, x from 26 to 34, z from -4 to 4, top at y = 0, not joined to the floor
// The mesh keeps 0.5 from walls, so the floor's walkable rim is at ±19.5 and the block's
// cut-out spans -6.5 to -1.5 along x.
#pragma once

#include "platform/world/NavMeshBaker.h"
#include "platform/world/NavMeshData.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace navtest {

inline constexpr const char* kDescription = R"({
  "settings": { "cellSize": 0.25, "cellHeight": 0.2, "agentRadius": 0.5 },
  "boxes": [
    { "min": [-20, -1, -20], "max": [20, 0, 20], "area": 0 },
    { "min": [-14, 0, 8], "max": [-10, 4, 12], "area": 1 },
    { "min": [26, -1, -4], "max": [34, 0, 4], "area": 0 }
  ],
  "areas": [ { "min": [6, -1, 6], "max": [14, 1, 14], "area": 3 } ],
  "obstacles": [ { "min": [-6, -1, -2], "max": [-2, 3, 2] } ]
})";

// The baked bytes, made once per test program.
inline const std::string& Bytes() {
    static const std::string bytes = [] {
        std::string error;
        auto input = dv::NavMeshBaker::ParseDescription(kDescription, error);
        EXPECT_TRUE(input.has_value()) << error;
        dv::NavBakeResult result = dv::NavMeshBaker::Bake(*input);
        EXPECT_TRUE(result.ok) << result.error;
        return result.bytes;
    }();
    return bytes;
}

inline std::unique_ptr<dv::NavMeshData> Load() {
    std::string error;
    auto mesh = dv::NavMeshData::FromBytes(Bytes(), error);
    EXPECT_NE(mesh, nullptr) << error;
    return mesh;
}

} // namespace navtest
