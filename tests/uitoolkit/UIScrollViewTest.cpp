// Scroll views: the finger drags the content through a clip area that stays put.
#include "UiTestScene.h"

#include "platform/ui/UIGrid.h"
#include "platform/ui/UIScrollView.h"

#include <gtest/gtest.h>

namespace {

using dv::Vector2;

// A 400 × 300 clip area centred on the origin; a vertical grid of ten 380 × 100 entries whose
// first entry's top meets the area's top (y 150).
class UIScrollViewTest : public ::testing::Test {
protected:
    UIScrollViewTest() {
        panel = ui.Panel("ScrollView", 0.0f);
        panel->clipping = true;
        panel->clipSize = {400, 300};
        view = panel->gameObject().AddComponent<dv::UIScrollView>();
        view->movement = dv::UIScrollMovement::Vertical;
        dv::GameObject* gridObject = ui.Child(&panel->gameObject(), "Grid", {0, 100, 0});
        auto* grid = gridObject->AddComponent<dv::UIGrid>();
        grid->arrangement = dv::UIGridArrangement::Vertical;
        grid->cellHeight = 100;
        for (int i = 0; i < 10; ++i) {
            ui.Button(gridObject, "Entry" + std::to_string(i), {0, 0}, {380, 100});
        }
        ui.world.Step(1);
    }
    float Y() const { return view->transform().LocalPosition().y; }
    // Drags by `units` (camera units) in 10 frames from `from`, and lets go.
    void DragBy(Vector2 from, Vector2 units) {
        ui.world.input().Drag(ui.Px(from), ui.Px(from + units), 10);
        ui.world.StepUntil([this] { return ui.world.input().Idle(); });
        ui.world.Step(1);
    }

    uitest::UiScene ui;
    dv::UIPanel* panel = nullptr;
    dv::UIScrollView* view = nullptr;
};

TEST_F(UIScrollViewTest, DraggingMovesTheContentAndTheClipAreaStaysPut) {
    view->dragEffect = dv::UIScrollDragEffect::None;
    DragBy({0, 0}, {0, 200});
    EXPECT_NEAR(Y(), 200.0f, 0.01f);
    EXPECT_NEAR(panel->clipOffset.y, -200.0f, 0.01f);
    // The entry under the finger was pressed and released, but the scroll sent no click.
    EXPECT_EQ(ui.events, (std::vector<std::string>{"Entry1:down", "Entry1:up"}));

    // Drawing is cut to the same screen area as before.
    ui.world.Step(1);
    const dv::Batch2D& batch = *dv::UISystem::FrameBatch();
    ASSERT_FALSE(batch.Commands().empty());
    for (const dv::BatchCommand& c : batch.Commands()) {
        EXPECT_TRUE(c.clipped);
        EXPECT_NEAR(c.clip.x, -200.0f, 0.01f);
        EXPECT_NEAR(c.clip.y, -150.0f, 0.01f);
        EXPECT_NEAR(c.clip.width, 400.0f, 0.01f);
        EXPECT_NEAR(c.clip.height, 300.0f, 0.01f);
    }
    // Entries moved up by two places; whatever slid out of the area cannot be touched.
    ASSERT_NE(dv::UICamera::Raycast(ui.Px({0, 100})), nullptr);
    EXPECT_EQ(dv::UICamera::Raycast(ui.Px({0, 100}))->Name(), "Entry2");
    EXPECT_EQ(dv::UICamera::Raycast(ui.Px({0, 200})), nullptr);
    ui.events.clear();
    ui.Tap({0, -100});
    EXPECT_EQ(ui.events, (std::vector<std::string>{"Entry4:down", "Entry4:up", "Entry4:click"}));
}

TEST_F(UIScrollViewTest, TheContentStaysWithinTheArea) {
    view->dragEffect = dv::UIScrollDragEffect::None;
    DragBy({0, 0}, {0, 2000});
    EXPECT_NEAR(Y(), 700.0f, 0.01f); // the last entry's bottom on the area's bottom
    DragBy({0, 0}, {0, -2000});
    EXPECT_NEAR(Y(), 0.0f, 0.01f);
}

TEST_F(UIScrollViewTest, ASidewaysDragDoesNotMoveAVerticalList) {
    view->dragEffect = dv::UIScrollDragEffect::None;
    DragBy({0, 0}, {150, 0});
    EXPECT_EQ(view->transform().LocalPosition(), dv::Vector3(0, 0, 0));
}

TEST_F(UIScrollViewTest, ADragOnAnEmptySpotOfTheAreaScrollsToo) {
    view->dragEffect = dv::UIScrollDragEffect::None;
    ASSERT_EQ(dv::UICamera::Raycast(ui.Px({195, 0})), nullptr);
    DragBy({195, 0}, {0, 100});
    EXPECT_NEAR(Y(), 100.0f, 0.01f);
}

TEST_F(UIScrollViewTest, PulledPastTheTopItSpringsBack) {
    DragBy({0, 0}, {0, -200});
    EXPECT_LT(Y(), -50.0f); // followed the finger, at half speed past the edge
    EXPECT_GT(Y(), -200.0f);
    ui.world.StepSeconds(1.0);
    EXPECT_NEAR(Y(), 0.0f, 0.01f);
    EXPECT_NEAR(panel->clipOffset.y, 0.0f, 0.01f);
}

TEST_F(UIScrollViewTest, AFlickGlidesOnAndComesToRestInside) {
    DragBy({0, -100}, {0, 200});
    const float atRelease = Y();
    ui.world.StepSeconds(0.3);
    EXPECT_GT(Y(), atRelease + 10.0f);
    ui.world.StepSeconds(3.0);
    const float rest = Y();
    ui.world.Step(10);
    EXPECT_NEAR(Y(), rest, 0.01f);
    EXPECT_LE(rest, 700.0f + 0.01f);
}

} // namespace
