/*
 * Builds renderers from a JSON template and checks the meshes, bounds, materials and shaders they
 * end up with. Templates become live objects through Instantiate, and the tests then read or
 * change the materials of those objects, which must stay separate for each renderer. Shader
 * lookups by name supply the expected pointers. Failed lookups are followed through to the
 * warnings in the test world's log.
 */
#include "platform/world/Renderer.h"
#include "platform/assets/Template.h"
#include "platform/world/FieldCodecs.h"
#include "platform/world/Shader.h"
#include "platform/world/WorldComponents.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

namespace {

class RendererTest : public ::testing::Test {
protected:
    // Runs before each test, so registration is repeated within one process and has to tolerate
    // that.
    void SetUp() override { dv::RegisterWorldComponents(); }
    dvtest::TestWorld world;
};

// Shows both ways to describe materials: shader and colour directly on the component, or a list of
// named materials. Some values are left out on purpose, namely the first colour's alpha and the
// second sign material's shader, so that the defaults get tested.
const char* kBuildingTemplate = R"({
    "name": "Building",
    "components": [
        {"type": "MeshRenderer", "mesh": "Model/Building_A", "shader": "Duskvale/Lit", "color": [0.5, 0.6, 0.7],
         "bounds": {"center": [0, 5, 0], "size": [10, 10, 6]}},
        {"type": "BoxCollider", "size": [10, 10, 6], "center": [0, 5, 0], "isStatic": true}
    ],
    "children": [
        {"name": "Sign", "components": [
            {"type": "SkinnedMeshRenderer", "materials": [
                {"name": "Face", "shader": "Custom/CustomAlphaShader_Object", "color": [1, 0, 0, 0.5]},
                {"name": "Back", "texture": "Model/Tex_Sign"}]}]}
    ]
})";

TEST_F(RendererTest, TemplatesSetMeshBoundsAndMaterials) {
    dv::Template tpl("Model/Building", dv::Json::parse(kBuildingTemplate));
    auto* go = dv::Instantiate(tpl);
    ASSERT_NE(go, nullptr);
    auto* mesh = go->GetComponent<dv::MeshRenderer>();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->mesh, "Model/Building_A");
    EXPECT_EQ(mesh->localBounds, dv::Bounds({0, 5, 0}, {10, 10, 6}));
    // The template gives only three colour numbers; the missing alpha becomes 1.
    EXPECT_EQ(mesh->material()->color(), dv::Color(0.5f, 0.6f, 0.7f, 1.0f));
    // Compares pointers: looking up the same name must give the same shader object, not an equal
    // copy.
    EXPECT_EQ(mesh->material()->shader(), dv::Shader::Find("Duskvale/Lit"));

    // The skinned renderer sits on the child, so the search has to go below the root.
    auto* sign = go->GetComponentInChildren<dv::SkinnedMeshRenderer>();
    ASSERT_NE(sign, nullptr);
    ASSERT_EQ(sign->materials().size(), 2u);
    EXPECT_EQ(sign->materials()[0].Name(), "Face");
    EXPECT_EQ(sign->materials()[0].shader()->Blend(), dv::BlendMode::AlphaBlend);
    EXPECT_EQ(sign->materials()[0].color().a, 0.5f);
    EXPECT_EQ(sign->materials()[1].mainTexture(), "Model/Tex_Sign");
    EXPECT_EQ(sign->materials()[1].shader(), dv::Shader::Default());

    // Mesh and skinned renderers are collected apart.
    std::vector<dv::MeshRenderer*> meshes;
    go->GetComponentsInChildren(meshes);
    EXPECT_EQ(meshes.size(), 1u);
}

TEST_F(RendererTest, AChangeToOneRenderersMaterialNeverShowsOnAnother) {
    dv::Template tpl("Model/Building", dv::Json::parse(kBuildingTemplate));
    auto* a = dv::Instantiate(tpl)->GetComponent<dv::MeshRenderer>();
    auto* b = dv::Instantiate(tpl)->GetComponent<dv::MeshRenderer>();
    const dv::Shader* alpha = dv::Shader::Find("Custom/CustomAlphaShader_Object");
    // The loop takes references, since changes to copies would leave the renderer as it was.
    for (dv::Material& m : a->materials()) {
        m.SetShader(alpha);
        m.SetColor("_Color", dv::Color(1, 1, 1, 0.2f));
    }
    EXPECT_EQ(a->material()->shader(), alpha);
    // Both objects came from one template, so b still showing the template's values proves that
    // neither the template's materials nor those of a are shared.
    EXPECT_EQ(b->material()->shader()->Name(), "Duskvale/Lit");
    EXPECT_EQ(b->material()->color(), dv::Color(0.5f, 0.6f, 0.7f, 1.0f));

    // A copy of the changed object starts from its current materials and then goes its own way.
    auto* c = dv::Instantiate(a->gameObject())->GetComponent<dv::MeshRenderer>();
    EXPECT_EQ(c->material()->shader(), alpha);
    EXPECT_EQ(c->material()->color(), dv::Color(1, 1, 1, 0.2f));
    // Checks the other direction too: a change to the copy must not reach the object it was copied
    // from.
    c->material()->SetColor(dv::Color::black);
    EXPECT_EQ(a->material()->color(), dv::Color(1, 1, 1, 0.2f));
}

TEST_F(RendererTest, ShadersAreFoundByName) {
    const dv::Shader* alpha = dv::Shader::Find("Custom/CustomAlphaShader_Object");
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->Blend(), dv::BlendMode::AlphaBlend);
    EXPECT_TRUE(alpha->HasProperty("_Color"));
    // Blended surfaces need a later place in the queue than opaque ones, so that what lies behind
    // them is already drawn.
    EXPECT_GT(alpha->RenderQueue(), dv::Shader::Default()->RenderQueue());
    EXPECT_EQ(dv::Shader::Default()->Blend(), dv::BlendMode::Opaque);
    EXPECT_TRUE(dv::Shader::Default()->IsLit());

    // Asked for twice on purpose: both lookups give null, but the log must hold a single warning
    // for the name.
    EXPECT_EQ(dv::Shader::Find("Nope/Missing"), nullptr);
    EXPECT_EQ(dv::Shader::Find("Nope/Missing"), nullptr);
    EXPECT_EQ(world.log().Count(dv::LogLevel::Warning, "no shader named \"Nope/Missing\""), 1);
}

TEST_F(RendererTest, AMaterialRefusesAMissingShader) {
    dv::Material m;
    m.SetColor(dv::Color(0, 1, 0, 1));
    // The lookup gives null, so this passes a null shader. The material must keep a usable shader
    // and log the refusal, and the colour set beforehand must survive.
    m.SetShader(dv::Shader::Find("Nope/Other"));
    EXPECT_EQ(m.shader(), dv::Shader::Default());
    EXPECT_EQ(world.log().CountContaining(dv::LogLevel::Warning, "a missing shader was refused"), 1);
    EXPECT_EQ(m.GetColor("_Color"), dv::Color(0, 1, 0, 1));
    // A colour that was never set reads as white, so the value alone cannot show whether it
    // exists; HasProperty tells the two apart.
    EXPECT_EQ(m.GetColor("_TintColor"), dv::Color::white);
    EXPECT_TRUE(m.HasProperty("_Color"));
    EXPECT_FALSE(m.HasProperty("_TintColor"));
}

} // namespace
