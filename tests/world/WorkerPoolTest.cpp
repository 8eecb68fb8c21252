// The worker pool, and the agent step it runs in parallel: every index of a loop is worked
// exactly once whatever the thread count, and a crowd walked for many frames ends bit for bit
// where it ends on one thread.
#include "tests/world/NavTestMesh.h"

#include "platform/world/NavMesh.h"
#include "platform/world/NavMeshAgent.h"
#include "platform/world/WorkerPool.h"

#include "platform/core/GameObject.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using dv::Vector3;

TEST(WorkerPoolTest, EveryIndexIsWorkedExactlyOnceOnAnyThreadCount) {
    struct Case {
        int threads;
        size_t count;
        size_t grain;
    };
    const Case cases[] = {
        {1, 1000, 64}, {2, 1000, 64}, {4, 1000, 7}, {3, 5, 64},
        {2, 0, 8},     {4, 129, 1},   {2, 64, 64},  {2, 65, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.threads << " threads, " << c.count << " indices in chunks of " << c.grain);
        dv::WorkerPool pool(c.threads, 0);
        EXPECT_EQ(pool.ThreadCount(), c.threads);
        std::vector<std::atomic_int> hits(c.count);
        // Many loops in a row on one pool: a worker late for one loop must never run the next
        // one's body with the last one's bounds.
        for (int round = 0; round < 50; ++round) {
            auto body = [&](size_t begin, size_t end) {
                ASSERT_LE(begin, end);
                ASSERT_LE(end, c.count);
                for (size_t i = begin; i < end; ++i) {
                    hits[i].fetch_add(1, std::memory_order_relaxed);
                }
            };
            pool.For(c.count, c.grain, body);
        }
        for (size_t i = 0; i < c.count; ++i) {
            ASSERT_EQ(hits[i].load(), 50) << "index " << i;
        }
    }
}

// A loop below the pool's minimum stays on the caller; one at the minimum is shared. The shared
// loop's first chunk holds the caller until a worker has worked a chunk of its own (or a few
// seconds have gone), so the check does not hang on how fast a worker wakes.
TEST(WorkerPoolTest, OnlyLoopsOfTheMinimumSizeAreShared) {
    constexpr size_t kMinimum = 256;
    dv::WorkerPool pool(3, kMinimum);
    std::atomic_bool workerJoined{false};
    std::atomic_int offCaller{0};
    bool holdFirstChunk = false;
    auto body = [&](size_t begin, size_t) {
        if (pool.ThreadIndex() != 0) {
            offCaller.fetch_add(1);
            workerJoined = true;
        } else if (begin == 0 && holdFirstChunk) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!workerJoined && std::chrono::steady_clock::now() < until) {
                std::this_thread::yield();
            }
        }
    };
    pool.For(kMinimum - 1, 1, body);
    EXPECT_EQ(offCaller.load(), 0) << "a loop below the minimum left the caller";
    EXPECT_FALSE(workerJoined.load());
    holdFirstChunk = true;
    pool.For(kMinimum, 1, body);
    EXPECT_GT(offCaller.load(), 0) << "no worker took part in a loop of the minimum size";
}

TEST(WorkerPoolTest, SharedPoolFollowsTheAskedThreadCount) {
    dv::WorkerPool::SetSharedThreadCount(1);
    EXPECT_EQ(dv::WorkerPool::Shared().ThreadCount(), 1);
    dv::WorkerPool::SetSharedThreadCount(3);
    EXPECT_EQ(dv::WorkerPool::Shared().ThreadCount(), 3);
    dv::WorkerPool::SetSharedThreadCount(0);
    EXPECT_EQ(dv::WorkerPool::Shared().ThreadCount(), dv::WorkerPool::DefaultThreadCount());
    EXPECT_GE(dv::WorkerPool::DefaultThreadCount(), 1);
}

// Two crowds of mixed priorities walking through each other and a band of civilians across
// them, on the test mesh, for `frames` frames; the positions of every agent at the end. With
// `nested`, every fifth walker's object hangs under the object of a walker far before it in the
// list, so moving one agent's object moves another's with it.
std::vector<Vector3> WalkCrowd(int threads, int frames, bool nested = false) {
    dv::WorkerPool::SetSharedThreadCount(threads, 0); // every loop shared, however small
    dvtest::TestWorld world;
    dv::NavMesh::SetData(navtest::Load());
    std::vector<dv::NavMeshAgent*> agents;
    std::vector<Vector3> wanted;
    for (int row = 0; row < 24; ++row) {
        for (int column = 0; column < 25; ++column) {
            const int side = row % 3; // 0: walks +x, 1: walks -x, 2: walks +z
            const float x =
                side == 1 ? 4.0f + static_cast<float>(row) * 0.55f : -18.0f + static_cast<float>(row) * 0.55f;
            const float z = -17.0f + static_cast<float>(column) * 1.3f;
            dv::GameObject* go = dv::GameObject::Create("Walker");
            go->transform().SetPosition({x, 0.0f, z});
            if (nested && agents.size() >= 37 && agents.size() % 5 == 0) {
                go->transform().SetParent(&agents[agents.size() - 37]->transform());
            }
            auto* agent = go->AddComponent<dv::NavMeshAgent>();
            agent->SetEnabled(false);
            agent->radius = 0.4f + 0.05f * static_cast<float>(column % 3);
            agent->avoidancePriority = side == 2 ? 50 : 10 + column % 2;
            agent->obstacleAvoidanceType = column % 7 == 0 ? dv::ObstacleAvoidanceType::GoodQuality
                                                           : dv::ObstacleAvoidanceType::LowQuality;
            agent->SetEnabled(true);
            agents.push_back(agent);
            wanted.push_back(side == 0   ? Vector3(4, 0, 0.3f)
                             : side == 1 ? Vector3(-4, 0, -0.2f)
                                         : Vector3(0.5f, 0, 3));
        }
    }
    for (int frame = 0; frame < frames; ++frame) {
        for (size_t i = 0; i < agents.size(); ++i) {
            // Turn back now and then, so the crowds keep meeting.
            const float turn = (frame / 120) % 2 == 0 ? 1.0f : -1.0f;
            agents[i]->SetVelocity(wanted[i] * turn);
        }
        world.Step();
    }
    std::vector<Vector3> positions;
    for (const dv::NavMeshAgent* agent : agents) {
        positions.push_back(agent->transform().Position());
    }
    dv::NavMesh::Unload();
    return positions;
}

TEST(NavParallelTest, CrowdEndsBitForBitWhereItEndsOnOneThread) {
    constexpr int kFrames = 300;
    for (bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "objects under other agents' objects" : "objects at the root");
        const std::vector<Vector3> single = WalkCrowd(1, kFrames, nested);
        // The crowd really walked (the mesh loaded and the agents moved off their rows):
        // otherwise the comparison proves nothing.
        size_t offRow = 0;
        for (const Vector3& p : single) {
            offRow += std::fabs(p.x) < 19.0f && std::fabs(std::fmod(p.z + 17.0f, 1.3f)) > 0.05f ? 1 : 0;
        }
        ASSERT_GT(offRow, single.size() / 4);
        for (int threads : {2, 4}) {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            const std::vector<Vector3> parallel = WalkCrowd(threads, kFrames, nested);
            ASSERT_EQ(parallel.size(), single.size());
            for (size_t i = 0; i < single.size(); ++i) {
                ASSERT_EQ(std::memcmp(&parallel[i], &single[i], sizeof(Vector3)), 0)
                    << "agent " << i << ": (" << parallel[i].x << ", " << parallel[i].y << ", "
                    << parallel[i].z << ") against (" << single[i].x << ", " << single[i].y << ", "
                    << single[i].z << ")";
            }
        }
    }
    dv::WorkerPool::SetSharedThreadCount(0);
}

} // namespace
