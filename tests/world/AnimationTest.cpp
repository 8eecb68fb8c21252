/*
 * Checks the timing of clip playback and particle effects by stepping a simulated world and
 * reading the component's state back. Both fixtures hold the world as a member, so it exists
 * before SetUp creates the object under test. Tests start or hide something, step a known number
 * of frames and expect a time of frames times 0.1 s. Where a setting must be in place at start-up,
 * the object is created dormant, configured and then woken.
 */
#include "platform/world/Animation.h"
#include "platform/world/ParticleSystem.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

namespace {

// 1/10 s frames keep the arithmetic readable.
class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* go = dv::GameObject::Create("Model");
        anim = go->AddComponent<dv::Animation>();
        // Each clip is a name, a length in seconds and whether it loops. No defaultClip is set, so
        // each test starts its own state.
        anim->clips = {{"idle", 2.0f, true}, {"run", 0.8f, true}, {"wave", 0.5f, false}};
    }
    dvtest::TestWorld world{dvtest::TestWorldOptions{1, 0.1}};
    dv::Animation* anim = nullptr;
};

TEST_F(AnimationTest, LoopingStatesWrapAround) {
    ASSERT_TRUE(anim->Play("run"));
    world.Step(10); // 1.0 s of a 0.8 s loop
    EXPECT_TRUE(anim->IsPlaying("run"));
    EXPECT_EQ(anim->LoopCount(), 1);
    // Time() keeps counting across loops while NormalizedTime() wraps: (1.0 - 0.8) / 0.8 = 0.25 of
    // the second pass.
    EXPECT_NEAR(anim->NormalizedTime(), 0.25f, 1e-4f);
    EXPECT_NEAR(anim->Time(), 1.0f, 1e-4f);
}

TEST_F(AnimationTest, PlayingAnotherStateStartsItFromTheBeginningButRepeatingOneDoesNot) {
    anim->Play("idle");
    world.Step(5);
    anim->Play("idle");
    EXPECT_NEAR(anim->Time(), 0.5f, 1e-4f);
    anim->Play("run");
    EXPECT_EQ(anim->CurrentState(), "run");
    EXPECT_EQ(anim->Time(), 0.0f);
    anim->CrossFade("idle", 0.3f);
    EXPECT_EQ(anim->FadingState(), "run");
    // Four frames are 0.4 s, longer than the 0.3 s fade, so the outgoing state is gone.
    world.Step(4);
    EXPECT_EQ(anim->FadingState(), "");
    EXPECT_TRUE(anim->IsPlaying("idle"));
}

TEST_F(AnimationTest, AOneShotStateStopsOnItsLastFrame) {
    anim->Play("wave");
    world.Step(8);
    EXPECT_FALSE(anim->IsPlaying());
    EXPECT_EQ(anim->CurrentState(), "wave");
    // 0.8 s have passed on a 0.5 s clip, so the time is held at the end and exact equality works.
    EXPECT_EQ(anim->NormalizedTime(), 1.0f);
}

TEST_F(AnimationTest, AnUnknownStateWarnsAndChangesNothing) {
    anim->Play("idle");
    EXPECT_FALSE(anim->Play("dance"));
    EXPECT_TRUE(anim->IsPlaying("idle"));
    EXPECT_EQ(world.log().Count(dv::LogLevel::Warning, "Animation: no state \"dance\" on Model"), 1)
        << world.log().Dump();
}

TEST_F(AnimationTest, TheDefaultClipPlaysWhenEnabledAndAHiddenModelPauses) {
    auto* go = dv::GameObject::CreateDormant("Auto");
    auto* a = go->AddComponent<dv::Animation>();
    a->clips = {{"idle", 1.0f, true}};
    a->defaultClip = "idle";
    go->Awaken();
    EXPECT_TRUE(a->IsPlaying("idle"));
    world.Step(3);
    go->SetActive(false);
    world.Step(5);
    go->SetActive(true);
    // The five hidden frames add nothing, and showing the model resumes the clip instead of
    // restarting it.
    EXPECT_NEAR(a->Time(), 0.3f, 1e-4f);
    world.Step(1);
    EXPECT_NEAR(a->Time(), 0.4f, 1e-4f);
}

class ParticleTest : public ::testing::Test {
protected:
    void SetUp() override {
        effect = dv::GameObject::Create("Effect");
        fx = effect->AddComponent<dv::ParticleSystem>();
        fx->duration = 0.5f;
        fx->startLifetime = 0.3f;
    }
    dvtest::TestWorld world{dvtest::TestWorldOptions{1, 0.1}};
    dv::GameObject* effect = nullptr;
    dv::ParticleSystem* fx = nullptr;
};

TEST_F(ParticleTest, PlaysFromItsStartEachTimeItsObjectIsShown) {
    EXPECT_TRUE(fx->IsPlaying());
    world.Step(3);
    EXPECT_NEAR(fx->Time(), 0.3f, 1e-4f);
    effect->SetActive(false);
    EXPECT_FALSE(fx->IsPlaying());
    effect->SetActive(true);
    EXPECT_TRUE(fx->IsPlaying());
    EXPECT_EQ(fx->Time(), 0.0f);
    // One start came when the component was added, the second when the object was shown again.
    EXPECT_EQ(fx->PlayCount(), 2);

    // A child effect restarts with its parent too.
    auto* child = dv::GameObject::Create("Sparks");
    child->transform().SetParent(&effect->transform());
    auto* sparks = child->AddComponent<dv::ParticleSystem>();
    world.Step(2);
    effect->SetActive(false);
    effect->SetActive(true);
    EXPECT_EQ(sparks->Time(), 0.0f);
}

TEST_F(ParticleTest, AOneShotPlaysUntilItsLastParticleDies) {
    world.Step(4);
    EXPECT_TRUE(fx->IsEmitting());
    world.Step(2);
    EXPECT_FALSE(fx->IsEmitting());
    EXPECT_TRUE(fx->IsPlaying()) << "particles emitted last are still alive";
    // Emission ends at 0.5 s and the last particle dies at 0.5 + 0.3 = 0.8 s. The checks fall at
    // 0.4, 0.6 and 0.9 s, one in each phase.
    world.Step(3);
    EXPECT_FALSE(fx->IsPlaying());
}

TEST_F(ParticleTest, ALoopingSystemEmitsUntilStopped) {
    fx->loop = true;
    world.Step(12);
    EXPECT_TRUE(fx->IsEmitting());
    // 1.2 s less two full cycles of 0.5 s leaves 0.2 s.
    EXPECT_NEAR(fx->CycleTime(), 0.2f, 1e-4f);
    fx->Stop();
    EXPECT_FALSE(fx->IsPlaying());
}

TEST_F(ParticleTest, PlayOnAwakeOffWaitsForPlay) {
    auto* go = dv::GameObject::CreateDormant("Manual");
    auto* p = go->AddComponent<dv::ParticleSystem>();
    // Must be set before Awaken(), which would otherwise start the effect.
    p->playOnAwake = false;
    go->Awaken();
    EXPECT_FALSE(p->IsPlaying());
    p->Play();
    EXPECT_TRUE(p->IsPlaying());
}

} // namespace
