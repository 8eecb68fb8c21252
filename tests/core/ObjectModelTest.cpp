// Objects and components: when each creation and activation hook runs, handles that go empty on
// destruction, passes that survive changes made while they run, and the lookups by name and type.

#include "tests/core/HookJournal.h"
#include "tests/support/TestWorld.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace dvtest {
namespace {

using dv::GameObject;
using dv::Ref;
using Lines = std::vector<std::string>;
using Crew = std::vector<Recorder*>;

// Holder, Pair and Marker have no state and no hooks. They give the type lookups something to
// match and the type-name test a plain, a nested and a two-argument template name to print.
template <class T> class Holder : public dv::Component {};
template <class A, class B> class Pair : public dv::Component {};
class Marker : public dv::Component {};

// Members are destroyed in reverse order, so the world goes first and the journal is still there
// for any hook that runs while the world is torn down.
struct ObjectModel : ::testing::Test {
    Journal journal;
    TestWorld world;

    Recorder* Add(GameObject* go, const std::string& tag) { return go->AddComponent<Recorder>(journal, tag); }
    // The object is created as an active root and only then attached, so under an inactive parent
    // it becomes inactive at SetParent. Components added after this call then wait for the parent.
    GameObject* Child(GameObject* parent, const std::string& name) {
        GameObject* go = GameObject::Create(name);
        go->transform().SetParent(&parent->transform(), false);
        return go;
    }
};

// ---- creation and activation hooks -------------------------------------------------------------

TEST_F(ObjectModel, AddingToAnActiveObjectAwakesAndEnablesAtOnceAndStartsBeforeTheFirstUpdate) {
    GameObject* go = GameObject::Create("Hero");
    Add(go, "a");
    // Take hands over the lines and empties the journal, so each expectation covers only what ran
    // since the one before it.
    EXPECT_EQ(journal.Take(), (Lines{"a.Awake", "a.OnEnable"}));
    world.Step();
    // Start waits for the frame and runs in the same step as the first Update. The second step
    // shows that it does not come back.
    EXPECT_EQ(journal.Take(), (Lines{"a.Start", "a.Update", "a.LateUpdate"}));
    world.Step();
    EXPECT_EQ(journal.Take(), (Lines{"a.Update", "a.LateUpdate"}));
}

TEST_F(ObjectModel, ComponentsOfAnInactiveObjectAwakeWhenItFirstBecomesActive) {
    GameObject* go = GameObject::Create("Hero");
    // The object is switched off before it has components, so adding them runs no hook at all and
    // the step that follows finds nothing to start or update.
    go->SetActive(false);
    Add(go, "a");
    Add(go, "b");
    world.Step();
    EXPECT_TRUE(journal.Lines().empty());

    go->SetActive(true);
    // Awake and OnEnable run as a pair for each component. When a.OnEnable runs, b has not awoken
    // yet, so an OnEnable cannot count on later components of its object being ready.
    EXPECT_EQ(journal.Take(), (Lines{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));
    go->SetActive(false);
    // Disabling goes in the order the components were added, the same as enabling, not in reverse.
    EXPECT_EQ(journal.Take(), (Lines{"a.OnDisable", "b.OnDisable"}));
    go->SetActive(true); // Awake is once only
    EXPECT_EQ(journal.Take(), (Lines{"a.OnEnable", "b.OnEnable"}));
}

TEST_F(ObjectModel, AChildUnderAnInactiveParentWaitsForTheParent) {
    GameObject* parent = GameObject::Create("Parent");
    parent->SetActive(false);
    GameObject* child = Child(parent, "Child");
    Add(child, "c");
    // ActiveSelf is the child's own flag, which nobody has cleared. ActiveInHierarchy also needs
    // the parent to be active, and it is this one that decides whether hooks run.
    EXPECT_TRUE(child->ActiveSelf());
    EXPECT_FALSE(child->ActiveInHierarchy());
    EXPECT_TRUE(journal.Lines().empty());

    parent->SetActive(true);
    EXPECT_TRUE(child->ActiveInHierarchy());
    EXPECT_EQ(journal.Take(), (Lines{"c.Awake", "c.OnEnable"}));
    // The child's own flag stays on throughout, so c.OnDisable comes purely from the change in the
    // parent.
    parent->SetActive(false);
    EXPECT_EQ(journal.Take(), (Lines{"c.OnDisable"}));
}

TEST_F(ObjectModel, ADormantTreeAwakensParentsBeforeChildrenComponentsInOrder) {
    GameObject* root = GameObject::CreateDormant("Root");
    GameObject* child = GameObject::CreateDormant("Child");
    GameObject* grandchild = GameObject::CreateDormant("Grandchild");
    // The tree is linked while all three objects are dormant, so neither the linking nor the
    // AddComponent calls below run a hook.
    child->transform().SetParent(&root->transform(), false);
    grandchild->transform().SetParent(&child->transform(), false);
    Add(root, "r1");
    Add(root, "r2");
    Add(child, "c");
    Add(grandchild, "g");
    world.Step();
    EXPECT_TRUE(journal.Lines().empty()) << "nothing runs before Awaken";

    // One call on the root wakes the entire tree. All components of an object finish Awake and
    // OnEnable before its child is entered, so r2 is enabled before c awakes.
    root->Awaken();
    EXPECT_EQ(journal.Take(), (Lines{"r1.Awake", "r1.OnEnable", "r2.Awake", "r2.OnEnable", "c.Awake",
                                     "c.OnEnable", "g.Awake", "g.OnEnable"}));
    EXPECT_FALSE(root->IsDormant());
    EXPECT_FALSE(grandchild->IsDormant());
    EXPECT_TRUE(grandchild->ActiveInHierarchy());
}

// The tree is complete before any creation hook, so a parent's Awake can already look its
// children up, as a manager does when it gathers its panels.
TEST_F(ObjectModel, AParentsAwakeSeesItsWholeTreeActive) {
    GameObject* root = GameObject::CreateDormant("Root");
    GameObject* child = GameObject::CreateDormant("Panel");
    child->transform().SetParent(&root->transform(), false);
    child->AddComponent<Marker>();
    Recorder* r = Add(root, "r");
    bool childActive = false;
    Marker* found = nullptr;
    GameObject* foundByName = nullptr;
    // The lambda captures locals by reference. That works because it runs inside root->Awaken()
    // below, while they are still in scope.
    r->onAwake = [&](Recorder& self) {
        childActive = self.transform().Find("Panel")->gameObject().ActiveInHierarchy();
        found = self.gameObject().GetComponentInChildren<Marker>();
        // GameObject::Find skips inactive objects, so getting the panel here proves that it
        // already counts as active, although the activation has not reached its components yet.
        foundByName = GameObject::Find("Panel");
    };
    root->Awaken();
    EXPECT_TRUE(childActive);
    EXPECT_EQ(found, child->GetComponent<Marker>());
    EXPECT_EQ(foundByName, child);
}

TEST_F(ObjectModel, AHookThatDeactivatesAChildKeepsTheChildAsleep) {
    GameObject* root = GameObject::CreateDormant("Root");
    GameObject* child = GameObject::CreateDormant("Child");
    child->transform().SetParent(&root->transform(), false);
    Recorder* r = Add(root, "r");
    Add(child, "c");
    // This runs in the middle of Awaken, after the tree became active but before the child's
    // components were reached. The walk therefore has to look at the child's state when it gets
    // there, not at a state noted at the beginning.
    r->onAwake = [](Recorder& self) { self.transform().GetChild(0)->gameObject().SetActive(false); };
    root->Awaken();
    EXPECT_EQ(journal.Take(), (Lines{"r.Awake", "r.OnEnable"}));
    EXPECT_FALSE(child->ActiveInHierarchy());
    // The child's Awake was put off, not lost: it runs on the first activation that really reaches
    // the child.
    child->SetActive(true);
    EXPECT_EQ(journal.Take(), (Lines{"c.Awake", "c.OnEnable"}));
}

TEST_F(ObjectModel, AHookThatDeactivatesItsOwnObjectStopsTheRestOfTheActivation) {
    GameObject* go = GameObject::Create("Hero");
    go->SetActive(false);
    Recorder* a = Add(go, "a");
    Add(go, "b");
    // SetActive(false) is called here from inside SetActive(true). The inner call sends
    // a.OnDisable at once, and the outer one must then notice that the object is off and stop
    // before b.
    a->onEnable = [](Recorder& self) { self.gameObject().SetActive(false); };
    go->SetActive(true);
    // b was never activated, so it neither wakes nor gets an OnDisable.
    EXPECT_EQ(journal.Take(), (Lines{"a.Awake", "a.OnEnable", "a.OnDisable"}));
    EXPECT_FALSE(go->ActiveInHierarchy());
}

TEST_F(ObjectModel, SetEnabledAndSetActiveSendEnableAndDisableOnlyOnRealChanges) {
    GameObject* go = GameObject::Create("Hero");
    Recorder* a = Add(go, "a");
    // Drops the Awake and OnEnable lines from adding the component, so the lists below hold only
    // the effects of the switches.
    journal.Clear();

    a->SetEnabled(false);
    // The flag is already off, so this repeat sends nothing and one OnDisable is expected for the
    // two calls.
    a->SetEnabled(false);
    EXPECT_EQ(journal.Take(), (Lines{"a.OnDisable"}));
    EXPECT_FALSE(a->IsActiveAndEnabled());
    a->SetEnabled(true);
    EXPECT_EQ(journal.Take(), (Lines{"a.OnEnable"}));
    EXPECT_TRUE(a->IsActiveAndEnabled());

    go->SetActive(false);
    a->SetEnabled(false); // on an inactive object: the flag only
    a->SetEnabled(true);
    a->SetEnabled(false);
    // The single line comes from SetActive(false). The three flag changes after it send nothing
    // and leave the flag off, which is why the next activation is silent.
    EXPECT_EQ(journal.Take(), (Lines{"a.OnDisable"}));
    go->SetActive(true);
    EXPECT_TRUE(journal.Lines().empty()) << "a disabled component stays quiet when its object activates";
    // Object and flag are both on only from here, so OnEnable is sent now. Awake is not repeated
    // because the component awoke when it was added.
    a->SetEnabled(true);
    EXPECT_EQ(journal.Take(), (Lines{"a.OnEnable"}));
}

TEST_F(ObjectModel, ADisabledComponentAwakesButStartsOnlyOnceEnabled) {
    GameObject* go = GameObject::Create("Hero");
    go->SetActive(false);
    Recorder* a = Add(go, "a");
    a->SetEnabled(false);
    go->SetActive(true);
    // Awake depends only on the object becoming active. OnEnable, Start and the updates also need
    // the component's own flag, so they are held back, even across the three frames below.
    EXPECT_EQ(journal.Take(), (Lines{"a.Awake"}));
    world.Step(3);
    EXPECT_TRUE(journal.Lines().empty());

    a->SetEnabled(true);
    world.Step();
    // OnEnable was sent by SetEnabled itself, before the step. The other three lines come from the
    // frame, where the overdue Start still precedes the first Update.
    EXPECT_EQ(journal.Take(), (Lines{"a.OnEnable", "a.Start", "a.Update", "a.LateUpdate"}));
    a->SetEnabled(false);
    // Both switches happen between two frames, yet each sends its hook. They are not merged into
    // no change.
    a->SetEnabled(true);
    world.Step();
    EXPECT_EQ(journal.Take(), (Lines{"a.OnDisable", "a.OnEnable", "a.Update", "a.LateUpdate"}))
        << "Start is once only";
}

TEST_F(ObjectModel, AComponentDisabledBeforeItsFirstFrameDoesNotStart) {
    GameObject* go = GameObject::Create("Hero");
    Recorder* a = Add(go, "a");
    // Start falls due at the next frame, not when the component is added. Switching the component
    // off before then means that neither frame starts or updates it.
    a->SetEnabled(false);
    world.Step(2);
    EXPECT_EQ(journal.Take(), (Lines{"a.Awake", "a.OnEnable", "a.OnDisable"}));
}

// ---- identity and text forms -------------------------------------------------------------------

TEST_F(ObjectModel, InstanceIdsAreDistinctAndStable) {
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B");
    Recorder* ra = Add(a, "a");
    // A set drops duplicates, so a size of five means five different ids. Objects, components and
    // transforms are mixed on purpose: an id must be unique across kinds, not just within one.
    std::set<int> ids{a->GetInstanceID(), b->GetInstanceID(), ra->GetInstanceID(),
                      a->transform().GetInstanceID(), b->transform().GetInstanceID()};
    EXPECT_EQ(ids.size(), 5u);
    const int before = a->GetInstanceID();
    a->SetName("Renamed");
    a->SetActive(false);
    world.Step();
    EXPECT_EQ(a->GetInstanceID(), before);
}

TEST_F(ObjectModel, TypeNamesReadAsWrittenAndTextFormsNameTheObject) {
    GameObject* go = GameObject::Create("TT_zombie_M_01");
    // Each case goes through the common base pointer, so both calls must find the dynamic type.
    // For a component or transform the text form uses the name of the object it belongs to.
    struct Case {
        const dv::Object* object;
        const char* typeName;
        const char* text;
    };
    // Entries of a braced list are evaluated in order, so the components are added to the object
    // while the table is being built. The expected names have no namespace in front, inside
    // template arguments as well as outside.
    const Case cases[] = {
        {go, "GameObject", "TT_zombie_M_01 (GameObject)"},
        {&go->transform(), "Transform", "TT_zombie_M_01 (Transform)"},
        {Add(go, "r"), "Recorder", "TT_zombie_M_01 (Recorder)"},
        {go->AddComponent<Holder<Marker>>(), "Holder<Marker>", "TT_zombie_M_01 (Holder<Marker>)"},
        {go->AddComponent<Holder<Holder<Marker>>>(), "Holder<Holder<Marker>>",
         "TT_zombie_M_01 (Holder<Holder<Marker>>)"},
        {go->AddComponent<Pair<Marker, Inert>>(), "Pair<Marker, Inert>",
         "TT_zombie_M_01 (Pair<Marker, Inert>)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.object->TypeName(), c.typeName);
        EXPECT_EQ(c.object->ToString(), c.text);
    }
    // The name can also be had from type information alone, without an instance.
    EXPECT_EQ(dv::Object::TypeNameOf(typeid(Marker)), "Marker");
}

// ---- destruction -------------------------------------------------------------------------------

TEST_F(ObjectModel, DestroyTakesEffectAtTheEndOfTheFrame) {
    GameObject* go = GameObject::Create("Hero");
    Recorder* a = Add(go, "a");
    Recorder* watcher = Add(GameObject::Create("Watcher"), "w");
    Ref<Recorder> ref(a);
    Ref<GameObject> goRef(go);
    bool aliveInLateUpdate = false;
    // This frame gets both Starts out of the way before the hooks are set, so the frame under test
    // logs only updates and the teardown.
    world.Step();
    a->onUpdate = [](Recorder& self) { dv::Destroy(&self); };
    // Runs after the Destroy call made in the same frame's Update, so it sees whether the handle
    // still holds between the request and the frame's end.
    watcher->onLateUpdate = [&](Recorder&) { aliveInLateUpdate = static_cast<bool>(ref); };
    journal.Clear();
    world.Step();
    EXPECT_TRUE(aliveInLateUpdate);
    EXPECT_FALSE(ref);
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_TRUE(goRef) << "destroying a component leaves its object";
    EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
    // A component marked for destruction still gets its LateUpdate. Its OnDisable and OnDestroy
    // follow only after every LateUpdate of the frame has run.
    EXPECT_EQ(journal.Take(),
              (Lines{"a.Update", "w.Update", "a.LateUpdate", "w.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(ObjectModel, DestroyImmediateTakesEffectAtOnce) {
    GameObject* go = GameObject::Create("Hero");
    Ref<Recorder> ref(Add(go, "a"));
    journal.Clear();
    // No step follows: both hooks run and the handle empties before the call returns.
    dv::DestroyImmediate(ref);
    EXPECT_FALSE(ref);
    EXPECT_EQ(journal.Take(), (Lines{"a.OnDisable", "a.OnDestroy"}));

    Ref<GameObject> goRef(go);
    dv::DestroyImmediate(goRef);
    EXPECT_FALSE(goRef);
    EXPECT_EQ(GameObject::Find("Hero"), nullptr);
}

TEST_F(ObjectModel, DestroyingAnObjectTakesItsDescendantsChildrenFirst) {
    GameObject* root = GameObject::Create("Root");
    GameObject* child = Child(root, "Child");
    GameObject* grandchild = Child(child, "Grandchild");
    Add(root, "r");
    Add(child, "c");
    Add(grandchild, "g");
    Ref<GameObject> childRef(child), grandchildRef(grandchild);
    Ref<Recorder> grandchildComponent(grandchild->GetComponent<Recorder>());
    journal.Clear();

    dv::Destroy(root);
    // Destroy only marks the root. The handles to its descendants stay valid until the step
    // reaches the end of the frame.
    EXPECT_TRUE(root->IsDestroyRequested());
    EXPECT_TRUE(childRef);
    world.Step();
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(grandchildRef);
    EXPECT_FALSE(grandchildComponent);
    Lines lines = journal.Take();
    // The step can log ordinary frame hooks ahead of the teardown, so only the last six lines are
    // compared: two hooks for each of three components.
    Lines teardown(lines.end() - 6, lines.end());
    // The order is the reverse of waking up: the deepest object goes first, so a child's hooks run
    // while its parent has not been torn down yet.
    EXPECT_EQ(teardown, (Lines{"g.OnDisable", "g.OnDestroy", "c.OnDisable", "c.OnDestroy", "r.OnDisable",
                               "r.OnDestroy"}));
}

TEST_F(ObjectModel, EmptiedComponentSlotsCloseAtTheEndOfTheFrame) {
    // A destroyed component leaves an empty slot in its object's list until the end of the
    // frame, which closes every one of them, frame after frame, and keeps the order of the rest.
    // One object also dies in the frame it lost a component.
    GameObject* keeper = GameObject::Create("Keeper");
    GameObject* doomed = GameObject::Create("Doomed");
    Recorder* a = Add(keeper, "a");
    Recorder* b = Add(keeper, "b");
    Recorder* c = Add(keeper, "c");
    Recorder* d = Add(doomed, "d");
    Add(doomed, "e");
    Ref<GameObject> doomedRef(doomed);
    world.Step();
    // Reads the raw list, empty slots included, which GetComponent would hide. The cast to
    // Recorder holds because keeper is given nothing else, and its Transform is not part of this
    // list.
    auto tags = [&] {
        Lines out;
        for (const auto& slot : keeper->Components()) {
            out.push_back(slot ? static_cast<Recorder*>(slot.get())->Tag() : "(empty)");
        }
        return out;
    };

    dv::DestroyImmediate(b);
    dv::DestroyImmediate(d);
    // Doomed now has an empty slot to close and its own destruction due at the same frame end.
    // Closing slots must not reach into an object that is already gone.
    dv::Destroy(doomed);
    // The slot of b stays in place for now, so c keeps its index. A loop that walks this list
    // during the frame neither skips nor repeats an entry.
    EXPECT_EQ(tags(), (Lines{"a", "(empty)", "c"}));
    world.Step();
    EXPECT_FALSE(doomedRef);
    EXPECT_EQ(tags(), (Lines{"a", "c"}));

    // The second loss takes the deferred path, where b took the immediate one. Both must leave a
    // slot that is closed at that same frame's end, so the list goes from a, c to c.
    dv::Destroy(a);
    world.Step();
    EXPECT_EQ(tags(), (Lines{"c"})) << "an object that lost a component before loses another";
    EXPECT_EQ(keeper->GetComponent<Recorder>(), c);
}

TEST_F(ObjectModel, OnDestroyRunsOnlyForComponentsThatAwoke) {
    GameObject* go = GameObject::Create("Sleeper");
    go->SetActive(false);
    Add(go, "a");
    dv::DestroyImmediate(go);
    // The component was added to an inactive object and never awoke, so it has nothing to undo:
    // neither OnDisable nor OnDestroy is sent.
    EXPECT_TRUE(journal.Lines().empty());
}

TEST_F(ObjectModel, CallsOnADestroyedObjectDoNothing) {
    GameObject* go = GameObject::Create("Hero");
    dv::DestroyImmediate(go);
    // The memory stays until the end of the frame, so these calls are safe, and they are no-ops.
    EXPECT_EQ(go->AddComponent<Marker>(), nullptr);
    go->SetActive(false);
    // The flag still reads true because SetActive(false) was ignored, not because something
    // switched it back on.
    EXPECT_TRUE(go->ActiveSelf());
    dv::Destroy(go);
    dv::DestroyImmediate(go);
    world.Step();
    // Three destruction calls were made on one object, and the count ends at zero: the repeats
    // neither release it twice nor upset the count.
    EXPECT_EQ(world.engine().ObjectCount(), 0u);
}

// A component whose OnDestroy tries to hang a new object under its dying object must not leave
// that object pointing at freed memory.
TEST_F(ObjectModel, ParentingUnderADyingObjectIsRefused) {
    GameObject* doomed = GameObject::Create("Doomed");
    Recorder* r = Add(doomed, "r");
    Ref<GameObject> orphan;
    // This runs inside the step below, while Doomed is being torn down. At that moment it still
    // has a transform to attach to, but its list of children has no future.
    r->onDestroy = [&](Recorder& self) {
        GameObject* late = GameObject::Create("Late");
        late->transform().SetParent(&self.transform());
        orphan = late;
    };
    dv::Destroy(doomed);
    world.Step();
    // An ASSERT, because the lines below reach through the handle. Late has to outlive the object
    // it tried to join.
    ASSERT_TRUE(orphan);
    EXPECT_EQ(orphan->transform().Parent(), nullptr);
    // The refusal is reported with exactly one warning, and Late simply stays a root.
    EXPECT_EQ(world.log().CountLevel(dv::LogLevel::Warning), 1) << world.log().Dump();
    // A further frame passes after Doomed is gone, which would bring out any link from Late to the
    // dead parent.
    world.Step();
    EXPECT_EQ(GameObject::Find("Late"), orphan.Get());
}

// One Update pass changes the component lists in each of these ways; the pass must neither
// crash nor visit a component destroyed at once, and components added during it wait a frame.
TEST(ObjectModelPasses, TheUpdatePassSurvivesChangesMadeDuringIt) {
    // In every case a, b and c sit on the object First and d on Last, and they update in that
    // order. Index 2 is therefore a later component of the same object, and index 3 one on a later
    // object.
    struct Case {
        const char* name;
        std::function<void(Crew&, Journal&)> act; // run in the Update of "b"
        Lines expected;                           // the Update lines of that frame
    };
    // The line b.Update is logged before the action runs, so it is expected even where b destroys
    // itself. Destroying b's whole object also takes c, its neighbour, which leaves a, b and d.
    const Case cases[] = {
        {"destroy a later one at once",
         [](Crew& r, Journal&) { dv::DestroyImmediate(r[2]); },
         {"a.Update", "b.Update", "d.Update"}},
        {"destroy an earlier one at once",
         [](Crew& r, Journal&) { dv::DestroyImmediate(r[0]); },
         {"a.Update", "b.Update", "c.Update", "d.Update"}},
        {"destroy itself at once",
         [](Crew& r, Journal&) { dv::DestroyImmediate(r[1]); },
         {"a.Update", "b.Update", "c.Update", "d.Update"}},
        {"destroy its own object at once",
         [](Crew& r, Journal&) { dv::DestroyImmediate(&r[1]->gameObject()); },
         {"a.Update", "b.Update", "d.Update"}},
        {"destroy a later object at once",
         [](Crew& r, Journal&) { dv::DestroyImmediate(&r[3]->gameObject()); },
         {"a.Update", "b.Update", "c.Update"}},
        {"destroy a later one at the frame's end",
         [](Crew& r, Journal&) { dv::Destroy(r[2]); },
         {"a.Update", "b.Update", "c.Update", "d.Update"}},
        {"disable a later one",
         [](Crew& r, Journal&) { r[2]->SetEnabled(false); },
         {"a.Update", "b.Update", "d.Update"}},
        {"deactivate a later object",
         [](Crew& r, Journal&) { r[3]->gameObject().SetActive(false); },
         {"a.Update", "b.Update", "c.Update"}},
        {"add many to its own object",
         [](Crew& r, Journal& j) {
             // Fifty additions make the component list grow while the pass is walking it, so the
             // pass cannot rely on its length or storage staying as they were. None of the new
             // components may show up among this frame's updates.
             for (int i = 0; i < 50; ++i) {
                 r[1]->gameObject().AddComponent<Recorder>(j, "n");
             }
         },
         {"a.Update", "b.Update", "c.Update", "d.Update"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Journal j;
        // Each case has its own world and journal, so objects and lines left by one action cannot
        // colour the next.
        TestWorld local;
        GameObject* first = GameObject::Create("First");
        GameObject* last = GameObject::Create("Last");
        Crew r{first->AddComponent<Recorder>(j, "a"), first->AddComponent<Recorder>(j, "b"),
               first->AddComponent<Recorder>(j, "c"), last->AddComponent<Recorder>(j, "d")};
        // Uses up the Start frame before the hook is installed, so that the action falls into an
        // ordinary Update pass.
        local.Step();
        int runs = 0;
        r[1]->onUpdate = [&](Recorder&) {
            // Where b survives, its hook fires again in the later frame. The counter keeps the
            // action to the first run, as repeating it would add or destroy a second time.
            if (runs++ == 0) {
                c.act(r, j);
            }
        };
        j.Clear();
        local.Step();
        Lines updates;
        for (const std::string& line : j.Lines()) {
            // The dot matters: "a.LateUpdate" ends in "Update" but not in ".Update", so late
            // updates are left out.
            if (line.ends_with(".Update")) {
                updates.push_back(line);
            }
        }
        EXPECT_EQ(updates, c.expected);
        // Counted before the journal is cleared: 50 for the case that adds components and 0 for
        // the others. The same number of Starts is then demanded of the next frame.
        const auto added = std::count(j.Lines().begin(), j.Lines().end(), "n.Awake");
        // The frame after runs cleanly and new components have started.
        j.Clear();
        local.Step();
        for (const std::string& line : j.Lines()) {
            EXPECT_FALSE(line == "n.Awake") << "added components awoke when added, not later";
        }
        EXPECT_EQ(std::count(j.Lines().begin(), j.Lines().end(), "n.Start"), added);
    }
}

TEST_F(ObjectModel, ComponentsAddedDuringUpdateStartAndUpdateFromTheNextFrame) {
    GameObject* go = GameObject::Create("Hero");
    Recorder* a = Add(go, "a");
    world.Step();
    a->onUpdate = [&](Recorder& self) {
        self.onUpdate = nullptr;
        self.gameObject().AddComponent<Recorder>(journal, "n");
    };
    journal.Clear();
    world.Step();
    // The new component awakes in the middle of a's Update but gets no LateUpdate in this frame,
    // although that pass had not begun when it was added.
    EXPECT_EQ(journal.Take(), (Lines{"a.Update", "n.Awake", "n.OnEnable", "a.LateUpdate"}));
    world.Step();
    // The pending Start runs ahead of the whole Update pass, so n.Start comes even before the
    // Update of the older a.
    EXPECT_EQ(journal.Take(), (Lines{"n.Start", "a.Update", "n.Update", "a.LateUpdate", "n.LateUpdate"}));
}

// ---- handles -----------------------------------------------------------------------------------

TEST_F(ObjectModel, HandlesCompareByObjectAndOutliveIt) {
    GameObject* go = GameObject::Create("Hero");
    Recorder* a = Add(go, "a");
    Ref<Recorder> one(a);
    // A handle converts to one of a base type and still compares equal to the original, since both
    // refer to the same object.
    Ref<dv::Component> asBase(one);
    Ref<Recorder> copy = one;
    EXPECT_TRUE(one == copy);
    EXPECT_TRUE(asBase == one);
    EXPECT_TRUE(one == a);
    EXPECT_EQ(dv::RefCast<Recorder>(asBase).Get(), a);
    // The handle is alive but refers to a Recorder, so the cast to an unrelated component type
    // gives an empty handle.
    EXPECT_FALSE(dv::RefCast<Marker>(asBase));

    Ref<Recorder> moved = std::move(copy);
    // A moved-from handle is empty, not merely unspecified, so it may still be tested.
    EXPECT_FALSE(copy);
    EXPECT_TRUE(moved);

    dv::DestroyImmediate(go);
    world.Step(); // the memory is released here; the handles must not notice
    EXPECT_FALSE(one);
    EXPECT_FALSE(asBase);
    EXPECT_TRUE(one == nullptr);
    EXPECT_TRUE(one == Ref<Recorder>()) << "a dead handle equals an empty one";
    moved = nullptr;
    EXPECT_FALSE(moved);
}

// ---- lookups -----------------------------------------------------------------------------------

TEST_F(ObjectModel, FindByNameSeesOnlyActiveObjects) {
    GameObject* parent = GameObject::Create("Street");
    GameObject* child = Child(parent, "Civilian");
    GameObject* hidden = GameObject::Create("Hidden");
    hidden->SetActive(false);
    GameObject* survivor = GameObject::Create("UIRoot");
    // Marking an object to survive loads must not take it out of the name lookup.
    survivor->MarkSurvivesLoads();

    EXPECT_EQ(GameObject::Find("Civilian"), child);
    EXPECT_EQ(GameObject::Find("UIRoot"), survivor);
    EXPECT_EQ(GameObject::Find("Hidden"), nullptr);
    EXPECT_EQ(GameObject::Find("Nobody"), nullptr);
    parent->SetActive(false);
    EXPECT_EQ(GameObject::Find("Civilian"), nullptr) << "inactive in the hierarchy";
    parent->SetActive(true);

    GameObject* twin = GameObject::Create("Civilian");
    // Switching Street off and on did not cost its child the earlier place: creation order
    // decides, not the order of activation.
    EXPECT_EQ(GameObject::Find("Civilian"), child) << "the first in creation order";
    child->SetActive(false);
    EXPECT_EQ(GameObject::Find("Civilian"), twin);
}

TEST_F(ObjectModel, FindObjectOfTypeSeesActiveObjectsWithEnabledComponents) {
    GameObject* off = GameObject::Create("Off");
    off->AddComponent<Marker>();
    off->SetActive(false);
    GameObject* disabled = GameObject::Create("Disabled");
    // There are two ways to be hidden: the first object is inactive with an enabled component, the
    // second active with a disabled one. Either is enough to keep the marker out of both lookups.
    disabled->AddComponent<Marker>()->SetEnabled(false);
    EXPECT_EQ(dv::FindObjectOfType<Marker>(), nullptr);
    EXPECT_TRUE(world.engine().FindObjectsOfType<Marker>().empty());

    GameObject* on = GameObject::Create("On");
    Marker* live = on->AddComponent<Marker>();
    EXPECT_EQ(dv::FindObjectOfType<Marker>(), live);
    // The objects here have transforms too, and two of them were created earlier. The search still
    // returns live, so transforms are not among the components it looks through.
    EXPECT_EQ(dv::FindObjectOfType<dv::Component>(), live) << "found through a base class too";
    off->SetActive(true);
    // Two, not three: the disabled marker still does not count.
    EXPECT_EQ(world.engine().FindObjectsOfType<Marker>().size(), 2u);
    dv::DestroyImmediate(live);
    EXPECT_EQ(dv::FindObjectOfType<Marker>(), off->GetComponent<Marker>());
}

TEST_F(ObjectModel, TransformFindFollowsAPathThroughInactiveChildren) {
    GameObject* root = GameObject::Create("Root");
    GameObject* a = Child(root, "A");
    GameObject* b = Child(a, "B");
    GameObject* c = Child(b, "C");
    Child(root, "B"); // a "B" directly under the root must not be taken for "A/B"
    a->SetActive(false);
    // Each step of a path looks only at direct children. "A/C" fails because C lies one level
    // deeper, "B/C" stops at the childless B under the root, and in "A//B" the empty step is
    // skipped.
    const struct {
        const char* path;
        GameObject* expected;
    } cases[] = {
        {"A", a},         {"A/B", b},           {"A/B/C", c}, {"A/C", nullptr},
        {"B/C", nullptr}, {"Missing", nullptr}, {"A//B", b},
    };
    for (const auto& c : cases) {
        dv::Transform* found = root->transform().Find(c.path);
        EXPECT_EQ(found != nullptr ? &found->gameObject() : nullptr, c.expected) << c.path;
    }
}

TEST_F(ObjectModel, SurvivingLoadsIsAPropertyOfTheWholeTree) {
    GameObject* root = GameObject::Create("Managers");
    GameObject* child = Child(root, "SoundMgr");
    GameObject* grandchild = Child(child, "Source");
    GameObject* scenery = GameObject::Create("Building");
    // Only the deepest object is marked, yet the mark reaches up to the root. A tree survives or
    // goes as a whole, since a child cannot outlast its parent.
    grandchild->MarkSurvivesLoads();
    EXPECT_TRUE(root->SurvivesLoads());
    EXPECT_TRUE(child->SurvivesLoads());
    EXPECT_FALSE(scenery->SurvivesLoads());

    // Taken out of the tree, an object keeps surviving.
    child->transform().SetParent(nullptr);
    EXPECT_TRUE(child->SurvivesLoads());

    Ref<GameObject> r(root), c(child), g(grandchild), s(scenery);
    // Root has by now lost the branch with the marked object and must survive all the same, so the
    // mark has to be kept by each object and not worked out from its current children. No step is
    // needed for the scenery to go.
    world.engine().DestroyNonSurvivors();
    EXPECT_TRUE(r);
    EXPECT_TRUE(c);
    EXPECT_TRUE(g);
    EXPECT_FALSE(s);
}

TEST_F(ObjectModel, LayersHaveNamesAndObjectsStayInRange) {
    // Layer names are static and outlive this test's world, so they are cleared before use and
    // again at the end to keep tests independent of each other.
    dv::Layers::ClearNames();
    dv::Layers::SetName(5, "UILayer");
    dv::Layers::SetName(20, "Team0");
    EXPECT_EQ(dv::Layers::NameToLayer("UILayer"), 5);
    EXPECT_EQ(dv::Layers::NameToLayer("Team0"), 20);
    // Layer 0 answers to "Default" although the names were just cleared and it was never set here.
    EXPECT_EQ(dv::Layers::NameToLayer("Default"), 0);
    EXPECT_EQ(dv::Layers::NameToLayer("Nope"), -1);
    EXPECT_EQ(dv::Layers::NameToLayer(""), -1);
    EXPECT_EQ(dv::Layers::LayerToName(5), "UILayer");
    EXPECT_EQ(dv::Layers::LayerToName(6), "");
    EXPECT_EQ(dv::Layers::LayerToName(32), "");
    EXPECT_EQ(dv::Layers::LayerToName(-1), "");

    GameObject* go = GameObject::Create("Member");
    // Layers can be computed from a named base: 20 + 7 gives 27, which needs no name of its own.
    go->SetLayer(dv::Layers::NameToLayer("Team0") + 7);
    EXPECT_EQ(go->Layer(), 27);
    // The two nearest values outside 0 to 31. Each is refused with a warning and leaves the layer
    // at 27, hence the two warnings counted below.
    for (int bad : {32, -1}) {
        go->SetLayer(bad);
        EXPECT_EQ(go->Layer(), 27);
    }
    EXPECT_EQ(world.log().CountContaining(dv::LogLevel::Warning, "out of range"), 2);
    dv::Layers::ClearNames();
}

} // namespace
} // namespace dvtest
