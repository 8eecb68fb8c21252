// Contact finding and rays on the worker pool: a busy field of moving triggers, scenery and one
// collider far bigger than the rest, stepped for many frames, hands out exactly the same notices
// in exactly the same order, and its rays the same hits, on 1, 2 and 4 threads.
#include "platform/world/Collider.h"
#include "platform/world/Physics.h"
#include "platform/world/WorkerPool.h"

#include "platform/core/GameObject.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

namespace {

using dv::Vector3;

// Every notice of the run, in the order they were handed out: "frame object kind other".
struct Record {
    std::vector<std::string> notices;
    std::vector<std::string> hits; // "frame collider distance-bits" of each ray, nearest first
    int frame = 0;
    size_t enters = 0, stays = 0, exits = 0;
    size_t bigContacts = 0;   // notices naming the oversized collider
    size_t rayMismatches = 0; // frames whose hits differ from testing every collider in turn
};

class Recorder final : public dv::Component {
public:
    Record* record = nullptr;
    void OnTriggerEnter(dv::Collider& other) override { Note("Enter", other, record->enters); }
    void OnTriggerStay(dv::Collider& other) override { Note("Stay", other, record->stays); }
    void OnTriggerExit(dv::Collider& other) override { Note("Exit", other, record->exits); }

private:
    void Note(const char* kind, dv::Collider& other, size_t& count) {
        ++count;
        const std::string& self = gameObject().Name();
        const std::string& name = other.gameObject().Name();
        record->bigContacts += self == "Big" || name == "Big" ? 1 : 0;
        record->notices.push_back(std::to_string(record->frame) + " " + self + " " + kind + " " + name);
    }
};

dv::GameObject* Make(Record& record, const std::string& name, const Vector3& at, int layer) {
    auto* go = dv::GameObject::Create(name);
    go->SetLayer(layer);
    go->transform().SetPosition(at);
    go->AddComponent<Recorder>()->record = &record;
    return go;
}

Record RunField(int threads, int frames) {
    dv::WorkerPool::SetSharedThreadCount(threads, 0); // every loop shared, however small
    Record record;
    {
        dvtest::TestWorld world;
        // Moving triggers on the team layers, several hundred so the pair search and the ray
        // are split into many chunks; a few of them wide enough to leave the fine grid.
        std::vector<dv::GameObject*> movers;
        for (int i = 0; i < 900; ++i) {
            const float x = static_cast<float>((i * 37) % 60) - 30.0f;
            const float z = static_cast<float>((i * 53) % 60) - 30.0f;
            dv::GameObject* go = Make(record, "M" + std::to_string(i), {x, 0, z}, 20 + i % 8);
            auto* sphere = go->AddComponent<dv::SphereCollider>();
            sphere->radius = i % 97 == 0 ? 3.0f : 0.5f + 0.1f * static_cast<float>(i % 4);
            sphere->isTrigger = true;
            movers.push_back(go);
        }
        // Scenery on the civilian layer: boxes of mixed sizes, and one far bigger than the rest.
        std::vector<dv::GameObject*> statics;
        for (int i = 0; i < 40; ++i) {
            dv::GameObject* go = Make(
                record, "S" + std::to_string(i),
                {static_cast<float>((i * 11) % 50) - 25.0f, 0, static_cast<float>((i * 17) % 50) - 25.0f},
                30);
            auto* box = go->AddComponent<dv::BoxCollider>();
            box->size = {1.0f + static_cast<float>(i % 3), 2.0f, 1.5f};
            box->isStatic = true;
            statics.push_back(go);
        }
        dv::GameObject* big = Make(record, "Big", {0, -1.5f, 0}, 30);
        auto* slab = big->AddComponent<dv::BoxCollider>();
        slab->size = {400.0f, 1.0f, 400.0f};
        slab->isStatic = true;

        std::vector<dv::Collider*> colliders;
        for (dv::GameObject* go : movers) {
            colliders.push_back(go->GetComponent<dv::SphereCollider>());
        }
        colliders.push_back(slab);
        std::vector<dv::RaycastHit> hits;
        for (int frame = 0; frame < frames; ++frame) {
            record.frame = frame;
            for (size_t i = 0; i < movers.size(); ++i) {
                // Each circles its start at its own pace, some low enough to touch the slab.
                const float t = static_cast<float>(frame) * (0.02f + 0.001f * static_cast<float>(i % 13));
                const Vector3 p = movers[i]->transform().Position();
                const float y = i % 5 == 0 ? -0.6f : 0.0f;
                movers[i]->transform().SetPosition(
                    {p.x + 0.3f * std::cos(t + static_cast<float>(i)), y, p.z + 0.3f * std::sin(t)});
            }
            world.Step();
            const float sweep = static_cast<float>(frame % 60) - 30.0f;
            const Vector3 origin(-40.0f, 0.2f, sweep);
            const Vector3 direction(1.0f, 0.0f, 0.05f);
            dv::PhysicsWorld::Current().RaycastAll(origin, direction, 100.0f, dv::kAllLayers, hits);
            size_t everyCollider = 0;
            for (const dv::GameObject* go : statics) {
                everyCollider += dv::RayCastShape(go->GetComponent<dv::BoxCollider>()->ComputeWorldShape(),
                                                  origin, direction.Normalized(), 100.0f)
                                     ? 1
                                     : 0;
            }
            for (const dv::Collider* c : colliders) {
                everyCollider +=
                    dv::RayCastShape(c->ComputeWorldShape(), origin, direction.Normalized(), 100.0f) ? 1 : 0;
            }
            record.rayMismatches += everyCollider != hits.size() ? 1 : 0;
            for (const dv::RaycastHit& hit : hits) {
                record.hits.push_back(std::to_string(frame) + " " + hit.gameObject().Name() + " " +
                                      std::to_string(std::bit_cast<uint32_t>(hit.distance)) + " " +
                                      std::to_string(std::bit_cast<uint32_t>(hit.point.z)));
            }
        }
    }
    dv::WorkerPool::SetSharedThreadCount(0);
    return record;
}

void ExpectSameSequence(const std::vector<std::string>& got, const std::vector<std::string>& want,
                        const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(got[i], want[i]) << what << " #" << i;
    }
}

TEST(PhysicsParallelTest, NoticesAndRayHitsMatchTheSingleThreadedRunExactly) {
    constexpr int kFrames = 120;
    const Record single = RunField(1, kFrames);
    // The field really is busy: contacts begin, continue and end, the oversized collider takes
    // part, and the rays hit things. Otherwise the comparison proves nothing.
    ASSERT_GT(single.enters, 500u);
    ASSERT_GT(single.stays, 5000u);
    ASSERT_GT(single.exits, 200u);
    ASSERT_GT(single.bigContacts, 100u);
    ASSERT_GT(single.hits.size(), static_cast<size_t>(kFrames) * 5);
    EXPECT_EQ(single.rayMismatches, 0u);
    for (int threads : {2, 4}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        const Record parallel = RunField(threads, kFrames);
        ExpectSameSequence(parallel.notices, single.notices, "notice");
        ExpectSameSequence(parallel.hits, single.hits, "ray hit");
        EXPECT_EQ(parallel.rayMismatches, 0u);
    }
}

} // namespace
