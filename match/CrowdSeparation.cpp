#include "match/CrowdSeparation.h"

#include "platform/core/Lanes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// One push: j moves straight away from i until it is minDistance from it. Both forms of the
// separation call this, so their arithmetic is the same.
inline void PushOne(const dv::Vector3& i, dv::Vector3& j, float minDistance) {
    const dv::Vector3 d = j - i;
    const float distance = d.Magnitude();
    if (distance < minDistance) {
        j += d.Normalized() * (minDistance - distance);
    }
}

// The least squared distance whose square root is not below minDistance: for any squared
// distance s, std::sqrt(s) < minDistance exactly when s < SqrLimit(minDistance) (the square root
// rounds monotonically), so points out of reach are passed over without taking a root.
float SqrLimit(float minDistance) {
    if (!(minDistance > 0.0f)) {
        return 0.0f; // no distance is below it
    }
    float t = minDistance * minDistance;
    while (t > 0.0f && std::sqrt(std::nextafter(t, 0.0f)) >= minDistance) {
        t = std::nextafter(t, 0.0f);
    }
    while (std::sqrt(t) < minDistance) {
        t = std::nextafter(t, std::numeric_limits<float>::infinity());
    }
    return t;
}

// The cell of c along an axis of n cells, as std::clamp(floor(c), 0, n - 1) without the library
// call (above zero truncation rounds down).
inline int CellIndex(float c, int n) {
    if (!(c > 0.0f)) {
        return 0;
    }
    return c >= static_cast<float>(n - 1) ? n - 1 : static_cast<int>(c);
}

// Four points' coordinates side by side.
using dv::lanes::AnyLane;
using dv::lanes::F4;
using dv::lanes::I4;
using dv::lanes::Load;
using dv::lanes::Splat;

} // namespace

void CrowdSeparation::PushApartLanes(std::vector<dv::Vector3>& points, float minDistance) {
    const size_t n = points.size();
    // A block of four starting at the last point reads three past it: far points, never near.
    const size_t padded = n + 3;
    m_x.resize(padded);
    m_y.resize(padded);
    m_z.resize(padded);
    for (size_t k = 0; k < n; ++k) {
        m_x[k] = points[k].x;
        m_y[k] = points[k].y;
        m_z[k] = points[k].z;
    }
    constexpr float kFar = std::numeric_limits<float>::max();
    for (size_t k = n; k < padded; ++k) {
        m_x[k] = kFar;
        m_y[k] = kFar;
        m_z[k] = kFar;
    }
    // The lanes only choose which points PushOne looks at; PushOne's own test decides. The margin
    // keeps every point PushOne would push among the chosen, whatever the lanes round differently.
    const F4 limit = Splat(SqrLimit(minDistance) * 1.001f);
    for (size_t i = 0; i + 1 < n; ++i) {
        const dv::Vector3 pi(m_x[i], m_y[i], m_z[i]);
        const F4 ix = Splat(pi.x);
        const F4 iy = Splat(pi.y);
        const F4 iz = Splat(pi.z);
        for (size_t j = i + 1; j < n; j += 4) {
            const F4 dx = Load(&m_x[j]) - ix;
            const F4 dy = Load(&m_y[j]) - iy;
            const F4 dz = Load(&m_z[j]) - iz;
            const I4 near = dx * dx + dy * dy + dz * dz < limit;
            if (!AnyLane(near)) {
                continue;
            }
            const size_t end = std::min(j + 4, n);
            for (size_t k = j; k < end; ++k) {
                if (near[k - j] == 0) {
                    continue;
                }
                dv::Vector3 pk(m_x[k], m_y[k], m_z[k]);
                PushOne(pi, pk, minDistance);
                m_x[k] = pk.x;
                m_y[k] = pk.y;
                m_z[k] = pk.z;
            }
        }
    }
    for (size_t k = 0; k < n; ++k) {
        points[k] = dv::Vector3(m_x[k], m_y[k], m_z[k]);
    }
}

void CrowdSeparation::PushApartPairwise(std::vector<dv::Vector3>& points, float minDistance) {
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            PushOne(points[i], points[j], minDistance);
        }
    }
}

int CrowdSeparation::CellOf(const dv::Vector3& p) const {
    // Clamping keeps points that were pushed out of the starting box in the edge cells; two points
    // closer than a cell still land in the same or neighbouring cells.
    const int cx = CellIndex((p.x - m_minX) / m_cellSize, m_cellsX);
    const int cz = CellIndex((p.z - m_minZ) / m_cellSize, m_cellsZ);
    return cz * m_cellsX + cx;
}

void CrowdSeparation::Link(int point, int cell) {
    m_cell[point] = cell;
    m_prev[point] = -1;
    m_next[point] = m_head[cell];
    if (m_head[cell] >= 0) {
        m_prev[m_head[cell]] = point;
    }
    m_head[cell] = point;
}

void CrowdSeparation::Unlink(int point) {
    const int cell = m_cell[point];
    if (m_prev[point] >= 0) {
        m_next[m_prev[point]] = m_next[point];
    } else {
        m_head[cell] = m_next[point];
    }
    if (m_next[point] >= 0) {
        m_prev[m_next[point]] = m_prev[point];
    }
    m_cell[point] = -1;
}

void CrowdSeparation::PushApart(std::vector<dv::Vector3>& points, float minDistance) {
    const int n = static_cast<int>(points.size());
    if (n < 2) {
        return;
    }
    if (n < kLanesBelow) {
        // Points that are not numbers or infinite push and are pushed by nothing here, as in the
        // pairwise loop.
        PushApartLanes(points, minDistance);
        return;
    }
    float maxX = points[0].x;
    float maxZ = points[0].z;
    m_minX = points[0].x;
    m_minZ = points[0].z;
    for (const dv::Vector3& p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.z)) {
            PushApartPairwise(points, minDistance);
            return;
        }
        m_minX = std::min(m_minX, p.x);
        m_minZ = std::min(m_minZ, p.z);
        maxX = std::max(maxX, p.x);
        maxZ = std::max(maxZ, p.z);
    }
    const float extent = std::max(maxX - m_minX, maxZ - m_minZ);
    m_cellSize = std::max({minDistance, extent / static_cast<float>(kMaxCellsPerSide - 1), 1e-3f});
    // Reach in cells, with a margin far above the rounding of the cell coordinates.
    const float reach = minDistance / m_cellSize + 0.01f;
    m_cellsX = std::clamp(static_cast<int>((maxX - m_minX) / m_cellSize) + 1, 1, kMaxCellsPerSide);
    m_cellsZ = std::clamp(static_cast<int>((maxZ - m_minZ) / m_cellSize) + 1, 1, kMaxCellsPerSide);
    m_head.assign(static_cast<size_t>(m_cellsX) * static_cast<size_t>(m_cellsZ), -1);
    m_next.resize(static_cast<size_t>(n));
    m_prev.resize(static_cast<size_t>(n));
    m_cell.resize(static_cast<size_t>(n));
    for (int k = n - 1; k >= 0; --k) {
        Link(k, CellOf(points[k]));
    }

    const float sqrLimit = SqrLimit(minDistance);
    for (int i = 0; i < n; ++i) {
        // Its turn: only later points are left in the grid.
        Unlink(i);
        const dv::Vector3 pi = points[i];
        // The cells a point closer than minDistance on the ground can be in (cells are
        // monotonic in the coordinates, points out of the box sit in the edge cells).
        const float vx = (pi.x - m_minX) / m_cellSize;
        const float vz = (pi.z - m_minZ) / m_cellSize;
        const int x0 = CellIndex(vx - reach, m_cellsX);
        const int x1 = CellIndex(vx + reach, m_cellsX);
        const int z0 = CellIndex(vz - reach, m_cellsZ);
        const int z1 = CellIndex(vz + reach, m_cellsZ);
        // Points pushed into another cell move there only after the scan, so that a point moved
        // into a cell not yet scanned is not pushed twice.
        m_candidates.clear();
        for (int z = z0; z <= z1; ++z) {
            for (int x = x0; x <= x1; ++x) {
                for (int k = m_head[z * m_cellsX + x]; k >= 0; k = m_next[k]) {
                    dv::Vector3& pk = points[static_cast<size_t>(k)];
                    // PushOne's own test, without the root for points out of reach.
                    if (!((pk - pi).SqrMagnitude() < sqrLimit)) {
                        continue;
                    }
                    const dv::Vector3 before = pk;
                    PushOne(pi, pk, minDistance);
                    if (pk != before) {
                        m_candidates.push_back(k);
                    }
                }
            }
        }
        for (int k : m_candidates) {
            const int moved = CellOf(points[static_cast<size_t>(k)]);
            if (moved != m_cell[k]) {
                Unlink(k);
                Link(k, moved);
            }
        }
    }
}
