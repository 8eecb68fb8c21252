#include "platform/world/Visibility.h"

#include "platform/core/Lanes.h"
#include "platform/core/Transform.h"
#include "platform/world/BoundsComponent.h"
#include "platform/world/Camera.h"
#include "platform/world/Prefetch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dv {

Frustum Frustum::FromMatrix(const Matrix4x4& m) {
    // Gribb and Hartmann: with OpenGL clip space every plane is the last row plus or minus one
    // of the others.
    const Vector4 r0 = m.GetRow(0);
    const Vector4 r1 = m.GetRow(1);
    const Vector4 r2 = m.GetRow(2);
    const Vector4 r3 = m.GetRow(3);
    auto add = [](const Vector4& a, const Vector4& b, float s) {
        return Vector4(a.x + b.x * s, a.y + b.y * s, a.z + b.z * s, a.w + b.w * s);
    };
    Frustum f;
    f.planes = {add(r3, r0, 1.0f),  add(r3, r0, -1.0f), add(r3, r1, 1.0f),
                add(r3, r1, -1.0f), add(r3, r2, 1.0f),  add(r3, r2, -1.0f)};
    return f;
}

bool Frustum::Intersects(const Bounds& box) const {
    for (const Vector4& p : planes) {
        const float distance = p.x * box.center.x + p.y * box.center.y + p.z * box.center.z + p.w;
        const float radius =
            std::fabs(p.x) * box.extents.x + std::fabs(p.y) * box.extents.y + std::fabs(p.z) * box.extents.z;
        if (distance + radius < 0.0f) {
            return false;
        }
    }
    return true;
}

// ---- storage -----------------------------------------------------------------------------------

namespace {

// Steps a box must come out the same before it joins a cell of still boxes.
constexpr uint16_t kStillSteps = 30;
// The side of a cell's ground square, in world units.
constexpr float kCellSize = 32.0f;

} // namespace

void VisibilitySystem::Cell::Take(const Bounds& box, bool first) {
    for (int axis = 0; axis < 3; ++axis) {
        const float boxLo = box.center[axis] - box.extents[axis];
        const float boxHi = box.center[axis] + box.extents[axis];
        lo[axis] = first ? boxLo : std::min(lo[axis], boxLo);
        hi[axis] = first ? boxHi : std::max(hi[axis], boxHi);
    }
}

void VisibilitySystem::Loose::Reserve(size_t n) {
    n += 3; // TestAll reads four boxes at a time
    if (slot.size() < n) {
        for (std::vector<float>* v : {&cx, &cy, &cz, &ex, &ey, &ez}) {
            v->resize(n);
        }
        slot.resize(n);
        inside.resize(n);
    }
}

VisibilitySystem::~VisibilitySystem() {
    // Whatever is still watched stops being so: its transform may outlive the system.
    for (Group& group : m_groups) {
        group.object->transform().Watch(nullptr, 0);
        group.object->transform().TakeChangeNotice();
    }
    // So are the components' local boxes.
    for (Slot& slot : m_slots) {
        if (slot.component != nullptr) {
            slot.component->m_system = nullptr;
        }
    }
}

void VisibilitySystem::Place(size_t slot, BoundsComponent& bounds) {
    m_slots[slot] = Slot{};
    m_slots[slot].component = &bounds;
    m_slots[slot].object = &bounds.gameObject();
    m_boxes[slot] = Box{};
    m_shown[slot] = bounds.m_visible;
    m_live[slot] = bounds.gameObject().ActiveInHierarchy();
    bounds.m_slot = static_cast<uint32_t>(slot);
    List(slot);
}

// The slot's component and box go to `to` (a hole or a new slot); `from` is left as it was.
// Neither stays in a cell: the moved box joins one again once it has kept still.
void VisibilitySystem::MoveSlot(size_t to, size_t from) {
    Unsettle(to);
    Unsettle(from);
    const bool listed = m_slots[to].listed;
    m_slots[to] = m_slots[from];
    m_slots[to].listed = listed;
    List(to);
    m_slots[to].stillSteps = 0;
    m_slots[to].component->m_slot = static_cast<uint32_t>(to);
    m_boxes[to] = m_boxes[from];
    m_shown[to] = m_shown[from];
    m_live[to] = m_live[from];
    m_slotGroup[to] = m_slotGroup[from];
}

void VisibilitySystem::MakeHole(size_t slot) {
    Unsettle(slot);
    const bool listed = m_slots[slot].listed; // the walk drops it
    m_slots[slot] = Slot{};
    m_slots[slot].listed = listed;
    m_live[slot] = 0;
    m_shown[slot] = 0;
    ++m_holes;
}

// Removals leave holes and a group that gains a component moves to the end; once holes are the
// greater part, the slots are laid out again in the groups' order (and the cells start afresh).
void VisibilitySystem::CompactIfSparse() {
    if (m_holes < 64 || m_holes * 2 < m_slots.size()) {
        return;
    }
    std::vector<Slot> slots;
    std::vector<Box> boxes;
    std::vector<uint8_t> shown;
    std::vector<uint8_t> live;
    std::vector<uint32_t> slotGroup;
    slots.reserve(m_slots.size() - m_holes);
    boxes.reserve(m_slots.size() - m_holes);
    shown.reserve(m_slots.size() - m_holes);
    live.reserve(m_slots.size() - m_holes);
    slotGroup.reserve(m_slots.size() - m_holes);
    for (Group& group : m_groups) {
        const size_t first = slots.size();
        for (uint32_t k = 0; k < group.count; ++k) {
            const size_t from = group.first + k;
            slots.push_back(m_slots[from]);
            slots.back().cell = -1;
            slots.back().stillSteps = 0;
            slots.back().listed = true;
            slots.back().component->m_slot = static_cast<uint32_t>(slots.size() - 1);
            boxes.push_back(m_boxes[from]);
            shown.push_back(m_shown[from]);
            live.push_back(m_live[from]);
            slotGroup.push_back(static_cast<uint32_t>(&group - m_groups.data()));
        }
        group.first = static_cast<uint32_t>(first);
    }
    m_slots = std::move(slots);
    m_boxes = std::move(boxes);
    m_shown = std::move(shown);
    m_live = std::move(live);
    m_slotGroup = std::move(slotGroup);
    m_inside.assign(m_slots.size(), 0);
    m_walk.resize(m_slots.size());
    for (size_t i = 0; i < m_walk.size(); ++i) {
        m_walk[i] = static_cast<uint32_t>(i);
    }
    m_holes = 0;
    m_cells.clear();
    m_cellAt.clear();
    m_dirtyCells.clear();
}

void VisibilitySystem::Settle(size_t slot) {
    const Bounds world = m_boxes[slot].World();
    const float box[6] = {world.center.x,  world.center.y,  world.center.z,
                          world.extents.x, world.extents.y, world.extents.z};
    for (float v : box) {
        if (!std::isfinite(v)) {
            return; // tested on its own, always
        }
    }
    auto square = [](float v) {
        return static_cast<int64_t>(std::floor(std::clamp(v / kCellSize, -1.0e6f, 1.0e6f)));
    };
    const int64_t key = square(box[0]) * 4000000 + square(box[2]);
    auto [at, added] = m_cellAt.emplace(key, static_cast<int32_t>(m_cells.size()));
    if (added) {
        m_cells.emplace_back();
    }
    Cell& cell = m_cells[static_cast<size_t>(at->second)];
    cell.Take(world, cell.slots.empty());
    m_slots[slot].cell = at->second;
    m_boxes[slot].cellPos = static_cast<uint32_t>(cell.slots.size());
    cell.slots.push_back(static_cast<uint32_t>(slot));
}

void VisibilitySystem::Unsettle(size_t slot) {
    Slot& s = m_slots[slot];
    if (s.cell < 0) {
        return;
    }
    Cell& cell = m_cells[static_cast<size_t>(s.cell)];
    const uint32_t last = cell.slots.back();
    const uint32_t pos = m_boxes[slot].cellPos;
    cell.slots[pos] = last;
    m_boxes[last].cellPos = pos;
    cell.slots.pop_back();
    if (!cell.dirty) {
        cell.dirty = true;
        m_dirtyCells.push_back(s.cell);
    }
    s.cell = -1;
    s.stillSteps = 0;
}

void VisibilitySystem::RefreshCells() {
    for (int32_t index : m_dirtyCells) {
        Cell& cell = m_cells[static_cast<size_t>(index)];
        cell.dirty = false;
        for (size_t k = 0; k < cell.slots.size(); ++k) {
            cell.Take(m_boxes[cell.slots[k]].World(), k == 0);
        }
    }
    m_dirtyCells.clear();
}

void VisibilitySystem::Add(BoundsComponent& bounds) {
    if (bounds.m_system == this) {
        return;
    }
    bounds.m_system = this;
    bounds.m_visible = false;
    GameObject* object = &bounds.gameObject();
    auto found = m_groupOf.find(object->GetInstanceID());
    if (found == m_groupOf.end()) {
        object->transform().Watch(&m_changes, static_cast<uint32_t>(m_groups.size()));
        m_groupOf.emplace(object->GetInstanceID(), m_groups.size());
        m_groups.push_back({object, static_cast<uint32_t>(m_slots.size()), 0, false});
        found = m_groupOf.find(object->GetInstanceID());
    }
    Group& group = m_groups[found->second];
    if (group.count != 0 && group.first + group.count != m_slots.size()) {
        // Its slots are followed by others': they move to the end, where the new one can join.
        const size_t from = group.first;
        group.first = static_cast<uint32_t>(m_slots.size());
        for (uint32_t k = 0; k < group.count; ++k) {
            const size_t to = m_slots.size();
            m_slots.emplace_back();
            m_boxes.emplace_back();
            m_shown.push_back(0);
            m_live.push_back(0);
            m_slotGroup.push_back(0);
            MoveSlot(to, from + k);
            MakeHole(from + k);
        }
    }
    const size_t slot = m_slots.size();
    m_slots.emplace_back();
    m_boxes.emplace_back();
    m_shown.push_back(0);
    m_live.push_back(0);
    m_slotGroup.push_back(static_cast<uint32_t>(found->second));
    Place(slot, bounds);
    ++group.count;
    m_inside.resize(m_slots.size(), 0);
    CompactIfSparse();
}

void VisibilitySystem::Remove(BoundsComponent& bounds) {
    if (bounds.m_system != this) {
        return;
    }
    bounds.m_system = nullptr;
    auto found = m_groupOf.find(bounds.gameObject().GetInstanceID());
    if (found == m_groupOf.end()) {
        return;
    }
    const size_t index = found->second;
    Group& group = m_groups[index];
    const size_t slot = bounds.m_slot;
    if (slot < group.first || slot >= group.first + group.count || m_slots[slot].component != &bounds) {
        return;
    }
    // The group's last slot fills the gap, so its slots stay side by side.
    const size_t last = group.first + group.count - 1;
    if (slot != last) {
        MoveSlot(slot, last);
    }
    MakeHole(last);
    --group.count;
    if (group.count != 0) {
        // Its state may have been the removed box's: the step looks at the group again.
        m_shown[group.first] = kShownUnknown;
    } else {
        // Its object is watched no more, and a notice it left is taken back: the object may be on
        // its way out.
        Transform& transform = group.object->transform();
        if (transform.ChangeNoticed()) {
            auto notice = std::find(m_changes.begin(), m_changes.end(), static_cast<uint32_t>(index));
            if (notice != m_changes.end()) {
                *notice = m_changes.back();
                m_changes.pop_back();
            }
            transform.TakeChangeNotice();
        }
        transform.Watch(nullptr, 0);
        m_groupOf.erase(found);
        const size_t lastGroup = m_groups.size() - 1;
        if (index != lastGroup) {
            // The last group takes its place, and its number, also in a notice it left.
            Group& moved = m_groups[index];
            moved = m_groups[lastGroup];
            m_groupOf[moved.object->GetInstanceID()] = index;
            for (uint32_t k = 0; k < moved.count; ++k) {
                m_slotGroup[moved.first + k] = static_cast<uint32_t>(index);
            }
            Transform& transform = moved.object->transform();
            transform.Watch(&m_changes, static_cast<uint32_t>(index));
            if (transform.ChangeNoticed()) {
                std::replace(m_changes.begin(), m_changes.end(), static_cast<uint32_t>(lastGroup),
                             static_cast<uint32_t>(index));
            }
        }
        m_groups.pop_back();
    }
    CompactIfSparse();
}

void VisibilitySystem::LocalBoundsWritten(BoundsComponent& bounds) {
    const size_t slot = bounds.m_slot;
    if (bounds.m_system != this || slot >= m_slots.size() || m_slots[slot].component != &bounds) {
        return;
    }
    m_slots[slot].recheck = true;
    List(slot);
}

// ---- the step ----------------------------------------------------------------------------------

namespace {

// A frustum's planes by coordinate, with the absolute values the box radius is made of.
struct Planes {
    float px[6], py[6], pz[6], pw[6], ax[6], ay[6], az[6];

    explicit Planes(const Frustum& f) {
        for (int p = 0; p < 6; ++p) {
            px[p] = f.planes[p].x;
            py[p] = f.planes[p].y;
            pz[p] = f.planes[p].z;
            pw[p] = f.planes[p].w;
            ax[p] = std::fabs(f.planes[p].x);
            ay[p] = std::fabs(f.planes[p].y);
            az[p] = std::fabs(f.planes[p].z);
        }
    }
};

enum class Side { Out, In, Edge };

// Where a box holding a cell's boxes lies against a frustum, such that every box inside it gets
// the same answer from Frustum::Intersects: Out when one plane has the whole box behind it, In
// when every plane has it wholly in front, both by a margin far beyond the rounding of either
// sum (the terms' size times 1e-4, against errors of a few parts in 10^7; the cell's box is
// grown by more than the rounding of its corners). Anything closer is an Edge, whose boxes are
// tested one by one; so are non-finite planes, which fail both comparisons.
Side Classify(const Planes& f, const float lo[3], const float hi[3]) {
    float c[3], e[3];
    for (int axis = 0; axis < 3; ++axis) {
        c[axis] = (lo[axis] + hi[axis]) * 0.5f;
        e[axis] = (hi[axis] - lo[axis]) * 0.5f + 1.0e-5f * (std::fabs(lo[axis]) + std::fabs(hi[axis]));
    }
    bool in = true;
    for (int p = 0; p < 6; ++p) {
        const float dx = f.px[p] * c[0];
        const float dy = f.py[p] * c[1];
        const float dz = f.pz[p] * c[2];
        const float distance = dx + dy + dz + f.pw[p];
        const float radius = f.ax[p] * e[0] + f.ay[p] * e[1] + f.az[p] * e[2];
        const float size = std::fabs(dx) + std::fabs(dy) + std::fabs(dz) + std::fabs(f.pw[p]) + radius;
        const float margin = 1.0e-4f * size + 1.0e-30f;
        if (distance + radius < -margin) {
            return Side::Out;
        }
        in = in && distance - radius > margin;
    }
    return in ? Side::In : Side::Edge;
}

// Four boxes at a time.
using lanes::AllLanes;
using lanes::F4;
using lanes::I4;
using lanes::LaneBits;
using lanes::Load;

// inside[i] = the box i meets the frustum: the same sums in the same order as
// Frustum::Intersects, four boxes at once; a box is out when it lies wholly behind one plane, so
// four that are all out already skip the planes left. The arrays are read up to three boxes
// past n (Loose::Reserve leaves room), whose answers are not stored.
void TestAll(const Planes& f, const float* cx, const float* cy, const float* cz, const float* ex,
             const float* ey, const float* ez, uint8_t* inside, size_t n) {
    for (size_t i = 0; i < n; i += 4) {
        const F4 x = Load(cx + i);
        const F4 y = Load(cy + i);
        const F4 z = Load(cz + i);
        const F4 sx = Load(ex + i);
        const F4 sy = Load(ey + i);
        const F4 sz = Load(ez + i);
        I4 out = {0, 0, 0, 0};
        for (int p = 0; p < 6; ++p) {
            const F4 distance = f.px[p] * x + f.py[p] * y + f.pz[p] * z + f.pw[p];
            const F4 radius = f.ax[p] * sx + f.ay[p] * sy + f.az[p] * sz;
            out |= distance + radius < 0.0f;
            if (AllLanes(out)) {
                break;
            }
        }
        for (size_t k = 0; k < 4 && i + k < n; ++k) {
            inside[i + k] = out[k] == 0 ? 1 : 0;
        }
    }
}

} // namespace

void VisibilitySystem::TestBoxes() {
    std::fill(m_inside.begin(), m_inside.end(), uint8_t{0});
    RefreshCells();
    uint8_t* const inside = m_inside.data();
    const size_t moving = m_loose.count;
    for (const Frustum& frustum : m_frusta) {
        const Planes f(frustum);
        m_loose.count = moving;
        for (const Cell& cell : m_cells) {
            if (cell.slots.empty()) {
                continue;
            }
            switch (Classify(f, cell.lo, cell.hi)) {
            case Side::Out:
                break;
            case Side::In:
                for (const uint32_t *i = cell.slots.data(), *end = i + cell.slots.size(); i != end; ++i) {
                    inside[*i] = 1;
                }
                break;
            case Side::Edge: {
                Loose::Adder loose = m_loose.Start();
                for (uint32_t i : cell.slots) {
                    loose.Add(i, m_boxes[i]);
                }
                m_loose.Done(loose);
                break;
            }
            }
        }
        const size_t n = m_loose.count;
        TestAll(f, m_loose.cx.data(), m_loose.cy.data(), m_loose.cz.data(), m_loose.ex.data(),
                m_loose.ey.data(), m_loose.ez.data(), m_loose.inside.data(), n);
        const uint32_t* const slot = m_loose.slot.data();
        const uint8_t* const looseInside = m_loose.inside.data();
        for (size_t k = 0; k < n; ++k) {
            inside[slot[k]] |= looseInside[k];
        }
    }
}

// The hot part of a remade box (most boxes remade are those of walking characters, loose ones):
// inlined where boxes are remade, with leaving a cell out of line.
inline void VisibilitySystem::Store(size_t i, const Bounds& box) {
    Box& world = m_boxes[i];
    if (std::memcmp(&box.center, world.center, sizeof(Vector3)) != 0 ||
        std::memcmp(&box.extents, world.extents, sizeof(Vector3)) != 0) {
        std::memcpy(world.center, &box.center, sizeof(Vector3));
        std::memcpy(world.extents, &box.extents, sizeof(Vector3));
        Slot& s = m_slots[i];
        if (s.cell >= 0) [[unlikely]] {
            Unsettle(i);
            List(i);
        }
        s.stillSteps = 0;
    }
}

void VisibilitySystem::Refresh(size_t i) {
    Slot& s = m_slots[i];
    s.recheck = false;
    const Transform& t = s.object->transform();
    const uint64_t stamp = t.WorldMatrixStamp();
    const Bounds local = s.component->localBounds.Get();
    if (stamp != s.stamp || std::memcmp(&local, &s.local, sizeof(Bounds)) != 0) {
        s.stamp = stamp;
        s.local = local;
        Store(i, local.Transformed(t.LocalToWorldMatrix()));
    }
}

void VisibilitySystem::TakeChangeNotices() {
    // A notice's object and transform are asked for a few notices ahead, so that the reads
    // overlap instead of waiting on each in turn. The boxes of an object are made together, from
    // one look at its transform.
    const size_t count = m_changes.size();
    for (size_t k = 0; k < count; ++k) {
        if (k + kPrefetchAhead < count) {
            m_groups[m_changes[k + kPrefetchAhead]].object->PrefetchActiveAndPose();
        }
        const Group& group = m_groups[m_changes[k]];
        Transform& transform = group.object->transform();
        transform.TakeChangeNotice();
        const uint8_t live = group.object->ActiveInHierarchy() ? 1 : 0;
        const uint32_t end = group.first + group.count;
        if (live == 0) {
            std::fill(m_live.begin() + group.first, m_live.begin() + end, uint8_t{0});
            continue;
        }
        const uint64_t stamp = transform.WorldMatrixStamp();
        const BoundsCarrier carrier(transform.LocalToWorldMatrix());
        for (uint32_t i = group.first; i < end; ++i) {
            m_live[i] = 1;
            Slot& s = m_slots[i];
            if (s.recheck) {
                Refresh(i);
            } else if (s.stamp != stamp) {
                // The box made anew from the kept local box, compared and kept as vector rows
                // (bit for bit, as memcmp compares; lane 3 is not part of the box).
                s.stamp = stamp;
                F4 center;
                F4 extents;
                carrier.Carry(s.local, center, extents);
                Box& box = m_boxes[i];
                F4 oldCenter;
                F4 oldExtents;
                std::memcpy(&oldCenter, box.center, sizeof(F4));
                std::memcpy(&oldExtents, box.extents, sizeof(F4));
                const I4 same = (reinterpret_cast<I4>(center) == reinterpret_cast<I4>(oldCenter)) &
                                (reinterpret_cast<I4>(extents) == reinterpret_cast<I4>(oldExtents));
                if ((LaneBits(same) & 7) != 7) {
                    std::memcpy(box.center, &center, sizeof(F4));
                    std::memcpy(box.extents, &extents, sizeof(F4));
                    if (s.cell >= 0) [[unlikely]] {
                        Unsettle(i);
                    }
                    s.stillSteps = 0;
                }
            }
            if (s.cell < 0) {
                List(i);
            }
        }
    }
    m_changes.clear();
}

void VisibilitySystem::Step(const std::vector<Camera*>& cameras) {
    m_frusta.clear();
    for (const Camera* camera : cameras) {
        if (camera->IsWorldCamera()) {
            m_frusta.push_back(
                Frustum::FromMatrix(camera->ProjectionMatrix() * camera->WorldToCameraMatrix()));
        }
    }
    m_notices.clear();

    // Bring every world box up to date. Only the objects that left a notice since the last step
    // (they moved, something above them did, or they were shown or hidden) have their active
    // state and transform read again, and their boxes made first.
    TakeChangeNotices();
    // Then the slots that can change or are tested on their own: those whose local box was
    // written, new ones, and those not in a cell. Most boxes (the buildings) keep theirs and,
    // once they have kept still for a while, sit in a cell, out of the walk; the rest are
    // gathered to be tested one by one.
    // (The arrays are read through plain pointers: the byte stores in these loops could alias a
    // vector's own fields, which would have them read again at every slot.)
    const size_t slotCount = m_slots.size();
    m_loose.Reserve(slotCount);
    m_loose.count = 0;
    Slot* const slots = m_slots.data();
    const uint8_t* const live = m_live.data();
    uint32_t* const walk = m_walk.data();
    const size_t walkCount = m_walk.size();
    size_t kept = 0;
    const Box* const boxes = m_boxes.data();
    Loose::Adder loose = m_loose.Start();
    for (size_t k = 0; k < walkCount; ++k) {
        const uint32_t i = walk[k];
        Slot& s = slots[i];
        if (live[i] == 0) {
            s.listed = false; // a hole, or hidden: listed again when shown
            continue;
        }
        if (s.recheck) {
            Refresh(i);
        }
        if (s.cell < 0) {
            if (s.stillSteps < kStillSteps) {
                ++s.stillSteps;
            } else {
                Settle(i);
            }
        }
        if (s.cell < 0) {
            loose.Add(i, boxes[i]);
            walk[kept++] = i;
        } else {
            s.listed = false;
        }
    }
    m_loose.Done(loose);
    m_walk.resize(kept);
    TestBoxes();

    // The groups in their order, so that the notices keep it. Only a group with a slot whose
    // answer differs from what it shows can change (a group's state is that of its slots, and a
    // removal marks the group's first slot as unknown), so those are found first, sixteen slots
    // at a time, and the others passed over.
    const uint8_t* const inside = m_inside.data();
    uint8_t* const shown = m_shown.data();
    m_touched.clear();
    auto touch = [&](size_t from, size_t to) {
        for (size_t k = from; k < to; ++k) {
            if (inside[k] != shown[k]) {
                m_touched.push_back(m_slotGroup[k]);
            }
        }
    };
    size_t i = 0;
    for (; i + 16 <= slotCount; i += 16) {
        uint64_t in[2];
        uint64_t was[2];
        std::memcpy(in, inside + i, sizeof(in));
        std::memcpy(was, shown + i, sizeof(was));
        if (((in[0] ^ was[0]) | (in[1] ^ was[1])) != 0) {
            touch(i, i + 16);
        }
    }
    touch(i, slotCount);
    std::sort(m_touched.begin(), m_touched.end());
    m_touched.erase(std::unique(m_touched.begin(), m_touched.end()), m_touched.end());
    for (uint32_t index : m_touched) {
        if (index >= m_groups.size()) {
            continue; // a hole's leftover number (holes show nothing, so none is expected)
        }
        Group& group = m_groups[index];
        const uint32_t first = group.first;
        const uint32_t count = group.count;
        if (live[first] == 0) {
            continue; // inactive: not tested, keeps its state
        }
        bool visible = false;
        for (uint32_t i = first; i < first + count; ++i) {
            const uint8_t in = inside[i] != 0 ? 1 : 0;
            if (shown[i] != in) {
                shown[i] = in;
                slots[i].component->m_visible = in != 0;
            }
            visible = visible || in != 0;
        }
        if (visible != group.visible) {
            group.visible = visible;
            m_notices.push_back({Ref<GameObject>(group.object), visible});
        }
    }
    // Hooks may show, hide or destroy anything, so the notices are sent after every test.
    for (size_t i = 0; i < m_notices.size(); ++i) {
        GameObject* object = m_notices[i].object.Get();
        const bool visible = m_notices[i].visible;
        if (object == nullptr) {
            continue;
        }
        const auto& components = object->Components();
        for (size_t k = 0; k < components.size(); ++k) {
            if (!object->IsAlive() || !object->ActiveInHierarchy()) {
                break;
            }
            Component* c = components[k].get();
            if (c == nullptr || !c->IsAlive()) {
                continue;
            }
            if (visible) {
                c->OnBecameVisible();
            } else {
                c->OnBecameInvisible();
            }
        }
    }
    m_notices.clear();
}

bool VisibilitySystem::IsVisible(const GameObject& object) const {
    auto found = m_groupOf.find(object.GetInstanceID());
    return found != m_groupOf.end() && m_groups[found->second].visible;
}

} // namespace dv
