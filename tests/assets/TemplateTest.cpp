/*
 * Writes small JSON prefabs into a resource folder, loads them as templates, instantiates them and
 * checks the tree that comes out. The fixture registers two test components before anything is
 * loaded, since templates name component types and fields by those registered strings. Creation
 * hooks of the probe component append to a list reached through one global pointer, which the
 * fixture sets and clears, so tests can compare the exact order of hooks. The log of the test
 * world is the other witness: problems in the data are judged by counting its messages. The last
 * two tests do without the fixture and check resource loaders and raw file reading directly.
 */
#include "platform/assets/Template.h"
#include "platform/assets/ComponentRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/Layers.h"
#include "tests/support/ResourceFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Points at the running fixture's list and is null outside a fixture's life, so the hooks test it
// before they write.
std::vector<std::string>* g_events = nullptr;

// Records its creation hooks and what it could see of the tree when they ran.
class Probe : public dv::Component {
public:
    int Count = 0;
    float Speed = 0.0f;
    std::string Label;
    dv::Ref<dv::GameObject> Target;
    dv::Ref<dv::Transform> TargetTransform;
    std::vector<dv::Ref<dv::GameObject>> Points;
    dv::Ref<Probe> Buddy;

    // These start values differ from what a good run leaves behind, so a hook that did not run
    // cannot pass for one that saw its references.
    bool targetSetAtAwake = false;
    int buddyCountAtAwake = -1;

    void Awake() override {
        targetSetAtAwake = static_cast<bool>(Target);
        // Three outcomes stay apart: -1 means the reference was not bound yet, 0 that it was bound
        // but the buddy's fields were still at their defaults, and the buddy's real Count that
        // both were done.
        buddyCountAtAwake = Buddy ? Buddy->Count : -1;
        if (g_events != nullptr) {
            // Label comes from the data, so the logged text also shows that the fields were filled
            // before the hook ran.
            g_events->push_back("Awake " + gameObject().Name() + " " + Label);
        }
    }
    void OnEnable() override {
        if (g_events != nullptr) {
            g_events->push_back("OnEnable " + gameObject().Name() + " " + Label);
        }
    }
};

// A second type without references, used to see that components are still built after a faulty
// one, or added on top of a nested template.
class Other : public dv::Component {
public:
    int Value = 0;
};

// The strings are the keys the JSON uses for "type" and for the fields, so renaming one here means
// changing the prefabs below too. The fixture calls this again for each test, so registering a
// name twice has to work.
void RegisterProbes() {
    dv::ComponentRegistry::Register<Probe>("Probe")
        .Field("Count", &Probe::Count)
        .Field("Speed", &Probe::Speed)
        .Field("Label", &Probe::Label)
        .Field("Target", &Probe::Target)
        .Field("TargetTransform", &Probe::TargetTransform)
        .Field("Points", &Probe::Points)
        .Field("Buddy", &Probe::Buddy);
    dv::ComponentRegistry::Register<Other>("Other").Field("Value", &Other::Value);
}

class TemplateTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so the world exists when the types are
    // registered and the pointer leads to a finished vector.
    TemplateTest() {
        RegisterProbes();
        g_events = &events;
    }
    // This body runs before the members go. They are destroyed in reverse order, events first and
    // world last, so a hook run while the world shuts down finds null and not a dead vector.
    ~TemplateTest() override { g_events = nullptr; }

    // The path has no file extension. Null means that either the load or the copy failed; the
    // world's log tells which.
    dv::GameObject* Copy(const std::string& path, dv::Transform* parent = nullptr) {
        const auto* tpl = dv::Resources::Load<dv::Template>(path);
        return tpl != nullptr ? dv::Instantiate(*tpl, parent) : nullptr;
    }

    dvtest::TestWorld world;
    dvtest::ResourceFolder res;
    std::vector<std::string> events;
};

// Reference paths start at the object that holds the component: "Body/Head" goes down by name,
// "#0" takes the first child by index, which is Body, and ".." goes up to the parent. A layer may
// be given by name or by number, and both forms appear here. Several tests rely on these exact
// names and values.
constexpr const char* kCrowd = R"({
  "name": "Crowd",
  "layer": "Team0",
  "position": [1, 2, 3],
  "rotation": [0, 90, 0],
  "components": [
    {"type": "Probe", "Count": 3, "Speed": 2.5, "Label": "root",
     "Target": {"ref": "Body/Head"}, "TargetTransform": {"ref": "#0"},
     "Points": [{"ref": "Body"}, {"ref": ""}], "Buddy": {"ref": "Body/Head"}}
  ],
  "children": [
    {"name": "Body", "layer": 21, "scale": [2, 2, 2], "children": [
      {"name": "Head", "components": [{"type": "Probe", "Count": 7, "Label": "head", "Target": {"ref": ".."}}]}
    ]},
    {"name": "Sleeper", "active": false, "components": [{"type": "Probe", "Label": "sleeper"}]}
  ]
})";

// Checks the finished tree first, then what the root's hook had recorded, because a right result
// at the end does not show when it became right.
TEST_F(TemplateTest, CopyBuildsTheWholeTreeWithFieldsAndReferencesBeforeAnyHook) {
    res.Write("Model/Crowd.prefab", kCrowd);
    dv::GameObject* copy = Copy("Model/Crowd");
    ASSERT_NE(copy, nullptr) << world.log().Dump();

    EXPECT_EQ(copy->Name(), "Crowd(Clone)");
    EXPECT_EQ(copy->Layer(), dv::Layers::NameToLayer("Team0"));
    EXPECT_EQ(copy->transform().LocalPosition(), dv::Vector3(1, 2, 3));
    EXPECT_NEAR(copy->transform().EulerAngles().y, 90.0f, 1e-3f);

    dv::Transform* head = copy->transform().Find("Body/Head");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(copy->transform().Find("Body")->gameObject().Layer(), 21);
    EXPECT_EQ(copy->transform().Find("Body")->LocalScale(), dv::Vector3(2, 2, 2));

    auto* probe = copy->GetComponent<Probe>();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->Count, 3);
    EXPECT_FLOAT_EQ(probe->Speed, 2.5f);
    EXPECT_EQ(probe->Target.Get(), &head->gameObject());
    // "#0" is the first child in file order, so putting Sleeper before Body in the prefab would
    // break this.
    EXPECT_EQ(probe->TargetTransform.Get(), copy->transform().Find("Body"));
    ASSERT_EQ(probe->Points.size(), 2u);
    EXPECT_EQ(probe->Points[0].Get(), &copy->transform().Find("Body")->gameObject());
    // The second entry resolves to the object that holds the probe, here the root of the copy and
    // not the template.
    EXPECT_EQ(probe->Points[1].Get(), copy);
    // A reference to a component lands on the object's component of that type.
    EXPECT_EQ(probe->Buddy.Get(), head->gameObject().GetComponent<Probe>());
    EXPECT_EQ(head->gameObject().GetComponent<Probe>()->Target.Get(),
              &copy->transform().Find("Body")->gameObject());

    // When the root's Awake ran, its references and the child's fields were already in place.
    EXPECT_TRUE(probe->targetSetAtAwake);
    // The root wakes before Head, yet it read Head's Count of 7. Filling fields object by object
    // just before each Awake would have given 0.
    EXPECT_EQ(probe->buddyCountAtAwake, 7);
    // A type, field or reference that finds no match is logged as a warning, so zero warnings
    // means the whole prefab was understood.
    EXPECT_EQ(world.log().CountLevel(dv::LogLevel::Warning), 0) << world.log().Dump();
}

// Pins the order within one object as well as between objects: the root gets both Awake and
// OnEnable before the child gets its Awake. Running all Awakes first and the OnEnables after would
// fail.
TEST_F(TemplateTest, HooksRunParentsFirstAndInactiveChildrenWaitUntilActivated) {
    res.Write("Model/Crowd.prefab", kCrowd);
    dv::GameObject* copy = Copy("Model/Crowd");
    ASSERT_NE(copy, nullptr);
    std::vector<std::string> expected = {"Awake Crowd(Clone) root", "OnEnable Crowd(Clone) root",
                                         "Awake Head head", "OnEnable Head head"};
    EXPECT_EQ(events, expected);

    // Cleared so that the next comparison holds just what SetActive causes, and would show it if
    // hooks of the awake objects ran a second time.
    events.clear();
    // Find also reaches inactive children; without that a sleeping object could not be woken by
    // its path.
    copy->transform().Find("Sleeper")->gameObject().SetActive(true);
    expected = {"Awake Sleeper sleeper", "OnEnable Sleeper sleeper"};
    EXPECT_EQ(events, expected);
}

TEST_F(TemplateTest, CopiesUnderAParentKeepTheTemplatesLocalPose) {
    res.Write("Model/Crowd.prefab", kCrowd);
    dv::GameObject* holder = dv::GameObject::Create("Holder");
    holder->transform().SetPosition({10, 0, 0});
    // The parent changes the world pose and leaves the local one as written in the prefab.
    dv::GameObject* copy = Copy("Model/Crowd", &holder->transform());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->transform().Parent(), &holder->transform());
    EXPECT_EQ(copy->transform().LocalPosition(), dv::Vector3(1, 2, 3));
    // The holder has no rotation or scale, so the world position is a plain sum: 10 + 1 = 11 in x,
    // with y and z unchanged.
    EXPECT_EQ(copy->transform().Position(), dv::Vector3(11, 2, 3));
}

// An entry with "template" builds that prefab in place, then applies the other keys of the entry
// to its root. A position replaces the nested one, so x is 5 and not 1 + 5, while components and
// children are added to those already there.
TEST_F(TemplateTest, NestedTemplatesTakeOverridesAndKeepTheirOwnReferences) {
    res.Write("Model/Crowd.prefab", kCrowd);
    res.Write("UI/Squad.prefab", R"({
      "name": "Squad",
      "components": [{"type": "Probe", "Label": "squad", "Target": {"ref": "Leader/Body/Head"}}],
      "children": [
        {"template": "Model/Crowd", "name": "Leader", "position": [5, 0, 0],
         "components": [{"type": "Other", "Value": 9}],
         "children": [{"name": "Badge"}]}
      ]
    })");
    dv::GameObject* copy = Copy("UI/Squad");
    ASSERT_NE(copy, nullptr) << world.log().Dump();
    // This lookup works only if the nested root took the name Leader in place of Crowd.
    dv::Transform* leader = copy->transform().Find("Leader");
    ASSERT_NE(leader, nullptr);
    // Nested copies keep the name given to them and get no "(Clone)".
    EXPECT_EQ(leader->LocalPosition(), dv::Vector3(5, 0, 0));
    // The entry gives no layer, so the one from the nested prefab has to survive.
    EXPECT_EQ(leader->gameObject().Layer(), dv::Layers::NameToLayer("Team0"));
    ASSERT_NE(leader->gameObject().GetComponent<Other>(), nullptr);
    EXPECT_EQ(leader->gameObject().GetComponent<Other>()->Value, 9);
    EXPECT_NE(leader->Find("Badge"), nullptr);
    EXPECT_NE(leader->Find("Body/Head"), nullptr);

    // The nested template's "Body/Head" is read from its own root, the outer one from the outer root.
    auto* inner = leader->gameObject().GetComponent<Probe>();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->Target.Get(), &leader->Find("Body/Head")->gameObject());
    // Two paths lead to one object: "Leader/Body/Head" from Squad and "Body/Head" from Leader.
    // Read from Squad, the inner path would find nothing, since Squad has no child named Body.
    EXPECT_EQ(copy->GetComponent<Probe>()->Target.Get(), &leader->Find("Body/Head")->gameObject());
}

// The prefab names itself as its child, so without a depth limit building it would not end. The
// levels built before the limit are kept and a copy is still returned.
TEST_F(TemplateTest, ATemplateThatContainsItselfStopsWithAWarning) {
    res.Write("Model/Loop.prefab", R"({"name": "Loop", "children": [{"template": "Model/Loop"}]})");
    dv::GameObject* copy = Copy("Model/Loop");
    ASSERT_NE(copy, nullptr);
    // Each level has a single nested child, so the limit is reached on one branch and gives one
    // warning.
    EXPECT_EQ(world.log().CountContaining(dv::LogLevel::Warning, "nested too deep"), 1) << world.log().Dump();
}

TEST_F(TemplateTest, ProblemsInDataAreReportedOnceAndTheRestIsBuilt) {
    // Four faults in one prefab: an unknown type, a fraction for an integer, an unknown field and
    // a path to nothing. Good data follows them, so giving up at the first fault would leave Label
    // or Value unset.
    res.Write("Model/Odd.prefab", R"({
      "name": "Odd",
      "components": [
        {"type": "NotBuiltYet", "Whatever": 1},
        {"type": "Probe", "Count": 2.5, "Label": "odd", "Nope": true, "Target": {"ref": "Missing/Child"}},
        {"type": "Other", "Value": 4}
      ]
    })");
    // Three copies are made because one could not tell a warning per template from a warning per
    // copy.
    for (int i = 0; i < 3; ++i) {
        dv::GameObject* copy = Copy("Model/Odd");
        ASSERT_NE(copy, nullptr);
        auto* probe = copy->GetComponent<Probe>();
        ASSERT_NE(probe, nullptr);
        // The value is refused and the field keeps its default; rounding or cutting 2.5 would have
        // given 3 or 2.
        EXPECT_EQ(probe->Count, 0) << "a fraction does not fit an integer field";
        EXPECT_EQ(probe->Label, "odd");
        EXPECT_FALSE(probe->Target);
        ASSERT_NE(copy->GetComponent<Other>(), nullptr);
        EXPECT_EQ(copy->GetComponent<Other>()->Value, 4);
    }
    EXPECT_EQ(world.log().CountContaining(dv::LogLevel::Warning, "unknown component type NotBuiltYet"), 1)
        << world.log().Dump();
    EXPECT_EQ(world.log().CountContaining(dv::LogLevel::Warning, "the value of Count does not fit"), 1);
    EXPECT_EQ(world.log().CountContaining(dv::LogLevel::Warning, "no field named Nope"), 1);
    EXPECT_EQ(world.log().CountContaining(dv::LogLevel::Warning, "\"Missing/Child\" leads to no object"), 1);
}

// Disabling concerns the component and not its object: Awake still runs, as the object is active,
// but OnEnable does not.
TEST_F(TemplateTest, DisabledComponentsAreBuiltDisabled) {
    res.Write("Model/Quiet.prefab", R"({"components": [{"type": "Probe", "enabled": false, "Label": "q"}]})");
    dv::GameObject* copy = Copy("Model/Quiet");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Name(), "Quiet(Clone)") << "a root without a name is named after its file";
    EXPECT_FALSE(copy->GetComponent<Probe>()->Enabled());
    std::vector<std::string> expected = {"Awake Quiet(Clone) q"};
    EXPECT_EQ(events, expected);
}

TEST_F(TemplateTest, ResourcesOfAnotherKindOrMissingGiveNothing) {
    res.Write("Model/Crowd.prefab", kCrowd);
    res.Write("LowData/Table.json", R"([{"a": 1}])");
    res.Write("Model/Broken.prefab", R"({"name": )");
    // Taken before the failing calls, so that any object they left behind would show in the count
    // below.
    size_t before = world.engine().ObjectCount();

    EXPECT_EQ(dv::Resources::Load<dv::Template>("LowData/Table"), nullptr);
    EXPECT_EQ(dv::Resources::Load<dv::Template>("Model/Nothing"), nullptr);
    EXPECT_EQ(dv::Resources::Load<dv::Template>("Model/Broken"), nullptr);
    // At least one, because the test does not fix how often the same broken file is reported.
    EXPECT_GE(world.log().CountContaining(dv::LogLevel::Error, "Model/Broken"), 1);
    const dv::Resource* text = dv::Resources::Load("LowData/Table");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Kind(), dv::ResourceKind::Text);
    // The untyped overload accepts any resource, so it has to look at the kind itself and give
    // null for what is no template.
    EXPECT_EQ(dv::Instantiate(*text), nullptr);
    EXPECT_EQ(world.engine().ObjectCount(), before);
    // Loading caches: the same object comes back.
    EXPECT_EQ(dv::Resources::Load("Model/Crowd"), dv::Resources::Load("Model/Crowd"));
}

// The source here is a living tree, so the copy must follow its present state and not the prefab
// it once came from.
TEST_F(TemplateTest, CopiesOfLiveObjectsTakeCurrentValuesAndPointInsideTheCopy) {
    res.Write("Model/Crowd.prefab", kCrowd);
    dv::GameObject* outside = dv::GameObject::Create("Outside");
    dv::GameObject* original = Copy("Model/Crowd");
    ASSERT_NE(original, nullptr);
    auto* probe = original->GetComponent<Probe>();
    // These changes move the original away from its prefab; a copy rebuilt from the template would
    // show 3 and "root" again.
    probe->Count = 42;
    probe->Label = "changed";
    probe->Points.push_back(dv::Ref<dv::GameObject>(outside));
    probe->SetEnabled(false);
    original->transform().SetPosition({7, 0, 7});

    dv::GameObject* copy = dv::Instantiate(*original);
    ASSERT_NE(copy, nullptr) << world.log().Dump();
    // The suffix is added to the current name, even if that already ends in one.
    EXPECT_EQ(copy->Name(), "Crowd(Clone)(Clone)");
    EXPECT_EQ(copy->transform().Position(), dv::Vector3(7, 0, 7));
    auto* copied = copy->GetComponent<Probe>();
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, probe);
    EXPECT_EQ(copied->Count, 42);
    EXPECT_EQ(copied->Label, "changed");
    EXPECT_FALSE(copied->Enabled());
    ASSERT_EQ(copied->Points.size(), 3u);
    // References within the copied tree are moved to their counterparts. Copying the pointers as
    // they are would tie the copy to the original.
    EXPECT_EQ(copied->Points[1].Get(), copy)
        << "a reference to the original's root points at the copy's root";
    EXPECT_EQ(copied->Points[2].Get(), outside) << "a reference outside the tree stays where it was";
    EXPECT_EQ(copied->Target.Get(), &copy->transform().Find("Body/Head")->gameObject());
    EXPECT_FALSE(copy->transform().Find("Sleeper")->gameObject().ActiveSelf());

    // Copying a component's object gives the copy's component.
    Other* other = outside->AddComponent<Other>();
    other->Value = 5;
    // The whole object is copied, not the component alone, and the result is the matching
    // component on the new object.
    Other* otherCopy = dv::Instantiate(*other);
    ASSERT_NE(otherCopy, nullptr);
    EXPECT_EQ(otherCopy->Value, 5);
    EXPECT_EQ(otherCopy->gameObject().Name(), "Outside(Clone)");
}

TEST_F(TemplateTest, ACopyOfADestroyedObjectIsNothing) {
    dv::GameObject* go = dv::GameObject::Create("Gone");
    go->AddComponent<Other>()->Value = 3;
    dv::Ref<dv::GameObject> handle(go);
    // Unlike Destroy, this takes effect at once, so the handle reads as empty on the next line
    // although the memory is still there.
    dv::DestroyImmediate(go);
    EXPECT_FALSE(handle);
    // Its memory is held until the end of the frame, so asking for a copy is safe; it makes none.
    const size_t before = world.engine().ObjectCount();
    EXPECT_EQ(dv::Instantiate(*go), nullptr);
    EXPECT_EQ(world.engine().ObjectCount(), before);
}

// The pose passed in is in world space and replaces the template's own position and rotation.
TEST_F(TemplateTest, ACopyGivenAPoseStandsThereInTheWorld) {
    res.Write("Model/Crowd.prefab", kCrowd);
    const auto* tpl = dv::Resources::Load<dv::Template>("Model/Crowd");
    ASSERT_NE(tpl, nullptr);
    dv::GameObject* holder = dv::GameObject::Create("Holder");
    holder->transform().SetPosition({10, 0, 0});
    // The holder is both moved and turned, so a pose wrongly taken as local would land somewhere
    // else and fail the distance check.
    holder->transform().SetEulerAngles({0, 90, 0});
    const dv::Vector3 position{4, 0, -2};
    const dv::Quaternion rotation = dv::Quaternion::Euler(0, 180, 0);

    // The cast gives both entries the same type; a bare nullptr beside a Transform pointer would
    // not let the list's type be deduced.
    for (dv::Transform* parent : {static_cast<dv::Transform*>(nullptr), &holder->transform()}) {
        SCOPED_TRACE(parent != nullptr ? "under a parent" : "at the root");
        // Without this the second round would look at the first copy's Awake.
        events.clear();
        dv::GameObject* copy = dv::Instantiate(*tpl, position, rotation, parent);
        ASSERT_NE(copy, nullptr) << world.log().Dump();
        EXPECT_EQ(copy->Name(), "Crowd(Clone)");
        EXPECT_EQ(copy->transform().Parent(), parent);
        // Small tolerances, since under a parent the pose is converted to local values and back,
        // which can round.
        EXPECT_LT(dv::Vector3::Distance(copy->transform().Position(), position), 1e-4f);
        EXPECT_LT(dv::Quaternion::Angle(copy->transform().Rotation(), rotation), 1e-2f);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.front(), "Awake Crowd(Clone) root") << "the copy wakes after it is named";
    }
}

} // namespace

namespace {

// A facility that registers its loader late still gets its own kind of resource: what was
// loaded before goes through the new loader on the next Load, and old pointers stay valid.
TEST(ResourceLoaders, ALaterLoaderReloadsWhatWasLoadedBefore) {
    dvtest::TestWorld world;
    dvtest::ResourceFolder res;
    res.Write("Notes/hello.txt", "hello");
    const auto* before = dv::Resources::Load<dv::TextAsset>("Notes/hello");
    ASSERT_NE(before, nullptr);
    // Builds a loader that puts a prefix before the file's text. The inner lambda keeps just the
    // pointer, so the prefix has to outlive the registration; string literals do.
    auto readText = [](const char* prefix) {
        return [prefix](const std::filesystem::path& file,
                        const std::string& path) -> std::unique_ptr<dv::Resource> {
            auto bytes = dv::Resources::ReadFile(file);
            return bytes ? std::make_unique<dv::TextAsset>(path, prefix + *bytes) : nullptr;
        };
    };
    // The file on disk stays the same, so the prefix in the text can come only from the new loader
    // running again.
    dv::Resources::RegisterLoader(".txt", dv::ResourceKind::Text, readText("late:"));
    const auto* after = dv::Resources::Load<dv::TextAsset>("Notes/hello");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->Text(), "late:hello");
    EXPECT_EQ(before->Text(), "hello") << "the earlier object is still alive";
    // Replaces the loader once more, so text read later does not get the "late:" prefix.
    dv::Resources::RegisterLoader(".txt", dv::ResourceKind::Text, readText(""));
}

// A file's bytes come back exactly, whatever they hold; what is no plain file, or is missing,
// gives nothing to read and no crash.
TEST(ResourceFiles, ReadFileGivesEveryByteOrNothing) {
    dvtest::ResourceFolder res;
    // Seven bytes past 3 MiB, so reading in blocks of a power of two ends with a partial block
    // that must not be lost or padded.
    std::string large(3 * 1024 * 1024 + 7, '\0');
    for (size_t i = 0; i < large.size(); ++i) {
        // The pattern runs through all 256 byte values, zero and line ends included: index 1 gives
        // 131 >> 3 = 16, and index 16 gives 262, which is stored as 6.
        large[i] = static_cast<char>((i * 131) >> 3);
    }
    // The entry with zeros passes its length of 6, because a string built from the bare literal
    // would end at the first zero and hold just "a".
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"empty.bin", ""},
        {"one.bin", "x"},
        {"zeros.bin", std::string("a\0b\0\0c", 6)},
        {"large.bin", large},
    };
    for (const auto& file : files) {
        res.Write(file.name, file.bytes);
        const auto read = dv::Resources::ReadFile(res.Path() / file.name);
        ASSERT_TRUE(read.has_value()) << file.name;
        EXPECT_EQ(read->size(), file.bytes.size()) << file.name;
        // Compared inside EXPECT_TRUE so that a failure does not print megabytes of content.
        EXPECT_TRUE(*read == file.bytes) << file.name;
    }
    EXPECT_FALSE(dv::Resources::ReadFile(res.Path() / "missing.bin").has_value());
    // Some platforms let a folder be opened like a file and others refuse, so both no value and an
    // empty one pass.
    const auto folder = dv::Resources::ReadFile(res.Path());
    EXPECT_TRUE(!folder.has_value() || folder->empty()) << "a folder has no bytes to give";
}

} // namespace
