/*
 * Writes small scene files into a test resource folder, loads them through SceneManager and checks
 * what gets built, what outlives a load and in which order hooks, handlers and listeners run. The
 * component types defined here note what they see at each hook, either in their own fields or in a
 * trace shared through a global pointer that the fixture sets and clears. Asynchronous loads
 * finish while a test steps the world, so those tests step until the operation is done, within a
 * limit; direct loads are checked as soon as they return.
 */
#include "platform/assets/ComponentRegistry.h"
#include "platform/assets/SceneManager.h"
#include "platform/core/Engine.h"
#include "tests/support/ResourceFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Global because the probes are created from scene files, where a test cannot hand them its
// vector. While it is null the probes record nothing.
std::vector<std::string>* g_trace = nullptr;

class SceneProbe : public dv::Component {
public:
    std::string Tag;
    dv::Ref<dv::GameObject> Partner;
    // The line holds the scene name and the partner, so the expected trace also proves that fields
    // are filled, references resolved and the active scene switched before this hook runs.
    void Awake() override {
        if (g_trace != nullptr) {
            g_trace->push_back("Awake " + Tag + " in " + dv::Engine::Get().ActiveSceneName() +
                               (Partner ? " partner " + Partner->Name() : ""));
        }
    }
    void OnSceneLoaded(const std::string& sceneName) override {
        if (g_trace != nullptr) {
            g_trace->push_back("OnSceneLoaded " + Tag + " " + sceneName);
        }
    }
};

class Beacon : public dv::Component {
public:
    // Tells a built component whose creation hook has run from one still waiting for it.
    bool awoken = false;
    void Awake() override { awoken = true; }
};

// Looks the rest of the scene up from its creation hook, then switches `Hide` off.
class Looker : public dv::Component {
public:
    // The one field filled from the scene file; the others are results that Awake leaves for the
    // test to read.
    dv::Ref<dv::GameObject> Hide;
    dv::Ref<dv::GameObject> root, child;
    dv::Ref<Beacon> beacon;
    // Starts true, so the false that the test expects can only come from Awake.
    bool beaconAwokenWhenSeen = true;
    void Awake() override {
        root = dv::GameObject::Find("Late");
        child = dv::GameObject::Find("Inner");
        beacon = dv::Engine::Get().FindObjectOfType<Beacon>();
        // Also false when no beacon was found at all, so the test checks `beacon` separately.
        beaconAwokenWhenSeen = beacon && beacon->awoken;
        if (Hide) {
            Hide->SetActive(false);
        }
    }
};

class SceneTest : public ::testing::Test {
protected:
    // The registered names must match the "type" and field names used in the scene texts below and
    // in the tests.
    SceneTest() {
        dv::ComponentRegistry::Register<SceneProbe>("SceneProbe")
            .Field("Tag", &SceneProbe::Tag)
            .Field("Partner", &SceneProbe::Partner);
        dv::ComponentRegistry::Register<Beacon>("Beacon");
        dv::ComponentRegistry::Register<Looker>("Looker").Field("Hide", &Looker::Hide);
        g_trace = &trace;
        // The spawner refers by path to an object that comes later in the file, so references can
        // be resolved only once every object exists. An unregistered type is listed twice to show
        // that it is warned about once.
        res.Write("Scenes/Alpha.scene", R"({
          "name": "Alpha", "navMesh": "Nav/Alpha",
          "objects": [
            {"name": "Spawner", "children": [{"name": "Road"}],
             "components": [{"type": "SceneProbe", "Tag": "spawner", "Partner": {"ref": "Camera/Proxy"}}]},
            {"name": "Camera", "children": [{"name": "Proxy"}]},
            {"name": "Future", "components": [{"type": "NotYetWritten"}, {"type": "AlsoMissing"},
                                              {"type": "NotYetWritten"}, {"type": "SceneProbe", "Tag": "future"}]}
          ]
        })");
        // Has neither a name nor a navMesh, so it shows what a scene gets when it leaves them out.
        res.Write("Scenes/Beta.scene", R"({"objects": [{"name": "BetaThing",
          "components": [{"type": "SceneProbe", "Tag": "beta"}]}]})");
        // Cut off after the bracket: a file that is found but cannot be parsed, unlike a scene
        // that is missing.
        res.Write("Scenes/Broken.scene", R"({"objects": [ )");
    }
    // `trace` is destroyed before `world`, as members go in reverse order. Clearing the pointer
    // first keeps any later hook from writing into a dead vector.
    ~SceneTest() override { g_trace = nullptr; }

    dvtest::TestWorld world;
    dvtest::ResourceFolder res;
    std::vector<std::string> trace;
};

TEST_F(SceneTest, AnAsynchronousLoadReplacesTheSceneAtTheEndOfAFrame) {
    // Marked to outlive the load, so a raw pointer will do. The doomed object needs a Ref, which
    // turns empty when its object is destroyed.
    dv::GameObject* survivor = dv::GameObject::Create("Survivor");
    survivor->MarkSurvivesLoads();
    dv::Ref<dv::GameObject> doomed(dv::GameObject::Create("Doomed"));

    std::vector<std::string> infos;
    dv::SceneManager::AddActivationListener([&](const dv::SceneInfo& info) {
        infos.push_back(info.name + " " + info.navMesh);
        trace.push_back("activation " + info.name);
    });
    // Both are declared before the listener that captures them by reference. `op` gets its value
    // only when the request returns, hence the null check inside the listener.
    bool doneWhenListened = false;
    std::shared_ptr<dv::SceneLoadOperation> op;
    dv::SceneManager::AddSceneLoadedListener([&](const std::string& name) {
        doneWhenListened = op && op->IsDone();
        trace.push_back("listener " + name);
    });

    op = dv::SceneManager::LoadSceneAsync("Alpha");
    ASSERT_NE(op, nullptr);
    // The request itself finishes nothing; the load completes during the steps below.
    EXPECT_FALSE(op->IsDone());
    EXPECT_TRUE(dv::SceneManager::IsLoading());
    ASSERT_TRUE(world.StepUntil([&] { return op->IsDone(); }, 600));
    EXPECT_TRUE(op->Succeeded());
    EXPECT_FALSE(dv::SceneManager::IsLoading());
    EXPECT_EQ(dv::SceneManager::ActiveSceneName(), "Alpha");

    EXPECT_TRUE(survivor->IsAlive());
    EXPECT_FALSE(doomed);
    EXPECT_NE(dv::GameObject::Find("Spawner"), nullptr);
    EXPECT_NE(dv::GameObject::Find("Road"), nullptr);

    // The activation comes before any object wakes, every Awake before the first OnSceneLoaded,
    // and the listeners last, when the operation already reports that it is done.
    std::vector<std::string> expected = {
        "activation Alpha",           "Awake spawner in Alpha partner Proxy",
        "Awake future in Alpha",      "OnSceneLoaded spawner Alpha",
        "OnSceneLoaded future Alpha", "listener Alpha",
    };
    EXPECT_EQ(trace, expected);
    EXPECT_TRUE(doneWhenListened);
    EXPECT_EQ(infos, std::vector<std::string>{"Alpha Nav/Alpha"});

    // Types that no code registers are skipped with one warning each; the rest is built.
    EXPECT_EQ(world.log().CountContaining(dv::LogLevel::Warning, "unknown component type NotYetWritten"), 1)
        << world.log().Dump();
    EXPECT_EQ(world.log().CountContaining(dv::LogLevel::Warning, "unknown component type AlsoMissing"), 1);
    EXPECT_NE(dv::GameObject::Find("Future")->GetComponent<SceneProbe>(), nullptr);
}

// The whole scene is built before any creation hook runs, so a hook sees every root of the
// scene it arrived with, woken yet or not; a root that a hook switches off stays unwoken.
TEST_F(SceneTest, CreationHooksSeeTheRootsThatComeLaterInTheFile) {
    res.Write("Scenes/Gamma.scene", R"({"objects": [
      {"name": "Looker", "components": [{"type": "Looker", "Hide": {"ref": "Hidden"}}]},
      {"name": "Late", "children": [{"name": "Inner"}], "components": [{"type": "Beacon"}]},
      {"name": "Hidden", "components": [{"type": "Beacon"}]}
    ]})");
    ASSERT_TRUE(dv::SceneManager::LoadScene("Gamma"));
    auto* looker = world.engine().FindObjectOfType<Looker>();
    ASSERT_NE(looker, nullptr);
    dv::GameObject* late = dv::GameObject::Find("Late");
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(looker->root.Get(), late);
    EXPECT_NE(looker->child.Get(), nullptr);
    EXPECT_EQ(looker->beacon.Get(), late->GetComponent<Beacon>());
    // Looker comes first in the file, so it finds the beacon built but not yet woken.
    EXPECT_FALSE(looker->beaconAwokenWhenSeen) << "roots wake in file order";
    EXPECT_TRUE(late->GetComponent<Beacon>()->awoken);

    ASSERT_TRUE(looker->Hide);
    Beacon* hidden = looker->Hide->GetComponent<Beacon>();
    EXPECT_FALSE(hidden->awoken) << "switched off before its turn: not woken";
    // Switching the object on later runs the creation hook it missed.
    looker->Hide->SetActive(true);
    EXPECT_TRUE(hidden->awoken);
}

TEST_F(SceneTest, LoadsAskedForDuringALoadRunInOrder) {
    // The second request is made while the first is still pending. Each gets its own operation,
    // and waiting for the second is enough because they run in order.
    auto first = dv::SceneManager::LoadSceneAsync("Alpha");
    auto second = dv::SceneManager::LoadSceneAsync("Beta");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(world.StepUntil([&] { return second->IsDone(); }, 600));
    EXPECT_TRUE(first->IsDone());
    EXPECT_EQ(dv::SceneManager::ActiveSceneName(), "Beta")
        << "a scene without a name is named after its file";
    // Alpha was loaded and then replaced, so nothing of it remains.
    EXPECT_EQ(dv::GameObject::Find("Spawner"), nullptr);
    EXPECT_NE(dv::GameObject::Find("BetaThing"), nullptr);
}

TEST_F(SceneTest, ARoutineWaitsForTheLoadAndTheLoadedSceneIsNotLoadedTwice) {
    struct Loader : dv::Component {};
    dv::GameObject* host = dv::GameObject::Create("Host");
    // The routine belongs to a component of this object. Unmarked, the host would be destroyed by
    // the very load its routine waits for.
    host->MarkSurvivesLoads();
    auto* loader = host->AddComponent<Loader>();
    bool resumed = false;
    std::string sceneAtResume;
    // The lambda captures nothing and takes its references as parameters: those are kept in the
    // coroutine frame, while captures would die with the temporary lambda at the end of this
    // statement, before the routine resumes.
    loader->StartRoutine([](bool& resumed, std::string& scene) -> dv::Routine {
        auto op = dv::SceneManager::LoadSceneAsync("Beta");
        co_await op;
        resumed = true;
        scene = dv::SceneManager::ActiveSceneName();
    }(resumed, sceneAtResume));
    ASSERT_TRUE(world.StepUntil([&] { return resumed; }, 600));
    EXPECT_EQ(sceneAtResume, "Beta");
    EXPECT_TRUE(host->IsAlive());
}

TEST_F(SceneTest, MissingAndBrokenScenesLeaveTheLoadedSceneAsItIs) {
    ASSERT_TRUE(dv::SceneManager::LoadScene("Beta"));
    // A missing scene is known at once, so there is no operation to wait for. A broken one, below,
    // gives an operation that finishes without success.
    EXPECT_EQ(dv::SceneManager::LoadSceneAsync("Nowhere"), nullptr);
    EXPECT_FALSE(dv::SceneManager::LoadScene("Nowhere"));
    // At least one error for each of the two attempts.
    EXPECT_GE(world.log().CountContaining(dv::LogLevel::Error, "scene Nowhere not found"), 2)
        << world.log().Dump();

    auto op = dv::SceneManager::LoadSceneAsync("Broken");
    ASSERT_NE(op, nullptr);
    ASSERT_TRUE(world.StepUntil([&] { return op->IsDone(); }, 600));
    EXPECT_FALSE(op->Succeeded());
    EXPECT_EQ(dv::SceneManager::ActiveSceneName(), "Beta");
    EXPECT_NE(dv::GameObject::Find("BetaThing"), nullptr);
    EXPECT_GE(world.log().CountContaining(dv::LogLevel::Error, "scene Broken"), 1);

    // A template is not a scene, even when it sits under Scenes/.
    res.Write("Scenes/NotAScene.prefab", R"({"name": "x"})");
    EXPECT_EQ(dv::SceneManager::LoadSceneAsync("NotAScene"), nullptr);
}

TEST_F(SceneTest, ProgramWideHandlersSeeWhatTheSceneNamesAndAKeySetAgainReplacesItsHandler) {
    std::vector<std::string> seen;
    dv::SceneManager::SetActivationHandler(
        "test", [&](const dv::SceneInfo& info) { seen.push_back("old " + info.navMesh); });
    // Same key, so this handler takes the place of the first and "old" never appears. It looks for
    // the spawner to show that handlers run before the scene's objects are built.
    dv::SceneManager::SetActivationHandler("test", [&](const dv::SceneInfo& info) {
        seen.push_back("new " + info.navMesh + (dv::GameObject::Find("Spawner") ? " built" : " not built"));
    });
    ASSERT_TRUE(dv::SceneManager::LoadScene("Alpha"));
    ASSERT_TRUE(dv::SceneManager::LoadScene("Beta"));
    // A null handler removes the key. The third load therefore adds no entry, and no handler
    // holding a reference to `seen` outlives the test.
    dv::SceneManager::SetActivationHandler("test", nullptr);
    ASSERT_TRUE(dv::SceneManager::LoadScene("Beta"));
    // The second entry has two spaces because Beta names no navMesh and leaves an empty string
    // between them.
    EXPECT_EQ(seen, (std::vector<std::string>{"new Nav/Alpha not built", "new  not built"}));
}

TEST_F(SceneTest, TheBackgroundPriorityIsKeptAndGivenToTheOperation) {
    // The setting belongs to the program, not to this world, so the last line puts Normal back to
    // keep Low out of later tests.
    dv::SceneManager::SetBackgroundLoadingPriority(dv::ThreadPriority::Low);
    auto op = dv::SceneManager::LoadSceneAsync("Beta");
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(dv::SceneManager::BackgroundLoadingPriority(), dv::ThreadPriority::Low);
    // The operation takes the priority in force when it is requested.
    EXPECT_EQ(op->Priority(), static_cast<int>(dv::ThreadPriority::Low));
    ASSERT_TRUE(world.StepUntil([&] { return op->IsDone(); }, 600));
    dv::SceneManager::SetBackgroundLoadingPriority(dv::ThreadPriority::Normal);
}

} // namespace
