// The effects' particles: born at the emitter's rate on its own clock, capped, restarted, and
// forgotten when hidden, without touching the game's random numbers.
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/render/ParticleSimulator.h"
#include "platform/world/ParticleSystem.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

namespace {

class WorldParticles : public ::testing::Test {
protected:
    // A life of 10 s is longer than these tests run, so unless a test shortens it no particle dies
    // of age and the count equals the births. The cap of 1000 is likewise out of reach until a
    // test lowers it.
    void SetUp() override {
        dv::GameObject* go = dv::GameObject::Create("Effect");
        m_system = go->AddComponent<dv::ParticleSystem>();
        m_system->loop = true;
        m_system->emissionRate = 60.0f;
        m_system->startLifetime = 10.0f;
        m_system->startSpeed = 2.0f;
        m_system->maxParticles = 1000;
        m_system->Play();
    }
    // Steps the world and the simulator together for `seconds`.
    void Run(double seconds) {
        // The small slack keeps a rounding error in the clock from costing one step too many when
        // the time asked for is a whole number of steps.
        const double end = m_world.engine().clock().GameTime() + seconds - 1e-9;
        while (m_world.engine().clock().GameTime() < end) {
            m_world.Step();
            // Each system has to be updated between BeginFrame and EndFrame. One that is left out
            // of a frame is forgotten at its end, which the test for hiding relies on.
            m_sim.BeginFrame();
            m_sim.Update(*m_system, {0, 0, 0}, {0, 1, 0});
            m_sim.EndFrame();
        }
    }
    size_t Count() const { return m_sim.ParticlesOf(*m_system).size(); }

    dvtest::TestWorld m_world;
    dv::ParticleSystem* m_system = nullptr;
    dv::ParticleSimulator m_sim;
};

TEST_F(WorldParticles, AreBornAtTheRateAndSprayAroundTheUpAxis) {
    Run(1.0);
    EXPECT_NEAR(static_cast<double>(Count()), 60.0, 2.0);
    for (const dv::Particle& p : m_sim.ParticlesOf(*m_system)) {
        const dv::Vector3 dir = p.velocity.Normalized();
        // For a unit vector, y is the cosine of its angle to the up axis, so staying within the
        // spray angle means y is at least that angle's cosine.
        EXPECT_GE(dir.y, std::cos(dv::ParticleSimulator::kSprayAngleDegrees * 3.14159265f / 180.0f) - 1e-4f);
        EXPECT_NEAR(p.velocity.Magnitude(), 2.0f, 1e-3f);
    }
}

TEST_F(WorldParticles, FollowTheSystemsClockAndCap) {
    m_system->simulationSpeed = 2.0f;
    m_system->maxParticles = 50;
    Run(0.25); // 0.5 s of the system's time: 30 born
    EXPECT_NEAR(static_cast<double>(Count()), 30.0, 2.0);
    // At double speed another second owes 120 more births, 150 together, so the count must stop at
    // the cap of 50.
    Run(1.0);
    EXPECT_EQ(Count(), 50u);
}

TEST_F(WorldParticles, DieAtTheEndOfTheirLifeAndFade) {
    m_system->startLifetime = 0.5f;
    Run(2.0);
    // 2 s at 60 a second bear 120 particles, but a life of 0.5 s leaves 60 * 0.5 = 30 of them.
    EXPECT_NEAR(static_cast<double>(Count()), 30.0, 2.0) << "only the last half second's live";
    for (const dv::Particle& p : m_sim.ParticlesOf(*m_system)) {
        EXPECT_LT(p.age, p.lifetime);
        // The alpha may not exceed the share of life left: at age 0.2 of 0.5 that is 0.6.
        EXPECT_LE(dv::ParticleSimulator::CurrentColor(p).a, 1.0f - p.age / p.lifetime + 1e-4f);
    }
}

TEST_F(WorldParticles, PlayingAgainStartsAfreshAndHidingForgets) {
    Run(0.5);
    // About 30 particles are alive here. The short run afterwards owes about one birth, so a count
    // of two or less shows that the old ones are gone.
    m_system->Play();
    Run(1.0 / 60.0);
    EXPECT_LE(Count(), 2u);
    m_system->gameObject().SetActive(false);
    m_world.Step();
    m_sim.BeginFrame();
    m_sim.EndFrame(); // a hidden system is not updated
    EXPECT_EQ(m_sim.SystemCount(), 0u);
    // Asking for the particles of a forgotten system gives an empty list.
    EXPECT_EQ(Count(), 0u);
}

TEST_F(WorldParticles, LeaveTheGamesRandomSequenceAlone) {
    dv::Random::InitState(42);
    const int expected = dv::Random::Range(0, 1000000);
    dv::Random::InitState(42);
    // The same seed is replayed with half a second of particles in between. Had the simulation
    // drawn from dv::Random, the next number would be a later one of the sequence.
    Run(0.5);
    EXPECT_EQ(dv::Random::Range(0, 1000000), expected);
}

} // namespace
