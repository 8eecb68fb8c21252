// Step-wise routines: starting, every kind of wait and when it resumes, sub-routines, stopping,
// and the lifetimes routines share with their components.

#include "tests/core/HookJournal.h"
#include "tests/support/TestWorld.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Routine.h"
#include "platform/core/Time.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace dvtest {
namespace {

using dv::GameObject;
using Lines = std::vector<std::string>;

// Tags a line with the frame number current at the moment of writing, so one string comparison
// checks both what ran and when: a step written during frame 2 reads "r step@2". Before the first
// world.Step() the number is 0.
std::string At(const std::string& what) {
    return what + "@" + std::to_string(dv::Time::FrameCount());
}

// Writes a line when it goes out of scope: shows that a stopped routine's frame was destroyed.
struct ScopeNote {
    Journal* journal;
    std::string line;
    ~ScopeNote() { journal->Add(line); }
};

// The tag is taken by value so that the coroutine frame has its own copy; a reference to the
// caller's temporary would dangle after the first wait. The journal is a reference and must
// outlive the routine. The last step and the end share a frame: started in frame 1 with two steps,
// it writes begin@1, step@2, step@3 and end@3. With zero steps it reaches no wait at all.
dv::Routine Steps(Journal& j, std::string tag, int steps) {
    j.Add(At(tag + " begin"));
    for (int i = 0; i < steps; ++i) {
        co_await dv::NextFrame();
        j.Add(At(tag + " step"));
    }
    j.Add(At(tag + " end"));
}

dv::Routine WaitThen(Journal& j, double seconds) {
    co_await dv::WaitForSeconds(seconds);
    j.Add(At("waited"));
}

struct Routines : ::testing::Test {
    // Declared before the world, so it is destroyed after it: a note in a routine still suspended
    // when the world goes can still write here. Members are initialised in the same order, so the
    // world exists before the host object is created.
    Journal journal;
    TestWorld world;
    GameObject* go = GameObject::Create("Host");
    Inert* host = go->AddComponent<Inert>();
};

// ---- starting ----------------------------------------------------------------------------------

TEST_F(Routines, AMadeRoutineWaitsToBeStartedAndItsFirstStepRunsAtOnce) {
    dv::Routine made = Steps(journal, "r", 2);
    EXPECT_TRUE(made.IsValid());
    world.Step();
    EXPECT_TRUE(journal.Lines().empty()) << "making a routine runs nothing";

    dv::RoutineHandle handle = host->StartRoutine(std::move(made));
    EXPECT_TRUE(handle);
    EXPECT_TRUE(handle.IsRunning());
    EXPECT_EQ(journal.Take(), (Lines{"r begin@1"}));
    world.Step(3);
    EXPECT_EQ(journal.Take(), (Lines{"r step@2", "r step@3", "r end@3"}));
    EXPECT_FALSE(handle.IsRunning());
}

TEST_F(Routines, ARoutineThatNeverWaitsEndsInsideStart) {
    dv::RoutineHandle handle = host->StartRoutine(Steps(journal, "r", 0));
    EXPECT_EQ(journal.Take(), (Lines{"r begin@0", "r end@0"}));
    EXPECT_FALSE(handle.IsRunning());
}

TEST_F(Routines, AMadeRoutineThatIsNeverStartedIsReleasedQuietly) {
    {
        // The use count serves as a probe for the frame's lifetime: one owner here, and a second
        // while the frame holds its copy of the parameter.
        auto note = std::make_shared<int>(0);
        // Captures nothing: parameters are copied into the coroutine frame, whereas captures would
        // stay in the closure object and not be released with the frame.
        auto body = [](std::shared_ptr<int> held) -> dv::Routine {
            co_await dv::NextFrame();
            ++*held;
        };
        dv::Routine unused = body(note);
        EXPECT_EQ(note.use_count(), 2);
        unused = dv::Routine();
        EXPECT_EQ(note.use_count(), 1) << "dropping it destroys the routine's frame";
    }
    EXPECT_EQ(world.log().Records().size(), 0u);
}

TEST_F(Routines, StartingOnAnInactiveObjectOrAnEmptyRoutineIsRefused) {
    go->SetActive(false);
    EXPECT_FALSE(host->StartRoutine(Steps(journal, "r", 1)));
    EXPECT_TRUE(journal.Lines().empty());
    EXPECT_EQ(world.log().CountContaining(dv::LogLevel::Warning, "is inactive"), 1) << world.log().Dump();
    // The object has to be active again, or the next refusal could come from the inactive object
    // instead of the empty routine.
    go->SetActive(true);
    EXPECT_FALSE(host->StartRoutine(dv::Routine()));
    EXPECT_EQ(world.log().CountContaining(dv::LogLevel::Warning, "empty routine"), 1) << world.log().Dump();
}

// ---- waits -------------------------------------------------------------------------------------

// At 1/60 s a frame, started between frames at game time 0: the routine resumes on the first
// frame whose game time has reached the wait.
TEST(RoutineWaits, WaitForSecondsResumesOnTheFirstFrameThatReachedIt) {
    // Worked frames: 0.02 s is 1.2 frames, so it resumes on frame 2; 0.51 s is 30.6 frames, so on
    // frame 31. 0.05, 0.5, 1.0 and 100/60 s land on a whole frame, where a rounding error in the
    // added-up time would show as one frame late. Zero and negative waits still cost one frame.
    const struct {
        double seconds;
        uint64_t frame;
    } cases[] = {
        {0.0, 1},  {-1.0, 1},  {1.0 / 60.0, 1}, {0.02, 2},           {0.05, 3},
        {0.5, 30}, {0.51, 31}, {1.0, 60},       {100.0 / 60.0, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        Journal journal;
        TestWorld world;
        Inert* host = GameObject::Create("Host")->AddComponent<Inert>();
        host->StartRoutine(WaitThen(journal, c.seconds));
        world.Step(static_cast<int>(c.frame) + 2);
        EXPECT_EQ(journal.Take(), (Lines{"waited@" + std::to_string(c.frame)}));
    }
}

TEST_F(Routines, AWaitCountsFromTheMomentItBegins) {
    // Started in frame 10's Update (game time 10/60): half a second later is frame 40.
    Recorder* starter = go->AddComponent<Recorder>(journal, "s");
    world.Step(9);
    starter->onUpdate = [&](Recorder& self) {
        self.onUpdate = nullptr;
        self.StartRoutine(WaitThen(journal, 0.5));
    };
    journal.Clear();
    // Runs frames 10 to 49. A wait measured from game time zero would end at frame 30 instead of
    // 40.
    world.Step(40);
    Lines waited;
    for (const auto& line : journal.Lines()) {
        if (line.starts_with("waited")) {
            waited.push_back(line);
        }
    }
    EXPECT_EQ(waited, (Lines{"waited@40"}));
}

TEST_F(Routines, AZeroWaitInsideTheRoutineStageResumesNextFrame) {
    auto body = [](Journal& j) -> dv::Routine {
        co_await dv::NextFrame();
        j.Add(At("a"));
        // The target time is already reached when this wait begins in frame 1, yet the routine is
        // not resumed again in the same frame; a loop around zero waits therefore gives up control
        // once per frame.
        co_await dv::WaitForSeconds(0);
        j.Add(At("b"));
    };
    host->StartRoutine(body(journal));
    world.Step(3);
    EXPECT_EQ(journal.Take(), (Lines{"a@1", "b@2"}));
}

TEST_F(Routines, GameTimeWaitsFollowTheTimeScaleAndRealTimeWaitsDoNot) {
    auto game = [](Journal& j) -> dv::Routine {
        co_await dv::WaitForSeconds(0.5);
        j.Add(At("game"));
    };
    auto real = [](Journal& j) -> dv::Routine {
        co_await dv::WaitForSecondsRealtime(0.5);
        j.Add(At("real"));
    };
    host->StartRoutine(game(journal));
    host->StartRoutine(real(journal));
    // At scale 0 game time stands still, so after 60 frames the game wait has made no progress,
    // while 0.5 s of real time is over at frame 30.
    dv::Time::SetTimeScale(0.0f);
    world.Step(60);
    EXPECT_EQ(journal.Take(), (Lines{"real@30"}));
    // Each frame now adds 2/60 s of game time, so the full 0.5 s takes 15 frames: 60 + 15 = 75.
    dv::Time::SetTimeScale(2.0f);
    world.Step(15);
    EXPECT_EQ(journal.Take(), (Lines{"game@75"}));
}

TEST_F(Routines, WaitUntilChecksOncePerFrameFromTheNextFrame) {
    int checks = 0;
    bool open = true; // already true: still resumes on the next frame, not at once
    // The captures live in the closure, not in the coroutine frame, so `body` and the locals it
    // refers to have to stay alive until the routine is done.
    auto body = [&](Journal& j) -> dv::Routine {
        co_await dv::WaitUntil([&] {
            ++checks;
            return open;
        });
        j.Add(At("first"));
        open = false;
        co_await dv::WaitUntil([&] {
            ++checks;
            return open;
        });
        j.Add(At("second"));
    };
    host->StartRoutine(body(journal));
    EXPECT_EQ(checks, 0);
    world.Step();
    EXPECT_EQ(journal.Take(), (Lines{"first@1"}));
    world.Step(4);
    // One check in frame 1 ended the first wait. The second wait began in that same frame but is
    // first asked in frame 2, then in 3, 4 and 5: four more.
    EXPECT_EQ(checks, 1 + 4);
    open = true;
    world.Step(2);
    EXPECT_EQ(journal.Take(), (Lines{"second@6"}));
}

struct Loading : dv::AsyncOperation {};

TEST_F(Routines, AnOperationAlreadyDoneDoesNotWait) {
    auto done = std::make_shared<Loading>();
    done->MarkDone();
    auto body = [](Journal& j, std::shared_ptr<Loading> op) -> dv::Routine {
        j.Add(At("before"));
        // A finished operation lets the body go straight on, so both lines belong to frame 0,
        // unlike a WaitUntil whose condition is already true.
        co_await op;
        j.Add(At("after"));
    };
    host->StartRoutine(body(journal, done));
    EXPECT_EQ(journal.Take(), (Lines{"before@0", "after@0"}));
}

TEST_F(Routines, AnOperationInProgressIsPolledEachFrame) {
    auto pending = std::make_shared<Loading>();
    auto body = [](Journal& j, std::shared_ptr<Loading> op) -> dv::Routine {
        co_await op;
        j.Add(At("loaded"));
    };
    host->StartRoutine(body(journal, pending));
    world.Step(5);
    EXPECT_TRUE(journal.Lines().empty());
    pending->SetProgress(0.5f);
    world.Step();
    EXPECT_TRUE(journal.Lines().empty());
    pending->MarkDone();
    EXPECT_FLOAT_EQ(pending->Progress(), 1.0f);
    // MarkDone by itself resumes nothing; the poll in the next frame does. Frames 1 to 6 have
    // passed, so the line is tagged 7.
    world.Step();
    EXPECT_EQ(journal.Take(), (Lines{"loaded@7"}));
    std::shared_ptr<Loading> none;
    host->StartRoutine(body(journal, none));
    EXPECT_EQ(journal.Take(), (Lines{"loaded@7"})) << "no operation at all does not wait either";
}

// ---- sub-routines ------------------------------------------------------------------------------

dv::Routine Inner(Journal& j, int waits) {
    j.Add(At("inner begin"));
    for (int i = 0; i < waits; ++i) {
        co_await dv::NextFrame();
    }
    j.Add(At("inner end"));
}

dv::Routine Middle(Journal& j) {
    j.Add(At("middle begin"));
    co_await Inner(j, 2);
    // Has no wait inside, so it begins and ends within the frame in which the first Inner ended,
    // and the caller loses no frame on it.
    co_await Inner(j, 0);
    j.Add(At("middle end"));
}

dv::Routine Outer(Journal& j) {
    j.Add(At("outer begin"));
    co_await Middle(j);
    j.Add(At("outer end"));
    co_await dv::NextFrame();
    j.Add(At("outer last"));
}

TEST_F(Routines, SubRoutinesRunAsPartOfTheirCaller) {
    dv::RoutineHandle handle = host->StartRoutine(Outer(journal));
    EXPECT_EQ(journal.Take(), (Lines{"outer begin@0", "middle begin@0", "inner begin@0"}));
    world.Step(2);
    EXPECT_EQ(journal.Take(),
              (Lines{"inner end@2", "inner begin@2", "inner end@2", "middle end@2", "outer end@2"}));
    // The handle stands for the whole chain and Outer still has a wait of its own ahead, so it
    // reports running until frame 3.
    EXPECT_TRUE(handle.IsRunning());
    world.Step();
    EXPECT_EQ(journal.Take(), (Lines{"outer last@3"}));
    EXPECT_FALSE(handle.IsRunning());
}

TEST_F(Routines, StoppingARoutineDestroysItsSubRoutinesToo) {
    auto inner = [](Journal& j) -> dv::Routine {
        ScopeNote note{&j, "inner released"};
        // The loop has no exit, so the note above can be written only by destroying the frame.
        for (;;) {
            co_await dv::NextFrame();
        }
    };
    auto outer = [inner](Journal& j) -> dv::Routine {
        ScopeNote note{&j, "outer released"};
        co_await inner(j);
    };
    dv::RoutineHandle handle = host->StartRoutine(outer(journal));
    world.Step(3);
    host->StopRoutine(handle);
    // The innermost frame is released first, and both go during the StopRoutine call, not in the
    // next frame.
    EXPECT_EQ(journal.Take(), (Lines{"inner released", "outer released"}));
    EXPECT_FALSE(handle.IsRunning());
    world.Step();
}

// ---- stopping ----------------------------------------------------------------------------------

TEST_F(Routines, StopByHandleOrByNameTouchesOnlyThoseRoutines) {
    Inert* other = GameObject::Create("Other")->AddComponent<Inert>();
    // A hundred steps outlast the test, so a routine that has ended here was stopped. Two routines
    // of the same component share one name, and stopping by name has to end both.
    dv::RoutineHandle a = host->StartRoutine(Steps(journal, "a", 100), "Blink");
    dv::RoutineHandle b = host->StartRoutine(Steps(journal, "b", 100), "Blink");
    dv::RoutineHandle c = host->StartRoutine(Steps(journal, "c", 100), "Move");
    dv::RoutineHandle d = other->StartRoutine(Steps(journal, "d", 100), "Blink");
    world.Step();

    host->StopRoutine(c);
    EXPECT_FALSE(c.IsRunning());
    EXPECT_TRUE(a.IsRunning());
    host->StopRoutine("Blink");
    EXPECT_FALSE(a.IsRunning());
    EXPECT_FALSE(b.IsRunning());
    EXPECT_TRUE(d.IsRunning()) << "another component's routine of the same name";
    host->StopRoutine(a); // stopping twice does nothing
    host->StopRoutine(dv::RoutineHandle());
    journal.Clear();
    world.Step();
    EXPECT_EQ(journal.Take(), (Lines{"d step@2"}));
    other->StopAllRoutines();
    EXPECT_FALSE(d.IsRunning());
}

TEST_F(Routines, ARoutineCanStopItselfMidStep) {
    // Empty until StartRoutine returns. The body may use it only after its first wait, because
    // everything before that runs inside StartRoutine, before the assignment.
    dv::RoutineHandle self;
    auto body = [&](Journal& j) -> dv::Routine {
        ScopeNote note{&j, "released"};
        co_await dv::NextFrame();
        // The frame being executed cannot be destroyed under itself, so the stop takes effect when
        // the body next waits; the journal shows the note's line after the one written below.
        host->StopRoutine(self);
        j.Add("still runs to its next wait");
        co_await dv::NextFrame();
        j.Add("never");
    };
    self = host->StartRoutine(body(journal));
    world.Step(3);
    EXPECT_EQ(journal.Take(), (Lines{"still runs to its next wait", "released"}));
}

TEST(RoutineLifetimes, RoutinesEndWithTheirComponent) {
    const struct {
        const char* name;
        std::function<void(GameObject*, Inert*)> act;
        bool keepsRunning;
    } cases[] = {
        {"destroyed at once", [](GameObject*, Inert* c) { dv::DestroyImmediate(c); }, false},
        {"destroyed at the frame's end", [](GameObject*, Inert* c) { dv::Destroy(c); }, false},
        {"object destroyed", [](GameObject* g, Inert*) { dv::DestroyImmediate(g); }, false},
        {"object deactivated", [](GameObject* g, Inert*) { g->SetActive(false); }, false},
        {"parent deactivated",
         [](GameObject* g, Inert*) { g->transform().Parent()->gameObject().SetActive(false); }, false},
        {"component disabled", [](GameObject*, Inert* c) { c->SetEnabled(false); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Journal j;
        TestWorld local;
        GameObject* parent = GameObject::Create("Parent");
        GameObject* child = GameObject::Create("Child");
        child->transform().SetParent(&parent->transform());
        Inert* owner = child->AddComponent<Inert>();
        // Becomes empty once the child is destroyed, which the raw pointer cannot show; the later
        // reactivation depends on it.
        dv::Ref<GameObject> childRef(child);
        dv::RoutineHandle handle = owner->StartRoutine(Steps(j, "r", 100));
        local.Step();
        c.act(child, owner);
        local.Step();
        EXPECT_EQ(handle.IsRunning(), c.keepsRunning);
        j.Clear();
        local.Step();
        // Steps writes one line per frame, so one frame gives exactly one line if the routine is
        // still going and none if it was stopped.
        EXPECT_EQ(j.Lines().size(), c.keepsRunning ? 1u : 0u);
        if (c.keepsRunning) {
            continue;
        }
        // Reactivating does not bring a stopped routine back.
        parent->SetActive(true);
        if (childRef) {
            childRef->SetActive(true);
        }
        local.Step();
        EXPECT_TRUE(j.Lines().empty());
    }
}

TEST_F(Routines, ARoutineThatDestroysItsOwnComponentStopsAtItsNextWait) {
    auto body = [&](Journal& j) -> dv::Routine {
        ScopeNote note{&j, "released"};
        co_await dv::NextFrame();
        // `host` dangles from here on, so the body does not touch it again. The routine's own
        // frame stays valid until the next wait, where it is released.
        dv::DestroyImmediate(host);
        j.Add("after destroy");
        co_await dv::NextFrame();
        j.Add("never");
    };
    host->StartRoutine(body(journal));
    world.Step(3);
    EXPECT_EQ(journal.Take(), (Lines{"after destroy", "released"}));
}

TEST_F(Routines, AnExceptionEndsOnlyThatRoutine) {
    auto body = [](Journal& j) -> dv::Routine {
        co_await dv::NextFrame();
        j.Add("throwing");
        throw std::runtime_error("no such clip");
    };
    // Started first, so it throws before `good` gets its turn in frame 1; "good step@1" shows that
    // the routines after it still run in that frame.
    dv::RoutineHandle bad = host->StartRoutine(body(journal));
    dv::RoutineHandle good = host->StartRoutine(Steps(journal, "good", 3));
    world.Step(3);
    EXPECT_FALSE(bad.IsRunning());
    EXPECT_FALSE(good.IsRunning());
    EXPECT_TRUE(world.log().Has(dv::LogLevel::Error, "routine ended by an exception: no such clip"))
        << world.log().Dump();
    EXPECT_EQ(journal.Take(),
              (Lines{"good begin@0", "throwing", "good step@1", "good step@2", "good step@3", "good end@3"}));
}

// ---- order -------------------------------------------------------------------------------------

TEST_F(Routines, RoutinesResumeAfterUpdateInStartOrder) {
    Recorder* early = go->AddComponent<Recorder>(journal, "u");
    GameObject* second = GameObject::Create("Second");
    Inert* late = second->AddComponent<Inert>();
    // Started on the later object first: start order, not object order, decides.
    late->StartRoutine(Steps(journal, "1", 5));
    host->StartRoutine(Steps(journal, "2", 5));
    early->StartRoutine(Steps(journal, "3", 5));
    journal.Clear();
    world.Step();
    EXPECT_EQ(journal.Take(),
              (Lines{"u.Start", "u.Update", "1 step@1", "2 step@1", "3 step@1", "u.LateUpdate"}));
}

TEST_F(Routines, ARoutineStartedByAnotherGetsItsFirstStepAtOnceAndWaitsAFrame) {
    auto spawner = [&](Journal& j) -> dv::Routine {
        co_await dv::NextFrame();
        j.Add(At("spawner"));
        // Runs the child to its first wait inside the spawner's own step, hence "child begin@1"
        // between the spawner's two lines. The child is started while routines are being resumed,
        // yet its next step comes in frame 2, not later in frame 1.
        host->StartRoutine(Steps(j, "child", 1));
        j.Add(At("spawner after start"));
    };
    host->StartRoutine(spawner(journal));
    world.Step(3);
    EXPECT_EQ(journal.Take(),
              (Lines{"spawner@1", "child begin@1", "spawner after start@1", "child step@2", "child end@2"}));
}

// ---- the program-wide runner -------------------------------------------------------------------

TEST_F(Routines, TaskRunnerRoutinesBelongToNoObject) {
    dv::RoutineHandle task = dv::TaskRunner::Start(Steps(journal, "task", 100), "ClosePanel");
    EXPECT_TRUE(task.IsRunning());
    // Destroys the fixture's host object too, so `go` and `host` must not be used after this.
    world.engine().DestroyNonSurvivors(); // a scene change
    EXPECT_EQ(world.engine().ObjectCount(), 0u);
    world.Step(2);
    EXPECT_EQ(journal.Take(), (Lines{"task begin@0", "task step@1", "task step@2"}));
    dv::TaskRunner::Stop(task);
    EXPECT_FALSE(task.IsRunning());
    world.Step();
    EXPECT_TRUE(journal.Lines().empty());
}

TEST(RoutineHandles, AHandleFromAnEarlierEngineNamesNothingLater) {
    dv::RoutineHandle old;
    Journal oldJournal;
    {
        TestWorld world;
        old = dv::TaskRunner::Start(Steps(oldJournal, "x", 100));
        EXPECT_TRUE(old.IsRunning());
    }
    EXPECT_FALSE(old.IsRunning());
    Journal journal;
    TestWorld world;
    dv::RoutineHandle fresh = dv::TaskRunner::Start(Steps(journal, "y", 100));
    EXPECT_TRUE(fresh.IsRunning());
    EXPECT_FALSE(old.IsRunning()) << "ids are not reused by the next engine";
    // A stale handle must not stop a routine of the current engine. If ids were reused, this call
    // could end `fresh`.
    dv::TaskRunner::Stop(old);
    EXPECT_TRUE(fresh.IsRunning());
}

} // namespace
} // namespace dvtest
