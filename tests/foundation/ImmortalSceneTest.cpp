// Managers and plain survivors across repeated loads of the scene that holds them, and managers
// that the scene's own creation hooks ask for before theirs has run.
#include "foundation/FoundationComponents.h"
#include "foundation/Immortal.h"
#include "foundation/ResourceMgr.h"
#include "platform/assets/ComponentRegistry.h"
#include "platform/assets/SceneManager.h"
#include "tests/support/ResourceFolder.h"

#include <gtest/gtest.h>

namespace {

// Overrides the set-up hook so the tests can see how often it ran to the end. Tally is filled from
// the scene file, while setUps lives only in memory, so together they tell a survivor from a
// freshly loaded copy.
class TallyMgr : public Immortal<TallyMgr> {
public:
    int Tally = 0;
    int setUps = 0;
    void Init() override {
        // The base set-up has to run first: it decides whether this object is the manager in
        // charge or a duplicate. A duplicate comes back no longer alive, and the check below keeps
        // it from being counted.
        Immortal<TallyMgr>::Init();
        if (!IsAlive()) {
            return;
        }
        ++setUps;
    }
};

class Sign : public dv::Component {
public:
    int Number = 0;
};

// Asks for the manager from its creation hook, as a start-up component does.
class Asker : public dv::Component {
public:
    // Keeps what the hook was given, so the test can compare it with the manager that finally
    // stays.
    dv::Ref<TallyMgr> Seen;
    void Awake() override { Seen = TallyMgr::instance(); }
};

class ImmortalSceneTest : public ::testing::Test {
protected:
    // The scene texts refer to components and fields by these strings, so registration happens
    // here, before a test body loads anything. The files are written here too, and derived tests
    // can add their own scenes beside them.
    ImmortalSceneTest() {
        RegisterFoundationComponents();
        dv::ComponentRegistry::Register<TallyMgr>("TallyMgr").Field("Tally", &TallyMgr::Tally);
        dv::ComponentRegistry::Register<Sign>("Sign").Field("Number", &Sign::Number);
        dv::ComponentRegistry::Register<Asker>("Asker");
        res.Write("Scenes/Town.scene", R"({"objects": [
          {"name": "Managers", "components": [{"type": "TallyMgr", "Tally": 1}]},
          {"name": "Lamp", "components": [{"type": "Immortal"}]},
          {"name": "Street"}
        ]})");
        res.Write("Scenes/Field.scene", R"({"objects": [{"name": "Grass"}]})");
    }

    int CountNamed(const std::string& name) {
        int n = 0;
        // Visits the objects the engine holds and counts exact name matches, so a leftover
        // duplicate shows up as 2 and a missing object as 0.
        world.engine().ForEachObject([&](dv::GameObject& go) { n += go.Name() == name ? 1 : 0; });
        return n;
    }

    dvtest::TestWorld world;
    dvtest::ResourceFolder res;
};

TEST_F(ImmortalSceneTest, LoadingTheSceneAgainLeavesTheSurvivingManagerInCharge) {
    ASSERT_TRUE(dv::SceneManager::LoadScene("Town"));
    TallyMgr* first = TallyMgr::instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Tally, 1);
    // Moves the value away from the 1 in the scene file. If the second load replaced the manager
    // or wrote its fields again, Tally would read 1 instead of 5.
    first->Tally = 5;

    // Going through another scene first removes the ordinary objects of Town, so the survivors
    // have to outlive a real change of scene before their copies arrive.
    ASSERT_TRUE(dv::SceneManager::LoadScene("Field"));
    ASSERT_TRUE(dv::SceneManager::LoadScene("Town"));
    world.Step();

    EXPECT_EQ(TallyMgr::instance(), first);
    EXPECT_EQ(first->Tally, 5) << "the survivor keeps its state";
    EXPECT_EQ(first->setUps, 1) << "the duplicate's Init stopped after the base set-up";
    EXPECT_EQ(world.engine().FindObjectsOfType<TallyMgr>().size(), 1u);
    EXPECT_EQ(CountNamed("Managers"), 1);
    EXPECT_EQ(CountNamed("Lamp"), 1) << "the plain Immortal copy that arrived with the scene removed itself";
    EXPECT_EQ(CountNamed("Lampdummy"), 0);
    EXPECT_EQ(CountNamed("Street"), 1) << "ordinary objects are made afresh";
    EXPECT_EQ(CountNamed("Grass"), 0);
}

// The placed manager is the one in charge, whichever hook asks for it first, and it survives
// scene loads with its scene fields and children.
struct EarlyAsk {
    const char* what;
    const char* objects; // the "objects" of the start scene
    // googletest finds this by argument lookup and prints the short name in failure messages
    // instead of the raw bytes of two pointers.
    friend void PrintTo(const EarlyAsk& ask, std::ostream* os) { *os << ask.what; }
};

// Adds only the parameter interface, because the fixture already derives from ::testing::Test.
// TestWithParam would bring in a second Test base.
class ImmortalEarlyAskTest : public ImmortalSceneTest, public ::testing::WithParamInterface<EarlyAsk> {};

TEST_P(ImmortalEarlyAskTest, APlacedManagerAskedForBeforeItsOwnHookIsTheOneThatStays) {
    // The parameter is a whole JSON array, so wrapping it in the "objects" key and a closing brace
    // gives a complete scene file.
    res.Write("Scenes/Start.scene", std::string(R"({"objects": )") + GetParam().objects + "}");
    ASSERT_TRUE(dv::SceneManager::LoadScene("Start"));

    // Held as a Ref and not as a raw pointer, so the check after the next load can ask whether the
    // object still exists without touching freed memory.
    dv::Ref<TallyMgr> placed = TallyMgr::instance();
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->Name(), "Managers") << "no default manager was made beside the placed one";
    EXPECT_EQ(placed->Tally, 7);
    Asker* asker = world.engine().FindObjectOfType<Asker>();
    ASSERT_NE(asker, nullptr);
    EXPECT_EQ(asker->Seen, placed);
    EXPECT_TRUE(placed->gameObject().SurvivesLoads());
    EXPECT_EQ(placed->setUps, 2) << "set up when first asked for, and again from its own creation hook";

    ASSERT_TRUE(dv::SceneManager::LoadScene("Field"));
    ASSERT_TRUE(placed) << "the placed manager outlives the load";
    EXPECT_EQ(TallyMgr::instance(), placed.Get());
    EXPECT_EQ(placed->Tally, 7);
    EXPECT_NE(placed->transform().Find("Proxy"), nullptr);
    // A manager made on demand sits on an object named after its type, so a count of 0 shows that
    // no such object was left behind.
    EXPECT_EQ(CountNamed("TallyMgr"), 0);
}

// Both layouts make Asker's hook run before TallyMgr's own: in the first it is listed earlier on
// the same object, in the second it sits on an earlier root object.
const EarlyAsk kEarlyAsks[] = {
    {"SameObject", R"([
       {"name": "Managers", "children": [{"name": "Proxy"}],
        "components": [{"type": "Asker"}, {"type": "TallyMgr", "Tally": 7}]}])"},
    {"EarlierRoot", R"([
       {"name": "Boot", "components": [{"type": "Asker"}]},
       {"name": "Managers", "children": [{"name": "Proxy"}], "components": [{"type": "TallyMgr", "Tally": 7}]}])"},
};

INSTANTIATE_TEST_SUITE_P(Askers, ImmortalEarlyAskTest, ::testing::ValuesIn(kEarlyAsks),
                         [](const ::testing::TestParamInfo<EarlyAsk>& info) {
                             // Becomes the suffix of the test name, so each entry needs a unique
                             // name made of letters and digits.
                             return std::string(info.param.what);
                         });

TEST_F(ImmortalSceneTest, ResourceMgrCopiesTemplatesAndRefusesOtherKinds) {
    res.Write("UI/Banner.prefab", R"({"name": "Banner", "components": [{"type": "Sign", "Number": 3}]})");
    // A template put in the sound folder on purpose: the path resolves, so the null result further
    // down comes from the kind of asset and not from a missing file.
    res.Write("Sound/getitem.prefab", R"({"name": "NotASound"})");
    res.Write("Sound/chime.wav", "RIFF....WAVE");
    size_t before = world.engine().ObjectCount();

    EXPECT_EQ(ResourceMgr::InstantiateUI("NoSuchPanel"), nullptr);
    EXPECT_EQ(world.engine().ObjectCount(), before) << "a missing path creates nothing";
    EXPECT_EQ(ResourceMgr::LoadSound("getitem"), nullptr) << "only audio clips count as sounds";
    ASSERT_NE(ResourceMgr::LoadSound("chime"), nullptr);
    // The UI variant only puts "UI/" in front of the path, and both calls hand out the same loaded
    // asset, hence the pointer comparison.
    EXPECT_EQ(ResourceMgr::LoadUI("Banner"), ResourceMgr::Load("UI/Banner"));

    dv::GameObject* banner = ResourceMgr::InstantiateUI("Banner");
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->Name(), "Banner(Clone)");
    // Makes a second copy and returns its component. The 3 comes from the template's scene data,
    // against the default of 0 in Sign.
    Sign* sign = ResourceMgr::InstAndGetComponent<Sign>("UI/Banner");
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(sign->Number, 3);
    EXPECT_EQ(ResourceMgr::Instantiate<TallyMgr>("UI/Banner"), nullptr) << "the copy has no such component";
    EXPECT_NE(ResourceMgr::Instantiate<dv::Transform>("UI/Banner"), nullptr);
    EXPECT_EQ(ResourceMgr::Instantiate<dv::GameObject>("Sound/chime"), nullptr) << "a clip is not a template";
}

} // namespace
