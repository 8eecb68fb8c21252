// The world pass, checked by rendering offscreen and reading the picture back.
#include "tests/render/WorldTestScene.h"

#include "platform/render/MeshData.h"
#include "platform/world/Animation.h"
#include "platform/world/ParticleSystem.h"

#include <cmath>

namespace dvtest {
namespace {

using dv::Color;
using dv::Vector3;

class WorldRendererTest : public WorldTestScene {
protected:
    // Gives the colour of whatever is frontmost where the point lands on the screen; the point's
    // own depth is not compared. Coordinates are cut to whole pixels and clamped, so a point
    // outside the picture reads the nearest edge pixel instead of memory beyond the image.
    Rgb PixelOf(const dv::Image& image, const dv::Camera& camera, Vector3 world) {
        const Vector3 s = camera.WorldToScreenPoint(world);
        return PixelAt(image, std::clamp(static_cast<int>(s.x), 0, kWidth - 1),
                       std::clamp(static_cast<int>(s.y), 0, kHeight - 1));
    }
    // Weighs green most and blue least, in whole numbers that add up to 10, so a grey keeps its
    // value: (200, 200, 200) gives 200, while pure red gives 76.
    static int Luma(Rgb c) { return (c.r * 3 + c.g * 6 + c.b) / 10; }
};

TEST_F(WorldRendererTest, DrawsALitCubeInItsColourOverTheBackground) {
    dv::Camera* camera = MakeCamera({0, 0, -5}, {0, 0, 0});
    MakeBox({0, 0, 0}, Color(1, 0, 0));
    const dv::Image image = Draw();
    const Rgb centre = PixelOf(image, *camera, {0, 0, 0});
    // Lighting scales the colour, so the checks ask for a clear red and for little green and blue
    // beside it, not for exact values.
    EXPECT_GT(centre.r, 80);
    EXPECT_LT(centre.g, centre.r / 3);
    EXPECT_LT(centre.b, centre.r / 3);
    const Rgb corner = PixelAt(image, 1, 1);
    EXPECT_EQ(corner.r, 0);
    EXPECT_EQ(corner.b, 255) << "the camera's background colour fills the rest";
}

TEST_F(WorldRendererTest, BuiltinPlaneFacesUpAndIsCulledFromBelow) {
    struct Case {
        float cameraY;
        bool drawn;
    };
    for (const Case c : {Case{5.0f, true}, Case{-5.0f, false}}) {
        SCOPED_TRACE(c.cameraY);
        // Clears away the earlier case's objects before the next picture. The framework has
        // already called SetUp and will call TearDown after the body, so the order TearDown, SetUp
        // keeps the calls in pairs.
        TearDown();
        SetUp();
        // The small z offset keeps the view from running exactly along the y axis, where a camera
        // turned with y as its up direction would have no defined sideways.
        dv::Camera* camera = MakeCamera({0, c.cameraY, -0.01f}, {0, 0, 0});
        MakeBox({0, 0, 0}, Color(0, 1, 0), "Duskvale/Unlit", "Builtin/Plane", {4, 1, 4});
        const Rgb centre = PixelOf(Draw(), *camera, {0, 0, 0});
        EXPECT_EQ(centre.g > 200, c.drawn);
        // From below, the background's blue must show through unchanged, which tells a culled
        // plane from one drawn dark.
        EXPECT_EQ(centre.b == 255, !c.drawn);
    }
}

TEST_F(WorldRendererTest, AThousandBoxesInTwoColoursAreOneInstancedDraw) {
    struct Case {
        int quality;
        int drawCalls; // with a shadow map the casters are drawn once more, also in one draw
    };
    for (const Case c : {Case{0, 1}, Case{3, 2}}) {
        SCOPED_TRACE(c.quality);
        TearDown();
        SetUp();
        dv::Application::SetQualityLevel(c.quality);
        MakeCamera({0, 30, -30}, {0, 0, 0});
        // Lays the boxes out in 25 rows of 40, one unit apart: box 41 is at x = 1 - 20 = -19 and z
        // = 1 - 12 = -11. At half a unit in size they do not overlap. The colours alternate from
        // box to box, so a draw split by colour would show in the count.
        for (int i = 0; i < 1000; ++i) {
            MakeBox({static_cast<float>(i % 40) - 20.0f, 0, static_cast<float>(i / 40) - 12.0f},
                    i % 2 == 0 ? Color(1, 0, 0) : Color(0, 0, 1), "Duskvale/Lit", "Builtin/Cube",
                    {0.5f, 0.5f, 0.5f});
        }
        Draw();
        const dv::RenderStats& stats = m_renderer->Stats();
        EXPECT_EQ(stats.renderers, 1000);
        EXPECT_EQ(stats.drawCalls, c.drawCalls);
        EXPECT_EQ(stats.shadowMap, c.quality >= 3);
    }
}

TEST_F(WorldRendererTest, SkipsWhatTheCameraCannotSeeAndWhatIsSwitchedOff) {
    MakeCamera({0, 0, -5}, {0, 0, 0});
    MakeBox({0, 0, 0}, Color(1, 0, 0));
    MakeBox({0, 0, -20}, Color(1, 0, 0)); // behind the camera
    // A renderer that is disabled, or whose object is inactive, is left out of the statistics
    // altogether. Four boxes therefore count as two renderers, and culled means the one behind the
    // camera, not the two switched off.
    MakeBox({0, 1, 0}, Color(1, 0, 0))->SetEnabled(false);
    MakeBox({0, -1, 0}, Color(1, 0, 0))->gameObject().SetActive(false);
    Draw();
    const dv::RenderStats& stats = m_renderer->Stats();
    EXPECT_EQ(stats.renderers, 2);
    EXPECT_EQ(stats.drawn, 1);
    EXPECT_EQ(stats.culled, 1);
}

TEST_F(WorldRendererTest, SeeThroughShaderBlendsBackToFront) {
    // Two half-transparent boxes on the view axis, made nearest first so that only sorting puts
    // them in the right order: the nearer colour must weigh twice as much as the farther one.
    struct Case {
        Color nearColor;
        Color farColor;
        bool redWins;
    };
    const Color red(1, 0, 0, 0.5f);
    const Color green(0, 1, 0, 0.5f);
    for (const Case c : {Case{red, green, true}, Case{green, red, false}}) {
        SCOPED_TRACE(c.redWins);
        TearDown();
        SetUp();
        dv::Camera* camera = MakeCamera({0, 0, -6}, {0, 0, 0}, Color(0, 0, 0));
        MakeBox({0, 0, -1}, c.nearColor, "Custom/CustomAlphaShader_Object");
        MakeBox({0, 0, 1}, c.farColor, "Custom/CustomAlphaShader_Object");
        const Rgb centre = PixelOf(Draw(), *camera, {0, 0, 0});
        EXPECT_GT(centre.r, 20);
        EXPECT_GT(centre.g, 20) << "the far box shows through the near one";
        // With an alpha of 0.5, the far box drawn first leaves half its colour, and the near one
        // halves that to 0.25 and adds 0.5 of its own. The factor of 3 / 2 sits below this ratio
        // of two, and the wrong order would turn the ratio round.
        if (c.redWins) {
            EXPECT_GT(centre.r, centre.g * 3 / 2);
        } else {
            EXPECT_GT(centre.g, centre.r * 3 / 2);
        }
        EXPECT_EQ(m_renderer->Stats().drawCalls, 1) << "one draw, its instances sorted far to near";
    }
}

TEST_F(WorldRendererTest, EachMaterialColoursItsOwnSlotInOneDraw) {
    // Two boxes side by side in one mesh: the left one slot 0, the right one slot 1.
    dv::MeshData mesh;
    for (int side = 0; side < 2; ++side) {
        dv::MeshData box = *dv::BuiltinMesh("Builtin/Cube");
        // Taken before this box's vertices are appended. The cube's indices count from 0, so the
        // second box's must be moved up by the vertices already in the mesh, or they would draw
        // the first box again.
        const auto base = static_cast<uint32_t>(mesh.vertices.size());
        for (dv::MeshVertex v : box.vertices) {
            v.position[0] += side == 0 ? -1.0f : 1.0f;
            v.slot = static_cast<uint8_t>(side);
            mesh.vertices.push_back(v);
        }
        for (uint32_t i : box.indices) {
            mesh.indices.push_back(base + i);
        }
    }
    mesh.slotColors = {Color(1, 1, 1), Color(0, 1, 0)};
    // The bounds come from the vertex positions, so this has to wait until both boxes are in and
    // moved apart.
    mesh.ComputeBounds();
    m_renderer->AddMesh("Test/TwoSlots", mesh);
    dv::Camera* camera = MakeCamera({0, 0, -6}, {0, 0, 0}, Color(0, 0, 0));
    auto* first = MakeBox({0, 0, 0}, Color(1, 0, 0), "Duskvale/Unlit", "Test/TwoSlots");
    // The bounds must take in both boxes, which reach from -1.5 to 1.5 in x, not just a single
    // cube at the origin.
    first->localBounds = dv::Bounds(Vector3::zero, Vector3(3, 1, 1));
    auto* second = MakeBox({0, 2, 0}, Color(0, 0, 1), "Duskvale/Unlit", "Test/TwoSlots");
    second->localBounds = first->localBounds;
    // Both slots begin with the same blue material, as two copies. Recolouring the second one
    // below must leave slot 0 blue, which the expectations check.
    second->SetMaterials({*second->material(), *second->material()});
    second->materials()[1].SetColor(Color(1, 1, 0));
    const dv::Image image = Draw();
    struct Expect {
        Vector3 at;
        Rgb colour;
    };
    // The points lie on the front faces at z = -0.5. Off the view axis, a point deeper inside the
    // box would land on another pixel because of the perspective.
    const Expect expects[] = {
        {{-1, 0, -0.5f}, {255, 0, 0}},  // slot 0: the one material
        {{1, 0, -0.5f}, {0, 255, 0}},   // slot 1 without a material: the mesh's own colour
        {{-1, 2, -0.5f}, {0, 0, 255}},  // slot 0 of the second
        {{1, 2, -0.5f}, {255, 255, 0}}, // slot 1 of the second: its second material
    };
    for (const Expect& e : expects) {
        const Rgb c = PixelOf(image, *camera, e.at);
        // The shader is unlit, so the colours must come through exactly, with no tolerance.
        EXPECT_EQ(c.r, e.colour.r) << e.at.x << "," << e.at.y;
        EXPECT_EQ(c.g, e.colour.g) << e.at.x << "," << e.at.y;
        EXPECT_EQ(c.b, e.colour.b) << e.at.x << "," << e.at.y;
    }
    // Shadow casters are drawn separately, so they are taken off. What remains is one colour draw
    // for both renderers, though one has a single material and the other has two.
    EXPECT_EQ(m_renderer->Stats().drawCalls - m_renderer->Stats().shadowDrawCalls, 1);
}

TEST_F(WorldRendererTest, OpaqueBoxHidesWhatIsBehindIt) {
    dv::Camera* camera = MakeCamera({0, 0, -6}, {0, 0, 0}, Color(0, 0, 0));
    MakeBox({0, 0, 1}, Color(0, 1, 0), "Duskvale/Lit");
    MakeBox({0, 0, -1}, Color(1, 0, 0), "Duskvale/Lit");
    const Rgb centre = PixelOf(Draw(), *camera, {0, 0, 0});
    EXPECT_GT(centre.r, 80);
    // The far box was made first, yet none of its green may remain. An exact zero rules out
    // blending as well as a wrong order in depth.
    EXPECT_EQ(centre.g, 0);
}

// A box whose every vertex follows joint 1, with clips that lift it and slide it sideways.
dv::MeshData SkinnedBox() {
    dv::MeshData mesh = *dv::BuiltinMesh("Builtin/Cube");
    for (dv::MeshVertex& v : mesh.vertices) {
        // The first influence gets the full weight of 255, so joint 1 alone moves the box and
        // joint 0 has no say. The other influences keep the cube's own values.
        v.joints[0] = 1;
        v.weights[0] = 255;
    }
    // The skin has to be begun before any clip, because a mesh without one refuses to bake. Two
    // joints are needed for index 1 to exist.
    mesh.BeginSkin(2);
    mesh.BakeClip("up", 1.0f, [](float, std::vector<dv::Matrix4x4>& m) {
        m[1] = dv::Matrix4x4::Translate({0, 3, 0});
    });
    mesh.BakeClip("slide", 1.0f, [](float t, std::vector<dv::Matrix4x4>& m) {
        // Moves from x = -2 to x = 2 within the second: 0.25 s gives -1 and 0.75 s gives 1, the
        // places the test looks at.
        m[1] = dv::Matrix4x4::Translate({-2.0f + 4.0f * t, 0, 0});
    });
    return mesh;
}

TEST_F(WorldRendererTest, SkinnedMeshIsDrawnInItsAnimationsPose) {
    struct Case {
        const char* state; // "" for no Animation at all: the bind pose
        double seconds;
        Vector3 expectedAt;
    };
    const Case cases[] = {
        {"", 0.0, {0, 0, 0}},       {"up", 0.2, {0, 3, 0}},      {"slide", 0.25, {-1, 0, 0}},
        {"slide", 0.75, {1, 0, 0}}, {"slide", 1.25, {-1, 0, 0}}, // looping: wrapped round
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.state) + " at " + std::to_string(c.seconds));
        TearDown();
        SetUp();
        m_renderer->AddMesh("Test/SkinnedBox", SkinnedBox());
        dv::Camera* camera = MakeCamera({0, 0, -8}, {0, 0, 0}, Color(0, 0, 0));
        auto* renderer =
            MakeBox<dv::SkinnedMeshRenderer>({0, 0, 0}, Color(1, 1, 0), "Duskvale/Unlit", "Test/SkinnedBox");
        // Wide enough for the lifted and the slid box, since the mesh leaves its bind pose during
        // the clips.
        renderer->localBounds = dv::Bounds(Vector3::zero, Vector3(6, 8, 2));
        if (*c.state != '\0') {
            auto* animation = renderer->gameObject().AddComponent<dv::Animation>();
            // The names and the length of 1 s match the clips baked in SkinnedBox, so the state
            // being played can be found among the mesh's poses.
            animation->AddClip({"up", 1.0f, true});
            animation->AddClip({"slide", 1.0f, true});
            animation->Play(c.state);
        }
        m_world->StepSeconds(c.seconds);
        const dv::Image image = Draw();
        // The frame drawn is one step later than StepSeconds left the clock.
        EXPECT_GT(PixelOf(image, *camera, c.expectedAt + Vector3(0.0f, 0.0f, -0.5f)).r, 200);
        for (const Vector3 elsewhere :
             {Vector3(0, 0, 0), Vector3(0, 3, 0), Vector3(-1.9f, 0, 0), Vector3(1.9f, 0, 0)}) {
            // Places close to the expected position are passed over because the box may cover
            // them. With the box at x = -1, the origin and x = -1.9 are skipped, while (0, 3, 0)
            // and x = 1.9 must be black.
            if ((elsewhere - c.expectedAt).Magnitude() > 1.2f) {
                EXPECT_EQ(PixelOf(image, *camera, elsewhere).r, 0) << elsewhere.x << "," << elsewhere.y;
            }
        }
    }
}

TEST_F(WorldRendererTest, ParticlesGlowAdditivelyAndVanishWhenHidden) {
    MakeCamera({0, 0, -6}, {0, 0, 0}, Color(0, 0, 0));
    dv::GameObject* effect = dv::GameObject::Create("Effect");
    auto* particles = effect->AddComponent<dv::ParticleSystem>();
    particles->loop = true;
    particles->emissionRate = 100.0f;
    particles->startLifetime = 1.0f;
    particles->startSpeed = 1.0f;
    particles->startSize = 0.8f;
    particles->startColor = Color(1.0f, 0.5f, 0.1f);
    particles->Play();
    // Half a second at 100 a second bears about 50 particles, and a life of 1 s means none has
    // died yet. The check for more than 20 leaves ample room.
    m_world->StepSeconds(0.5);
    const dv::Image lit = Draw();
    EXPECT_GT(m_renderer->Stats().particles, 20);
    // Bright pixels are counted over the whole picture because the particles spread out, so no
    // single pixel is sure to be hit.
    int bright = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            bright += PixelAt(lit, x, y).r > 100 ? 1 : 0;
        }
    }
    EXPECT_GT(bright, 30);

    effect->SetActive(false);
    const dv::Image dark = Draw();
    EXPECT_EQ(m_renderer->Stats().particles, 0);
    EXPECT_EQ(PixelAt(dark, kWidth / 2, kHeight / 2).r, 0);
}

TEST_F(WorldRendererTest, ShadowMapDarkensTheGroundBehindACaster) {
    struct Case {
        int quality;
        bool shadowed;
    };
    for (const Case c : {Case{5, true}, Case{3, true}, Case{0, false}}) {
        SCOPED_TRACE(c.quality);
        TearDown();
        SetUp();
        dv::Application::SetQualityLevel(c.quality);
        // The sun low in the +x sky: the floating box's shadow falls 3 units towards -x.
        m_renderer->Lighting().sunDirection = Vector3(1, 1, 0);
        dv::Camera* camera = MakeCamera({0, 10, -8}, {0, 0, 0}, Color(0, 0, 0));
        MakeBox({0, 0, 0}, Color(0.8f, 0.8f, 0.8f), "Duskvale/Lit", "Builtin/Plane", {20, 1, 20});
        MakeBox({0, 3, 0}, Color(1, 0, 0));
        const dv::Image image = Draw();
        // The two points mirror each other across the camera's plane x = 0, so they are seen from
        // the same distance and angle. The shadow is then what makes them differ.
        const int inShadow = Luma(PixelOf(image, *camera, {-3, 0, 0}));
        const int inSun = Luma(PixelOf(image, *camera, {3, 0, 0}));
        if (c.shadowed) {
            EXPECT_LT(inShadow, inSun * 3 / 4);
        } else {
            // Without a shadow map both sides must be nearly equal, which also shows that the
            // darker side above is not just an effect of the lighting.
            EXPECT_NEAR(inShadow, inSun, 3);
        }
    }
}

// Without a usable shadow map the characters get soft dark discs on the ground: at the levels
// that have none, and where the device refuses the map the level asks for.
TEST_F(WorldRendererTest, WithoutAUsableShadowMapACharacterGetsADiscOnTheGround) {
    struct Case {
        const char* what;
        int quality;
        bool refuseTheMap;
    };
    const Case cases[] = {{"a level without shadow maps", 0, false}, {"a refused shadow map", 5, true}};
    // Carries the open ground's brightness of each case out of the loop, since the last check
    // compares one case with the other.
    int farGround[2] = {};
    for (int i = 0; i < 2; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        dv::Application::SetQualityLevel(c.quality);
        if (c.refuseTheMap) {
            GLint largest = 0;
            glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
            // Twice the device's own limit is refused wherever the test runs, while a fixed number
            // might be accepted by a larger device.
            m_renderer->OverrideShadowMapSize(2 * largest);
        }
        m_renderer->AddMesh("Test/SkinnedBox", SkinnedBox());
        dv::Camera* camera = MakeCamera({0, 10, -8}, {0, 0, 0}, Color(0, 0, 0));
        MakeBox({0, 0, 0}, Color(0.8f, 0.8f, 0.8f), "Duskvale/Lit", "Builtin/Plane", {20, 1, 20});
        auto* character =
            MakeBox<dv::SkinnedMeshRenderer>({0, 0, 0}, Color(1, 0, 0), "Duskvale/Lit", "Test/SkinnedBox");
        character->localBounds = dv::Bounds(Vector3::zero, Vector3(4, 2, 4));
        // Drawn twice on purpose: a warning given in each frame would then be counted twice, and
        // the check below expects one at most.
        Draw();
        const dv::Image image = Draw();
        glGetError(); // the refused size leaves its error behind

        EXPECT_FALSE(m_renderer->Stats().shadowMap);
        // This spot is on the ground beside the box, whose sides are at 0.5, so it shows the disc
        // and not the character. The point at x = 6 is far enough away to stand for open ground.
        const int nearCharacter = Luma(PixelOf(image, *camera, {1.0f, 0, -1.0f}));
        farGround[i] = Luma(PixelOf(image, *camera, {6, 0, 0}));
        EXPECT_LT(nearCharacter, farGround[i] * 3 / 4) << "the disc darkens the ground around the character";
        EXPECT_EQ(m_world->log().CountContaining(dv::LogLevel::Warning, "shadows are off"),
                  c.refuseTheMap ? 1 : 0)
            << "said once, not every frame";
    }
    EXPECT_NEAR(farGround[1], farGround[0], 6) << "a refused map leaves the open ground lit as without one";
}

TEST_F(WorldRendererTest, QualityLevelSetsTheDrawingSizeButThePictureFillsTheWindow) {
    struct Case {
        int level;
        int width;
        int height;
    };
    // Taking level 5 as the whole, level 0 draws at half the width and height (45 by 80) and level
    // 3 at four fifths (72 by 128).
    for (const Case c : {Case{0, 45, 80}, Case{3, 72, 128}, Case{5, 90, 160}}) {
        SCOPED_TRACE(c.level);
        dv::Application::SetQualityLevel(c.level);
        MakeCamera({0, 0, -5}, {0, 0, 0});
        const dv::Image image = Draw();
        EXPECT_EQ(m_renderer->Stats().width, c.width);
        EXPECT_EQ(m_renderer->Stats().height, c.height);
        // Opposite corners of the window must both show the background. A smaller picture copied
        // without stretching would leave one of them uncovered.
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{kWidth - 1, kHeight - 1}}) {
            EXPECT_EQ(PixelAt(image, x, y).b, 255);
        }
        // The reset comes at the end here, so the first case uses the framework's own SetUp and
        // the last one leaves a fresh scene for its TearDown.
        TearDown();
        SetUp();
    }
}

TEST_F(WorldRendererTest, AMissingMeshIsReportedOnceAndNotDrawn) {
    MakeCamera({0, 0, -5}, {0, 0, 0});
    MakeBox({0, 0, 0}, Color(1, 0, 0), "Duskvale/Lit", "Mesh/NoSuchModel#Body");
    // Two renderers ask for the same missing mesh and two frames are drawn, which makes four
    // occasions to complain. One message in total shows that the report is kept per mesh name, not
    // per renderer or frame.
    MakeBox({1, 0, 0}, Color(1, 0, 0), "Duskvale/Lit", "Mesh/NoSuchModel#Body");
    Draw();
    Draw();
    EXPECT_EQ(
        m_world->log().Count(dv::LogLevel::Warning,
                             "renderer: no mesh \"Mesh/NoSuchModel#Body\"; its renderers are not drawn"),
        1);
    // Renderers without a mesh are not counted as renderers at all, so they do not show up as
    // culled ones.
    EXPECT_EQ(m_renderer->Stats().renderers, 0);
    EXPECT_EQ(m_renderer->Stats().drawCalls, 0);
}

} // namespace
} // namespace dvtest
