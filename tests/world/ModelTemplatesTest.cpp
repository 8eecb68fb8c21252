// The shipped model and effect templates: each copies cleanly with the world's components, has
// what the game looks for, and names meshes that exist in its model file.
#include "platform/world/ModelAsset.h"

#include "platform/assets/Template.h"
#include "platform/world/Animation.h"
#include "platform/world/BoundsComponent.h"
#include "platform/world/Collider.h"
#include "platform/world/ParticleSystem.h"
#include "platform/world/Renderer.h"
#include "platform/world/WorldComponents.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>

namespace {

// Gives the 47 character names, 8 + 35 + 4, that two of the tests load as "Model/" + name. The
// %02d pads single digits, so i = 7 makes "TT_zombie_M_07"; template names must keep that padding.
std::vector<std::string> CharacterNames() {
    std::vector<std::string> names;
    // The longest name written here is 14 characters plus the terminator, and snprintf cuts off
    // anything that would pass the buffer's end.
    char buf[32];
    for (int i = 1; i <= 8; ++i) {
        std::snprintf(buf, sizeof buf, "TT_zombie_M_%02d", i);
        names.emplace_back(buf);
    }
    for (int i = 1; i <= 35; ++i) {
        std::snprintf(buf, sizeof buf, "TT_zombie_C_%02d", i);
        names.emplace_back(buf);
    }
    for (const char* n : {"F_police", "F_civilian_06", "F_civilian_11", "F_civilian_13"}) {
        names.emplace_back(n);
    }
    return names;
}

// Names looked up under "Effect/". The first is also compared by its text in the effects test to
// choose the one-shot rules, so renaming it here means renaming it there.
const char* const kEffects[] = {"CloudExplosionGreenSkull", "PowerOrbGreen", "MagicZoneGreen",
                                "MagicChargeBlue",          "magic_ring_01", "MagicBuffBlue"};

class ShippedTemplatesTest : public ::testing::Test {
protected:
    void SetUp() override { dv::RegisterWorldComponents(); }

    // Copies a template and checks that nothing was reported while doing so.
    dv::GameObject* Copy(const std::string& path) {
        // EXPECT is used because an ASSERT macro can't return from a function with a result. The
        // null goes back to the caller, whose own ASSERT_NE ends the test.
        const auto* original = dv::Resources::Load<dv::Template>(path);
        EXPECT_NE(original, nullptr) << path;
        if (original == nullptr) {
            return nullptr;
        }
        // Cleared after the load and before the copy, so the two counts below cover only what
        // Instantiate reports. Clearing any earlier would mix in messages from loading or from the
        // previous template.
        world.log().Clear();
        dv::GameObject* copy = dv::Instantiate(*original);
        EXPECT_EQ(world.log().CountLevel(dv::LogLevel::Warning), 0) << world.log().Dump();
        EXPECT_EQ(world.log().CountLevel(dv::LogLevel::Error), 0) << world.log().Dump();
        return copy;
    }

    // Every renderer under `root` names a mesh of a model that loads, with one material per
    // primitive; skinned renderers name skinned meshes.
    void ExpectRenderersResolve(const dv::GameObject& root) {
        std::vector<dv::Renderer*> renderers;
        root.GetComponentsInChildren<dv::Renderer>(renderers, true);
        EXPECT_FALSE(renderers.empty());
        for (const dv::Renderer* r : renderers) {
            SCOPED_TRACE(r->mesh);
            const dv::ModelMesh* mesh = dv::ResolveModelMesh(r->mesh);
            // The assertion returns from this helper only: the renderers after a bad one go
            // unchecked, while the calling test carries on.
            ASSERT_NE(mesh, nullptr) << world.log().Dump();
            EXPECT_EQ(r->materials().size(), mesh->primitives.size());
            // The cast gives null for a plain renderer, so both mismatches fail: a skinned
            // renderer on a rigid mesh and a plain renderer on a skinned one.
            EXPECT_EQ(dynamic_cast<const dv::SkinnedMeshRenderer*>(r) != nullptr, mesh->skinned);
        }
    }

    dvtest::TestWorld world;
};

TEST_F(ShippedTemplatesTest, ModelsCarryATriggerAProbeAndTheirClips) {
    std::vector<std::string> names = CharacterNames();
    // The box joins the characters because the same checks hold for it, apart from the list of
    // clips.
    names.emplace_back("Random_box");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        dv::GameObject* copy = Copy("Model/" + name);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->Name(), name + "(Clone)") << "the crowd pools find members by this name";

        const auto* collider = copy->GetComponent<dv::Collider>();
        ASSERT_NE(collider, nullptr) << "the root carries the trigger";
        EXPECT_TRUE(collider->isTrigger);
        const auto* probe = copy->GetComponent<dv::VisibilityProbe>();
        ASSERT_NE(probe, nullptr) << "the root carries the probe, beside the contact component";
        // A height above 1 rules out bounds left empty or flat.
        EXPECT_GT(probe->localBounds.Size().y, 1.0f);

        const auto* animation = copy->GetComponent<dv::Animation>();
        ASSERT_NE(animation, nullptr);
        // Filled in by ResolveModelMesh through its second argument. It is dereferenced only after
        // the assertion on that call has passed.
        const dv::ModelAsset* model = nullptr;
        std::vector<dv::SkinnedMeshRenderer*> skinned;
        copy->GetComponentsInChildren<dv::SkinnedMeshRenderer>(skinned, true);
        // Exactly one is required because skinned[0] alone decides which model the clips and
        // bounds are compared with.
        ASSERT_EQ(skinned.size(), 1u);
        ASSERT_NE(dv::ResolveModelMesh(skinned[0]->mesh, &model), nullptr);
        const std::vector<std::string> clips =
            name == "Random_box" ? std::vector<std::string>{"idle"} : std::vector<std::string>{"idle", "run"};
        for (const std::string& clip : clips) {
            const dv::AnimationClip* declared = animation->GetClip(clip);
            const dv::ModelClip* stored = model->FindClip(clip);
            ASSERT_NE(declared, nullptr) << clip;
            ASSERT_NE(stored, nullptr) << clip;
            // The clip's length is held both by the template's component and by the model file.
            // The two must agree to 0.001, or a re-exported animation would no longer match its
            // template.
            EXPECT_NEAR(declared->length, stored->length, 1e-3f) << clip;
            EXPECT_TRUE(declared->loop);
        }
        // The probe holds the model in every pose's rest extent, so culling never hides a
        // visible model.
        const dv::Bounds& b = probe->localBounds;
        // Each side has 0.01 of slack: for a model whose lowest point is y = 0, a probe starting
        // at 0.01 or lower passes.
        EXPECT_LE(b.Min().y, model->bounds.Min().y + 0.01f);
        EXPECT_GE(b.Max().y, model->bounds.Max().y - 0.01f);
        EXPECT_LE(b.Min().x, model->bounds.Min().x + 0.01f);
        EXPECT_GE(b.Max().x, model->bounds.Max().x - 0.01f);
        ExpectRenderersResolve(*copy);
        // Destroyed within the loop so that copies don't pile up in the world from one name to the
        // next.
        dv::DestroyImmediate(copy);
    }
}

TEST_F(ShippedTemplatesTest, EffectsCopyCleanlyAndPlayWhenShown) {
    for (const char* name : kEffects) {
        SCOPED_TRACE(name);
        dv::GameObject* copy = Copy(std::string("Effect/") + name);
        ASSERT_NE(copy, nullptr);
        std::vector<dv::ParticleSystem*> systems;
        copy->GetComponentsInChildren<dv::ParticleSystem>(systems, true);
        // Must stop the test when empty, since systems[0] is read below.
        ASSERT_FALSE(systems.empty());
        for (const dv::ParticleSystem* ps : systems) {
            EXPECT_TRUE(ps->playOnAwake);
            EXPECT_GT(ps->duration, 0.0f);
            EXPECT_GT(ps->maxParticles, 0);
        }
        // The recruit burst is shown for one second and must be over by then; the others stay
        // on for as long as their item lasts.
        const bool oneShot = std::string(name) == "CloudExplosionGreenSkull";
        // The first system's loop flag stands for the whole effect: false for the burst, true for
        // the others.
        EXPECT_EQ(!systems[0]->loop, oneShot);
        if (oneShot) {
            for (const dv::ParticleSystem* ps : systems) {
                // The last particle can be born at startDelay + duration and then lives for
                // startLifetime, so the sum is when the system is empty. For example 0.1 + 0.5 +
                // 0.5 = 1.1 passes, and a lifetime of 0.7 gives 1.3 and fails.
                EXPECT_LE(ps->startDelay + ps->duration + ps->startLifetime, 1.2f);
            }
        }
        std::vector<dv::Renderer*> renderers;
        copy->GetComponentsInChildren<dv::Renderer>(renderers, true);
        // An effect may consist of particles alone, and ExpectRenderersResolve fails on an empty
        // list, so it is called only when there is something to resolve.
        if (!renderers.empty()) {
            ExpectRenderersResolve(*copy);
        }
        dv::DestroyImmediate(copy);
    }
}

// What tells the models apart: the triangle count, the set of vertex colours and the cloth
// material's colour.
std::string Look(const dv::ModelAsset& model, const dv::Renderer& renderer) {
    // Channels are rounded to steps of 1/255 (0.5 becomes 128), so float noise doesn't make two
    // models differ. The set drops repeats and sorts, which makes the text independent of vertex
    // order.
    std::set<std::tuple<int, int, int>> colors;
    size_t triangles = 0;
    for (const dv::ModelMesh& mesh : model.meshes) {
        for (const dv::ModelPrimitive& p : mesh.primitives) {
            // Three indices make a triangle: 36 indices count as 12. The sum runs over all meshes
            // of the model, not only the one the renderer names.
            triangles += p.indices.size() / 3;
            for (const dv::Color& c : p.colors) {
                colors.insert({static_cast<int>(c.r * 255.0f + 0.5f), static_cast<int>(c.g * 255.0f + 0.5f),
                               static_cast<int>(c.b * 255.0f + 0.5f)});
            }
        }
    }
    std::string look = std::to_string(triangles);
    for (const auto& [r, g, b] : colors) {
        look += " " + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b);
    }
    for (const dv::Material& m : renderer.materials()) {
        look += " | " + std::to_string(m.color().r) + "," + std::to_string(m.color().g) + "," +
                std::to_string(m.color().b);
    }
    return look;
}

TEST_F(ShippedTemplatesTest, EveryCharacterLooksDifferentAndLeadersHaveDistinctTeamColours) {
    std::map<std::string, std::string> seen; // look -> model
    std::vector<dv::Color> teamColors;
    for (const std::string& name : CharacterNames()) {
        SCOPED_TRACE(name);
        dv::GameObject* copy = Copy("Model/" + name);
        ASSERT_NE(copy, nullptr);
        const auto* renderer = copy->GetComponentInChildren<dv::SkinnedMeshRenderer>(true);
        ASSERT_NE(renderer, nullptr);
        const dv::ModelAsset* model = nullptr;
        ASSERT_NE(dv::ResolveModelMesh(renderer->mesh, &model), nullptr);
        const std::string look = Look(*model, *renderer);
        // emplace leaves an existing entry alone and returns it, so on a clash it->second is the
        // earlier model with the same look and the message can name both.
        const auto [it, fresh] = seen.emplace(look, name);
        EXPECT_TRUE(fresh) << name << " looks exactly like " << it->second;
        // rfind with position 0 matches only at the start of the name, which picks out the eight
        // leaders.
        if (name.rfind("TT_zombie_M_", 0) == 0) {
            // The team colour is read from the second material, so there must be at least two
            // before indexing.
            ASSERT_GE(renderer->materials().size(), 2u);
            teamColors.push_back(renderer->materials()[1].color());
        }
        dv::DestroyImmediate(copy);
    }
    ASSERT_EQ(teamColors.size(), 8u);
    for (size_t i = 0; i < teamColors.size(); ++i) {
        // Starting at i + 1 compares each pair once and never a colour with itself: 28 pairs for 8
        // teams.
        for (size_t j = i + 1; j < teamColors.size(); ++j) {
            const dv::Color& a = teamColors[i];
            const dv::Color& b = teamColors[j];
            // Sum of the channel differences, without alpha. (1, 0, 0) against (0.9, 0.1, 0) gives
            // 0.2, which is too close.
            const float d = std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
            EXPECT_GT(d, 0.3f) << "teams " << i << " and " << j;
        }
    }
}

} // namespace
