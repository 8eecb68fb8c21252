// The physics world: trigger contacts between colliders and ray casts.
//
// One world exists per engine (WorldSystems.h attaches it). Each frame, in FrameStage::Triggers
// (after Start, before Update), it takes the colliders as they stand, finds the overlapping
// pairs and delivers what changed since the last step:
//
//   - contacts that ended  -> OnTriggerExit(other)   on the components of both objects
//   - contacts that began  -> OnTriggerEnter(other)
//   - contacts that go on  -> OnTriggerStay(other)
//
// in that order, each pair once per step, first to the components of the pair's first collider
// (the one created first) and then to the other's. As in common engines, the notices go to
// every component of the object, also to disabled ones, so a component can switch itself back
// on in response. A contact counts when the two layers touch in the layer-contact matrix and at
// least one of the two colliders is a trigger; two colliders of the same object never touch.
//
// A collider that leaves the world (disabled, its object deactivated, or destroyed) ends its
// contacts silently: neither side hears OnTriggerExit, and a notice already found in this step
// for it is dropped. When it comes back while still overlapping, OnTriggerEnter is sent again.
// A hook may disable, hide or destroy anything; later notices of the step see that.
//
// Pairs are found in three ways. Moving colliders no wider than a typical one (nearly all of
// them) are swept: their boxes are kept sorted along x from step to step, and each is compared
// with those that begin before it ends (a step with more than kMostSwept of them, a dense crowd,
// enters them in a uniform grid of cells about as wide as they are instead). Static ones and
// moving ones wider than that go into a uniform grid (UniformGrid.h) rebuilt each step, with
// cells that follow their sizes; the rare collider too big even for that is tested against every
// other. The sweep and the grids know each collider's layer and the layers it touches, so two
// colliders whose layers do not touch (members of one crowd) are never even paired; only layers
// that touch are given to the exact shape test, and each collider is posed once per step
// (PosedShape): its shape is kept while nothing it is made from changes, and one that only moved
// is placed anew from the kept parts, which gives the same floats. Colliders whose layer touches
// no layer are skipped entirely (layer 0 by default).
#pragma once

#include "platform/core/Mathf.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"
#include "platform/world/Bounds.h"
#include "platform/world/Collider.h"
#include "platform/world/CollisionShapes.h"
#include "platform/world/LayerContacts.h"
#include "platform/world/UniformGrid.h"

#include <cstdint>
#include <vector>

namespace dv {

class GameObject;
class Transform;

struct RaycastHit {
    Collider* collider = nullptr; // valid for the rest of the frame
    Vector3 point;
    Vector3 normal;
    float distance = 0.0f;

    GameObject& gameObject() const;
    Transform& transform() const;
};

constexpr uint32_t kAllLayers = 0xffffffffu;

class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The world of the running engine.
    static PhysicsWorld& Current();

    void Add(Collider& collider);
    void Remove(Collider& collider);

    // Finds the contacts of this step and delivers the changes (see above).
    void Step();

    // Every collider hit by the ray, nearest first. `direction` need not be unit length (a zero
    // direction hits nothing); `maxDistance` may be infinite. Triggers are included; the layer
    // mask picks the colliders' layers (bit i = layer i). A collider whose shape holds the origin
    // is hit at distance 0.
    void RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance, uint32_t layerMask,
                    std::vector<RaycastHit>& out) const;
    // The same ray against one collider of this world, with the shape the world keeps for it:
    // true, with the hit RaycastAll would report for it, when the ray meets it. False when it
    // misses or the collider is not in this world (disabled, inactive or another world's).
    bool Raycast(const Collider& collider, const Vector3& origin, const Vector3& direction, float maxDistance,
                 RaycastHit& hit) const;

    LayerContactMatrix& Contacts() { return m_matrix; }
    const LayerContactMatrix& Contacts() const { return m_matrix; }

    size_t ColliderCount() const { return m_colliders.size(); }
    size_t ContactCount() const { return m_contacts.size(); }
    // Pairs given to the exact test in the last step (for benchmarks and tuning).
    size_t LastCandidateCount() const { return m_candidates; }
    float LastCellSize() const { return m_cellSize; }

    // Wall-clock time of each part of the last step, in microseconds.
    struct StepTimes {
        double shapes = 0;   // colliders' world shapes and bounds
        double grids = 0;    // the broad-phase grids
        double pairs = 0;    // candidate pairs and the exact tests
        double delivery = 0; // contacts compared with the last step's, notices delivered
    };
    const StepTimes& LastStepTimes() const { return m_times; }

private:
    struct Entry {
        Collider* collider;
        const WorldShape* shape; // the collider's kept shape, unchanged until the next step
        Bounds aabb;
        uint32_t touchMask;
        int layer;
        bool trigger;
        bool isStatic;
        float width; // of the box over the ground, its wider side
        const GameObject* object;
    };
    struct Contact {
        uint64_t key; // both instance ids, lower first
        Collider* a;
        Collider* b;
        bool operator<(const Contact& o) const { return key < o.key; }
    };
    enum class Notice : uint8_t { Exit, Enter, Stay };
    struct Event {
        Notice notice;
        Collider* a;
        Collider* b;
        uint32_t serialA;
        uint32_t serialB;
    };

    // What a kept shape was made from: each transform up the chain with its Version()
    // (re-parenting changes the version too), and the collider's shape settings. For chains of
    // up to kMaxRigidDepth transforms also their local rotations and scales, and the parts of
    // the shape they give: a collider that only moved (as most moving ones do from one step to
    // the next) is then placed anew from them instead of being made again.
    static constexpr int kMaxPosedDepth = 8; // deeper hierarchies are posed on every call
    static constexpr int kMaxRigidDepth = 4;
    // Laid out for the common check, a collider and its own transform unchanged: the settings
    // and the first link share the first 64 bytes.
    struct alignas(64) PoseKey {
        struct Link {
            const Transform* transform;
            uint32_t version;
        };
        int depth = -1; // -1: nothing kept
        int settingCount = 0;
        float settings[8] = {}; // the unused ones zero
        Link chain[kMaxPosedDepth];
        Quaternion rotations[kMaxRigidDepth];
        Vector3 scales[kMaxRigidDepth];
        Collider::RigidParts parts;
    };
    // The world shape of the collider in `slot`, kept from the last call while nothing it is made
    // from has changed. Kept by slot, next to the other colliders', and moved along with its
    // collider when slots change; a slot is only ever read and refreshed by one thread at a time.
    const WorldShape& PosedShape(size_t slot) const;

    void Gather();
    void BuildGrids();
    // Brings m_sweep to this step's swept entries (m_fineIds), sorted by minX.
    void BuildSweep();
    // Enters this step's small moving entries (m_fineIds) in m_fine, when there are too many for
    // the sweep.
    void BuildFineGrid();
    void FindPairs();
    // Tests one candidate pair; a touching one goes to `found`.
    static void TryPair(const Entry& x, const Entry& y, std::vector<Contact>& found, size_t& candidates);
    // The pairs met from the small moving entries [begin, end) (positions in m_sweep, or in m_fine
    // when the step has too many for the sweep).
    void FindMovingPairs(size_t begin, size_t end, std::vector<Contact>& found, size_t& candidates) const;
    void RayChunk(size_t begin, size_t end, const Vector3& origin, const Vector3& dir, float maxDistance,
                  uint32_t layerMask, std::vector<RaycastHit>& out) const;
    void Diff();
    void Deliver();
    void Send(GameObject& object, Notice notice, Collider& other, const Event& event);
    bool StillIn(const Collider* c, uint32_t serial) const;

    std::vector<Collider*> m_colliders;
    mutable std::vector<PoseKey> m_poseKeys; // by slot, as m_colliders
    mutable std::vector<WorldShape> m_posed; // by slot
    uint32_t m_nextSerial = 0;
    StepTimes m_times;
    LayerContactMatrix m_matrix;

    // Per-step scratch, kept between steps so a warm world allocates nothing.
    std::vector<Entry> m_entries;      // one per collider; no collider where it takes no part
    std::vector<uint32_t> m_fineIds;   // entries in m_sweep, or in m_fine
    std::vector<uint32_t> m_coarseIds; // entries in m_coarse
    std::vector<uint32_t> m_hugeIds;   // entries tested against every other
    // The small moving entries' boxes over the ground, sorted by their low x and kept in that
    // order from step to step: as colliders move a little each step, putting last step's order
    // right takes a few swaps. Only what the sweep compares, so that it reads one dense array.
    struct SweepBox {
        float minX, maxX, minZ, maxZ; // the entry's box, widened a little (see Gather)
        uint32_t group;               // 1 << layer
        uint32_t meets;               // the layers it touches
        uint32_t id;                  // its entry
        uint32_t unused;
    };
    std::vector<SweepBox> m_sweep;
    std::vector<SweepBox> m_boxes;     // by entry, as Gather found them
    std::vector<uint8_t> m_sweepState; // by entry, scratch of BuildGrids
    // A dense crowd of many hundreds, where a box's neighbours along x alone are many times those
    // around it, is faster in a grid of cells: above this many small moving entries a step enters
    // them in m_fine instead of sweeping them. The pairs are the same either way.
    static constexpr size_t kMostSwept = 1024;
    bool m_swept = true; // this step's small moving entries are in m_sweep, else in m_fine
    BoxGrid m_fine;
    BoxGrid m_coarse;
    std::vector<Contact> m_found;
    // Pair finding and rays run on the worker pool in chunks, each with its own list, joined in
    // chunk order (and then sorted, so the result never depends on how the chunks were shared).
    std::vector<std::vector<Contact>> m_chunkFound;
    std::vector<size_t> m_chunkCandidates;
    mutable std::vector<std::vector<RaycastHit>> m_rayChunks;
    std::vector<Contact> m_contacts; // sorted by key
    std::vector<Event> m_events;
    float m_cellSize = 0.0f;       // no small moving entry is wider; the cells of m_fine
    float m_coarseCellSize = 0.0f; // of m_coarse
    size_t m_candidates = 0;
    bool m_delivering = false;
};

// Shorthands on the running engine's world, for game code.
namespace Physics {
std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                   float maxDistance = Mathf::kInfinity, uint32_t layerMask = kAllLayers);
std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = Mathf::kInfinity,
                                   uint32_t layerMask = kAllLayers);
// The nearest hit, if any.
bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
             float maxDistance = Mathf::kInfinity, uint32_t layerMask = kAllLayers);
bool LayersTouch(int a, int b);
void SetLayersTouch(int a, int b, bool touches);
} // namespace Physics

} // namespace dv
