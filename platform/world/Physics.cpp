#include "platform/world/Physics.h"

#include "platform/core/GameObject.h"
#include "platform/core/SameBits.h"
#include "platform/core/StopWatch.h"
#include "platform/world/Collider.h"
#include "platform/world/Prefetch.h"
#include "platform/world/WorkerPool.h"
#include "platform/world/WorldSystems.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace dv {

namespace {

// The coarse grid's cells follow its items' sizes, so only an item far bigger than the others
// spans more than this; it is tested against every other collider instead.
constexpr int64_t kMaxCoarseCellsPerItem = 64;
// A moving collider asks the coarse grid cell by cell up to this many cells, else it is tested
// against each coarse entry directly.
constexpr int64_t kMaxCoarseQueryCells = 256;

// x - x is zero for a finite x and NaN for an infinity or a NaN, so the sum is zero exactly when
// all six are finite: one test without a branch per value.
bool IsFinite(const Bounds& b) {
    const Vector3& c = b.center;
    const Vector3& e = b.extents;
    return ((c.x - c.x) + (c.y - c.y) + (c.z - c.z) + (e.x - e.x) + (e.y - e.y) + (e.z - e.z)) == 0.0f;
}

BoxGrid::CellRect CellsOf(const BoxGrid& grid, const Bounds& b) {
    return grid.CellsOf(b.center.x - b.extents.x, b.center.z - b.extents.z, b.center.x + b.extents.x,
                        b.center.z + b.extents.z);
}

// Cells as wide as the typical item or a little wider: most moving colliders then fit one cell
// and a cell holds only near neighbours. Measured on 2,000 colliders, cells of twice the width cost 30%
// more and eight times the width several times more (dense crowds put dozens of items in each
// cell). Powers of two, and a band of tolerance around the ideal, keep the size stable from
// frame to frame.
float CellSizeFor(double widthSum, size_t count, float previous) {
    if (count == 0) {
        return previous > 0.0f ? previous : 1.0f;
    }
    const auto meanWidth = static_cast<float>(widthSum / static_cast<double>(count));
    if (previous > 0.0f && previous >= meanWidth && previous <= 2.0f * meanWidth) {
        return previous;
    }
    float cellSize = 0.25f;
    while (cellSize < meanWidth && cellSize < 1024.0f) {
        cellSize *= 2.0f;
    }
    return cellSize;
}

// Moving entries a worker takes at a time when looking for pairs, and colliders when casting a
// ray. Fewer than this many run on the calling thread alone.
constexpr size_t kPairGrain = 128;
constexpr size_t kRayGrain = 256;
constexpr size_t kGatherGrain = 256;

// False only when the ray surely misses the box, which is widened by a margin far above the
// rounding of the shapes' own tests, so a ray that grazes a shape is never turned away here.
bool RayMayHitBox(const Bounds& box, const Vector3& origin, const Vector3& dir, float maxDistance) {
    float lo[3];
    float hi[3];
    for (int i = 0; i < 3; ++i) {
        const float margin = 1e-3f * (1.0f + std::fabs(box.center[i]) + box.extents[i]);
        lo[i] = box.center[i] - box.extents[i] - margin;
        hi[i] = box.center[i] + box.extents[i] + margin;
    }
    return RayMayMeetBox(lo, hi, origin, dir, maxDistance);
}

float WidthOf(const Bounds& b) {
    return 2.0f * std::max(b.extents.x, b.extents.z);
}

} // namespace

GameObject& RaycastHit::gameObject() const {
    return collider->gameObject();
}
Transform& RaycastHit::transform() const {
    return collider->transform();
}

PhysicsWorld::PhysicsWorld() : m_matrix(LayerContactMatrix::LoadProjectMatrix()) {}

PhysicsWorld::~PhysicsWorld() {
    for (Collider* c : m_colliders) {
        c->m_world = nullptr;
        c->m_slot = -1;
    }
}

PhysicsWorld& PhysicsWorld::Current() {
    return WorldSystems::Get().Physics();
}

void PhysicsWorld::Add(Collider& collider) {
    if (collider.m_world == this) {
        return;
    }
    collider.m_world = this;
    collider.m_slot = static_cast<int>(m_colliders.size());
    if (++m_nextSerial == 0) {
        ++m_nextSerial;
    }
    collider.m_serial = m_nextSerial;
    m_colliders.push_back(&collider);
    m_poseKeys.emplace_back();
    m_posed.emplace_back();
}

void PhysicsWorld::Remove(Collider& collider) {
    if (collider.m_world != this) {
        return;
    }
    const auto slot = static_cast<size_t>(collider.m_slot);
    m_colliders[slot] = m_colliders.back();
    m_colliders[slot]->m_slot = static_cast<int>(slot);
    m_colliders.pop_back();
    m_poseKeys[slot] = m_poseKeys.back();
    m_poseKeys.pop_back();
    m_posed[slot] = m_posed.back();
    m_posed.pop_back();
    collider.m_world = nullptr;
    collider.m_slot = -1;
    // Its contacts end here, silently (see Physics.h).
    const Collider* gone = &collider;
    m_contacts.erase(std::remove_if(m_contacts.begin(), m_contacts.end(),
                                    [gone](const Contact& c) { return c.a == gone || c.b == gone; }),
                     m_contacts.end());
}

bool PhysicsWorld::StillIn(const Collider* c, uint32_t serial) const {
    return c->IsAlive() && c->m_world == this && c->m_serial == serial;
}

namespace {
// The settings bit for bit (see SameBits.h): a value changed from 0 to -0 makes a new shape,
// which is harmless. Eight floats: four 64-bit words, inline.
template <size_t N> bool SameBits(const float (&a)[N], const float (&b)[N]) {
    return std::memcmp(a, b, sizeof(a)) == 0;
}
} // namespace

// Inlined into Gather's loop, which asks for every collider each step; the ray casts call it.
[[gnu::always_inline]] inline const WorldShape& PhysicsWorld::PosedShape(size_t slot) const {
    static_assert(std::size(PoseKey{}.settings) == Collider::kMaxShapeSettings);
    const Collider& c = *m_colliders[slot];
    PoseKey& key = m_poseKeys[slot];
    WorldShape& shape = m_posed[slot];
    const Transform& own = c.transform();
    float settings[Collider::kMaxShapeSettings] = {};
    const int settingCount = std::min(c.ShapeSettings(settings), Collider::kMaxShapeSettings);
    // All of them, the unused ones being zero on both sides.
    bool same = key.depth > 0 && settingCount == key.settingCount && SameBits(settings, key.settings);
    bool ownMoved = false; // the collider's own transform among those that changed
    if (same) {
        // One walk up the chain. A transform of the same version has the same local pose; one
        // whose version changed may still have its rotation and scale, and the shape then only
        // moved: it is placed anew, the versions taken on the way. If it did turn or grow, all of
        // the key is written again below.
        const bool rigid = key.depth <= kMaxRigidDepth;
        bool moved = false;
        const Transform* t = &own;
        int depth = 0;
        for (; t != nullptr; t = t->Parent(), ++depth) {
            if (depth >= key.depth || key.chain[depth].transform != t) {
                same = false;
                break;
            }
            const uint32_t version = t->Version();
            if (key.chain[depth].version == version) {
                continue;
            }
            if (!rigid || !SameBits(key.rotations[depth], t->LocalRotation()) ||
                !SameBits(key.scales[depth], t->LocalScale())) {
                same = false;
                break;
            }
            moved = true;
            ownMoved = ownMoved || depth == 0;
            key.chain[depth].version = version;
        }
        if (same && depth == key.depth) {
            if (moved) {
                Collider::Moved(own, key.parts, ownMoved, shape);
            }
            return shape;
        }
    }
    shape = c.MakeShape(own, &key.parts);
    key.depth = -1;
    int depth = 0;
    const Transform* t = &own;
    for (; t != nullptr && depth < kMaxPosedDepth; t = t->Parent(), ++depth) {
        key.chain[depth] = {t, t->Version()};
        if (depth < kMaxRigidDepth) {
            key.rotations[depth] = t->LocalRotation();
            key.scales[depth] = t->LocalScale();
        }
    }
    if (t == nullptr) {
        key.depth = depth;
        key.settingCount = settingCount;
        std::memcpy(key.settings, settings, sizeof(settings));
    }
    return shape;
}

void PhysicsWorld::Step() {
    if (m_delivering) {
        return; // a hook asked for a step while one is being delivered
    }
    StopWatch watch;
    Gather();
    m_times.shapes = watch.Lap();
    BuildGrids();
    m_times.grids = watch.Lap();
    FindPairs();
    m_times.pairs = watch.Lap();
    Diff();
    Deliver();
    m_times.delivery = watch.Lap();
}

void PhysicsWorld::Gather() {
    // Each collider is read, and its kept shape refreshed, by one index of the pool's loop
    // only, which writes the collider's own entry; entries without a collider take no part.
    const size_t count = m_colliders.size();
    m_entries.resize(count);
    m_boxes.resize(count);
    auto body = [this](size_t begin, size_t end) {
        PrefetchStart(m_colliders, begin, end);
        for (size_t k = begin; k < end; ++k) {
            PrefetchAhead(m_colliders, k, end);
            Collider* c = m_colliders[k];
            Entry& entry = m_entries[k];
            entry.collider = nullptr;
            const GameObject& go = c->gameObject();
            const int layer = go.Layer();
            const uint32_t mask = m_matrix.Mask(layer);
            if (mask == 0) {
                continue; // touches nothing: no contacts to find
            }
            const WorldShape& shape = PosedShape(k);
            if (!IsFinite(shape.aabb)) {
                continue; // a NaN position cannot touch anything
            }
            const Bounds& box = shape.aabb;
            entry = {c, &shape, box, mask, layer, c->isTrigger, c->isStatic, WidthOf(box), &go};
            // Widened by far more than the rounding of the box's ends, so that two boxes that
            // Bounds::Intersects finds touching always overlap in the sweep too (the exact test
            // decides).
            const float mx = 1e-5f * (std::fabs(box.center.x) + box.extents.x);
            const float mz = 1e-5f * (std::fabs(box.center.z) + box.extents.z);
            m_boxes[k] = {box.center.x - box.extents.x - mx,
                          box.center.x + box.extents.x + mx,
                          box.center.z - box.extents.z - mz,
                          box.center.z + box.extents.z + mz,
                          1u << layer,
                          mask,
                          static_cast<uint32_t>(k),
                          0};
        }
    };
    WorkerPool::Shared().For(count, kGatherGrain, body);
}

void PhysicsWorld::BuildGrids() {
    m_fineIds.clear();
    m_coarseIds.clear();
    m_hugeIds.clear();
    m_sweepState.assign(m_entries.size(), 0);
    // One pass sums the widths and sorts the entries by the last step's cell size, which the new
    // one nearly always is; a step that changes it sorts them again.
    const float previous = m_cellSize;
    double widthSum = 0.0;
    size_t moving = 0;
    auto classify = [this](float cellSize, size_t i, const Entry& e) {
        if (!e.isStatic && e.width <= cellSize) {
            m_sweepState[i] = 1; // to be swept
            m_fineIds.push_back(static_cast<uint32_t>(i));
        } else {
            m_coarseIds.push_back(static_cast<uint32_t>(i));
        }
    };
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        if (e.collider == nullptr) {
            continue; // takes no part this step
        }
        if (!e.isStatic) {
            widthSum += e.width;
            ++moving;
        }
        classify(previous, i, e);
    }
    m_cellSize = CellSizeFor(widthSum, moving, previous);
    if (m_cellSize != previous) {
        m_fineIds.clear();
        m_coarseIds.clear();
        std::fill(m_sweepState.begin(), m_sweepState.end(), 0);
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].collider != nullptr) {
                classify(m_cellSize, i, m_entries[i]);
            }
        }
    }
    m_swept = m_fineIds.size() <= kMostSwept;
    if (m_swept) {
        BuildSweep();
    } else {
        m_sweep.clear();
        BuildFineGrid();
    }

    double coarseWidthSum = 0.0;
    for (uint32_t i : m_coarseIds) {
        coarseWidthSum += m_entries[i].width;
    }
    m_coarseCellSize = CellSizeFor(coarseWidthSum, m_coarseIds.size(), m_coarseCellSize);
    m_coarse.Begin(m_coarseCellSize);
    size_t kept = 0;
    for (uint32_t i : m_coarseIds) {
        const BoxGrid::CellRect cells = CellsOf(m_coarse, m_entries[i].aabb);
        if (cells.Count() <= kMaxCoarseCellsPerItem) {
            m_coarse.Add(i, cells, 1u << m_entries[i].layer, m_entries[i].touchMask);
            m_coarseIds[kept++] = i;
        } else {
            m_hugeIds.push_back(i);
        }
    }
    m_coarseIds.resize(kept);
    m_coarse.Finish();
}

void PhysicsWorld::BuildSweep() {
    // Last step's order first, with the entries that left it dropped (a slot may hold another
    // collider now, which only costs swaps below), then the new ones.
    size_t kept = 0;
    SweepBox* sweep = m_sweep.data();
    const size_t entries = m_sweepState.size();
    uint8_t* state = m_sweepState.data();
    for (size_t k = 0, n = m_sweep.size(); k < n; ++k) {
        const uint32_t id = sweep[k].id;
        if (id < entries && state[id] == 1) {
            state[id] = 2; // in the list
            sweep[kept++] = m_boxes[id];
        }
    }
    m_sweep.resize(kept);
    if (kept < m_fineIds.size()) {
        for (uint32_t id : m_fineIds) {
            if (state[id] == 1) {
                m_sweep.push_back(m_boxes[id]);
            }
        }
    }
    // Insertion sort while the list is nearly in order, as it is from one step to the next; a
    // list that changed much (the first step, many newcomers, a jump) is sorted anew.
    const size_t n = m_sweep.size();
    auto byMinX = [](const SweepBox& a, const SweepBox& b) { return a.minX < b.minX; };
    size_t budget = n - kept <= n / 8 ? 4 * n + 64 : 0;
    for (size_t i = 1; i < n && budget > 0; ++i) {
        if (!(m_sweep[i].minX < m_sweep[i - 1].minX)) {
            continue;
        }
        const SweepBox moved = m_sweep[i];
        size_t j = i;
        for (; j > 0 && moved.minX < m_sweep[j - 1].minX && budget > 0; --j, --budget) {
            m_sweep[j] = m_sweep[j - 1];
        }
        m_sweep[j] = moved;
    }
    if (budget == 0) {
        std::sort(m_sweep.begin(), m_sweep.end(), byMinX);
    }
}

void PhysicsWorld::BuildFineGrid() {
    m_fine.Begin(m_cellSize);
    for (uint32_t id : m_fineIds) {
        // No wider than a cell: entered once, at its centre's cell, so anything it overlaps sits
        // in that cell or a neighbouring one.
        const Entry& e = m_entries[id];
        m_fine.AddAt(id, e.aabb.center.x, e.aabb.center.z, 1u << e.layer, e.touchMask);
    }
    m_fine.Finish();
}

void PhysicsWorld::TryPair(const Entry& x, const Entry& y, std::vector<Contact>& found, size_t& candidates) {
    if ((x.touchMask & (1u << y.layer)) == 0 || (!x.trigger && !y.trigger) || x.object == y.object ||
        (x.isStatic && y.isStatic)) {
        return;
    }
    ++candidates;
    if (!x.aabb.Intersects(y.aabb) || !ShapesOverlap(*x.shape, *y.shape)) {
        return;
    }
    Collider* a = x.collider;
    Collider* b = y.collider;
    if (b->GetInstanceID() < a->GetInstanceID()) {
        std::swap(a, b);
    }
    const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(a->GetInstanceID())) << 32) |
                         static_cast<uint32_t>(b->GetInstanceID());
    found.push_back({key, a, b});
}

// Each box of the sweep meets the boxes after it that begin before it ends (the sorted list
// holds every overlapping pair as one box followed, soon, by the other), or each entry of the fine
// grid the later entries in its own and neighbouring cells; and then the coarse entries its box
// reaches. Reads only the step's entries, sweep and grids, so disjoint ranges may run on
// different threads.
void PhysicsWorld::FindMovingPairs(size_t begin, size_t end, std::vector<Contact>& found,
                                   size_t& candidates) const {
    const SweepBox* boxes = m_sweep.data();
    const size_t count = m_sweep.size();
    for (size_t k = begin; k < end; ++k) {
        uint32_t id = 0;
        if (m_swept) {
            const SweepBox p = boxes[k];
            id = p.id;
            for (size_t j = k + 1; j < count && !(boxes[j].minX > p.maxX); ++j) {
                const SweepBox& q = boxes[j];
                if ((p.meets & q.group) == 0 || q.minZ > p.maxZ || q.maxZ < p.minZ) {
                    continue;
                }
                // The entry that comes first in the world's list first, as the shape test always had it.
                const uint32_t a = std::min(p.id, q.id);
                const uint32_t b = std::max(p.id, q.id);
                TryPair(m_entries[a], m_entries[b], found, candidates);
            }
        } else {
            // The grid holds the entries in the world's order, and gives each pair in it.
            id = m_fine.EntryId(k);
            m_fine.ForEachNearPairFrom(
                k, [&](uint32_t a, uint32_t b) { TryPair(m_entries[a], m_entries[b], found, candidates); });
        }
        if (m_coarseIds.empty()) {
            continue;
        }
        const Entry& e = m_entries[id];
        const BoxGrid::CellRect cells = CellsOf(m_coarse, e.aabb);
        if (cells.Count() <= kMaxCoarseQueryCells) {
            m_coarse.ForEachTouching(cells, e.touchMask,
                                     [&](uint32_t j) { TryPair(e, m_entries[j], found, candidates); });
        } else {
            for (uint32_t j : m_coarseIds) {
                TryPair(e, m_entries[j], found, candidates);
            }
        }
    }
}

void PhysicsWorld::FindPairs() {
    m_found.clear();
    m_candidates = 0;
    // Each pair is met once: two small moving entries in the sweep (or the fine grid), two coarse ones in the
    // coarse grid, a swept and a coarse one when the swept one asks the coarse grid, and anything with a huge
    // entry in the huge entry's own pass. The swept entries' share, nearly all of the work in a
    // crowd, is split over the worker pool; Diff sorts the pairs by key, so which chunk met a pair
    // first never shows.
    const size_t moving = m_swept ? m_sweep.size() : m_fine.EntryCount();
    const size_t chunks = (moving + kPairGrain - 1) / kPairGrain;
    if (m_chunkFound.size() < chunks) {
        m_chunkFound.resize(chunks);
    }
    m_chunkCandidates.assign(chunks, 0);
    auto body = [this](size_t begin, size_t end) {
        const size_t chunk = begin / kPairGrain;
        m_chunkFound[chunk].clear();
        FindMovingPairs(begin, end, m_chunkFound[chunk], m_chunkCandidates[chunk]);
    };
    WorkerPool::Shared().For(moving, kPairGrain, body);
    for (size_t c = 0; c < chunks; ++c) {
        m_found.insert(m_found.end(), m_chunkFound[c].begin(), m_chunkFound[c].end());
        m_candidates += m_chunkCandidates[c];
    }
    m_coarse.ForEachPair(
        [&](uint32_t a, uint32_t b) { TryPair(m_entries[a], m_entries[b], m_found, m_candidates); });
    for (size_t h = 0; h < m_hugeIds.size(); ++h) {
        const Entry& e = m_entries[m_hugeIds[h]];
        for (uint32_t j : m_fineIds) {
            TryPair(e, m_entries[j], m_found, m_candidates);
        }
        for (uint32_t j : m_coarseIds) {
            TryPair(e, m_entries[j], m_found, m_candidates);
        }
        for (size_t k = h + 1; k < m_hugeIds.size(); ++k) {
            TryPair(e, m_entries[m_hugeIds[k]], m_found, m_candidates);
        }
    }
}

void PhysicsWorld::Diff() {
    std::sort(m_found.begin(), m_found.end());
    m_found.erase(std::unique(m_found.begin(), m_found.end(),
                              [](const Contact& x, const Contact& y) { return x.key == y.key; }),
                  m_found.end());
    m_events.clear();
    auto event = [](Notice n, const Contact& c) { return Event{n, c.a, c.b, c.a->m_serial, c.b->m_serial}; };
    size_t i = 0;
    size_t j = 0;
    while (i < m_contacts.size() || j < m_found.size()) {
        if (j == m_found.size() || (i < m_contacts.size() && m_contacts[i].key < m_found[j].key)) {
            m_events.push_back(event(Notice::Exit, m_contacts[i++]));
        } else if (i == m_contacts.size() || m_found[j].key < m_contacts[i].key) {
            m_events.push_back(event(Notice::Enter, m_found[j++]));
        } else {
            m_events.push_back(event(Notice::Stay, m_found[j]));
            ++i;
            ++j;
        }
    }
    m_contacts.swap(m_found);
}

void PhysicsWorld::Send(GameObject& object, Notice notice, Collider& other, const Event& event) {
    const auto& components = object.Components();
    for (size_t k = 0; k < components.size(); ++k) { // hooks may add components: re-read the size
        if (!StillIn(event.a, event.serialA) || !StillIn(event.b, event.serialB)) {
            return;
        }
        Component* c = components[k].get();
        if (c == nullptr || !c->IsAlive()) {
            continue;
        }
        switch (notice) {
        case Notice::Exit:
            c->OnTriggerExit(other);
            break;
        case Notice::Enter:
            c->OnTriggerEnter(other);
            break;
        case Notice::Stay:
            c->OnTriggerStay(other);
            break;
        }
    }
}

void PhysicsWorld::Deliver() {
    m_delivering = true;
    for (Notice notice : {Notice::Exit, Notice::Enter, Notice::Stay}) {
        for (size_t k = 0; k < m_events.size(); ++k) {
            const Event e = m_events[k];
            if (e.notice != notice) {
                continue;
            }
            Send(e.a->gameObject(), notice, *e.b, e);
            Send(e.b->gameObject(), notice, *e.a, e);
        }
    }
    m_delivering = false;
}

void PhysicsWorld::RayChunk(size_t begin, size_t end, const Vector3& origin, const Vector3& dir,
                            float maxDistance, uint32_t layerMask, std::vector<RaycastHit>& out) const {
    PrefetchStart(m_colliders, begin, end);
    for (size_t k = begin; k < end; ++k) {
        PrefetchAhead(m_colliders, k, end);
        Collider* c = m_colliders[k];
        const int layer = c->gameObject().Layer();
        if (layer < 0 || layer >= Layers::kCount || (layerMask & (1u << layer)) == 0) {
            continue;
        }
        // Each collider is met by one chunk only, so refreshing its kept shape here is safe.
        const WorldShape& shape = PosedShape(k);
        if (!RayMayHitBox(shape.aabb, origin, dir, maxDistance)) {
            continue;
        }
        if (auto hit = RayCastShape(shape, origin, dir, maxDistance)) {
            out.push_back({c, origin + dir * hit->distance, hit->normal, hit->distance});
        }
    }
}

namespace {

// The unit direction of a ray worth casting, or zero for one that can hit nothing.
Vector3 RayDirection(const Vector3& origin, const Vector3& direction, float maxDistance) {
    if (!(maxDistance >= 0.0f) || !std::isfinite(origin.x) || !std::isfinite(origin.y) ||
        !std::isfinite(origin.z)) {
        return Vector3::zero;
    }
    return direction.Normalized();
}

} // namespace

bool PhysicsWorld::Raycast(const Collider& collider, const Vector3& origin, const Vector3& direction,
                           float maxDistance, RaycastHit& hit) const {
    const int slot = collider.m_slot;
    if (collider.m_world != this || slot < 0 || static_cast<size_t>(slot) >= m_colliders.size() ||
        m_colliders[static_cast<size_t>(slot)] != &collider) {
        return false;
    }
    const Vector3 dir = RayDirection(origin, direction, maxDistance);
    if (dir == Vector3::zero) {
        return false;
    }
    const WorldShape& shape = PosedShape(static_cast<size_t>(slot));
    if (!RayMayHitBox(shape.aabb, origin, dir, maxDistance)) {
        return false;
    }
    const auto found = RayCastShape(shape, origin, dir, maxDistance);
    if (!found) {
        return false;
    }
    hit = {m_colliders[static_cast<size_t>(slot)], origin + dir * found->distance, found->normal,
           found->distance};
    return true;
}

void PhysicsWorld::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                              uint32_t layerMask, std::vector<RaycastHit>& out) const {
    out.clear();
    const Vector3 dir = RayDirection(origin, direction, maxDistance);
    if (dir == Vector3::zero) {
        return;
    }
    const size_t count = m_colliders.size();
    if (count <= kRayGrain) {
        // Few colliders: on this thread alone.
        RayChunk(0, count, origin, dir, maxDistance, layerMask, out);
    } else {
        const size_t chunks = (count + kRayGrain - 1) / kRayGrain;
        if (m_rayChunks.size() < chunks) {
            m_rayChunks.resize(chunks);
        }
        auto body = [&](size_t begin, size_t end) {
            std::vector<RaycastHit>& hits = m_rayChunks[begin / kRayGrain];
            hits.clear();
            RayChunk(begin, end, origin, dir, maxDistance, layerMask, hits);
        };
        WorkerPool::Shared().For(count, kRayGrain, body);
        for (size_t c = 0; c < chunks; ++c) {
            out.insert(out.end(), m_rayChunks[c].begin(), m_rayChunks[c].end());
        }
    }
    // Nearest first; equal distances in creation order, so the order never depends on the
    // order colliders happened to register in.
    std::sort(out.begin(), out.end(), [](const RaycastHit& x, const RaycastHit& y) {
        if (x.distance != y.distance) {
            return x.distance < y.distance;
        }
        return x.collider->GetInstanceID() < y.collider->GetInstanceID();
    });
}

namespace Physics {

std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                   uint32_t layerMask) {
    std::vector<RaycastHit> hits;
    PhysicsWorld::Current().RaycastAll(origin, direction, maxDistance, layerMask, hits);
    return hits;
}

std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance, uint32_t layerMask) {
    return RaycastAll(ray.origin, ray.direction, maxDistance, layerMask);
}

bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
             uint32_t layerMask) {
    auto hits = RaycastAll(origin, direction, maxDistance, layerMask);
    if (hits.empty()) {
        return false;
    }
    hit = hits.front();
    return true;
}

bool LayersTouch(int a, int b) {
    return PhysicsWorld::Current().Contacts().Touches(a, b);
}

void SetLayersTouch(int a, int b, bool touches) {
    PhysicsWorld::Current().Contacts().SetTouches(a, b, touches);
}

} // namespace Physics

} // namespace dv
