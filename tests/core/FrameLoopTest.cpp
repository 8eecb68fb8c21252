// The order of one frame, the clock (cap, fixed step, time scale) and the stage callbacks that
// the layers above plug into the loop.

#include "tests/core/HookJournal.h"
#include "tests/support/TestWorld.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Random.h"
#include "platform/core/Routine.h"
#include "platform/core/Time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace dvtest {
namespace {

using dv::FrameStage;
using dv::GameObject;
using Lines = std::vector<std::string>;

// Waits before it writes, so starting the routine adds no line; each resumption adds one. The loop
// has no exit, and the journal is held by reference, so the journal must outlive the world that
// runs the routine. The test below declares it first for that reason.
dv::Routine EveryFrame(Journal& journal) {
    for (;;) {
        co_await dv::NextFrame();
        journal.Add("routine");
    }
}

TEST(FrameLoop, OneFrameRunsInTheDocumentedOrder) {
    Journal journal;
    TestWorld world;
    dv::Engine& engine = world.engine();
    // The pairs are listed in the order the stages are expected to run. The loop underneath walks
    // them backwards when adding, so a loop that simply ran callbacks as added would put
    // "EndOfFrame" first.
    const std::pair<FrameStage, const char*> stages[] = {
        {FrameStage::Events, "Events"},         {FrameStage::Triggers, "Triggers"},
        {FrameStage::Simulation, "Simulation"}, {FrameStage::Visibility, "Visibility"},
        {FrameStage::Render, "Render"},         {FrameStage::EndOfFrame, "EndOfFrame"},
    };
    // Added in reverse, to show that the order comes from the loop and not from the additions.
    for (auto it = std::rbegin(stages); it != std::rend(stages); ++it) {
        // Copied into the callback by value, because this local is gone after the iteration. The
        // pointer stays good since it refers to a string literal.
        const char* name = it->second;
        engine.AddStage(it->first, name, [&journal, name] { journal.Add(name); });
    }
    // This second callback on Events runs after the one named "Events" because it was added later
    // to the same stage. It reads the count before the frame is counted: 0 in the first frame,
    // while c's Start in that same frame already reads 1.
    engine.AddStage(FrameStage::Events, "clock",
                    [&] { journal.Add("frame " + std::to_string(dv::Time::FrameCount())); });

    GameObject* go = GameObject::Create("Driver");
    Recorder* c = go->AddComponent<Recorder>(journal, "c");
    Recorder* d = go->AddComponent<Recorder>(journal, "d");
    c->onStart = [&](Recorder&) { journal.Add("frame " + std::to_string(dv::Time::FrameCount())); };
    // Clears itself first, so d is destroyed in the first frame only. Assigning to the member from
    // inside the action is fine because Recorder::Note runs a copy of it. Destruction is deferred:
    // d still gets its Update and LateUpdate, and its OnDisable and OnDestroy come after Render.
    c->onUpdate = [d](Recorder& self) {
        self.onUpdate = nullptr;
        dv::Destroy(d);
    };
    c->StartRoutine(EveryFrame(journal));
    // Drops whatever was written while the objects were being set up, so that the expected list
    // can begin with the Events stage of the first frame.
    journal.Clear();

    world.Step();
    EXPECT_EQ(journal.Take(),
              (Lines{"Events", "frame 0", "c.Start", "frame 1", "d.Start", "Triggers", "c.Update", "d.Update",
                     "routine", "Simulation", "c.LateUpdate", "d.LateUpdate", "Visibility", "Render",
                     "d.OnDisable", "d.OnDestroy", "EndOfFrame"}));
    // The second frame has no Start lines and nothing from d. Events now reads 1, the number of
    // frames counted so far, and the routine still resumes between Update and Simulation.
    world.Step();
    EXPECT_EQ(journal.Take(), (Lines{"Events", "frame 1", "Triggers", "c.Update", "routine", "Simulation",
                                     "c.LateUpdate", "Visibility", "Render", "EndOfFrame"}));
}

TEST(FrameLoop, InputOfTheFrameIsReadyBeforeTheFirstHook) {
    Journal journal;
    TestWorld world;
    Recorder* r = GameObject::Create("Reader")->AddComponent<Recorder>(journal, "r");
    std::vector<int> counts;
    r->onStart = [&](Recorder&) { counts.push_back(dv::Input::TouchCount()); };
    r->onUpdate = [&](Recorder&) { counts.push_back(dv::Input::TouchCount()); };
    // Scripted for the very frame that the next Step runs. Both hooks record the count in that one
    // frame, so a touch delivered after Start would give {0, 1} and one delivered after Update {0,
    // 0}.
    world.input().TouchDown(world.input().NextFrame(), 0, dv::Vector2(10, 10));
    world.Step();
    EXPECT_EQ(counts, (std::vector<int>{1, 1}));
}

// ---- stage callbacks ---------------------------------------------------------------------------

TEST(FrameLoop, StageCallbacksRunInTheOrderAddedAndCanBeRemoved) {
    Journal journal;
    TestWorld world;
    dv::Engine& engine = world.engine();
    int first = engine.AddStage(FrameStage::Simulation, "a", [&] { journal.Add("a"); });
    engine.AddStage(FrameStage::Simulation, "b", [&] { journal.Add("b"); });
    engine.AddStage(FrameStage::Simulation, "c", [&] { journal.Add("c"); });
    world.Step();
    EXPECT_EQ(journal.Take(), (Lines{"a", "b", "c"}));
    // The id returned by AddStage is the handle for removal. Taking out the first entry must leave
    // the other two in their old order.
    engine.RemoveStage(first);
    world.Step();
    EXPECT_EQ(journal.Take(), (Lines{"b", "c"}));
}

// A world system that goes away during the loop (its owner destroyed in a stage) takes its
// callback out while the stage runs; the callbacks after it must still run that frame.
TEST(FrameLoop, RemovingStagesWhileTheyRunSkipsNoOther) {
    Journal journal;
    TestWorld world;
    dv::Engine& engine = world.engine();
    // Both ids are declared ahead of the callbacks and captured by reference, since AddStage
    // returns an id only after it has received the callback. They are filled in by the time Step
    // runs anything.
    int self = 0;
    int later = 0;
    self = engine.AddStage(FrameStage::EndOfFrame, "once", [&] {
        journal.Add("once");
        // Takes out the entry that is running at this moment. A loop that shifted the list and
        // then moved on by index would skip "next", so the expected list has "next" directly
        // behind "once".
        engine.RemoveStage(self);
    });
    engine.AddStage(FrameStage::EndOfFrame, "next", [&] { journal.Add("next"); });
    engine.AddStage(FrameStage::EndOfFrame, "remover", [&] {
        journal.Add("remover");
        // The target stands later in the same list and has not run yet. It must stay silent in
        // this very frame, while "last", which follows it, still runs.
        engine.RemoveStage(later);
    });
    later = engine.AddStage(FrameStage::EndOfFrame, "removed", [&] { journal.Add("removed"); });
    engine.AddStage(FrameStage::EndOfFrame, "last", [&] { journal.Add("last"); });
    world.Step();
    EXPECT_EQ(journal.Take(), (Lines{"once", "next", "remover", "last"}));
    world.Step();
    EXPECT_EQ(journal.Take(), (Lines{"next", "remover", "last"}));
}

TEST(FrameLoop, StagesAddedWhileTheirStageRunsStartOnTheNextFrame) {
    Journal journal;
    TestWorld world;
    dv::Engine& engine = world.engine();
    bool added = false;
    engine.AddStage(FrameStage::Render, "adder", [&] {
        journal.Add("adder");
        // Limits the test to one addition. Without the flag each frame would add another "new"
        // callback, and from the third frame on several would run.
        if (!added) {
            added = true;
            engine.AddStage(FrameStage::Render, "new", [&] { journal.Add("new"); });
        }
    });
    world.Step();
    EXPECT_EQ(journal.Take(), (Lines{"adder"}));
    world.Step();
    EXPECT_EQ(journal.Take(), (Lines{"adder", "new"}));
}

// ---- clock -------------------------------------------------------------------------------------

TEST(Clock, AFrameNeverAdvancesMoreThanAThirdOfASecond) {
    const double cap = 1.0 / 3.0;
    // 0.34 lies just above the cap of 0.333..., and the cap itself must pass through unchanged. A
    // negative measurement counts as no time at all, so game time cannot run backwards.
    const struct {
        double measured;
        double expected;
    } cases[] = {{0.016, 0.016}, {cap, cap}, {0.34, cap}, {5.0, cap}, {0.0, 0.0}, {-0.1, 0.0}};
    for (const auto& c : cases) {
        // Each case gets its own clock, so GameTime equals a single advance. The frame is counted
        // even when the time added is zero.
        dv::Clock clock;
        clock.Advance(c.measured);
        EXPECT_FLOAT_EQ(clock.DeltaTime(), static_cast<float>(c.expected)) << c.measured;
        // Compared as doubles on purpose. If the clock added the delta after rounding it to float,
        // 0.016 would already miss by more than this check allows.
        EXPECT_DOUBLE_EQ(clock.GameTime(), c.expected) << c.measured;
        EXPECT_EQ(clock.FrameCount(), 1u);
    }
}

TEST(Clock, AFixedStepIsCappedToo) {
    TestWorldOptions options;
    // Half a second per step is above the cap, so three steps add 3 x 1/3 = 1.0 and not 1.5. With
    // a fixed step, real time follows the capped value as well; the wall-clock test that comes
    // next expects real time to run on uncapped.
    options.frameTime = 0.5;
    TestWorld world(options);
    world.Step(3);
    EXPECT_FLOAT_EQ(dv::Time::DeltaTime(), 1.0f / 3.0f);
    EXPECT_NEAR(dv::Time::GameTime(), 1.0, 1e-12);
    EXPECT_NEAR(dv::Time::RealTime(), 1.0, 1e-12);
}

// The wall-clock mode: a real hitch longer than the cap.
TEST(Clock, AHitchOnTheWallClockIsCapped) {
    dv::Engine engine(dv::EngineConfig{.seed = 3, .fixedStep = std::nullopt});
    engine.Frame();
    EXPECT_EQ(engine.clock().DeltaTime(), 0.0f) << "the first frame has no previous one to measure from";
    // 400 ms is safely past the cap of about 333 ms. A sleep can last longer than asked but not
    // shorter, which is why real time is checked only from below. The first frame added nothing,
    // so game time ends at one cap, 1/3.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    engine.Frame();
    EXPECT_FLOAT_EQ(engine.clock().DeltaTime(), 1.0f / 3.0f);
    EXPECT_NEAR(engine.clock().GameTime(), 1.0 / 3.0, 1e-9);
    EXPECT_GE(engine.clock().RealTime(), 0.4) << "real time is not capped";
}

TEST(Clock, TimeScaleStretchesGameTimeOnly) {
    // Sixty frames of 1/60 s make one second of real time in each case; only the scaled values
    // differ. At scale 0.5 the delta is 1/120 and game time ends at 0.5. A scale of -1 behaves
    // like 0 and also reads back as not negative.
    const struct {
        float scale;
        float expectedDelta;
        double expectedGameTime; // after one second of frames
    } cases[] = {
        {1.0f, 1.0f / 60.0f, 1.0}, {0.5f, 1.0f / 120.0f, 0.5}, {2.0f, 1.0f / 30.0f, 2.0},
        {0.0f, 0.0f, 0.0},         {-1.0f, 0.0f, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        TestWorld world;
        dv::Time::SetTimeScale(c.scale);
        world.Step(60);
        EXPECT_FLOAT_EQ(dv::Time::DeltaTime(), c.expectedDelta);
        EXPECT_FLOAT_EQ(dv::Time::UnscaledDeltaTime(), 1.0f / 60.0f);
        EXPECT_NEAR(dv::Time::GameTime(), c.expectedGameTime, 1e-9);
        EXPECT_NEAR(dv::Time::RealTime(), 1.0, 1e-9);
        EXPECT_EQ(dv::Time::FrameCount(), 60u);
        EXPECT_GE(dv::Time::TimeScale(), 0.0f);
    }
}

// ---- repeatability -----------------------------------------------------------------------------

// A small world that uses everything a run can depend on: the clock, the random generator,
// scripted touches, routines with random waits and objects made during play.
class Wanderer : public dv::Component {
public:
    explicit Wanderer(std::ostringstream& trace) : m_trace(&trace) {}
    void Start() override { StartRoutine(Spawn()); }
    void Update() override {
        // Two draws are made in each Update, and Spawn draws from dv::Random as well. The trace
        // therefore also changes if hooks and routines swap order between two runs, not just if
        // the clock or the seed differs.
        dv::Vector3 step(dv::Random::Range(-1.0f, 1.0f), 0.0f, dv::Random::Range(-1.0f, 1.0f));
        if (dv::Input::TouchCount() > 0) {
            step = step + dv::Vector3(dv::Input::GetTouch(0).position.x * 0.01f, 0.0f, 0.0f);
        }
        transform().Translate(step * dv::Time::DeltaTime());
        *m_trace << dv::Time::FrameCount() << ' ' << dv::Time::GameTime() << ' ' << transform().Position().x
                 << ' ' << transform().Position().z << '\n';
    }

private:
    dv::Routine Spawn() {
        for (int i = 0; i < 5; ++i) {
            // Five waits of at most 0.3 s come to 1.5 s, so the routine has finished well within
            // the two seconds that RunScripted steps after the drag is scripted.
            co_await dv::WaitForSeconds(dv::Random::Range(0.05f, 0.3f));
            *m_trace << "spawn " << dv::Time::FrameCount() << ' ' << dv::Random::Range(0, 1000) << '\n';
        }
    }
    std::ostringstream* m_trace;
};

std::string RunScripted(uint64_t seed) {
    TestWorldOptions options;
    options.seed = seed;
    TestWorld world(options);
    // Declared after the world and so destroyed before it. Wanderer may write to the stream while
    // frames run, but a hook that runs during teardown must not.
    std::ostringstream trace;
    GameObject::Create("Wanderer")->AddComponent<Wanderer>(trace);
    world.Step(10);
    world.input().Drag(dv::Vector2(100, 100), dv::Vector2(300, 500), 20);
    world.StepSeconds(2.0);
    return trace.str();
}

TEST(FrameLoop, AFixedStepRunRepeatsExactly) {
    // Whole traces are compared as text, so a difference in one printed position, frame number or
    // spawn value is enough to fail. The search for "spawn" makes sure the routine's part was
    // really in the trace.
    const std::string first = RunScripted(42);
    EXPECT_EQ(RunScripted(42), first);
    EXPECT_NE(RunScripted(43), first) << "the trace depends on the seed, so the comparison can fail";
    EXPECT_NE(first.find("spawn"), std::string::npos);
}

} // namespace
} // namespace dvtest
