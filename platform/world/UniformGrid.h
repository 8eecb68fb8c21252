// Uniform grids over the ground plane (x, z), rebuilt every step by sorting their items by cell.
//
// Both keep their arrays between rebuilds, so a world of steady size allocates nothing after the
// first few steps, and neither ever reports an item twice for one question.
//
//   PointGrid  points (agents), dense cells over the points' bounding box. Items of one row of
//              cells lie next to each other, so a block of cells is read as a few runs of memory.
//              A rebuild with as many points as the last starts from the last one's order.
//              Search() visits the cells around a point, the nearest 3 x 3 first, and stops as
//              soon as the caller has what it needs or the cells pass the search distance.
//   BoxGrid    boxes (collider bounds), each entered in every cell it covers, cells hashed into
//              buckets (no bound on coordinates). A pair of boxes that share several cells is
//              reported in one of them only: the cell holding the corner where both boxes begin.
//              Each box may carry a group and the groups it meets (collision layers): pairs that
//              do not meet are never reported, and a bucket none of whose boxes a question meets
//              is passed over without reading its boxes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace dv {

class PointGrid {
public:
    struct Item {
        float x, z;
        uint32_t id;
    };

    // Starts a rebuild. `cellSize` is a wish: it grows when the points spread over more cells
    // than a few per point, so a far-flung set never makes a huge table.
    void Begin(float cellSize) {
        m_wantedCell = cellSize > 0.0f && std::isfinite(cellSize) ? cellSize : 1.0f;
        m_staged.clear();
    }
    // Non-finite points are left out.
    void Add(float x, float z, uint32_t id) {
        if (std::isfinite(x) && std::isfinite(z)) {
            m_staged.push_back({x, z, id});
        }
    }
    void Finish();

    size_t Size() const { return m_items.size(); }
    float CellSize() const { return m_cell; }

    // Visits the items of rings of cells around (x, z), ring 0 being the point's own cell, and
    // stops once every unvisited item lies beyond the limit: `maxDistance`, or less when
    // `cutoffSqr()` gives a smaller squared distance, as a nearest-k search does once it holds k.
    // The 3 x 3 cells around the point come first; then the limit is asked once more and the
    // rings that can still hold an item within it are read, a run of cells per row, in one go.
    // `visit` sees items beyond the limit too: the caller measures.
    template <class Visit, class Cutoff>
    void Search(float x, float z, float maxDistance, Visit&& visit, Cutoff&& cutoffSqr) const;

private:
    int CellX(float x) const { return CellOf((x - m_minX) * m_inv, m_width); }
    int CellZ(float z) const { return CellOf((z - m_minZ) * m_inv, m_height); }
    // Cells outside the grid are its edge cells; above zero truncation rounds down. Clamped
    // without a branch (the compiler's float min and max).
    static int CellOf(float c, int n) {
        return static_cast<int>(std::max(0.0f, std::min(c, static_cast<float>(n - 1))));
    }
    // The squared distance from (x, z) to the nearest item outside the block of cells
    // (cx ± r, cz ± r): sides of the block at the grid's edge hold nothing beyond them.
    float RingBoundSqr(float x, float z, int cx, int cz, int r) const {
        float bound = std::numeric_limits<float>::infinity();
        if (cx - r > 0) {
            bound = std::min(bound, x - (m_minX + static_cast<float>(cx - r) * m_cell));
        }
        if (cx + r < m_width - 1) {
            bound = std::min(bound, m_minX + static_cast<float>(cx + r + 1) * m_cell - x);
        }
        if (cz - r > 0) {
            bound = std::min(bound, z - (m_minZ + static_cast<float>(cz - r) * m_cell));
        }
        if (cz + r < m_height - 1) {
            bound = std::min(bound, m_minZ + static_cast<float>(cz + r + 1) * m_cell - z);
        }
        bound = std::max(bound, 0.0f);
        return bound * bound;
    }
    template <class Visit> void VisitRun(int row, int x0, int x1, Visit& visit) const {
        const uint32_t* starts = m_cellStart.data() + static_cast<size_t>(row) * static_cast<size_t>(m_width);
        for (uint32_t k = starts[x0], end = starts[x1 + 1]; k < end; ++k) {
            visit(m_items[k]);
        }
    }

    float m_wantedCell = 1.0f;
    float m_cell = 1.0f;
    float m_inv = 1.0f;
    float m_minX = 0.0f, m_minZ = 0.0f;
    int m_width = 0, m_height = 0;
    std::vector<Item> m_staged;
    std::vector<Item> m_items;         // sorted by cell, row by row
    std::vector<uint32_t> m_cellStart; // width * height + 1 offsets into m_items, then spare ones
    // Scratch of Finish: each point as its cell << 32 | its index in m_staged, sorted; kept, so
    // the next build starts from this order.
    std::vector<uint64_t> m_sorted;
    std::vector<uint64_t> m_sortScratch;
    // Builds left that go straight to the radix sort, after one whose insertion ran out of moves:
    // a crowd that reorders that much does so for a while, and each failed try costs its moves.
    int m_insertionRest = 0;
};

template <class Visit, class Cutoff>
void PointGrid::Search(float x, float z, float maxDistance, Visit&& visit, Cutoff&& cutoffSqr) const {
    if (m_items.empty() || !std::isfinite(x) || !std::isfinite(z) || !(maxDistance >= 0.0f)) {
        return;
    }
    const float maxSqr = maxDistance * maxDistance;
    auto limitSqr = [&] { return std::min(maxSqr, static_cast<float>(cutoffSqr())); };
    const int cx = CellX(x);
    const int cz = CellZ(z);
    const int rings = std::max({cx, cz, m_width - 1 - cx, m_height - 1 - cz});
    // Rings 0 and 1 first, one run of cells per row.
    const int ix0 = std::max(cx - 1, 0);
    const int ix1 = std::min(cx + 1, m_width - 1);
    const int iz0 = std::max(cz - 1, 0);
    const int iz1 = std::min(cz + 1, m_height - 1);
    for (int row = iz0; row <= iz1; ++row) {
        VisitRun(row, ix0, ix1, visit);
    }
    if (rings <= 1) {
        return;
    }
    float limit = limitSqr();
    if (RingBoundSqr(x, z, cx, cz, 1) > limit) {
        return;
    }
    // The further rings up to the first whose outside lies wholly beyond the limit as it stands
    // now (it only shrinks while the search goes on), again row by row, around the 3 x 3 cells.
    int r = 2;
    while (r < rings && !(RingBoundSqr(x, z, cx, cz, r) > limit)) {
        ++r;
    }
    const int ox0 = std::max(cx - r, 0);
    const int ox1 = std::min(cx + r, m_width - 1);
    const int oz0 = std::max(cz - r, 0);
    const int oz1 = std::min(cz + r, m_height - 1);
    for (int row = oz0; row <= oz1; ++row) {
        if (row < iz0 || row > iz1) {
            VisitRun(row, ox0, ox1, visit);
            continue;
        }
        if (ox0 < ix0) {
            VisitRun(row, ox0, ix0 - 1, visit);
        }
        if (ix1 < ox1) {
            VisitRun(row, ix1 + 1, ox1, visit);
        }
    }
}

class BoxGrid {
public:
    // Starts a rebuild with cells `cellSize` wide.
    void Begin(float cellSize);
    float CellSize() const { return m_cell; }

    struct CellRect {
        int32_t x0, z0, x1, z1;
        int64_t Count() const { return (int64_t{x1} - x0 + 1) * (int64_t{z1} - z0 + 1); }
    };
    // The cells a box covers. Coordinates far out share the outermost cells, which costs extra
    // candidates there but never a missed pair.
    CellRect CellsOf(float minX, float minZ, float maxX, float maxZ) const {
        return {Cell(minX), Cell(minZ), Cell(maxX), Cell(maxZ)};
    }
    // Every group, and the groups of an entry added without any.
    static constexpr uint32_t kAllGroups = 0xffffffffu;
    // Enters `id` in every cell of `cells`. `group` (one or more bits) and `meets` (the groups
    // it pairs with) filter the pairs and questions below: two entries p and q pair when
    // p.meets holds a bit of q.group. `meets` must be symmetric over the entries of a grid (p
    // meets q exactly when q meets p), as a layer-contact matrix is.
    void Add(uint32_t id, const CellRect& cells, uint32_t group = kAllGroups, uint32_t meets = kAllGroups) {
        const uint32_t order = m_nextOrder++;
        for (int32_t z = cells.z0; z <= cells.z1; ++z) {
            for (int32_t x = cells.x0; x <= cells.x1; ++x) {
                m_staged.push_back({x, z, cells.x0, cells.z0, id, order, group, meets});
            }
        }
    }
    // Add for a box within the one cell holding the point (x, z).
    void AddAt(uint32_t id, float x, float z, uint32_t group = kAllGroups, uint32_t meets = kAllGroups) {
        const int32_t cx = Cell(x);
        const int32_t cz = Cell(z);
        m_staged.push_back({cx, cz, cx, cz, id, m_nextOrder++, group, meets});
    }
    void Finish();

    // Calls f(idA, idB) once for every two entries that share a cell and meet (idA entered first).
    template <class F> void ForEachPair(F&& f) const;
    // For a grid whose entries each sit in one cell (items no wider than a cell, entered at the
    // cell of their centre): calls f(idA, idB) once for every two entries in the same or in
    // neighbouring cells, which holds every two such items that can overlap.
    template <class F> void ForEachNearPair(F&& f) const;
    // The same pairs as ForEachNearPair, split by stored entry: each pair is met from exactly one
    // of the entries 0 .. EntryCount() - 1, so disjoint ranges of them may be walked apart (on
    // several threads) and together meet every pair once.
    size_t EntryCount() const { return m_entries.size(); }
    uint32_t EntryId(size_t entry) const { return m_entries[entry].id; }
    template <class F> void ForEachNearPairFrom(size_t entry, F&& f) const;
    // Calls f(id) for each entry whose box shares a cell with `cells` (a box measured in this
    // grid's cells) and whose group `meets` holds, once per entry.
    template <class F> void ForEachTouching(const CellRect& cells, F&& f) const {
        ForEachTouching(cells, kAllGroups, f);
    }
    template <class F> void ForEachTouching(const CellRect& cells, uint32_t meets, F&& f) const;

private:
    struct Entry {
        int32_t cx, cz; // the cell
        int32_t x0, z0; // the first cell of the entry's box
        uint32_t id;
        uint32_t order; // entry order, so pairs come out in a fixed orientation
        uint32_t group;
        uint32_t meets;
    };
    // A bucket's first entry, and the groups of all the entries it holds.
    struct Bucket {
        uint32_t start;
        uint32_t groups;
    };
    int32_t Cell(float v) const {
        constexpr float kLimit = 1 << 29;
        const float c = v * m_inv;
        if (!(c > -kLimit)) {
            return c == c ? -(1 << 29) : 0;
        }
        if (c > kLimit) {
            return 1 << 29;
        }
        // Rounding toward minus infinity without a library call.
        const auto i = static_cast<int32_t>(c);
        return i - (c < static_cast<float>(i) ? 1 : 0);
    }
    // True when p and q are entries of the same cell and that cell is the first one both boxes
    // cover (the corner where both begin): the one cell their pair is reported in.
    static bool PairCell(const Entry& p, const Entry& q) {
        return p.cx == q.cx && p.cz == q.cz && p.cx == std::max(p.x0, q.x0) && p.cz == std::max(p.z0, q.z0);
    }
    // Calls f with the ids of a pair, the entry added first first.
    template <class F> static void Report(const Entry& p, const Entry& q, F& f) {
        if (p.order < q.order) {
            f(p.id, q.id);
        } else {
            f(q.id, p.id);
        }
    }
    size_t BucketOf(int32_t x, int32_t z) const {
        const uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(z) * 19349663u;
        return (h ^ (h >> 15)) & m_mask;
    }

    float m_cell = 1.0f;
    float m_inv = 1.0f;
    uint32_t m_mask = 0;
    uint32_t m_nextOrder = 0;
    std::vector<Entry> m_staged;
    std::vector<Entry> m_entries;  // sorted by bucket
    std::vector<Bucket> m_buckets; // bucket count + 1 (the last one only ends the one before)
    std::vector<uint32_t> m_fill;  // scratch of Finish
};

template <class F> void BoxGrid::ForEachPair(F&& f) const {
    const size_t buckets = m_buckets.empty() ? 0 : m_buckets.size() - 1;
    for (size_t b = 0; b < buckets; ++b) {
        const uint32_t begin = m_buckets[b].start;
        const uint32_t end = m_buckets[b + 1].start;
        for (uint32_t i = begin; i + 1 < end; ++i) {
            const Entry& p = m_entries[i];
            for (uint32_t j = i + 1; j < end; ++j) {
                const Entry& q = m_entries[j];
                if ((p.meets & q.group) == 0 || !PairCell(p, q)) {
                    continue;
                }
                Report(p, q, f);
            }
        }
    }
}

template <class F> void BoxGrid::ForEachNearPair(F&& f) const {
    for (size_t entry = 0; entry < m_entries.size(); ++entry) {
        ForEachNearPairFrom(entry, f);
    }
}

template <class F> void BoxGrid::ForEachNearPairFrom(size_t entry, F&& f) const {
    const Entry& p = m_entries[entry];
    const size_t own = BucketOf(p.cx, p.cz);
    if ((m_buckets[own].groups & p.meets) != 0) {
        const uint32_t end = m_buckets[own + 1].start;
        for (auto j = static_cast<uint32_t>(entry) + 1; j < end; ++j) {
            const Entry& q = m_entries[j];
            if ((p.meets & q.group) == 0 || !PairCell(p, q)) {
                continue;
            }
            Report(p, q, f);
        }
    }
    static constexpr int32_t kForward[4][2] = {{1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    for (const auto& step : kForward) {
        const int32_t x = p.cx + step[0];
        const int32_t z = p.cz + step[1];
        const size_t b = BucketOf(x, z);
        if ((m_buckets[b].groups & p.meets) == 0) {
            continue; // nothing there pairs with p
        }
        for (uint32_t k = m_buckets[b].start, stop = m_buckets[b + 1].start; k < stop; ++k) {
            const Entry& q = m_entries[k];
            if (q.cx != x || q.cz != z || (p.meets & q.group) == 0) {
                continue;
            }
            Report(p, q, f);
        }
    }
}

template <class F> void BoxGrid::ForEachTouching(const CellRect& cells, uint32_t meets, F&& f) const {
    if (m_entries.empty()) {
        return;
    }
    for (int32_t z = cells.z0; z <= cells.z1; ++z) {
        for (int32_t x = cells.x0; x <= cells.x1; ++x) {
            const size_t b = BucketOf(x, z);
            if ((m_buckets[b].groups & meets) == 0) {
                continue;
            }
            for (uint32_t k = m_buckets[b].start, end = m_buckets[b + 1].start; k < end; ++k) {
                const Entry& e = m_entries[k];
                if (e.cx == x && e.cz == z && (e.group & meets) != 0 && x == std::max(e.x0, cells.x0) &&
                    z == std::max(e.z0, cells.z0)) {
                    f(e.id);
                }
            }
        }
    }
}

} // namespace dv
