// Event channels and the event service: delivery order and switches, duplicate handlers, sends
// by channel and by name, channel ids, dropping channels, the debug-mode log lines, the state
// machine as a handler, and the service as a registered scene component.

#include "foundation/EventService.h"
#include "foundation/FSM.h"
#include "foundation/FoundationComponents.h"
#include "platform/assets/Template.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Inheriting the constructors lets each test pick its own id: PingEvent evt(5) leaves "a:5" in the
// journal of a handler called a. The class adds no text form, and the debug-mode test expects its
// log lines to show the type name, PingEvent.
class PingEvent : public BaseEvent {
public:
    using BaseEvent::BaseEvent;
};

// Writes "name:eventID" into a shared journal for every event it takes.
class RecordingHandler : public IEventHandler {
public:
    // Only the journal's address is kept, so the journal has to outlive the handler. Tests declare
    // it first or use the fixture's member.
    RecordingHandler(std::string name, std::vector<std::string>& journal)
        : m_name(std::move(name)), m_journal(&journal) {}

    bool IsEnabled() const override { return m_enabled; }
    void IsEnabled(bool value) override { m_enabled = value; }
    // The switch is deliberately not checked here. If a channel delivered to a switched-off
    // handler, the extra entry would show up in the journal.
    void OnEvent(IBaseEvent& evt) override {
        m_journal->push_back(m_name + ":" + std::to_string(evt.eventID()));
    }

private:
    std::string m_name;
    std::vector<std::string>* m_journal;
    // Starting switched off means that a delivery after a plain AddHandler also proves that adding
    // switched the handler on.
    bool m_enabled = false;
};

using Journal = std::vector<std::string>;

TEST(EventChannelTest, DefaultsAndConstruction) {
    EventChannel plain;
    EXPECT_EQ(plain.ID, 0);
    EXPECT_EQ(plain.Name, "EventChannel");
    EXPECT_TRUE(plain.IsEnabled());
    EXPECT_EQ(plain.HandlerCount(), 0);

    EventChannel named(7, "Combat");
    EXPECT_EQ(named.ID, 7);
    EXPECT_EQ(named.Name, "Combat");
    EXPECT_TRUE(named.IsEnabled());
}

TEST(EventChannelTest, HandlersInOrderWithDuplicatesAndSwitches) {
    Journal journal;
    RecordingHandler a("a", journal), b("b", journal);
    EventChannel channel;

    b.IsEnabled(false);
    // AddHandler returns the pointer it was given.
    EXPECT_EQ(channel.AddHandler(&a), &a);
    channel.AddHandler(&b);
    // A second add of the same handler is not refused. The list is now a, b, a, so one event
    // reaches a twice, in the first and the last place.
    channel.AddHandler(&a);
    EXPECT_TRUE(b.IsEnabled()); // adding switches a handler on, even one switched off before
    EXPECT_EQ(channel.HandlerCount(), 3);
    EXPECT_TRUE(channel.Contains(&b));

    PingEvent evt(5);
    channel.Broadcast(evt);
    EXPECT_EQ(journal, (Journal{"a:5", "b:5", "a:5"}));

    // One removal takes out the first occurrence only.
    journal.clear();
    channel.RemoveHandler(&a);
    EXPECT_EQ(channel.HandlerCount(), 2);
    channel.Broadcast(evt);
    // The order tells which a was taken out: removing the last one would have left a, b and the
    // journal "a:5", "b:5".
    EXPECT_EQ(journal, (Journal{"b:5", "a:5"}));

    // A switched-off handler is skipped; the channel's own switch does not stop its own broadcast.
    journal.clear();
    b.IsEnabled(false);
    // The channel's switch matters to the service, which checks it before it sends or broadcasts;
    // a direct call on the channel goes past it.
    channel.IsEnabled(false);
    channel.Broadcast(evt);
    EXPECT_EQ(journal, (Journal{"a:5"}));

    channel.Reset();
    EXPECT_EQ(channel.HandlerCount(), 0);
    EXPECT_FALSE(channel.Contains(&a));
    journal.clear();
    channel.Broadcast(evt);
    EXPECT_TRUE(journal.empty());

    channel.RemoveHandler(&a); // absent: nothing happens
    EXPECT_EQ(channel.HandlerCount(), 0);
}

TEST(EventChannelTest, SendLooksOnlyAtTheHandlersSwitch) {
    Journal journal;
    RecordingHandler stranger("stranger", journal);
    EventChannel channel;
    channel.IsEnabled(false);
    PingEvent evt(1);

    stranger.IsEnabled(true);
    channel.Send(&stranger, evt); // not on the channel, channel switched off: still delivered
    EXPECT_EQ(journal, (Journal{"stranger:1"}));

    stranger.IsEnabled(false);
    channel.Send(&stranger, evt);
    // A null handler is ignored. The size check below covers both this send and the one to the
    // switched-off handler.
    channel.Send(nullptr, evt);
    EXPECT_EQ(journal.size(), 1u);
}

TEST(EventChannelTest, AHandlerThatChangesTheListDuringABroadcast) {
    Journal journal;
    EventChannel channel;
    RecordingHandler late("late", journal);

    class Joiner : public IEventHandler {
    public:
        Joiner(EventChannel& channel, IEventHandler& other) : m_channel(&channel), m_other(&other) {}
        // The switch is fixed on and its setter does nothing, so whether this handler is called
        // depends only on its place in the list.
        bool IsEnabled() const override { return true; }
        void IsEnabled(bool) override {}
        void OnEvent(IBaseEvent&) override {
            // The list goes from joiner to joiner, late and then to late alone. Its length is 1
            // before and after, so a broadcast could not notice this change by comparing counts.
            m_channel->AddHandler(m_other);
            m_channel->RemoveHandler(this);
        }

    private:
        EventChannel* m_channel;
        IEventHandler* m_other;
    } joiner(channel, late);

    channel.AddHandler(&joiner);
    PingEvent evt(3);
    channel.Broadcast(evt);
    EXPECT_TRUE(journal.empty()); // added during the broadcast: hears the next one
    // The joiner has left by now, so this round reaches only late and the list does not change
    // again.
    channel.Broadcast(evt);
    EXPECT_EQ(journal, (Journal{"late:3"}));
}

// A handler that runs a scripted step when it takes an event, after writing to the journal.
class ScriptedHandler : public IEventHandler {
public:
    ScriptedHandler(std::string name, Journal& journal) : m_name(std::move(name)), m_journal(&journal) {}
    // Set after construction, because a step needs the channel and the other handler, which are
    // made separately. When empty, the handler only writes its name.
    std::function<void()> onEvent;

    bool IsEnabled() const override { return true; }
    void IsEnabled(bool) override {}
    void OnEvent(IBaseEvent&) override {
        // The name is written before the step runs, so a nested broadcast's entries come after the
        // entry of the handler that started it.
        m_journal->push_back(m_name);
        // Calling an empty std::function throws, and the test below clears the step with nullptr
        // before its second broadcast.
        if (onEvent) {
            onEvent();
        }
    }

private:
    std::string m_name;
    Journal* m_journal;
};

// Handlers removed during a broadcast are not called by it, even when they were destroyed
// right after their removal, as the channel's callers are told to do.
TEST(EventChannelTest, AHandlerRemovedDuringABroadcastIsNotCalledByIt) {
    struct Case {
        const char* what;
        // The owning pointer is passed by reference so that a step can destroy the handler as well
        // as take it off the channel.
        std::function<void(EventChannel&, std::unique_ptr<ScriptedHandler>& later)> step; // run by "first"
        Journal heard;
        // Used twice: as the handler count after the first broadcast, and as the number of journal
        // entries the second broadcast must make.
        int handlersAfter;
    };
    const Case cases[] = {
        {"removed", [](EventChannel& ch, auto& later) { ch.RemoveHandler(later.get()); }, {"first"}, 1},
        {"removed and destroyed",
         [](EventChannel& ch, auto& later) {
             ch.RemoveHandler(later.get());
             // From here the running broadcast holds no valid pointer to this handler. It must not
             // even ask for its switch, since that would already read freed memory.
             later.reset();
         },
         {"first"},
         1},
        {"every handler dropped", [](EventChannel& ch, auto&) { ch.Reset(); }, {"first"}, 0},
        {"the first occurrence of a handler that is on twice",
         [](EventChannel& ch, auto& later) {
             // The list becomes first, later, later, and the removal on the next line takes the
             // older of the two. What stays is the entry added during this broadcast, so later is
             // silent now but two handlers remain for the next one.
             ch.AddHandler(later.get()); // joins at the end: not heard this time
             ch.RemoveHandler(later.get());
         },
         {"first"},
         2},
        {"a nested broadcast removes it",
         [](EventChannel& ch, auto& later) {
             // The inner broadcast calls "first" again, which runs this same step; the flag stops
             // it from nesting without end. The journal gets "first" from the outer round, then
             // "first" and "later" from the inner one. The removal follows, so the outer round no
             // longer calls "later".
             static bool nested = false;
             if (!nested) {
                 nested = true;
                 PingEvent inner(2);
                 ch.Broadcast(inner); // "first" and "later" hear it
                 ch.RemoveHandler(later.get());
                 nested = false;
             }
         },
         {"first", "first", "later"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Journal journal;
        EventChannel channel;
        ScriptedHandler first("first", journal);
        auto later = std::make_unique<ScriptedHandler>("later", journal);
        // Captured by reference, so a step that resets the pointer destroys the handler owned by
        // this loop pass.
        first.onEvent = [&] { c.step(channel, later); };
        channel.AddHandler(&first);
        channel.AddHandler(later.get());

        PingEvent evt(1);
        channel.Broadcast(evt);
        EXPECT_EQ(journal, c.heard);
        EXPECT_EQ(channel.HandlerCount(), c.handlersAfter);

        // The next broadcast reaches exactly the handlers left on.
        first.onEvent = nullptr;
        journal.clear();
        channel.Broadcast(evt);
        // Neither handler can be switched off, so the number of entries equals the number of
        // handlers still on the channel.
        EXPECT_EQ(static_cast<int>(journal.size()), c.handlersAfter);
    }
}

class EventServiceTest : public ::testing::Test {
protected:
    // The service is fetched in the constructor body because members are set up before it runs, so
    // the test world already exists at this point.
    EventServiceTest() { service = EventService::instance(); }

    dvtest::TestWorld world;
    EventService* service = nullptr;
    Journal journal;
};

TEST_F(EventServiceTest, IsAPersistentManager) {
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->gameObject().Name(), "EventService");
    EXPECT_TRUE(service->gameObject().SurvivesLoads());
    EXPECT_EQ(EventService::instance(), service);
    EXPECT_EQ(service->ChannelCount(), 0);
    EXPECT_FALSE(service->DebugMode);
}

TEST_F(EventServiceTest, NamedChannelsAreNumberedByPosition) {
    auto first = service->CreateChannel("UI");
    auto second = service->CreateChannel("Match");
    EXPECT_EQ(first->ID, 1);
    EXPECT_EQ(second->ID, 2);
    EXPECT_EQ(second->Name, "Match");
    EXPECT_EQ(service->ChannelCount(), 2);

    // After a removal the next id repeats one in use.
    service->RemoveChannel(first);
    auto third = service->CreateChannel("Sound");
    // Only "Match" is left after the removal, so the new id is 1 + 1 = 2, which "Match" also has.
    // An id therefore cannot serve as a unique key for a channel.
    EXPECT_EQ(third->ID, 2);
    EXPECT_EQ(service->ChannelCount(), 2);

    // A channel made without a name is not numbered: it is the third one held here but keeps the
    // default id 0.
    auto plain = service->CreateChannel();
    EXPECT_EQ(plain->ID, 0);
    EXPECT_EQ(plain->Name, "EventChannel");
}

TEST_F(EventServiceTest, SendToAChannel) {
    RecordingHandler h("h", journal);
    auto channel = service->CreateChannel("UI");
    channel->AddHandler(&h);
    PingEvent evt(9);

    service->Send(channel, evt);
    EXPECT_EQ(journal, (Journal{"h:9"}));

    // Here the channel's switch does count, because the send goes through the service.
    channel->IsEnabled(false);
    service->Send(channel, evt);
    EXPECT_EQ(journal.size(), 1u);

    service->Send(std::shared_ptr<EventChannel>{}, evt); // no channel: nothing, no crash
    EXPECT_EQ(journal.size(), 1u);

    // A channel the service does not hold is still served when asked by handle.
    auto outside = std::make_shared<EventChannel>(99, "Outside");
    RecordingHandler o("o", journal);
    outside->AddHandler(&o);
    service->Send(outside, evt);
    EXPECT_EQ(journal.back(), "o:9");
}

TEST_F(EventServiceTest, SendByNameReachesEveryChannelOfThatNameOldestFirst) {
    RecordingHandler older("older", journal), other("other", journal), newer("newer", journal);
    service->CreateChannel("UI")->AddHandler(&older);
    service->CreateChannel("Match")->AddHandler(&other);
    auto newerChannel = service->CreateChannel("UI");
    newerChannel->AddHandler(&newer);
    PingEvent evt(2);

    service->Send("UI", evt);
    // The "Match" channel made between the two is passed over, and the two "UI" channels answer in
    // the order they were created.
    EXPECT_EQ(journal, (Journal{"older:2", "newer:2"}));

    journal.clear();
    service->Send("ui", evt); // names compare exactly
    service->Send("Nobody", evt);
    EXPECT_TRUE(journal.empty());

    // Switching off one channel silences that channel, not the name: the older "UI" still gets the
    // event.
    newerChannel->IsEnabled(false);
    service->Send("UI", evt);
    EXPECT_EQ(journal, (Journal{"older:2"}));
}

TEST_F(EventServiceTest, BroadcastReachesEverySwitchedOnChannelInOrder) {
    RecordingHandler a("a", journal), b("b", journal), c("c", journal);
    service->CreateChannel("A")->AddHandler(&a);
    auto bChannel = service->CreateChannel("B");
    bChannel->AddHandler(&b);
    service->CreateChannel("C")->AddHandler(&c);
    PingEvent evt(4);

    service->Broadcast(evt);
    EXPECT_EQ(journal, (Journal{"a:4", "b:4", "c:4"}));

    journal.clear();
    bChannel->IsEnabled(false);
    // Two different switches are tried at once: B is off as a channel, while C is on but its only
    // handler is off. Both must be on for an event to arrive.
    c.IsEnabled(false);
    service->Broadcast(evt);
    EXPECT_EQ(journal, (Journal{"a:4"}));
}

TEST_F(EventServiceTest, RemoveHandlerTakesTheFirstOccurrenceFromEveryChannel) {
    RecordingHandler h("h", journal);
    auto one = service->CreateChannel("One");
    auto two = service->CreateChannel("Two");
    one->AddHandler(&h);
    one->AddHandler(&h);
    two->AddHandler(&h);

    // One call takes one occurrence per channel: One goes from two entries to one, Two from one to
    // none. A handler added twice to a channel is thus still on it afterwards and must be removed
    // again before it is destroyed.
    service->RemoveHandler(&h);
    EXPECT_EQ(one->HandlerCount(), 1);
    EXPECT_EQ(two->HandlerCount(), 0);
}

TEST_F(EventServiceTest, DroppedChannelsStillWorkForTheirHolders) {
    RecordingHandler kept("kept", journal), reset("reset", journal);
    auto removed = service->CreateChannel("Removed");
    removed->AddHandler(&kept);
    service->RemoveChannel(removed);
    EXPECT_EQ(service->ChannelCount(), 0);
    EXPECT_EQ(removed->HandlerCount(), 1); // removal leaves the handlers where they are

    PingEvent evt(6);
    service->Broadcast(evt);
    service->Send("Removed", evt);
    EXPECT_TRUE(journal.empty());
    // The shared pointer keeps the channel alive after the service has let go of it, and its
    // handlers can still be reached through it.
    removed->Broadcast(evt);
    EXPECT_EQ(journal, (Journal{"kept:6"}));

    // Reset drops every channel and empties it.
    auto resetChannel = service->CreateChannel("Reset");
    resetChannel->AddHandler(&reset);
    service->CreateChannel("Other");
    service->Reset();
    EXPECT_EQ(service->ChannelCount(), 0);
    // Unlike RemoveChannel, Reset also clears the handlers, so a holder of this pointer is left
    // with an empty channel.
    EXPECT_EQ(resetChannel->HandlerCount(), 0);

    // ReInit starts over with no channels, leaving the channels' handlers alone.
    auto before = service->CreateChannel("Before");
    before->AddHandler(&kept);
    service->ReInit();
    EXPECT_EQ(service->ChannelCount(), 0);
    EXPECT_EQ(before->HandlerCount(), 1);
    EXPECT_EQ(EventService::instance(), service);
}

TEST_F(EventServiceTest, DebugModeLogsCreationSendsAndBroadcasts) {
    PingEvent evt(1);
    auto quiet = service->CreateChannel("Quiet");
    service->Send(quiet, evt);
    service->Broadcast(evt);
    EXPECT_EQ(world.log().CountLevel(dv::LogLevel::Info), 0) << world.log().Dump();

    service->DebugMode = true;
    service->CreateChannel("UI");
    // The line shows the default id 0 and name although "UI" was asked for. The count of 2 is
    // "Quiet" plus the new channel.
    EXPECT_TRUE(world.log().Has(dv::LogLevel::Info,
                                "EventService.CreateChannel : 0 . EventChannel :: ChannelCount : 2"))
        << world.log().Dump();
    service->CreateChannel("UI");

    world.log().Clear();
    service->Send("UI", evt);
    // Two channels are called "UI", and a send by name writes one line for each channel it
    // reaches.
    EXPECT_EQ(world.log().Count(dv::LogLevel::Info, "EventService.Send : PingEvent"), 2)
        << world.log().Dump();

    world.log().Clear();
    service->Send(std::shared_ptr<EventChannel>{}, evt);
    // The line is written even though there is no channel to deliver to, so a logged send does not
    // prove a delivery.
    EXPECT_EQ(world.log().Count(dv::LogLevel::Info, "EventService.Send : PingEvent"), 1);

    world.log().Clear();
    service->Broadcast(evt);
    EXPECT_EQ(world.log().Count(dv::LogLevel::Info, "EventService.Broadcast : PingEvent"), 1);
    // Three channels exist here, yet a broadcast writes a single line in total and none per
    // channel.
    EXPECT_EQ(world.log().CountLevel(dv::LogLevel::Info), 1);
}

// An event that describes itself: its text form is what the debug line shows.
class DescribedEvent : public BaseEvent {
public:
    std::string ToString() const override { return "Described #" + std::to_string(eventID()); }
};

TEST_F(EventServiceTest, DebugLinesUseTheEventsTextForm) {
    service->DebugMode = true;
    DescribedEvent evt;
    // DescribedEvent does not inherit the base constructors, so its id is set afterwards.
    evt.eventID(3);
    service->Broadcast(evt);
    EXPECT_TRUE(world.log().Has(dv::LogLevel::Info, "EventService.Broadcast : Described #3"))
        << world.log().Dump();
}

namespace fsmhandler {
enum class St { None, Idle };
enum class Ev { None, Poke };
class Owner : public dv::Component {};
class CountingState : public BaseState<Owner> {
public:
    // A sum of ids, so a repeated delivery shows too: one event with id 10 gives 10, two would
    // give 20.
    int received = 0;
    void OnEvent(IBaseEvent& evt) override { received += evt.eventID(); }
};
} // namespace fsmhandler

TEST_F(EventServiceTest, AStateMachineOnAChannelForwardsToItsCurrentState) {
    using namespace fsmhandler;
    auto* go = dv::GameObject::Create("Owner");
    auto* owner = go->AddComponent<Owner>();
    auto* idle = go->AddComponent<CountingState>();
    FSM<Ev, St, Owner> fsm(owner);
    fsm.AddState(St::Idle, idle);
    fsm.Enable(St::Idle);

    auto channel = service->CreateChannel("Machines");
    channel->AddHandler(&fsm);
    // Adding the machine to the channel switched it on as a handler. This is not the same switch
    // as Enable above, which made Idle the running state.
    EXPECT_TRUE(fsm.IsEnabled());
    PingEvent evt(10);
    service->Send("Machines", evt);
    EXPECT_EQ(idle->received, 10);

    fsm.IsEnabled(false);
    service->Broadcast(evt);
    EXPECT_EQ(idle->received, 10);
    // The machine lives on this function's stack while the channel keeps a plain pointer to it, so
    // it is taken off before it goes out of scope.
    service->RemoveHandler(&fsm);
}

TEST_F(EventServiceTest, ADuplicateServiceLeavesTheFirstInCharge) {
    service->CreateChannel("Kept");
    auto* other = dv::GameObject::Create("SceneCopy");
    // The raw pointer cannot be asked whether its object still exists; this reference can. It
    // reads false right after the refused add, without a frame step, so other must not be used
    // from then on.
    dv::Ref<dv::GameObject> otherRef(other);
    EXPECT_EQ(other->AddComponent<EventService>(), nullptr);
    EXPECT_FALSE(otherRef);
    EXPECT_EQ(EventService::instance(), service);
    EXPECT_EQ(service->ChannelCount(), 1);
}

TEST(FoundationComponentsTest, SceneDataCanPlaceTheServiceAndTheImmortalComponent) {
    dvtest::TestWorld world;
    // Registration has to come before the lookups and before Instantiate, because the template
    // names its components by text.
    RegisterFoundationComponents();
    ASSERT_NE(dv::ComponentRegistry::Find("EventService"), nullptr);
    ASSERT_NE(dv::ComponentRegistry::Find("Immortal"), nullptr);
    EXPECT_EQ(dv::ComponentRegistry::FindByType(typeid(Immortal<>)), dv::ComponentRegistry::Find("Immortal"));

    dv::Template tmpl("Test/Services", dv::Json::parse(R"({
        "name": "Services",
        "components": [ { "type": "EventService", "DebugMode": true }, { "type": "Immortal" } ]
    })"));
    // Nothing in this test has called EventService::instance() yet, so the placed service is the
    // first. Had one existed already, the copy's service would be refused as a duplicate.
    dv::GameObject* copy = dv::Instantiate(tmpl);
    ASSERT_NE(copy, nullptr);
    auto* service = copy->GetComponent<EventService>();
    ASSERT_NE(service, nullptr);
    EXPECT_TRUE(service->DebugMode);
    EXPECT_EQ(EventService::instance(), service); // the placed service registered itself
    EXPECT_NE(copy->GetComponent<Immortal<>>(), nullptr);
    EXPECT_TRUE(copy->SurvivesLoads());
    EXPECT_EQ(world.log().CountLevel(dv::LogLevel::Warning), 0) << world.log().Dump();
}

} // namespace
