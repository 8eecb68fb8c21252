// Pushing the members of a crowd apart, nearest to the leader first.
//
// The rule: for each point i in list order, every later point j that lies closer than
// `minDistance` to point i (as the points stand now, earlier pushes included) is moved directly
// away from i until it is exactly `minDistance` from it. A point never moves during its own turn,
// and each push depends only on the two points involved, so the later points of one turn can be
// visited in any order. PushApart uses that: it keeps the points in a grid of cells as wide as
// `minDistance` (on the ground plane, which is enough: points farther apart on the ground are
// farther apart in space), drops each point from the grid once its turn is over, and tests point i
// only against the points of the cells that come within `minDistance` of it (mostly three a
// side). The arithmetic of each push is the same as the plain pairwise loop, so the results are
// identical to the last bit (the tests compare them), at a cost close to linear in the number of
// points instead of quadratic.
//
// A small crowd (the usual one: a few dozen members within reach) costs less as the plain loop
// over every later point, four at a time on float lanes: the lanes only tell which points may be
// within reach (with a margin, so a rounding of their own can never leave one out), and each of
// those is pushed by the same scalar push as above, in the same order.
#pragma once

#include "platform/core/Vector3.h"

#include <vector>

class CrowdSeparation {
public:
    // In place. Keeps its scratch between calls, so a warm instance allocates nothing.
    void PushApart(std::vector<dv::Vector3>& points, float minDistance);

    // The same rule as the plain loop over every pair: the reference PushApart is checked against.
    static void PushApartPairwise(std::vector<dv::Vector3>& points, float minDistance);

    // Crowds smaller than this take the loop over lanes, larger ones the grid.
    static constexpr int kLanesBelow = 128;

private:
    static constexpr int kMaxCellsPerSide = 256;

    void PushApartLanes(std::vector<dv::Vector3>& points, float minDistance);

    int CellOf(const dv::Vector3& p) const;
    void Link(int point, int cell);
    void Unlink(int point);

    float m_minX = 0.0f;
    float m_minZ = 0.0f;
    float m_cellSize = 1.0f;
    int m_cellsX = 1;
    int m_cellsZ = 1;
    std::vector<int> m_head;       // first point of each cell, -1 when empty
    std::vector<int> m_next;       // per point
    std::vector<int> m_prev;       // per point
    std::vector<int> m_cell;       // per point, -1 once its turn is over
    std::vector<int> m_candidates; // points moved in the current turn
    // The lanes' copy of the points, one array per axis, padded to whole blocks of four.
    std::vector<float> m_x;
    std::vector<float> m_y;
    std::vector<float> m_z;
};
