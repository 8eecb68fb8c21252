// The models' renderer count-downs, kept by one manager instead of one update per model: each
// live model counts down once a frame from the frame it starts on, holds its count while it is
// switched off, and one switched on by an update earlier in the frame waits for the next frame,
// as the engine's own update of each model did.
#include "match/ModelColliderObj.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Switches its target on in its update of the frame it is told to.
class Switcher : public dv::Component {
public:
    dv::Component* target = nullptr;
    bool armed = false;
    void Update() override {
        if (armed && target != nullptr) {
            target->SetEnabled(true);
            armed = false;
        }
    }
};

class ModelColliderObjTest : public ::testing::Test {
protected:
    ModelColliderObj* MakeModel(const char* name) {
        return dv::GameObject::Create(name)->AddComponent<ModelColliderObj>();
    }
    // The count after `frames` count-downs from the start value, with the arithmetic of a model.
    static float After(int frames) {
        float delay = 0.3f;
        const float dt = dv::Time::DeltaTime();
        for (int i = 0; i < frames; ++i) {
            delay -= dt;
            if (delay <= 0.0f) {
                delay = 0.3f;
            }
        }
        return delay;
    }

    dvtest::TestWorld world;
};

TEST_F(ModelColliderObjTest, EachLiveModelCountsDownOnceAFrameThroughSwitchesAndDestruction) {
    std::vector<ModelColliderObj*> models;
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
        models.push_back(MakeModel(name));
    }
    world.Step(); // started and counted on their first frame
    for (ModelColliderObj* model : models) {
        EXPECT_EQ(model->UpdateDelay(), After(1));
    }

    models[1]->SetEnabled(false);
    models[4]->gameObject().SetActive(false);
    dv::DestroyImmediate(models[2]);
    world.Step(3);
    for (size_t i : {0u, 3u, 5u}) {
        EXPECT_EQ(models[i]->UpdateDelay(), After(4)) << i;
    }
    EXPECT_EQ(models[1]->UpdateDelay(), After(1)) << "held while switched off";
    EXPECT_EQ(models[4]->UpdateDelay(), After(1)) << "held while its object is inactive";

    // Back on, and one more: the list has had holes closed in between.
    models[1]->SetEnabled(true);
    models[4]->gameObject().SetActive(true);
    ModelColliderObj* late = MakeModel("g");
    world.Step(30); // long enough to run out and start again
    EXPECT_EQ(models[0]->UpdateDelay(), After(34));
    EXPECT_EQ(models[1]->UpdateDelay(), After(31));
    EXPECT_EQ(models[4]->UpdateDelay(), After(31));
    EXPECT_EQ(late->UpdateDelay(), After(30));
    EXPECT_EQ(ModelColliderObjMgr::existing()->LiveCount(), 6u);
}

TEST_F(ModelColliderObjTest, AModelSwitchedOnByAnEarlierUpdateWaitsForTheNextFrame) {
    // The switcher comes first in the update order, before the manager and the models.
    auto* switcher = dv::GameObject::Create("switcher")->AddComponent<Switcher>();
    ModelColliderObj* steady = MakeModel("steady");
    ModelColliderObj* model = MakeModel("model");
    world.Step();
    model->SetEnabled(false);
    world.Step();
    ASSERT_EQ(model->UpdateDelay(), After(1));

    switcher->target = model;
    switcher->armed = true;
    world.Step();
    EXPECT_EQ(model->UpdateDelay(), After(1)) << "switched on during this frame's updates";
    EXPECT_EQ(steady->UpdateDelay(), After(3));
    world.Step();
    EXPECT_EQ(model->UpdateDelay(), After(2));
}

TEST_F(ModelColliderObjTest, AModelMadeDuringTheUpdatesStartsCountingOnTheFrameAfterItsStart) {
    // Made by an update, a model is started on the next frame and counted from then on.
    class Maker : public dv::Component {
    public:
        ModelColliderObj* made = nullptr;
        void Update() override {
            if (made == nullptr) {
                made = dv::GameObject::Create("made")->AddComponent<ModelColliderObj>();
            }
        }
    };
    MakeModel("first"); // the manager exists before the maker's update
    auto* maker = dv::GameObject::Create("maker")->AddComponent<Maker>();
    world.Step();
    ASSERT_NE(maker->made, nullptr);
    EXPECT_EQ(maker->made->UpdateDelay(), 0.3f);
    world.Step();
    EXPECT_EQ(maker->made->UpdateDelay(), After(1));
}

} // namespace
