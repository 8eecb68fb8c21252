// Visibility: which objects are inside the view of some world camera, with notices on change.
//
// Runs in FrameStage::Visibility, after LateUpdate. Every bounds component (renderers and
// visibility probes, BoundsComponent.h) on an active object is tested against the view volume
// of every enabled world camera (Camera.h). An object counts as visible when any of its own
// bounds components is; when that changes, OnBecameVisible or OnBecameInvisible goes to every
// component of that object (disabled ones too, as for trigger notices) — never to its parent
// or children, which answer for their own bounds. Objects start as not visible, so the first
// step that sees one sends OnBecameVisible. With no world camera nothing is visible.
//
// An inactive object is not tested and keeps its state; when it is shown again it is tested at
// the next step and notified if the state differs (a pooled model shown off screen hears
// OnBecameInvisible, one shown on screen after being hidden off screen hears OnBecameVisible).
#pragma once

#include "platform/core/GameObject.h"
#include "platform/core/Matrix4x4.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"
#include "platform/world/Bounds.h"

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace dv {

class BoundsComponent;
class Camera;

// The six planes of a camera's view volume, pointing inwards.
struct Frustum {
    std::array<Vector4, 6> planes;

    static Frustum FromMatrix(const Matrix4x4& viewProjection);
    // Conservative: a box near a corner of the volume may count as inside.
    bool Intersects(const Bounds& box) const;
};

class VisibilitySystem {
public:
    VisibilitySystem() = default;
    VisibilitySystem(const VisibilitySystem&) = delete;
    VisibilitySystem& operator=(const VisibilitySystem&) = delete;
    ~VisibilitySystem();

    void Add(BoundsComponent& bounds);
    void Remove(BoundsComponent& bounds);
    // The component's local box was written: the next step reads it again.
    void LocalBoundsWritten(BoundsComponent& bounds);

    // Tests everything against these cameras and sends the notices of what changed.
    void Step(const std::vector<Camera*>& cameras);

    // The object's state as of the last step (false for objects without bounds).
    bool IsVisible(const GameObject& object) const;

private:
    // An object and its bounds components, which sit together in m_slots[first, first + count).
    struct Group {
        GameObject* object;
        uint32_t first;
        uint32_t count;
        bool visible = false;
    };
    // One bounds component and what its world box was made from. A slot without a component is
    // a hole left by a removal. The object's transform is watched (Transform::Watch) and the
    // component's local box tells when it is written (LocalBounds): only a slot whose object has a
    // change notice reads the transform's stamp, only a new slot or one whose box was written
    // reads the component's box; the others make their world box from `local`.
    struct Slot {
        BoundsComponent* component = nullptr;
        GameObject* object = nullptr;
        uint64_t stamp = 0;      // Transform::WorldMatrixStamp() the box was made at; 0: none yet
        Bounds local;            // the component's localBounds it was made from
        int32_t cell = -1;       // the cell of still boxes holding this one, -1: none
        uint16_t stillSteps = 0; // steps in a row its box came out the same
        bool recheck = true;     // the local box and the stamp are to be read again (new, or written)
        bool listed = false;     // in m_walk
    };
    // The rest of a slot, read when its box is made, joins or leaves a cell or is tested alone.
    // The world box is kept as two rows of four floats, as vector code makes it: the centre in
    // lanes 0-2 of `center`, the half-size in lanes 0-2 of `extents` (lane 3 of either is not
    // part of the box, whatever it holds).
    struct Box {
        float center[4] = {0, 0, 0, 0};
        float extents[4] = {0, 0, 0, 0};
        uint32_t cellPos = 0; // its place in the cell's list
        Bounds World() const {
            Bounds b;
            b.center = {center[0], center[1], center[2]};
            b.extents = {extents[0], extents[1], extents[2]};
            return b;
        }
    };
    // The boxes to test one by one this step, by coordinate, so that the plane tests run over
    // plain arrays of floats: moving ones, then those of cells on the edge of a view.
    struct Loose {
        std::vector<float> cx, cy, cz, ex, ey, ez;
        std::vector<uint32_t> slot;
        std::vector<uint8_t> inside;
        size_t count = 0;
        void Reserve(size_t n);
        // Adding through plain pointers, so that a loop adding many keeps them in registers
        // (through the vectors, every store could move them, as far as the compiler knows).
        struct Adder {
            float *cx, *cy, *cz, *ex, *ey, *ez;
            uint32_t* slot;
            size_t count;
            void Add(uint32_t i, const Box& b) {
                cx[count] = b.center[0];
                cy[count] = b.center[1];
                cz[count] = b.center[2];
                ex[count] = b.extents[0];
                ey[count] = b.extents[1];
                ez[count] = b.extents[2];
                slot[count] = i;
                ++count;
            }
        };
        // Valid until Done, with no other Add in between.
        Adder Start() {
            return {cx.data(), cy.data(), cz.data(), ex.data(), ey.data(), ez.data(), slot.data(), count};
        }
        void Done(const Adder& adder) { count = adder.count; }
    };
    // Boxes that kept still for a while (the buildings), gathered by ground area: a cell wholly
    // outside a camera's view, or wholly inside it, settles all of them at once.
    struct Cell {
        std::vector<uint32_t> slots;
        float lo[3] = {0, 0, 0};
        float hi[3] = {0, 0, 0};
        bool dirty = false; // lo and hi are to be made again from the boxes
        // Grows lo and hi to hold `box` (`first`: they hold only it).
        void Take(const Bounds& box, bool first);
    };
    struct Notice {
        Ref<GameObject> object;
        bool visible;
    };

    void Place(size_t slot, BoundsComponent& bounds);
    // Takes the notices the watched transforms left: their slots' active state is read again and
    // the boxes of the active ones made again where their stamps or local boxes changed.
    void TakeChangeNotices();
    // Makes the slot's world box again if its stamp or local box differ from what it was made of.
    void Refresh(size_t slot);
    // Sets the slot's world box to `box`; a box that changed leaves its cell.
    void Store(size_t slot, const Bounds& box);
    // Puts the slot in m_walk unless it is there.
    void List(size_t slot) {
        if (!m_slots[slot].listed) {
            m_slots[slot].listed = true;
            m_walk.push_back(static_cast<uint32_t>(slot));
        }
    }
    void MoveSlot(size_t to, size_t from);
    void MakeHole(size_t slot);
    void CompactIfSparse();
    void Settle(size_t slot);
    void Unsettle(size_t slot);
    void RefreshCells();
    // m_inside[i] = the box in slot i meets some frustum.
    void TestBoxes();

    std::vector<Group> m_groups;               // in the order the notices go out
    std::unordered_map<int, size_t> m_groupOf; // object instance id -> index in m_groups
    // Side by side, by slot: the slot, its box, whether it meets a view this step, whether its
    // object is active (its box tested; as of the last notice), and its component's IsVisible()
    // (kept here to spare reading the component).
    std::vector<Slot> m_slots;
    std::vector<Box> m_boxes;
    std::vector<uint8_t> m_inside;
    std::vector<uint8_t> m_live;
    std::vector<uint8_t> m_shown;      // or kShownUnknown: the group's state is to be worked out again
    std::vector<uint32_t> m_slotGroup; // by slot: its group's index (any for a hole)
    std::vector<uint32_t> m_touched;   // the groups this step looks at
    // The slots the step walks: every slot of an active object that is in no cell, every slot to
    // be read again, and some that are neither any more (holes, hidden objects, settled boxes),
    // which the walk drops.
    std::vector<uint32_t> m_walk;
    static constexpr uint8_t kShownUnknown = 2;
    size_t m_holes = 0;
    std::vector<Cell> m_cells;
    std::unordered_map<int64_t, int32_t> m_cellAt; // ground square -> index in m_cells
    std::vector<int32_t> m_dirtyCells;
    Loose m_loose;
    std::vector<Frustum> m_frusta;
    std::vector<Notice> m_notices;
    // Filled by the watched transforms (one per group's object, its number the group's index),
    // emptied by each step.
    Transform::ChangeList m_changes;
};

} // namespace dv
