// The UI batch built headless: what is drawn, in which order, how faded, over which view, and
// from when on it is drawn at all.
#include "UiTestScene.h"

#include "platform/ui/UIGeometry.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// Widths of the quads in the order the batch draws them (every simple sprite is one quad).
std::vector<int> QuadWidths(const dv::Batch2D& batch) {
    std::vector<int> widths;
    const auto& idx = batch.Indices();
    for (size_t i = 0; i + 6 <= idx.size(); i += 6) {
        float lo = 1e9f, hi = -1e9f;
        for (size_t k = i; k < i + 6; ++k) {
            lo = std::min(lo, batch.Vertices()[idx[k]].x);
            hi = std::max(hi, batch.Vertices()[idx[k]].x);
        }
        widths.push_back(static_cast<int>(std::lround(hi - lo)));
    }
    return widths;
}

dv::UISprite* SpriteIn(uitest::UiScene& ui, dv::UIPanel* panel, const std::string& name, int width,
                       int depth) {
    auto* sprite = ui.Child(&panel->gameObject(), name)->AddComponent<dv::UISprite>();
    sprite->spriteName = "Button_close";
    sprite->SetDimensions(static_cast<float>(width), 10);
    sprite->depth = depth;
    return sprite;
}

TEST(UIBatchTest, PanelsAndWidgetsAreFoundAmongOtherComponentsAsByTheirType) {
    // The batch asks every object for its panel and widgets by a kind bit instead of a cast; a
    // lookup by a class derived from a marked one still has to tell the classes apart.
    uitest::UiScene ui;
    dv::GameObject* go = ui.Child(nullptr, "Mixed");
    auto* box = go->AddComponent<dv::UIBoxCollider>();
    auto* sprite = go->AddComponent<dv::UISprite>();
    auto* label = go->AddComponent<dv::UILabel>();
    EXPECT_EQ(go->GetComponent<dv::UIPanel>(), nullptr) << "no panel yet";
    auto* panel = go->AddComponent<dv::UIPanel>();
    auto* second = go->AddComponent<dv::UISprite>();

    EXPECT_EQ(go->GetComponent<dv::UIWidget>(), sprite);
    EXPECT_EQ(go->GetComponent<dv::UIPanel>(), panel);
    EXPECT_EQ(go->GetComponent<dv::UILabel>(), label);
    EXPECT_EQ(go->GetComponent<dv::UISprite>(), sprite);
    EXPECT_EQ(go->GetComponent<dv::UIBoxCollider>(), box);
    EXPECT_EQ(go->GetComponent<dv::UITexture>(), nullptr);
    std::vector<dv::UIWidget*> widgets;
    go->GetComponents(widgets);
    EXPECT_EQ(widgets, (std::vector<dv::UIWidget*>{sprite, label, second}));

    dv::DestroyImmediate(sprite);
    EXPECT_EQ(go->GetComponent<dv::UIWidget>(), label) << "a destroyed widget is passed over";
    EXPECT_EQ(dv::FindObjectOfType<dv::UIPanel>(), panel);
    ui.world.Step();
    EXPECT_EQ(dv::UISystem::Get().DrawnWidgets(), (std::vector<const dv::UIWidget*>{label, second}));
    EXPECT_EQ(go->GetComponent<dv::UIWidget>(), label) << "after the empty slot was closed";

    dv::GameObject* plain = ui.Child(nullptr, "Plain");
    plain->AddComponent<dv::UIBoxCollider>();
    EXPECT_EQ(plain->GetComponent<dv::UIWidget>(), nullptr);
    auto* late = plain->AddComponent<dv::UITexture>();
    EXPECT_EQ(plain->GetComponent<dv::UIWidget>(), late) << "a widget added to an object that had none";
}

TEST(UIBatchTest, AWidgetsMatrixIntoTheCameraFollowsEveryMove) {
    // The batch keeps each widget's matrix into the camera between frames; whatever moves, the
    // kept matrix must be the one worked out afresh.
    uitest::UiScene ui;
    dv::UIPanel* panel = ui.Panel("Panel", 0.0f);
    dv::UISprite* sprite = SpriteIn(ui, panel, "Sprite", 40, 0);
    const dv::Transform& frame = ui.uiCamera->transform();
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"nothing", [] {}},
        {"the widget moves",
         [&] {
             sprite->transform().SetLocalPosition({30, -12, 0});
         }},
        {"the widget turns",
         [&] {
             sprite->transform().SetLocalEulerAngles({0, 0, 30});
         }},
        {"its panel scales",
         [&] {
             panel->transform().SetLocalScale({2, 2, 1});
         }},
        {"the camera moves",
         [&] {
             ui.cameraObject->transform().SetLocalPosition({5, 7, 0});
         }},
        {"the root scales",
         [&] {
             ui.root->transform().SetLocalScale({0.5f, 0.5f, 1});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui.world.Step();
        (void)sprite->ToFrame(frame);
        c.change();
        EXPECT_TRUE(sprite->ToFrame(frame) == dv::uigeom::LocalTo(&frame, sprite->transform()));
    }
}

TEST(UIBatchTest, FarPanelsFirstThenPanelDepthThenWidgetDepth) {
    uitest::UiScene ui(540, 960);
    dv::UIPanel* hud = ui.Panel("Hud", 0.0f);
    dv::UIPanel* popup = ui.Panel("Popup", -10.0f);
    dv::UIPanel* overlay = ui.Panel("Overlay", 0.0f, 2);
    dv::UIPanel* system = ui.Panel("System", -2000.0f);
    dv::UIPanel* behind = ui.Panel("Default", 2000.0f);
    SpriteIn(ui, popup, "PopupBack", 50, 0);
    SpriteIn(ui, hud, "HudTop", 20, 5);
    SpriteIn(ui, hud, "HudBack", 10, 0);
    SpriteIn(ui, overlay, "Overlay", 30, -3);
    SpriteIn(ui, system, "Indicator", 70, 0);
    SpriteIn(ui, behind, "World", 80, 100);
    SpriteIn(ui, hud, "HudBackToo", 11, 0); // same depth as HudBack: tree order
    ui.world.Step(1);

    const dv::Batch2D* batch = dv::UISystem::FrameBatch();
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(QuadWidths(*batch), (std::vector<int>{80, 10, 11, 20, 30, 50, 70}));
    std::vector<std::string> names;
    for (const dv::UIWidget* w : dv::UISystem::Get().DrawnWidgets()) {
        names.push_back(w->gameObject().Name());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"World", "HudBack", "HudBackToo", "HudTop", "Overlay",
                                               "PopupBack", "Indicator"}));

    ASSERT_TRUE(dv::UISystem::FrameView().has_value());
    const dv::Rect2D view = *dv::UISystem::FrameView();
    EXPECT_FLOAT_EQ(view.height, 1280.0f);
    EXPECT_FLOAT_EQ(view.y, -640.0f);
    EXPECT_FLOAT_EQ(view.width, 720.0f);
}

TEST(UIBatchTest, TheDrawingOrderFollowsEveryChangeBetweenFrames) {
    // The batch reuses the last frame's order while the same depths and distances come in; each
    // change below keeps the number of widgets, so only the values tell the order is stale.
    uitest::UiScene ui;
    dv::UIPanel* a = ui.Panel("A", 0.0f);
    dv::UIPanel* b = ui.Panel("B", 0.0f, 1);
    dv::UISprite* a1 = SpriteIn(ui, a, "a1", 10, 0);
    SpriteIn(ui, a, "a2", 20, 1);
    dv::UISprite* b1 = SpriteIn(ui, b, "b1", 30, 0);
    dv::UISprite* b2 = SpriteIn(ui, b, "b2", 40, 0);
    b2->SetEnabled(false);
    const struct {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> drawn;
    } cases[] = {
        {"nothing", [] {}, {"a1", "a2", "b1"}},
        {"a widget's depth", [&] { a1->depth = 2; }, {"a2", "a1", "b1"}},
        {"a panel's depth", [&] { b->depth = -1; }, {"b1", "a2", "a1"}},
        {"a panel moves away",
         [&] {
             b->transform().SetLocalPosition({0, 0, -10});
         },
         {"a2", "a1", "b1"}},
        {"another widget in the same place",
         [&] { b1->SetEnabled(false), b2->SetEnabled(true); },
         {"a2", "a1", "b2"}},
        {"a widget's depth back", [&] { a1->depth = 0; }, {"a1", "a2", "b2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        ui.world.Step();
        std::vector<std::string> names;
        for (const dv::UIWidget* w : dv::UISystem::Get().DrawnWidgets()) {
            names.push_back(w->gameObject().Name());
        }
        EXPECT_EQ(names, c.drawn);
    }
}

TEST(UIBatchTest, HiddenThingsAreLeftOutAndPanelAlphaFades) {
    uitest::UiScene ui;
    dv::UIPanel* panel = ui.Panel("Panel", 0.0f);
    SpriteIn(ui, panel, "Shown", 10, 0);
    SpriteIn(ui, panel, "Inactive", 20, 0)->gameObject().SetActive(false);
    SpriteIn(ui, panel, "Disabled", 30, 0)->SetEnabled(false);
    SpriteIn(ui, panel, "Unnamed", 40, 0)->spriteName.clear();
    dv::UIPanel* faded = ui.Panel("Faded", 0.0f, 1);
    faded->alpha = 0.5f;
    SpriteIn(ui, faded, "Half", 50, 0);
    dv::UIPanel* gone = ui.Panel("Gone", 0.0f, 2);
    gone->alpha = 0.0f;
    SpriteIn(ui, gone, "Invisible", 60, 0);
    dv::UIPanel* beyond = ui.Panel("Beyond", 20000.0f);
    SpriteIn(ui, beyond, "OutOfClipRange", 70, 0);
    ui.world.Step(1);

    const dv::Batch2D& batch = *dv::UISystem::FrameBatch();
    EXPECT_EQ(QuadWidths(batch), (std::vector<int>{10, 50}));
    const dv::Vertex2D& halfVertex = batch.Vertices()[batch.Indices()[6]];
    EXPECT_NEAR(halfVertex.color[3], 128, 1);
}

TEST(UIBatchTest, AStoppedUICameraDrawsNothing) {
    uitest::UiScene ui;
    SpriteIn(ui, ui.Panel("Panel", 0.0f), "Shown", 10, 0);
    ui.world.Step(1);
    EXPECT_EQ(QuadWidths(*dv::UISystem::FrameBatch()).size(), 1u);
    ui.uiCamera->SetEnabled(false);
    ui.world.Step(1);
    EXPECT_TRUE(dv::UISystem::FrameBatch()->Commands().empty());
    EXPECT_FALSE(dv::UISystem::FrameView().has_value());
}

} // namespace

// Headless runs never ask for the batch, so it is drawn only from the first request on; what
// drawing works out besides the draws (a label sizing itself to its text) happens every frame.
TEST(UIBatchTest, TheBatchIsDrawnFromItsFirstRequestOnAndLabelsLayOutEitherWay) {
    uitest::UiScene ui;
    dv::UIPanel* panel = ui.Panel("Panel", 0.0f);
    dv::UISprite* sprite = SpriteIn(ui, panel, "Shown", 10, 0);
    auto* label = ui.Child(&panel->gameObject(), "Label")->AddComponent<dv::UILabel>();
    label->text = "12";
    label->SetDimensions(1, 1);
    ui.world.Step(1);
    EXPECT_GT(label->width, 1.0f) << "the label took its printed size without a batch being asked for";
    const float twoDigits = label->width;

    // Changed after the frame: the first request draws the state of that moment.
    sprite->SetDimensions(20, 10);
    const dv::Batch2D* batch = dv::UISystem::FrameBatch();
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(QuadWidths(*batch).front(), 20);

    // From now on each frame's Visibility stage draws it: a change after the frame waits for the
    // next one.
    label->text = "1234";
    ui.world.Step(1);
    EXPECT_GT(label->width, twoDigits);
    sprite->SetDimensions(30, 10);
    EXPECT_EQ(QuadWidths(*dv::UISystem::FrameBatch()).front(), 20);
    ui.world.Step(1);
    EXPECT_EQ(QuadWidths(*dv::UISystem::FrameBatch()).front(), 30);
}
