#include "platform/world/Physics.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/world/Collider.h"
#include "platform/world/WorldSystems.h"

#include <DetourProximityGrid.h>

#include <algorithm>
#include <cmath>

namespace dv {

namespace {

// Items spanning more cells than this are cheaper to test pairwise than to smear over the grid.
constexpr int kMaxCellsPerItem = 16;
// dtProximityGrid indexes its pool with 16-bit numbers, 0xffff meaning "none".
constexpr int kMaxGridEntries = 0xfffe;
// Cell coordinates are 16-bit as well; positions beyond this many cells share the edge cells,
// which costs extra candidates but never a missed contact (the exact test decides).
constexpr float kMaxCellCoordinate = 30000.0f;

bool IsFinite(const Bounds& b) {
    return std::isfinite(b.center.x) && std::isfinite(b.center.y) && std::isfinite(b.center.z) &&
           std::isfinite(b.extents.x) && std::isfinite(b.extents.y) && std::isfinite(b.extents.z);
}

struct CellRange {
    float minX, minZ, maxX, maxZ; // clamped coordinates handed to the grid
    int cells;
};

CellRange RangeOf(const Bounds& b, float cellSize) {
    const float limit = kMaxCellCoordinate * cellSize;
    CellRange r;
    r.minX = Mathf::Clamp(b.center.x - b.extents.x, -limit, limit);
    r.maxX = Mathf::Clamp(b.center.x + b.extents.x, -limit, limit);
    r.minZ = Mathf::Clamp(b.center.z - b.extents.z, -limit, limit);
    r.maxZ = Mathf::Clamp(b.center.z + b.extents.z, -limit, limit);
    // The same arithmetic as dtProximityGrid::addItem, so the entry budget below is exact.
    const float inv = 1.0f / cellSize;
    const int x0 = static_cast<int>(std::floor(r.minX * inv));
    const int x1 = static_cast<int>(std::floor(r.maxX * inv));
    const int z0 = static_cast<int>(std::floor(r.minZ * inv));
    const int z1 = static_cast<int>(std::floor(r.maxZ * inv));
    r.cells = (x1 - x0 + 1) * (z1 - z0 + 1);
    return r;
}

} // namespace

GameObject& RaycastHit::gameObject() const {
    return collider->gameObject();
}
Transform& RaycastHit::transform() const {
    return collider->transform();
}

PhysicsWorld::PhysicsWorld()
    : m_matrix(LayerContactMatrix::LoadProjectMatrix()), m_grid(nullptr, [](dtProximityGrid* g) {
          if (g != nullptr) {
              dtFreeProximityGrid(g);
          }
      }) {}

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
}

void PhysicsWorld::Remove(Collider& collider) {
    if (collider.m_world != this) {
        return;
    }
    const auto slot = static_cast<size_t>(collider.m_slot);
    m_colliders[slot] = m_colliders.back();
    m_colliders[slot]->m_slot = static_cast<int>(slot);
    m_colliders.pop_back();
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

void PhysicsWorld::Step() {
    if (m_delivering) {
        return; // a hook asked for a step while one is being delivered
    }
    Gather();
    BuildGrid();
    FindPairs();
    Diff();
    Deliver();
}

void PhysicsWorld::Gather() {
    m_moving.clear();
    m_static.clear();
    for (Collider* c : m_colliders) {
        const GameObject& go = c->gameObject();
        const int layer = go.Layer();
        const uint32_t mask = m_matrix.Mask(layer);
        if (mask == 0) {
            continue; // touches nothing: no contacts to find
        }
        Entry e{c, c->ComputeWorldShape(), mask, layer, c->isTrigger, false, &go, 0, 0, 0, 0};
        if (!IsFinite(e.shape.aabb)) {
            continue; // a NaN position cannot touch anything
        }
        (c->isStatic ? m_static : m_moving).push_back(e);
    }
}

void PhysicsWorld::BuildGrid() {
    m_inGrid.clear();
    m_oversized.clear();
    if (m_moving.empty()) {
        return;
    }
    // Cells about as wide as the typical collider: most colliders then cover one to four cells
    // and a query meets only near neighbours. Measured on 2,000 colliders, cells of twice the
    // width cost 30% more and eight times the width several times more (dense crowds put dozens
    // of ids in each query). Powers of two, and a band of tolerance around the ideal, keep the
    // size stable from frame to frame so the grid is refilled in place rather than reallocated.
    double widthSum = 0.0;
    for (const Entry& e : m_moving) {
        widthSum += 2.0 * std::max(e.shape.aabb.extents.x, e.shape.aabb.extents.z);
    }
    const auto meanWidth = static_cast<float>(widthSum / static_cast<double>(m_moving.size()));
    float cellSize = 0.25f;
    while (cellSize < meanWidth && cellSize < 1024.0f) {
        cellSize *= 2.0f;
    }
    if (m_grid && m_cellSize >= 0.5f * meanWidth && m_cellSize <= 2.0f * meanWidth) {
        cellSize = m_cellSize;
    }

    int entries = 0;
    for (size_t i = 0; i < m_moving.size(); ++i) {
        Entry& e = m_moving[i];
        const CellRange r = RangeOf(e.shape.aabb, cellSize);
        e.gridMinX = r.minX;
        e.gridMinZ = r.minZ;
        e.gridMaxX = r.maxX;
        e.gridMaxZ = r.maxZ;
        if (r.cells > kMaxCellsPerItem || entries + r.cells > kMaxGridEntries || i >= 0xffff) {
            m_oversized.push_back(static_cast<int>(i));
            continue;
        }
        entries += r.cells;
        e.inGrid = true;
        m_inGrid.push_back(static_cast<int>(i));
    }
    if (!m_grid || cellSize != m_cellSize || entries > m_gridPool) {
        const int pool = std::min(kMaxGridEntries, std::max({entries, 2 * m_gridPool, 1024}));
        m_grid.reset(dtAllocProximityGrid());
        if (!m_grid || !m_grid->init(pool, cellSize)) {
            Log::Error("physics: the proximity grid could not be made; testing every pair this step");
            m_grid.reset();
            m_gridPool = 0;
            for (int i : m_inGrid) {
                m_moving[static_cast<size_t>(i)].inGrid = false;
                m_oversized.push_back(i);
            }
            m_inGrid.clear();
            return;
        }
        m_gridPool = pool;
        m_cellSize = cellSize;
    }
    m_grid->clear();
    for (int i : m_inGrid) {
        const Entry& e = m_moving[static_cast<size_t>(i)];
        m_grid->addItem(static_cast<unsigned short>(i), e.gridMinX, e.gridMinZ, e.gridMaxX, e.gridMaxZ);
    }
    if (m_queryIds.size() < m_inGrid.size()) {
        m_queryIds.resize(m_inGrid.size());
    }
}

void PhysicsWorld::TryPair(const Entry& x, const Entry& y) {
    if ((x.touchMask & (1u << y.layer)) == 0 || (!x.trigger && !y.trigger) || x.object == y.object) {
        return;
    }
    ++m_candidates;
    if (!ShapesOverlap(x.shape, y.shape)) {
        return;
    }
    Collider* a = x.collider;
    Collider* b = y.collider;
    if (b->GetInstanceID() < a->GetInstanceID()) {
        std::swap(a, b);
    }
    const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(a->GetInstanceID())) << 32) |
                         static_cast<uint32_t>(b->GetInstanceID());
    m_found.push_back({key, a, b});
}

void PhysicsWorld::FindPairs() {
    m_found.clear();
    m_candidates = 0;
    const int maxIds = static_cast<int>(m_inGrid.size());
    auto query = [&](const Bounds& b) {
        if (!m_grid || maxIds == 0) {
            return 0;
        }
        const CellRange r = RangeOf(b, m_cellSize);
        return m_grid->queryItems(r.minX, r.minZ, r.maxX, r.maxZ, m_queryIds.data(), maxIds);
    };
    for (int i : m_inGrid) {
        const Entry& e = m_moving[static_cast<size_t>(i)];
        const int n =
            m_grid->queryItems(e.gridMinX, e.gridMinZ, e.gridMaxX, e.gridMaxZ, m_queryIds.data(), maxIds);
        for (int k = 0; k < n; ++k) {
            const int j = m_queryIds[static_cast<size_t>(k)];
            if (j > i) {
                TryPair(e, m_moving[static_cast<size_t>(j)]);
            }
        }
    }
    for (int o : m_oversized) {
        const Entry& e = m_moving[static_cast<size_t>(o)];
        for (size_t j = 0; j < m_moving.size(); ++j) {
            const Entry& other = m_moving[j];
            if (static_cast<int>(j) == o || (!other.inGrid && static_cast<int>(j) < o)) {
                continue;
            }
            TryPair(e, other);
        }
    }
    for (const Entry& s : m_static) {
        const int n = query(s.shape.aabb);
        for (int k = 0; k < n; ++k) {
            TryPair(s, m_moving[m_queryIds[static_cast<size_t>(k)]]);
        }
        for (int o : m_oversized) {
            TryPair(s, m_moving[static_cast<size_t>(o)]);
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

void PhysicsWorld::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                              uint32_t layerMask, std::vector<RaycastHit>& out) const {
    out.clear();
    const Vector3 dir = direction.Normalized();
    if (dir == Vector3::zero || !(maxDistance >= 0.0f) || !std::isfinite(origin.x) ||
        !std::isfinite(origin.y) || !std::isfinite(origin.z)) {
        return;
    }
    for (Collider* c : m_colliders) {
        const int layer = c->gameObject().Layer();
        if (layer < 0 || layer >= Layers::kCount || (layerMask & (1u << layer)) == 0) {
            continue;
        }
        if (auto hit = RayCastShape(c->ComputeWorldShape(), origin, dir, maxDistance)) {
            out.push_back({c, origin + dir * hit->distance, hit->normal, hit->distance});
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
