// The plain singletons and their id table, and the manager base: creation on first use, the
// first registered manager staying in charge, no creation while quitting, and the plain
// `Immortal` component that keeps one copy of an object across scene loads.

#include "foundation/Singleton.h"
#include "foundation/Immortal.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// ---- Singleton<T> ------------------------------------------------------------------------------

class Counter : public Singleton<Counter> {
public:
    // Counts constructions over the whole process and is not reset between tests, so checks
    // compare it with a value taken beforehand.
    static inline int made = 0;
    int hooked = 0;
    int value = 0;

protected:
    void OnCreated() override { ++hooked; }

private:
    // The constructor is private, so code outside cannot make a second Counter. The base template
    // needs this friendship to build the one instance.
    friend class Singleton<Counter>;
    Counter() { ++made; }
};

TEST(SingletonTest, MadeOnceOnFirstUse) {
    // The instance is static and may be left over from earlier code in the same process. Emptying
    // it first makes the next call a real first use.
    Counter::setInstance(nullptr);
    const int before = Counter::made;
    Counter* first = Counter::instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Counter::instance(), first);
    EXPECT_EQ(Counter::made, before + 1);
    // The creation hook ran once for this object, and the second instance() call above did not run
    // it again.
    EXPECT_EQ(first->hooked, 1);

    first->value = 5;
    EXPECT_EQ(Counter::instance()->value, 5);

    // The setter replaces the instance; emptying it makes a fresh one on next use.
    Counter::setInstance(nullptr);
    Counter* fresh = Counter::instance();
    // The value 5 belonged to the replaced object. Reading 0 shows that a new one was built and
    // not the old one returned.
    EXPECT_EQ(fresh->value, 0);
    EXPECT_EQ(Counter::made, before + 2);
}

// ---- Singleton<TManager, TBase> ----------------------------------------------------------------

struct Record {
    explicit Record(int v) : value(v) {}
    int value;
};

// The table holds Record values, while the singleton object itself is a Registry. The tests reach
// the table through static calls and do not need an instance for it.
class Registry : public Singleton<Registry, Record> {
    friend class Singleton<Registry, Record>;
    Registry() = default;
};

class RegistryTest : public ::testing::Test {
protected:
    // The table is static and outlives a test, so it is emptied on both sides: before, against
    // leftovers from elsewhere, and after, so nothing leaks into later tests.
    RegistryTest() { Registry::RemoveAll(); }
    ~RegistryTest() override { Registry::RemoveAll(); }
    dvtest::TestWorld world; // log capture
};

TEST_F(RegistryTest, AddFindRemove) {
    EXPECT_TRUE(Registry::Add(1, std::make_shared<Record>(10)));
    EXPECT_TRUE(Registry::Add(2, std::make_shared<Record>(20)));
    ASSERT_NE(Registry::Find(1), nullptr);
    EXPECT_EQ(Registry::Find(1)->value, 10);
    EXPECT_EQ(Registry::Find(3), nullptr);

    Registry::Remove(1);
    EXPECT_EQ(Registry::Find(1), nullptr);
    EXPECT_EQ(Registry::Find(2)->value, 20);
    Registry::Remove(1); // absent: nothing happens
    EXPECT_EQ(Registry::hashTable().size(), 1u);

    Registry::RemoveAll();
    EXPECT_TRUE(Registry::hashTable().empty());
    EXPECT_EQ(Registry::Find(2), nullptr);
}

TEST_F(RegistryTest, AddingATakenKeyFailsAndLeavesTheTableUnchanged) {
    ASSERT_TRUE(Registry::Add(7, std::make_shared<Record>(1)));
    // The second record is dropped and the first stays, so Find(7) still gives 1. The refusal is
    // reported as a single error in the log.
    EXPECT_FALSE(Registry::Add(7, std::make_shared<Record>(2)));
    EXPECT_EQ(Registry::Find(7)->value, 1);
    EXPECT_EQ(Registry::hashTable().size(), 1u);
    EXPECT_EQ(world.log().CountLevel(dv::LogLevel::Error), 1) << world.log().Dump();
}

TEST_F(RegistryTest, EntriesAddedBeforeTheInstanceIsMadeAreKept) {
    // Makes sure no instance exists when the entry is added. Creating one afterwards must not
    // clear or replace the static table.
    Registry::setInstance(nullptr);
    ASSERT_TRUE(Registry::Add(4, std::make_shared<Record>(40)));
    ASSERT_NE(Registry::instance(), nullptr);
    ASSERT_NE(Registry::Find(4), nullptr);
    EXPECT_EQ(Registry::Find(4)->value, 40);
}

// ---- Immortal<T> -------------------------------------------------------------------------------

class TestMgr : public Immortal<TestMgr> {
public:
    int setups = 0;
    void Init() override {
        // Runs before anything else, because the base set-up destroys the object when another
        // manager is already registered. Work done on a duplicate past this point would touch a
        // dead component.
        Immortal<TestMgr>::Init();
        if (!IsAlive()) {
            return; // a duplicate
        }
        ++setups;
    }
    // Opens a protected base member to the tests, so they can check that the base set-up filled it
    // in. CachedObject below does the same for the cached object.
    int Id() const { return InstanceID; }
    dv::GameObject* CachedObject() const { return cachedGameObject.Get(); }
};

TEST(ImmortalTest, InstanceMakesAnObjectNamedAfterTheType) {
    dvtest::TestWorld world;
    TestMgr* mgr = TestMgr::instance();
    ASSERT_NE(mgr, nullptr);
    EXPECT_EQ(mgr->gameObject().Name(), "TestMgr");
    EXPECT_TRUE(mgr->gameObject().SurvivesLoads());
    EXPECT_EQ(mgr->Id(), mgr->GetInstanceID());
    EXPECT_EQ(mgr->CachedObject(), &mgr->gameObject());
    EXPECT_EQ(mgr->setups, 1);

    EXPECT_EQ(TestMgr::instance(), mgr);
    EXPECT_EQ(mgr->setups, 1);
    // One object in total: the second instance() call found the first manager and created nothing.
    EXPECT_EQ(world.engine().ObjectCount(), 1u);

    // It survives a scene change.
    world.engine().DestroyNonSurvivors();
    EXPECT_EQ(TestMgr::instance(), mgr);
}

TEST(ImmortalTest, TheFirstRegisteredStaysAndADuplicateDestroysItsObjectAtOnce) {
    dvtest::TestWorld world;
    auto* firstGo = dv::GameObject::Create("Placed");
    // Adding the component runs its set-up straight away, which registers it. The instance() call
    // below therefore finds this one and has no reason to create an object.
    TestMgr* first = firstGo->AddComponent<TestMgr>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(TestMgr::instance(), first); // the placed one, not a new object
    EXPECT_EQ(world.engine().ObjectCount(), 1u);

    auto* secondGo = dv::GameObject::Create("PlacedAgain");
    // Taken before the component is added, because the duplicate destroys its object during that
    // call and the raw pointer is dangling afterwards. The Ref then tests as empty.
    dv::Ref<dv::GameObject> secondRef(secondGo);
    EXPECT_EQ(secondGo->AddComponent<TestMgr>(), nullptr);
    EXPECT_FALSE(secondRef); // gone before the end of the frame
    EXPECT_EQ(TestMgr::instance(), first);
    EXPECT_EQ(first->setups, 1);
    EXPECT_EQ(world.engine().ObjectCount(), 1u);
}

TEST(ImmortalTest, ExistingNeverMakesAManager) {
    dvtest::TestWorld world;
    EXPECT_EQ(TestMgr::existing(), nullptr);
    EXPECT_EQ(world.engine().ObjectCount(), 0u) << "asking made nothing";

    TestMgr* mgr = TestMgr::instance();
    EXPECT_EQ(TestMgr::existing(), mgr);
    EXPECT_EQ(mgr->setups, 1) << "asking runs no set-up";

    // Immediate destruction matters here: the check on the next line runs in the same frame and
    // expects the registration to be gone already.
    dv::DestroyImmediate(&mgr->gameObject());
    EXPECT_EQ(TestMgr::existing(), nullptr) << "a destroyed manager is not handed out";

    // A manager placed on an object registers itself when it is created.
    auto* placed = dv::GameObject::Create("Placed")->AddComponent<TestMgr>();
    EXPECT_EQ(TestMgr::existing(), placed);
    EXPECT_EQ(world.engine().ObjectCount(), 1u);
}

TEST(ImmortalTest, NoManagerIsMadeWhileQuitting) {
    dvtest::TestWorld world;
    world.engine().NotifyQuit();
    EXPECT_EQ(TestMgr::instance(), nullptr);
    // A null result alone could hide a half-made object, so the count confirms that nothing was
    // created.
    EXPECT_EQ(world.engine().ObjectCount(), 0u);
}

TEST(ImmortalTest, AnExistingManagerIsStillReturnedWhileQuitting) {
    dvtest::TestWorld world;
    TestMgr* mgr = TestMgr::instance();
    world.engine().NotifyQuit();
    // Quitting blocks creation only. The manager was registered beforehand, so the lookup succeeds
    // before creation comes into question.
    EXPECT_FALSE(TestMgr::CanCreate());
    EXPECT_EQ(TestMgr::instance(), mgr);
}

TEST(ImmortalTest, ANewEngineStartsWithoutManagers) {
    {
        // The inner scope ends this engine, with its manager and its quit state, before the next
        // one starts. Without it, two worlds would exist at once and the second would prove
        // nothing about a clean start.
        dvtest::TestWorld world;
        TestMgr::instance();
        world.engine().NotifyQuit();
    }
    dvtest::TestWorld world;
    EXPECT_TRUE(TestMgr::CanCreate());
    TestMgr* mgr = TestMgr::instance();
    ASSERT_NE(mgr, nullptr);
    // A count of 1 shows a newly built manager whose set-up ran under the new engine.
    EXPECT_EQ(mgr->setups, 1);
}

// ---- the plain Immortal component ----------------------------------------------------------------

TEST(ImmortalComponentTest, KeepsItsNameAndSurvivesUnlessTheNameIsTaken) {
    dvtest::TestWorld world;
    auto* first = dv::GameObject::Create("UIRoot");
    // The plain component compares object names rather than types. The first object with a name is
    // kept as it is and marked to survive loads.
    ASSERT_NE(first->AddComponent<Immortal<>>(), nullptr);
    EXPECT_EQ(first->Name(), "UIRoot");
    EXPECT_TRUE(first->SurvivesLoads());

    world.engine().DestroyNonSurvivors();
    ASSERT_TRUE(first->IsAlive());

    // The scene brings its copy again: it sees the survivor and removes itself at once.
    auto* again = dv::GameObject::Create("UIRoot");
    // As with duplicate managers, the object is gone by the time AddComponent returns, so only a
    // Ref may be asked about it afterwards.
    dv::Ref<dv::GameObject> againRef(again);
    EXPECT_EQ(again->AddComponent<Immortal<>>(), nullptr);
    EXPECT_FALSE(againRef);
    EXPECT_EQ(dv::GameObject::Find("UIRoot"), first);
    EXPECT_EQ(first->Name(), "UIRoot");

    // Another name is no conflict.
    auto* other = dv::GameObject::Create("Lights");
    other->AddComponent<Immortal<>>();
    EXPECT_TRUE(other->IsAlive());
    EXPECT_EQ(other->Name(), "Lights");
    EXPECT_TRUE(other->SurvivesLoads());
}

} // namespace
