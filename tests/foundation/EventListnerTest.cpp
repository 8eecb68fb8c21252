// The named event registry: the three tables and how each treats a callback registered twice,
// removal of the last occurrence, names that come and go with their lists, triggering by argument
// count, untyped arguments passed through, changes made from inside a trigger, and callback
// identity.

#include "foundation/EventListner.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <string>
#include <vector>

namespace {

using Journal = std::vector<std::string>;

// Each handler writes its object's name and its own to a shared journal, so one comparison checks
// which callbacks ran, on which object and in what order.
class Listener {
public:
    // The journal is kept by address and not owned, so it has to outlive the listener.
    Listener(std::string name, Journal& journal) : m_name(std::move(name)), m_journal(&journal) {}

    void OnPing() { m_journal->push_back(m_name + ".OnPing"); }
    void OnPong() { m_journal->push_back(m_name + ".OnPong"); }
    // The address of the argument is kept, not a copy, so a test can tell whether the very same
    // object arrived. It may be read only while the caller's object is alive.
    void OnOne(const std::any& obj) {
        m_journal->push_back(m_name + ".OnOne");
        lastOne = &obj;
    }
    // The casts need exactly a std::string and an int, and any_cast throws for other types. A
    // string literal would arrive as a const char*, so the tests pass std::string("x") explicitly.
    void OnTwo(const std::any& obj1, const std::any& obj2) {
        m_journal->push_back(m_name + ".OnTwo(" + std::any_cast<std::string>(obj1) + "," +
                             std::to_string(std::any_cast<int>(obj2)) + ")");
    }
    // A const method, used to check that callbacks can be made from those as well.
    void OnQuery() const { m_journal->push_back(m_name + ".OnQuery"); }

    const std::any* lastOne = nullptr;

private:
    std::string m_name;
    Journal* m_journal;
};

class EventListnerTest : public ::testing::Test {
protected:
    // Every case starts with a fresh registry.
    EventListnerTest() {
        // Dropping the old instance first makes the next call to instance() build an empty
        // registry, so callbacks from an earlier test cannot run here.
        EventListner::setInstance(nullptr);
        listner = EventListner::instance();
    }
    // The registry outlives the fixture and holds callbacks to a and b. This body runs before
    // those members are destroyed, so no callback is left pointing at them.
    ~EventListnerTest() override { EventListner::setInstance(nullptr); }

    // These helpers build a new callback on each call. Removing with Ping(a) therefore works
    // because callbacks compare equal, not because the same callback object is passed again.
    EventCallback Ping(Listener& l) { return EventCallback(&l, &Listener::OnPing, "OnPing"); }
    EventCallback1 One(Listener& l) { return EventCallback1(&l, &Listener::OnOne, "OnOne"); }
    EventCallback2 Two(Listener& l) { return EventCallback2(&l, &Listener::OnTwo, "OnTwo"); }

    EventListner* listner = nullptr;
    // Declared before a and b, so it is constructed before they take its address and destroyed
    // after them.
    Journal journal;
    Listener a{"a", journal};
    Listener b{"b", journal};
};

TEST_F(EventListnerTest, IsOneRegistryMadeOnFirstUse) {
    ASSERT_NE(listner, nullptr);
    EXPECT_EQ(EventListner::instance(), listner);
}

TEST_F(EventListnerTest, NoArgumentTableKeepsDuplicates) {
    listner->RegisterListner("Tick", Ping(a));
    listner->RegisterListner("Tick", Ping(a));
    listner->TriggerEvent("Tick");
    EXPECT_EQ(journal, (Journal{"a.OnPing", "a.OnPing"}));

    journal.clear();
    // One removal takes one of the two entries, so the callback still runs once.
    listner->RemoveEvent("Tick", Ping(a));
    listner->TriggerEvent("Tick");
    EXPECT_EQ(journal, (Journal{"a.OnPing"}));
}

// Registering again moves the callback to the end: the list goes from a to a, b and then to b, a.
// The order of the journal shows this, which the count of 2 alone would not.
TEST_F(EventListnerTest, ArgumentTablesKeepACallbackOnceAtTheEnd) {
    listner->RegisterListner("Hit", One(a));
    listner->RegisterListner("Hit", One(b));
    listner->RegisterListner("Hit", One(a));
    EXPECT_EQ(listner->CountListners1("Hit"), 2u);
    listner->TriggerEvent("Hit", std::any(1));
    EXPECT_EQ(journal, (Journal{"b.OnOne", "a.OnOne"}));

    journal.clear();
    listner->RegisterListner("Score", Two(a));
    listner->RegisterListner("Score", Two(b));
    listner->RegisterListner("Score", Two(a));
    listner->TriggerEvent("Score", std::string("x"), 3);
    EXPECT_EQ(journal, (Journal{"b.OnTwo(x,3)", "a.OnTwo(x,3)"}));
}

TEST_F(EventListnerTest, RemovalTakesTheLastOccurrence) {
    listner->RegisterListner("Tick", Ping(a));
    listner->RegisterListner("Tick", Ping(b));
    listner->RegisterListner("Tick", Ping(a));
    // The list is a, b, a. Taking the last a leaves a, b; taking the first would leave b, a and
    // reverse the journal.
    listner->RemoveEvent("Tick", Ping(a));
    listner->TriggerEvent("Tick");
    EXPECT_EQ(journal, (Journal{"a.OnPing", "b.OnPing"}));
}

TEST_F(EventListnerTest, TriggeringChoosesTheTableByArgumentCount) {
    // The name is known only to the two-argument table at first, so triggering it with no argument
    // or with one finds nothing and is not a failure.
    listner->RegisterListner("Mixed", Two(a));
    listner->TriggerEvent("Mixed");
    listner->TriggerEvent("Mixed", std::string("only one"));
    EXPECT_TRUE(journal.empty());

    listner->RegisterListner("Mixed", Ping(b));
    listner->RegisterListner("Mixed", One(b));
    listner->TriggerEvent("Mixed");
    EXPECT_EQ(journal, (Journal{"b.OnPing"}));
    listner->TriggerEvent("Mixed", 0);
    EXPECT_EQ(journal.back(), "b.OnOne");
    listner->TriggerEvent("Mixed", std::string("s"), 7);
    EXPECT_EQ(journal.back(), "a.OnTwo(s,7)");
    // Three triggers gave three entries, so each ran the callback of one table and left the other
    // two alone.
    EXPECT_EQ(journal.size(), 3u);

    listner->TriggerEvent("Nobody");
    listner->TriggerEvent("Nobody", 1);
    listner->TriggerEvent("Nobody", 1, 2);
    EXPECT_EQ(journal.size(), 3u);
}

TEST_F(EventListnerTest, ANameLivesOnlyWhileItsListIsNonEmpty) {
    // The three tables need different callback types and argument counts, so each case wraps its
    // calls in functions and the loop below can run the same steps on all of them.
    struct Case {
        const char* table;
        std::function<void()> registerA, registerB, removeA, removeB, trigger;
        std::function<size_t()> count;
    };
    const Case cases[] = {
        {"none", [&] { listner->RegisterListner("N", Ping(a)); },
         [&] { listner->RegisterListner("N", Ping(b)); }, [&] { listner->RemoveEvent("N", Ping(a)); },
         [&] { listner->RemoveEvent("N", Ping(b)); }, [&] { listner->TriggerEvent("N"); },
         [&] { return listner->CountListners("N"); }},
        {"one", [&] { listner->RegisterListner("N", One(a)); },
         [&] { listner->RegisterListner("N", One(b)); }, [&] { listner->RemoveEvent("N", One(a)); },
         [&] { listner->RemoveEvent("N", One(b)); }, [&] { listner->TriggerEvent("N", 1); },
         [&] { return listner->CountListners1("N"); }},
        {"two", [&] { listner->RegisterListner("N", Two(a)); },
         [&] { listner->RegisterListner("N", Two(b)); }, [&] { listner->RemoveEvent("N", Two(a)); },
         [&] { listner->RemoveEvent("N", Two(b)); }, [&] { listner->TriggerEvent("N", std::string("v"), 1); },
         [&] { return listner->CountListners2("N"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        journal.clear();
        c.registerA();
        c.removeB(); // not in the list: nothing changes
        // The list holds a alone, and removing b must neither take a out nor drop the name.
        EXPECT_EQ(c.count(), 1u);
        c.removeA();
        EXPECT_EQ(c.count(), 0u);
        c.removeA(); // the name is gone: still nothing
        c.trigger();
        EXPECT_TRUE(journal.empty());

        // A new list starts: only b is in it.
        c.registerB();
        c.trigger();
        ASSERT_EQ(journal.size(), 1u);
        // Only the listener's name is compared, because the rest of the entry differs by table.
        EXPECT_EQ(journal[0].substr(0, 2), "b.");
        c.removeB();
    }
}

TEST_F(EventListnerTest, RegistrationWithoutANameUsesTheMethodName) {
    // The macro takes the name from the method it is given, so this registers under "OnPing". The
    // next line passes the name by hand and has to follow the same rule.
    listner->RegisterListner(DV_EVENT_CALLBACK(&a, &Listener::OnPing));
    listner->RegisterListner(EventCallback1(&a, &Listener::OnOne, "OnOne"));
    EXPECT_EQ(listner->CountListners("OnPing"), 1u);
    listner->TriggerEvent("OnPing");
    listner->TriggerEvent("OnOne", 5);
    EXPECT_EQ(journal, (Journal{"a.OnPing", "a.OnOne"}));

    // Removal by callback alone finds it under the same name, however the callback was made.
    listner->RemoveEvent(EventCallback(&a, &Listener::OnPing, "OnPing"));
    listner->RemoveEvent(DV_EVENT_CALLBACK(&a, &Listener::OnOne));
    EXPECT_EQ(listner->CountListners("OnPing"), 0u);
    EXPECT_EQ(listner->CountListners1("OnOne"), 0u);
}

TEST_F(EventListnerTest, ArgumentsArePassedThroughUntouched) {
    listner->RegisterListner("Carry", One(a));
    int payload = 0;
    // The argument is a std::any already, so it can be passed on by reference. A plain value would
    // be wrapped in a temporary, whose address could not be compared afterwards.
    const std::any given = &payload;
    listner->TriggerEvent("Carry", given);
    // Equal addresses show that the registry neither copied the argument nor wrapped it a second
    // time.
    EXPECT_EQ(a.lastOne, &given);
    EXPECT_EQ(std::any_cast<int*>(*a.lastOne), &payload);
}

// A caller that needs the other two tables emptied cannot rely on Reset: callbacks taking one or
// two arguments stay registered.
TEST_F(EventListnerTest, ResetEmptiesOnlyTheNoArgumentTable) {
    listner->RegisterListner("E", Ping(a));
    listner->RegisterListner("E", One(a));
    listner->RegisterListner("E", Two(a));
    listner->Reset();
    EXPECT_EQ(listner->CountListners("E"), 0u);
    EXPECT_EQ(listner->CountListners1("E"), 1u);
    EXPECT_EQ(listner->CountListners2("E"), 1u);
    listner->Reset(); // empty already: fine
}

TEST_F(EventListnerTest, ChangesFromInsideATriggerApplyFromTheNextOne) {
    // While it is being called, this callback adds one entry to its own list and removes another
    // that has not run yet, the two changes that would upset a loop over the live list.
    struct Meddler {
        EventListner* listner;
        Listener* other;
        Journal* journal;
        void OnFire() {
            journal->push_back("meddler");
            listner->RegisterListner("Fire", EventCallback(other, &Listener::OnPong, "OnPong"));
            listner->RemoveEvent("Fire", EventCallback(other, &Listener::OnPing, "OnPing"));
        }
    } meddler{listner, &b, &journal};

    listner->RegisterListner("Fire", EventCallback(&meddler, &Meddler::OnFire, "OnFire"));
    listner->RegisterListner("Fire", Ping(b));

    listner->TriggerEvent("Fire");
    EXPECT_EQ(journal, (Journal{"meddler", "b.OnPing"})); // removed during the call, still called

    journal.clear();
    // The list is now the meddler and OnPong. The meddler is taken out first because it would add
    // OnPong again, and this table keeps duplicates.
    listner->RemoveEvent("Fire", EventCallback(&meddler, &Meddler::OnFire, "OnFire"));
    listner->TriggerEvent("Fire");
    EXPECT_EQ(journal, (Journal{"b.OnPong"}));
}

// Equality decides what RemoveEvent finds and what counts as a duplicate. It rests on the object
// and the function; the name given to the callback plays no part.
TEST(EventCallbackTest, EqualWhenTheSameFunctionRunsOnTheSameObject) {
    Journal journal;
    Listener a("a", journal), b("b", journal);
    const EventCallback ping(&a, &Listener::OnPing, "OnPing");

    EXPECT_TRUE(ping == EventCallback(&a, &Listener::OnPing, "SomeOtherName"));
    EXPECT_FALSE(ping == EventCallback(&b, &Listener::OnPing, "OnPing"));
    // The name matches here but the method does not, so the callbacks differ.
    EXPECT_FALSE(ping == EventCallback(&a, &Listener::OnPong, "OnPing"));
    EXPECT_TRUE(EventCallback(&a, &Listener::OnQuery, "OnQuery") ==
                DV_EVENT_CALLBACK(&a, &Listener::OnQuery));

    // A derived pointer to the same object gives the same callback.
    struct Derived : Listener {
        using Listener::Listener;
    } d("d", journal);
    // The pointer is given once as the derived type and once as its base. Both must compare equal,
    // or a callback registered through one could not be removed through the other.
    EXPECT_TRUE(EventCallback(&d, &Listener::OnPing, "OnPing") ==
                EventCallback(static_cast<Listener*>(&d), &Listener::OnPing, "OnPing"));

    EXPECT_EQ(DV_EVENT_CALLBACK(&a, &Listener::OnQuery).MethodName(), "OnQuery");
    // A qualified name is cut down to the part after the last "::", so it gives the same event
    // name as the plain one.
    EXPECT_EQ(EventCallback(&a, &Listener::OnPing, "Listener::OnPing").MethodName(), "OnPing");
}

void FreeTick(Journal* journal) {
    journal->push_back("free");
}
// A free function used as a callback has no object to carry state, so the journal reaches it
// through this global. It must be set before the callback is triggered.
Journal* g_freeJournal = nullptr;
void FreeCallback() {
    FreeTick(g_freeJournal);
}
void OtherFreeCallback() {}

TEST_F(EventListnerTest, FreeFunctionsAndEmptyCallbacks) {
    g_freeJournal = &journal;
    listner->RegisterListner(EventCallback(&FreeCallback, "FreeCallback"));
    listner->TriggerEvent("FreeCallback");
    EXPECT_EQ(journal, (Journal{"free"}));
    // Both are named "F", so only the function address can tell them apart.
    EXPECT_FALSE(EventCallback(&FreeCallback, "F") == EventCallback(&OtherFreeCallback, "F"));
    listner->RemoveEvent(EventCallback(&FreeCallback, "FreeCallback"));
    EXPECT_EQ(listner->CountListners("FreeCallback"), 0u);

    dvtest::TestWorld world; // for the log capture
    listner->RegisterListner("Empty", EventCallback{});
    // A callback with a valid method but a null object counts as empty too, and is turned away at
    // registration instead of failing when the event is triggered.
    listner->RegisterListner("Empty",
                             EventCallback1(static_cast<Listener*>(nullptr), &Listener::OnOne, "OnOne"));
    EXPECT_EQ(listner->CountListners("Empty"), 0u);
    EXPECT_EQ(listner->CountListners1("Empty"), 0u);
    // The text is the same for both tables, so one warning from each adds up to 2.
    EXPECT_EQ(world.log().Count(
                  dv::LogLevel::Warning,
                  "EventListner.RegisterListner : an empty callback for \"Empty\" was not registered"),
              2)
        << world.log().Dump();
    // The journal belongs to the fixture and dies with it, so the global must not keep its
    // address.
    g_freeJournal = nullptr;
}

// A component, unlike the plain listeners above, can be destroyed through the engine while the
// registry still holds its callback. The counter shows whether a call got through.
class Relay : public dv::Component {
public:
    int calls = 0;
    void OnRelay() { ++calls; }
};

TEST_F(EventListnerTest, ACallbackOfADestroyedComponentDoesNothing) {
    dvtest::TestWorld world;
    auto* go = dv::GameObject::Create("Relay");
    auto* relay = go->AddComponent<Relay>();
    // The survivor sits on a game object of its own, so destroying the first one leaves it alone.
    auto* survivor = dv::GameObject::Create("Survivor")->AddComponent<Relay>();
    // The component to be destroyed is registered first. If its dead callback ended the loop
    // instead of being skipped, the survivor would stay at 1 call and the test would fail.
    listner->RegisterListner("Relay", DV_EVENT_CALLBACK(relay, &Relay::OnRelay));
    listner->RegisterListner("Relay", DV_EVENT_CALLBACK(survivor, &Relay::OnRelay));
    listner->TriggerEvent("Relay");
    EXPECT_EQ(relay->calls, 1);

    // Nothing is unregistered here: the callback stays in the list, and it is the callback that
    // has to notice its target is gone.
    dv::DestroyImmediate(go);
    listner->TriggerEvent("Relay"); // the first callback is skipped; the second still runs
    EXPECT_EQ(survivor->calls, 2);
    EXPECT_EQ(relay->calls, 1); // its memory is kept until the end of the frame, so this may be read
}

} // namespace
