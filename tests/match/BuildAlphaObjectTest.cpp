// See-through buildings in the real city: a building between the camera and the user's leader
// fades to 20% and turns solid 0.2 s after the ray last met it, getting back its own shader and
// colour; a building whose collider sits on a child never fades; nothing fades outside a match.
#include "match/BuildAlphaObject.h"
#include "match/BuildAlphaObjectMgr.h"
#include "match/GameInfo.h"
#include "platform/core/GameObject.h"
#include "platform/world/Camera.h"
#include "platform/world/Collider.h"
#include "platform/world/NavMesh.h"
#include "platform/world/Renderer.h"
#include "platform/world/Shader.h"
#include "tests/match/MatchWorldKit.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

using dv::Vector3;

constexpr const char* kAlpha = "Custom/CustomAlphaShader_Object";

class BuildAlphaObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(matchtest::LoadCity()) << world.log().Dump();
        world.Step(); // the buildings' first frame: they register
        manager = BuildAlphaObjectMgr::instance();
        ASSERT_GT(manager->BuildAlphaObjects.size(), 20u);
        ASSERT_NE(dv::Camera::Main(), nullptr);
    }
    void TearDown() override { dv::NavMesh::Unload(); }

    // The registry with one stand-in user's leader (a unit with no model: only its position
    // matters to the ray).
    Unit* MakeUser() {
        game = matchtest::MakeRegistry(true, true);
        Unit* user = dv::GameObject::Create("unit")->AddComponent<Unit>();
        game->CreateUnits.emplace_back(user);
        return user;
    }
    // Where to stand so that the ray from the camera goes through the middle of `building`.
    static Vector3 Behind(const BuildAlphaObject& building) {
        const Vector3 camera = dv::Camera::Main()->transform().Position();
        const Vector3 middle = building.transform().Position();
        return middle + (middle - camera).Normalized() * 80.0f;
    }
    // Somewhere the ray meets no building at all: straight below the camera.
    static Vector3 Clear() { return dv::Camera::Main()->transform().Position() + Vector3(0, -10, 0); }

    static bool LooksSeeThrough(const BuildAlphaObject& building) {
        for (const dv::Material& m : building.Render->materials()) {
            if (m.shader() != dv::Shader::Find(kAlpha) || m.color() != dv::Color(1, 1, 1, 0.2f)) {
                return false;
            }
        }
        return true;
    }

    dvtest::TestWorld world;
    BuildAlphaObjectMgr* manager = nullptr;
    GameInfo* game = nullptr;
};

TEST_F(BuildAlphaObjectTest, EveryCityBuildingRegistersWithItsOwnRenderer) {
    for (const auto& building : manager->BuildAlphaObjects) {
        ASSERT_TRUE(building);
        ASSERT_TRUE(building->Render) << building->gameObject().Name();
        EXPECT_EQ(building->Render.Get(), building->gameObject().GetComponent<dv::MeshRenderer>());
        EXPECT_FALSE(building->Active);
        EXPECT_EQ(manager->GetBuildObj(&building->gameObject()), building.Get());
    }
    EXPECT_EQ(manager->GetBuildObj(dv::GameObject::Find("StartPos_Player")), nullptr);
    ASSERT_NE(BuildAlphaObject::OrgShader, nullptr);
    EXPECT_EQ(BuildAlphaObject::AlphaShader, dv::Shader::Find(kAlpha));
}

TEST_F(BuildAlphaObjectTest, ABuildingInTheLineFadesWhileHitAndTurnsSolidAFifthOfASecondAfter) {
    BuildAlphaObject& building = *manager->BuildAlphaObjects[5];
    const dv::Color own = building.Render->material()->color();
    const dv::Shader* shader = building.Render->material()->shader();
    Unit* user = MakeUser();
    user->transform().SetPosition(Behind(building));
    world.Step();
    EXPECT_TRUE(building.Active);
    EXPECT_TRUE(LooksSeeThrough(building));
    world.StepSeconds(1.0);
    EXPECT_TRUE(building.Active) << "renewed every frame it is hit";
    EXPECT_NEAR(building.CoolTime, 0.2f, 1e-4f);

    user->transform().SetPosition(Clear());
    world.Step(11); // 0.183 s
    EXPECT_TRUE(building.Active);
    world.Step(2);
    EXPECT_FALSE(building.Active);
    EXPECT_EQ(building.Render->material()->shader(), shader);
    EXPECT_EQ(building.Render->material()->color(), own);
}

TEST_F(BuildAlphaObjectTest, AHitOnOneFrameFadesTheBuildingForAFifthOfASecond) {
    BuildAlphaObject& building = *manager->BuildAlphaObjects[9];
    Unit* user = MakeUser();
    user->transform().SetPosition(Behind(building));
    world.Step();
    user->transform().SetPosition(Clear());
    ASSERT_TRUE(building.Active);
    world.StepSeconds(0.15);
    EXPECT_TRUE(building.Active);
    world.StepSeconds(0.1);
    EXPECT_FALSE(building.Active);
}

// Every building gets back its own look, not the first building's shader with a white, faded
// colour.
TEST_F(BuildAlphaObjectTest, EachBuildingTurnsSolidWithItsOwnShaderAndColour) {
    BuildAlphaObject& first = *manager->BuildAlphaObjects[2];
    BuildAlphaObject& second = *manager->BuildAlphaObjects[12];
    // The second one is drawn unlit, and in two materials of their own colours.
    dv::Material top(dv::Shader::Find("Duskvale/Unlit"));
    top.SetColor(dv::Color(0.8f, 0.1f, 0.1f, 1.0f));
    dv::Material side(dv::Shader::Find("Duskvale/Lit"));
    side.SetColor(dv::Color(0.1f, 0.2f, 0.7f, 1.0f));
    second.Render->SetMaterials({top, side});
    const dv::Color firstColour = first.Render->material()->color();
    ASSERT_NE(firstColour, dv::Color(1, 1, 1, 1));

    Unit* user = MakeUser();
    for (BuildAlphaObject* building : {&first, &second}) {
        user->transform().SetPosition(Behind(*building));
        world.Step();
        ASSERT_TRUE(LooksSeeThrough(*building));
        user->transform().SetPosition(Clear());
        world.StepSeconds(0.3);
        ASSERT_FALSE(building->Active);
    }
    EXPECT_EQ(first.Render->material()->color(), firstColour);
    EXPECT_EQ(first.Render->material()->shader(), BuildAlphaObject::OrgShader);
    const auto& materials = second.Render->materials();
    ASSERT_EQ(materials.size(), 2u);
    EXPECT_EQ(materials[0].shader(), dv::Shader::Find("Duskvale/Unlit"));
    EXPECT_EQ(materials[0].color(), dv::Color(0.8f, 0.1f, 0.1f, 1.0f));
    EXPECT_EQ(materials[1].shader(), dv::Shader::Find("Duskvale/Lit"));
    EXPECT_EQ(materials[1].color(), dv::Color(0.1f, 0.2f, 0.7f, 1.0f));
}

TEST_F(BuildAlphaObjectTest, ABuildingWhoseColliderSitsOnAChildIsNeverFound) {
    // A tower beside the city whose box collider hangs on a child object.
    const Vector3 at = dv::Camera::Main()->transform().Position() + Vector3(0, 0, 60);
    dv::GameObject* tower = dv::GameObject::CreateDormant("Tower");
    tower->transform().SetPosition(at);
    tower->transform().SetLocalScale(Vector3(10, 30, 10));
    tower->AddComponent<dv::MeshRenderer>()->mesh = "Builtin/Cube";
    auto* fading = tower->AddComponent<BuildAlphaObject>();
    dv::GameObject* shell = dv::GameObject::CreateDormant("Shell");
    shell->transform().SetParent(&tower->transform(), false);
    shell->AddComponent<dv::BoxCollider>()->isStatic = true;
    tower->Awaken();
    world.Step();
    ASSERT_EQ(manager->GetBuildObj(tower), fading);

    Unit* user = MakeUser();
    user->transform().SetPosition(at +
                                  (at - dv::Camera::Main()->transform().Position()).Normalized() * 30.0f);
    world.StepSeconds(0.5);
    EXPECT_FALSE(fading->Active);
    EXPECT_EQ(manager->GetBuildObj(shell), nullptr);
}

// The manager keeps each building's colliders and their world shapes between frames: a change to
// a building after the ray first met it (or missed it) must count from the next frame on, as it
// would for a ray cast at the whole physics world.
struct BuildingChange {
    const char* name;
    bool startsInLine; // the user stands behind the building before the change
    void (*change)(BuildAlphaObject& building);
    bool hitAfter;
};

void PrintTo(const BuildingChange& c, std::ostream* os) {
    *os << c.name;
}

class BuildAlphaChangeTest : public BuildAlphaObjectTest,
                             public ::testing::WithParamInterface<BuildingChange> {};

TEST_P(BuildAlphaChangeTest, TheNextFramesSeeTheChangedBuilding) {
    const BuildingChange& c = GetParam();
    BuildAlphaObject& inLine = *manager->BuildAlphaObjects[5];
    BuildAlphaObject& building = c.startsInLine ? inLine : *manager->BuildAlphaObjects[30];
    Unit* user = MakeUser();
    user->transform().SetPosition(Behind(inLine));
    world.Step();
    ASSERT_EQ(building.Active, c.startsInLine);
    c.change(building);
    world.StepSeconds(0.3); // long enough for a building no longer hit to turn solid
    EXPECT_EQ(building.Active, c.hitAfter);
}

dv::BoxCollider& BoxOf(BuildAlphaObject& b) {
    return *b.gameObject().GetComponent<dv::BoxCollider>();
}

const BuildingChange kBuildingChanges[] = {
    {"MovedOutOfTheLine", true,
     [](BuildAlphaObject& b) { b.transform().SetPosition(b.transform().Position() + Vector3(0, 0, 500)); },
     false},
    {"BoxShiftedOffItsMiddle", true, [](BuildAlphaObject& b) { BoxOf(b).center = Vector3(0, 40, 0); }, false},
    {"ColliderSwitchedOff", true, [](BuildAlphaObject& b) { BoxOf(b).SetEnabled(false); }, false},
    {"ColliderDestroyed", true, [](BuildAlphaObject& b) { dv::DestroyImmediate(&BoxOf(b)); }, false},
    {"ColliderReplacedByASphere", true,
     [](BuildAlphaObject& b) {
         dv::DestroyImmediate(&BoxOf(b));
         b.gameObject().AddComponent<dv::SphereCollider>()->isStatic = true;
     },
     true},
    {"ColliderAddedBesideOneSwitchedOff", true,
     [](BuildAlphaObject& b) {
         BoxOf(b).SetEnabled(false);
         b.gameObject().AddComponent<dv::BoxCollider>()->isStatic = true;
     },
     true},
    {"MovedIntoTheLine", false,
     [](BuildAlphaObject& b) {
         // Half way between the camera and the building in the line, where nothing else stands.
         const BuildAlphaObject& inLine = *BuildAlphaObjectMgr::instance()->BuildAlphaObjects[5];
         b.transform().SetPosition(
             (dv::Camera::Main()->transform().Position() + inLine.transform().Position()) * 0.5f);
     },
     true},
    {"BoxGrownOverTheLine", false, [](BuildAlphaObject& b) { BoxOf(b).size = Vector3(1000, 1000, 1000); },
     true},
};

INSTANTIATE_TEST_SUITE_P(Changes, BuildAlphaChangeTest, ::testing::ValuesIn(kBuildingChanges),
                         [](const ::testing::TestParamInfo<BuildingChange>& info) {
                             return info.param.name;
                         });

// The kept box of a building follows a move of the object it hangs under, not only its own.
TEST_F(BuildAlphaObjectTest, ABuildingCarriedIntoTheLineByWhatItHangsUnderFades) {
    BuildAlphaObject& inLine = *manager->BuildAlphaObjects[5];
    BuildAlphaObject& building = *manager->BuildAlphaObjects[30];
    dv::GameObject* holder = dv::GameObject::Create("holder");
    building.transform().SetParent(&holder->transform(), true);
    Unit* user = MakeUser();
    user->transform().SetPosition(Behind(inLine));
    world.Step();
    ASSERT_FALSE(building.Active);
    // Half way between the camera and the building in the line, where nothing else stands.
    const Vector3 target =
        (dv::Camera::Main()->transform().Position() + inLine.transform().Position()) * 0.5f;
    holder->transform().SetPosition(target - building.transform().Position());
    world.Step();
    EXPECT_TRUE(building.Active);
    holder->transform().SetPosition(Vector3(0, 5000, 0)); // far above the camera, which looks down
    world.StepSeconds(0.3);
    EXPECT_FALSE(building.Active) << "carried away again";
}

// Two see-through components on one object: only the first registered one fades, as the lookup
// by object finds it first.
TEST_F(BuildAlphaObjectTest, OfTwoBuildingsOnOneObjectOnlyTheFirstFades) {
    BuildAlphaObject& first = *manager->BuildAlphaObjects[5];
    auto* second = first.gameObject().AddComponent<BuildAlphaObject>();
    world.Step(); // its first frame: it registers
    ASSERT_EQ(manager->BuildAlphaObjects.back().Get(), second);
    Unit* user = MakeUser();
    user->transform().SetPosition(Behind(first));
    world.Step();
    EXPECT_TRUE(first.Active);
    EXPECT_FALSE(second->Active);
}

TEST_F(BuildAlphaObjectTest, NothingFadesOutsideAMatch) {
    BuildAlphaObject& building = *manager->BuildAlphaObjects[5];
    dv::GameObject* stand = dv::GameObject::Create("stand");
    stand->transform().SetPosition(Behind(building));
    world.StepSeconds(0.5);
    for (const auto& b : manager->BuildAlphaObjects) {
        EXPECT_FALSE(b->Active);
    }
}

} // namespace
