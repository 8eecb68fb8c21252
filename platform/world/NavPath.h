// A path over the navigation mesh: the corner points from the start to the end of the walk.
//
// The corner list is a plain vector that callers edit in place (pushing corners away from walls,
// merging close ones); nothing else refers to it. Corner 0 is the start point, the last corner
// the end point. Reusing one path object keeps its storage, so repeated requests allocate only
// when a path longer than any before it comes back.
#pragma once

#include "platform/core/Vector3.h"

#include <cstdint>
#include <vector>

namespace dv {

enum class NavPathStatus : uint8_t {
    Complete, // the path ends at the destination
    Partial,  // the destination cannot be reached; the path ends at the reachable point nearest it
    Invalid,  // no path: the start or the destination is off the mesh, or no mesh is loaded
};

class NavPath {
public:
    // World positions on the mesh surface, start first.
    std::vector<Vector3> corners;
    NavPathStatus status = NavPathStatus::Invalid;

    // Empties the corner list (keeping its storage) and marks the path invalid.
    void ClearCorners() {
        corners.clear();
        status = NavPathStatus::Invalid;
    }
};

} // namespace dv
