// Pause, resume and quit notices, the quality level and the data folder.
#include "platform/core/Application.h"
#include "platform/core/Engine.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Shared by all listeners, so it also records the order in which components were told.
std::vector<std::string> g_notices;

// Writes down each notice with its tag. The application's flag is read inside the callback, so the
// text shows whether the flag had already changed when the notice arrived.
class Listener : public dv::Component {
public:
    explicit Listener(std::string tag) : m_tag(std::move(tag)) {}
    void OnApplicationPause(bool paused) override {
        g_notices.push_back(m_tag + (paused ? " paused" : " resumed") + (dv::Application::IsPaused() ? " (flag on)" : ""));
    }
    void OnApplicationQuit() override {
        g_notices.push_back(m_tag + " quit" + (dv::Application::IsQuitting() ? " (flag on)" : ""));
    }

private:
    std::string m_tag;
};

class ApplicationTest : public ::testing::Test {
protected:
    // Notices from an earlier test in the same process would otherwise stay in the list.
    ApplicationTest() { g_notices.clear(); }
    dvtest::TestWorld world;
};

TEST_F(ApplicationTest, PauseResumeAndQuitReachEveryComponentOnce) {
    dv::GameObject* a = dv::GameObject::Create("A");
    a->AddComponent<Listener>("a1");
    a->AddComponent<Listener>("a2")->SetEnabled(false); // disabled components hear notices too
    dv::GameObject* child = dv::GameObject::Create("Child");
    child->transform().SetParent(&a->transform());
    child->AddComponent<Listener>("child");
    world.Step();

    world.engine().NotifyPause(true);
    world.engine().NotifyPause(true); // already paused: no second notice
    world.engine().NotifyPause(false);
    world.engine().NotifyQuit();
    world.engine().NotifyQuit();

    // Three listeners with three notices each, from five calls, as the repeated pause and quit add
    // nothing. Each notice reaches all listeners before the next one starts, and the flag is
    // already off when the resume notice arrives.
    std::vector<std::string> expected = {
        "a1 paused (flag on)", "a2 paused (flag on)", "child paused (flag on)",
        "a1 resumed",          "a2 resumed",          "child resumed",
        "a1 quit (flag on)",   "a2 quit (flag on)",   "child quit (flag on)",
    };
    EXPECT_EQ(g_notices, expected);
}

TEST_F(ApplicationTest, PausingReleasesHeldTouchesSoNoDragOutlivesTheFocus) {
    world.input().Drag({100, 100}, {300, 300}, 30);
    world.Step(5);
    // Proves that a touch is held after 5 steps; otherwise the final zero could just mean the drag
    // never began.
    ASSERT_GT(dv::Input::TouchCount(), 0);
    world.engine().NotifyPause(true);
    world.Step();
    EXPECT_EQ(dv::Input::TouchCount(), 0);
}

TEST_F(ApplicationTest, QualityLevelIsClampedWithAWarning) {
    struct Case {
        int asked;
        int kept;
        bool warns;
    };
    // Levels run from 0 to 5, and both ends are accepted without a warning. 9 is kept as 5 and -1
    // as 0, each with one warning.
    for (const Case& c : {Case{3, 3, false}, Case{0, 0, false}, Case{5, 5, false}, Case{9, 5, true}, Case{-1, 0, true}}) {
        // Cleared each round so that the count below belongs to this case alone.
        world.log().Clear();
        dv::Application::SetQualityLevel(c.asked);
        EXPECT_EQ(dv::Application::QualityLevel(), c.kept) << c.asked;
        EXPECT_EQ(world.log().CountLevel(dv::LogLevel::Warning), c.warns ? 1 : 0) << c.asked;
    }
}

TEST_F(ApplicationTest, DataFolderAndClocksAreAvailable) {
    EXPECT_EQ(dv::Application::DataPath(), world.DataDir());
    EXPECT_FALSE(dv::Application::DefaultDataPath().empty());
    // 30 frames make half a second, so one step is 1/60 s.
    world.Step(30);
    // In fixed-step mode real time advances with the frames, so runs repeat.
    EXPECT_NEAR(dv::Time::RealTime(), 0.5, 1e-6);
    EXPECT_NEAR(dv::Time::GameTime(), 0.5, 1e-6);
    dv::Time::SetTimeScale(0.5f);
    world.Step(30);
    // At half speed the next 30 frames add 0.25 s of game time, 0.5 + 0.25 = 0.75, while real time
    // gains the full 0.5 s.
    EXPECT_NEAR(dv::Time::GameTime(), 0.75, 1e-6);
    EXPECT_NEAR(dv::Time::RealTime(), 1.0, 1e-6);
}

} // namespace
