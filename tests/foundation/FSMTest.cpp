// The state machine and its component states: entering and leaving through callbacks, the guard
// against changes while a state is still entering, refused changes and their warnings, duplicate
// declarations, lookups, event forwarding and release.

#include "foundation/FSM.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The values are 0 to 3 in this order, and the expected log texts rely on them: "Current : 2"
// means Lobby.
enum class St { None, Title, Lobby, Match };
// The order matters beyond the log numbers: GetEvent walks a state's transitions by event value,
// so Start (1) is found before Back (4).
enum class Ev { None, Start, Play, Quit, Back };

// An enumeration that gives its names to the log.
enum class Named { Idle, Busy };
enum class NamedEv { Work, Rest };

} // namespace

// A specialization must be declared in a namespace that encloses its template, which is why the
// unnamed namespace closes above and opens again below. Without one the log shows the plain
// number, as it does for St and Ev.
template <> struct EnumText<Named> {
    static std::string Get(Named value) { return value == Named::Idle ? "Idle" : "Busy"; }
};
template <> struct EnumText<NamedEv> {
    static std::string Get(NamedEv value) { return value == NamedEv::Work ? "Work" : "Rest"; }
};

namespace {

class Owner : public dv::Component {};

// Writes what happens to it into a shared journal. With `deferEnter` / `deferExit` it keeps the
// callback until the test finishes the step by hand, as a state that loads a scene would.
class ProbeState : public BaseState<Owner> {
public:
    // AddComponent takes no arguments here, so AddProbe fills this in afterwards. Entering,
    // leaving and releasing use it without a check; a probe whose journal is unset may be added to
    // a machine but not run by it.
    std::vector<std::string>* journal = nullptr;
    std::string tag;
    bool deferEnter = false;
    bool deferExit = false;
    // Holds the machine's callback while a step is deferred. Calling it is how a test finishes the
    // step.
    StateCallback pendingEnter;
    StateCallback pendingExit;
    int updates = 0;
    int events = 0;
    // The tests send no event with id -1, so this value means that none has arrived.
    int lastEventID = -1;
    int guiCalls = 0;

    void OnEnter(StateCallback callback) override {
        // Written before the deferral is looked at, so the entry marks the start of entering, not
        // its completion.
        journal->push_back("enter " + tag);
        if (deferEnter) {
            // The deferred path returns without the base call, so it must switch the state on
            // itself. The state is then enabled while the machine still counts it as entering.
            SetEnabled(true);
            if (callback) { // a pause and resume enters without a callback
                pendingEnter = std::move(callback);
            }
            return;
        }
        // The base class switches the state on and runs the callback before it returns, so a probe
        // that does not defer finishes the step inside this call.
        BaseState<Owner>::OnEnter(std::move(callback));
    }
    void OnExit(StateCallback callback) override {
        journal->push_back("exit " + tag);
        if (deferExit) {
            SetEnabled(false);
            // As with entering, an exit that brings no callback leaves one kept earlier in place.
            if (callback) {
                pendingExit = std::move(callback);
            }
            return;
        }
        BaseState<Owner>::OnExit(std::move(callback));
    }
    void OnRelease() override {
        journal->push_back("release " + tag);
        BaseState<Owner>::OnRelease();
    }
    void OnEvent(IBaseEvent& evt) override {
        ++events;
        lastEventID = evt.eventID();
    }
    void Dev_OnGUI() override { ++guiCalls; }
    void Update() override { ++updates; }
};

using Machine = FSM<Ev, St, Owner>;

// Title --Start--> Lobby --Play--> Match --Quit--> Title; Lobby --Back--> Title;
// Match --Back--> Match (a declared self-transition). No state object for None.
class FSMTest : public ::testing::Test {
protected:
    FSMTest() {
        go = dv::GameObject::Create("SceneManager");
        owner = go->AddComponent<Owner>();
        title = AddProbe("Title");
        lobby = AddProbe("Lobby");
        match = AddProbe("Match");
        fsm.AddState(St::Title, title);
        fsm.AddState(St::Lobby, lobby);
        fsm.AddState(St::Match, match);
        fsm.RegistEvent(St::Title, Ev::Start, St::Lobby);
        fsm.RegistEvent(St::Lobby, Ev::Play, St::Match);
        fsm.RegistEvent(St::Lobby, Ev::Back, St::Title);
        fsm.RegistEvent(St::Match, Ev::Quit, St::Title);
        // Declaring a self-transition is accepted; it is only refused when the event is used.
        fsm.RegistEvent(St::Match, Ev::Back, St::Match);
    }

    ProbeState* AddProbe(const std::string& tag) {
        auto* state = go->AddComponent<ProbeState>();
        state->journal = &journal;
        state->tag = tag;
        return state;
    }

    dvtest::TestWorld world;
    dv::GameObject* go = nullptr;
    Owner* owner = nullptr;
    // With a null owner, AddState hands the fixture's probes a null parent. Tests that look at the
    // parent build their own machine.
    Machine fsm{nullptr};
    ProbeState* title = nullptr;
    ProbeState* lobby = nullptr;
    ProbeState* match = nullptr;
    std::vector<std::string> journal;
};

// The machine is built in the fixture with a null owner so that the owner exists first; this
// one checks a machine built the way the game builds it.
TEST(FSMOwner, AddedStatesReceiveTheOwnerAndStartSwitchedOff) {
    dvtest::TestWorld world;
    auto* go = dv::GameObject::Create("SceneManager");
    auto* owner = go->AddComponent<Owner>();
    auto* state = go->AddComponent<ProbeState>();
    EXPECT_FALSE(state->Enabled());
    EXPECT_EQ(state->parent, nullptr);

    Machine fsm(owner);
    fsm.AddState(St::Title, state);
    EXPECT_EQ(state->parent, owner);
    EXPECT_EQ(fsm.Parent(), owner);
    EXPECT_TRUE(fsm.HasState(St::Title));
    EXPECT_FALSE(fsm.HasState(St::Lobby));
    // Adding a state neither selects it nor starts the machine. That takes a call to Enable.
    EXPECT_EQ(fsm.Current_State, St::None);
    EXPECT_FALSE(fsm.IsEnable());
}

TEST_F(FSMTest, EnableEntersTheInitialStateWithoutLeavingAny) {
    // The machine is stopped, so no state has been entered yet and there is none to leave: the
    // journal holds no exit.
    fsm.Enable(St::Title);
    EXPECT_EQ(journal, (std::vector<std::string>{"enter Title"}));
    EXPECT_TRUE(fsm.IsEnable());
    EXPECT_EQ(fsm.Current_State, St::Title);
    EXPECT_EQ(fsm.Current(), title);
    EXPECT_TRUE(title->Enabled());
    EXPECT_FALSE(fsm.IsEntering()); // Enable does not touch the change flag

    // Only the current state runs per frame.
    world.Step(3);
    EXPECT_EQ(title->updates, 3);
    EXPECT_EQ(lobby->updates, 0);
}

TEST_F(FSMTest, EnableTrueTwiceEntersOnceAndPausingExits) {
    // Enable(true) enters whatever state is current, so setting the field on a stopped machine
    // chooses the starting state without a transition.
    fsm.Current_State = St::Lobby;
    fsm.Enable(true);
    fsm.Enable(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"enter Lobby"}));

    fsm.Enable(false);
    fsm.Enable(false);
    EXPECT_EQ(journal, (std::vector<std::string>{"enter Lobby", "exit Lobby"}));
    EXPECT_FALSE(lobby->Enabled());
    EXPECT_FALSE(fsm.IsEnable());

    // Pausing left Current_State at Lobby, so running again enters Lobby a second time.
    fsm.Enable(true);
    EXPECT_EQ(journal.back(), "enter Lobby");
}

TEST_F(FSMTest, EnableTrueOnAStateWithoutObjectEntersNothing) {
    fsm.Enable(true); // Current_State is None, which has no state object
    EXPECT_TRUE(fsm.IsEnable());
    EXPECT_TRUE(journal.empty());
    fsm.Enable(false);
    EXPECT_TRUE(journal.empty());
}

TEST_F(FSMTest, EnableStateOnARunningMachineChangesLikeChangeState) {
    fsm.Enable(St::Title);
    // On a running machine the same call goes through a full change, with an exit before the
    // enter.
    fsm.Enable(St::Match);
    EXPECT_EQ(journal, (std::vector<std::string>{"enter Title", "exit Title", "enter Match"}));
    EXPECT_EQ(fsm.Current_State, St::Match);
    EXPECT_FALSE(title->Enabled());
    EXPECT_TRUE(match->Enabled());

    journal.clear();
    fsm.Enable(St::Match); // the current state: refused, nothing runs
    EXPECT_TRUE(journal.empty());
}

TEST_F(FSMTest, ChangeByEventExitsThenEnters) {
    fsm.Enable(St::Title);
    journal.clear();

    EXPECT_TRUE(fsm.ChangeState(Ev::Start));
    EXPECT_EQ(journal, (std::vector<std::string>{"exit Title", "enter Lobby"}));
    EXPECT_EQ(fsm.Current_State, St::Lobby);
    // Both probes call back at once, so leaving, moving and entering are all finished when
    // ChangeState returns.
    EXPECT_FALSE(fsm.IsEntering());
    EXPECT_TRUE(fsm.ChangeState(Ev::Play));
    EXPECT_EQ(fsm.Current(), match);
    EXPECT_EQ(world.log().CountLevel(dv::LogLevel::Warning), 0) << world.log().Dump();
}

TEST_F(FSMTest, RefusedChangesByEvent) {
    struct Case {
        const char* what;
        St from;
        Ev event;
        bool warns;
    };
    const Case cases[] = {
        {"state with no transitions at all", St::None, Ev::Start, true},
        {"event not declared for the state", St::Title, Ev::Play, true},
        {"event declared only for other states", St::Title, Ev::Quit, true},
        {"declared transition back to the same state", St::Match, Ev::Back, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world.log().Clear();
        journal.clear();
        // Set by hand on a machine that was never enabled, so each case starts from its own state
        // without entering or leaving one.
        fsm.Current_State = c.from;

        EXPECT_FALSE(fsm.ChangeState(c.event));
        EXPECT_TRUE(journal.empty());
        EXPECT_EQ(fsm.Current_State, c.from);
        EXPECT_FALSE(fsm.IsEntering());
        // "Target" is the number of the event, not of a state: Title with Play gives "Current : 1,
        // Target : 2 State Map Error."
        const std::string expected = "Current : " + std::to_string(static_cast<int>(c.from)) +
                                     ", Target : " + std::to_string(static_cast<int>(c.event)) +
                                     " State Map Error.";
        EXPECT_EQ(world.log().Count(dv::LogLevel::Warning, expected), c.warns ? 1 : 0) << world.log().Dump();
        // The line above looks for the exact text; this one makes sure that no other warning comes
        // with it. The self-transition is found in the map, so it is refused without a warning.
        EXPECT_EQ(world.log().CountLevel(dv::LogLevel::Warning), c.warns ? 1 : 0) << world.log().Dump();
    }
}

TEST_F(FSMTest, ChangeToAStateDirectly) {
    fsm.Enable(St::Title);
    journal.clear();

    // The current state and a state that was never added: false, silent, nothing runs.
    EXPECT_FALSE(fsm.ChangeState(St::Title));
    // A direct change to a state without an object is refused before anything moves. A declared
    // transition to such a state does go through, as a later test shows.
    EXPECT_FALSE(fsm.ChangeState(St::None));
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(world.log().CountLevel(dv::LogLevel::Warning), 0) << world.log().Dump();

    // No transition is needed for a direct change.
    EXPECT_TRUE(fsm.ChangeState(St::Match));
    EXPECT_EQ(journal, (std::vector<std::string>{"exit Title", "enter Match"}));
    EXPECT_EQ(fsm.Current_State, St::Match);
}

TEST_F(FSMTest, ChangesWhileEnteringAreRefusedUntilTheEnterCallbackRuns) {
    fsm.Enable(St::Title);
    // Keeping the enter callback holds the change open after ChangeState has returned, which is
    // the window this test works in.
    lobby->deferEnter = true;
    ASSERT_TRUE(fsm.ChangeState(Ev::Start));
    EXPECT_TRUE(fsm.IsEntering());
    EXPECT_EQ(fsm.Current_State, St::Lobby); // moved as soon as Title had left
    world.log().Clear();
    journal.clear();

    EXPECT_FALSE(fsm.ChangeState(Ev::Play));
    // The two equal numbers mean different things: Lobby is state 2 and Play is event 2. Play is
    // declared for Lobby, so it is the open change that refuses it here.
    EXPECT_TRUE(world.log().Has(dv::LogLevel::Warning, "Current : 2, Target : 2 State Map Error."));
    EXPECT_EQ(world.log().Count(dv::LogLevel::Warning, "current state is already entering!"), 1);

    world.log().Clear();
    EXPECT_FALSE(fsm.ChangeState(St::Match));
    EXPECT_TRUE(world.log().Has(dv::LogLevel::Warning, "Current : 2"));
    EXPECT_EQ(world.log().Count(dv::LogLevel::Warning, "current state is already entering!"), 1);
    EXPECT_EQ(world.log().CountLevel(dv::LogLevel::Warning), 2);

    // Pausing and running do not end the change either.
    fsm.Enable(false);
    fsm.Enable(true);
    EXPECT_TRUE(fsm.IsEntering());
    journal.clear();

    // Calling an empty std::function would throw, so the test stops here if no callback was kept.
    ASSERT_TRUE(lobby->pendingEnter);
    lobby->pendingEnter();
    EXPECT_FALSE(fsm.IsEntering());
    EXPECT_TRUE(fsm.ChangeState(Ev::Play));
    EXPECT_EQ(journal, (std::vector<std::string>{"exit Lobby", "enter Match"}));
}

TEST_F(FSMTest, CurrentStateMovesOnlyWhenTheExitCallbackRuns) {
    fsm.Enable(St::Title);
    title->deferExit = true;
    ASSERT_TRUE(fsm.ChangeState(Ev::Start));
    // The change has been accepted and the guard is already up, but the state moves only inside
    // the exit callback.
    EXPECT_EQ(fsm.Current_State, St::Title);
    EXPECT_TRUE(fsm.IsEntering());
    EXPECT_EQ(journal.back(), "exit Title");

    // This one call does the rest: it moves to Lobby and enters it, and since Lobby does not
    // defer, its callback also lowers the guard before the call returns.
    title->pendingExit();
    EXPECT_EQ(fsm.Current_State, St::Lobby);
    EXPECT_EQ(journal.back(), "enter Lobby");
    EXPECT_FALSE(fsm.IsEntering());
}

TEST_F(FSMTest, DuplicateTransitionIsReportedAndTheFirstStays) {
    // The counter may already hold requests from earlier tests, so only the difference is
    // compared.
    const int breaksBefore = dv::Log::BreakRequestCount();
    fsm.RegistEvent(St::Title, Ev::Start, St::Match);

    EXPECT_TRUE(world.log().Has(dv::LogLevel::Error, "FiniteStateMap Add Error : 1\nException : An item with "
                                                     "the same key has already been added."))
        << world.log().Dump();
    EXPECT_EQ(dv::Log::BreakRequestCount(), breaksBefore + 1);
    // Start still leads to Lobby, and no event leads from Title to Match: the second declaration
    // changed nothing.
    EXPECT_EQ(fsm.GetEvent(St::Title, St::Lobby), Ev::Start);
    EXPECT_EQ(fsm.GetEvent(St::Title, St::Match), Ev::None);

    fsm.Enable(St::Title);
    ASSERT_TRUE(fsm.ChangeState(Ev::Start));
    EXPECT_EQ(fsm.Current_State, St::Lobby);
}

TEST_F(FSMTest, DuplicateStateIsRefusedAndNotInitialised) {
    // The key in the expected error is the state's number, and Title is 1.
    auto* other = AddProbe("Other");
    fsm.AddState(St::Title, other);

    EXPECT_TRUE(world.log().Has(
        dv::LogLevel::Error, "ArgumentException: An item with the same key has already been added. Key: 1"))
        << world.log().Dump();
    EXPECT_EQ(other->parent, nullptr); // OnInitialize did not run for the refused state
    fsm.Enable(St::Title);
    EXPECT_EQ(fsm.Current(), title);
}

TEST_F(FSMTest, LookupsFollowTheDeclarations) {
    // Lobby has two ways out; GetEvent walks them in event order.
    fsm.RegistEvent(St::Lobby, Ev::Start, St::Title); // Start (1) sorts before Back (4)
    // Start and Back now both lead from Lobby to Title. Back was declared first, but the lower
    // event value wins.
    EXPECT_EQ(fsm.GetEvent(St::Lobby, St::Title), Ev::Start);
    EXPECT_EQ(fsm.GetEvent(St::Lobby, St::Match), Ev::Play);
    // Ev::None is the answer both when no event leads to the target and when the state has no
    // transitions at all.
    EXPECT_EQ(fsm.GetEvent(St::Lobby, St::Lobby), Ev::None);
    EXPECT_EQ(fsm.GetEvent(St::None, St::Title), Ev::None);

    struct Case {
        St current;
        Ev event;
        bool expected;
    };
    const Case cases[] = {
        {St::Title, Ev::Start, true}, {St::Title, Ev::Play, false}, {St::Match, Ev::Back, false},
        {St::Match, Ev::Quit, true},  {St::None, Ev::Start, false},
    };
    for (const Case& c : cases) {
        fsm.Current_State = c.current;
        // CheckEvent is true only if the event would really move the machine. Match with Back is
        // declared but leads to Match again, so it counts as false, in line with ChangeState's
        // refusal.
        EXPECT_EQ(fsm.CheckEvent(c.event), c.expected)
            << "state " << static_cast<int>(c.current) << " event " << static_cast<int>(c.event);
    }
}

TEST_F(FSMTest, EventsAndOverlayGoToTheCurrentState) {
    BaseEvent evt(42);
    fsm.OnEvent(evt); // Current_State None has no state object: nothing happens
    fsm.OnGUI_Dev();

    fsm.Enable(St::Lobby);
    fsm.OnEvent(evt);
    fsm.OnGUI_Dev();
    EXPECT_EQ(lobby->events, 1);
    EXPECT_EQ(lobby->lastEventID, 42);
    EXPECT_EQ(lobby->guiCalls, 1);
    EXPECT_EQ(title->events + match->events, 0);

    // The handler switch is separate from running the machine.
    EXPECT_FALSE(fsm.IsEnabled());
    // The events above reached Lobby while this switch was off: the machine does not check it in
    // OnEvent. It is for the channel, which asks before it delivers.
    fsm.IsEnabled(true);
    EXPECT_TRUE(fsm.IsEnabled());
    EXPECT_TRUE(fsm.IsEnable());
}

TEST_F(FSMTest, ReleaseExitsThenReleasesEveryState) {
    fsm.Enable(St::Lobby);
    journal.clear();
    // Taken before the release, because the raw pointer must not be used once the state is
    // destroyed, while this reference can still be tested.
    dv::Ref<ProbeState> lobbyRef(lobby);

    fsm.Release();
    // One exit for the current state plus one release for each of the three states makes four.
    ASSERT_EQ(journal.size(), 4u);
    EXPECT_EQ(journal[0], "exit Lobby");
    // The test fixes no order among the releases, only that each state is released once and after
    // the exit. That is why it counts from the second entry on.
    EXPECT_EQ(std::count(journal.begin() + 1, journal.end(), "release Title"), 1);
    EXPECT_EQ(std::count(journal.begin() + 1, journal.end(), "release Lobby"), 1);
    EXPECT_EQ(std::count(journal.begin() + 1, journal.end(), "release Match"), 1);
    EXPECT_FALSE(lobby->Enabled());
    EXPECT_FALSE(fsm.HasState(St::Lobby));

    world.Step(); // the states are destroyed at the end of the frame
    EXPECT_FALSE(lobbyRef);
    // The states are destroyed as components; the object that carried them and its owner component
    // stay.
    EXPECT_NE(go->GetComponent<Owner>(), nullptr);

    // A released machine refuses everything without crashing.
    EXPECT_FALSE(fsm.ChangeState(Ev::Play));
    EXPECT_FALSE(fsm.ChangeState(St::Match));
    EXPECT_EQ(fsm.Current(), nullptr);
    BaseEvent evt(1);
    fsm.OnEvent(evt);
}

TEST_F(FSMTest, ReleaseWaitsForADeferredExit) {
    fsm.Enable(St::Match);
    match->deferExit = true;
    journal.clear();
    // Releasing is the work of the exit callback. Until the current state calls back, the machine
    // keeps all its states.
    fsm.Release();
    EXPECT_EQ(journal, (std::vector<std::string>{"exit Match"}));
    EXPECT_TRUE(fsm.HasState(St::Match));

    match->pendingExit();
    // The one exit from before plus three releases, all made inside the callback.
    EXPECT_EQ(journal.size(), 4u);
    EXPECT_FALSE(fsm.HasState(St::Match));
}

TEST_F(FSMTest, ATransitionToAStateWithoutObjectDoesNotStickTheMachine) {
    fsm.RegistEvent(St::Title, Ev::Quit, St::None); // None was never added
    fsm.Enable(St::Title);
    journal.clear();

    // The event counts as a successful change although there is nothing to enter. The enter step
    // is skipped but still finishes the change; otherwise the guard would stay up and refuse every
    // later change.
    EXPECT_TRUE(fsm.ChangeState(Ev::Quit));
    EXPECT_EQ(journal, (std::vector<std::string>{"exit Title"}));
    EXPECT_EQ(fsm.Current_State, St::None);
    EXPECT_FALSE(fsm.IsEntering());
    EXPECT_TRUE(world.log().Has(dv::LogLevel::Warning, "FSM : state 0 has no state object; it is skipped."))
        << world.log().Dump();

    // And out again: the exit of the missing state is skipped the same way.
    EXPECT_TRUE(fsm.ChangeState(St::Lobby));
    EXPECT_EQ(journal.back(), "enter Lobby");
    EXPECT_FALSE(fsm.IsEntering());
}

TEST(FSMEnumText, EnumerationsWithNamesPrintThem) {
    dvtest::TestWorld world;
    auto* go = dv::GameObject::Create("Owner");
    auto* owner = go->AddComponent<Owner>();
    FSM<NamedEv, Named, Owner> fsm(owner);
    fsm.RegistEvent(Named::Idle, NamedEv::Work, Named::Busy);
    // Same state and same event as the line above, so this is the duplicate that causes the error
    // checked at the end. The differing target does not matter.
    fsm.RegistEvent(Named::Idle, NamedEv::Work, Named::Idle);

    // Rest is not declared for any state. The machine has not been started, and the expected
    // warning shows its current state as Idle, the first value of this enumeration.
    EXPECT_FALSE(fsm.ChangeState(NamedEv::Rest));
    EXPECT_TRUE(world.log().Has(dv::LogLevel::Warning, "Current : Idle, Target : Rest State Map Error."))
        << world.log().Dump();
    EXPECT_TRUE(world.log().Has(dv::LogLevel::Error, "FiniteStateMap Add Error : Work\nException : An item "
                                                     "with the same key has already been added."));
}

TEST(BaseStateTest, BaseBehaviour) {
    dvtest::TestWorld world;
    auto* go = dv::GameObject::Create("Owner");
    auto* owner = go->AddComponent<Owner>();
    auto* state = go->AddComponent<BaseState<Owner>>();
    dv::Ref<BaseState<Owner>> ref(state);
    EXPECT_FALSE(state->Enabled());

    state->OnInitialize(owner);
    EXPECT_EQ(state->parent, owner);

    int calls = 0;
    // The count is already 1 on return, so the base state calls back within OnEnter and does not
    // wait for a frame.
    state->OnEnter([&] { ++calls; });
    EXPECT_TRUE(state->Enabled());
    EXPECT_EQ(calls, 1);
    state->OnExit([&] { ++calls; });
    EXPECT_FALSE(state->Enabled());
    EXPECT_EQ(calls, 2);
    state->OnEnter(nullptr); // no callback is fine
    EXPECT_TRUE(state->Enabled());

    // Releasing switches the state off at once, but the object stays valid until the frame ends,
    // so reading it on the next line is allowed.
    state->OnRelease();
    EXPECT_FALSE(state->Enabled());
    EXPECT_TRUE(ref); // destroyed at the end of the frame
    world.Step();
    EXPECT_FALSE(ref);
    // Only the component was destroyed, not the game object it sat on.
    EXPECT_TRUE(go->IsAlive());
}

} // namespace
