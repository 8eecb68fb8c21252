// Grids: children placed in cells in child order.
#include "UiTestScene.h"

#include "platform/ui/UIGrid.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using dv::Vector3;

// Checks where a grid puts its children, for rows, columns, line limits and inactive children.
// Each case sets up a grid with five children, turns the third one off, runs one frame and
// compares every position with the expected list. A separate test asks for a new layout after the
// child order has changed and counts how often the grid lays out.
struct GridCase {
    // Also used as the test's name suffix, so GoogleTest needs it unique and free of spaces and
    // punctuation.
    const char* name;
    dv::UIGridArrangement arrangement;
    int maxPerLine;
    bool hideInactive;
    // Needs one entry per child, because the test reads it by child index without checking its
    // size.
    std::vector<Vector3> expected; // children 0..4; child 2 is inactive
};

// GoogleTest finds this by argument type and prints the case name instead of the raw bytes.
void PrintTo(const GridCase& c, std::ostream* os) {
    *os << c.name;
}

class UIGridTest : public ::testing::TestWithParam<GridCase> {};

TEST_P(UIGridTest, LaysOutChildrenInChildOrder) {
    const GridCase& c = GetParam();
    uitest::UiScene ui;
    dv::GameObject* gridObject = ui.Child(nullptr, "Grid");
    auto* grid = gridObject->AddComponent<dv::UIGrid>();
    grid->arrangement = c.arrangement;
    grid->cellWidth = 100;
    grid->cellHeight = 50;
    grid->maxPerLine = c.maxPerLine;
    grid->hideInactive = c.hideInactive;
    std::vector<dv::GameObject*> children;
    for (int i = 0; i < 5; ++i) {
        // The odd start position shows what the grid writes: x and y are replaced, z stays 3, and
        // a skipped child stays where it was.
        children.push_back(ui.Child(gridObject, "Entry" + std::to_string(i), {-7, -7, 3}));
    }
    children[2]->SetActive(false);
    ui.world.Step(1); // the grid lays out when it starts

    for (size_t i = 0; i < children.size(); ++i) {
        EXPECT_EQ(children[i]->transform().LocalPosition(), c.expected[i]) << "child " << i;
    }
}

// Must match the start position given to the children in the test body.
const Vector3 kUntouched{-7, -7, 3};

// Cells run right along x and down along negative y. In "TwoPerRow" the inactive child takes no
// cell, so child 4 is in cell 3: column 3 % 2 = 1 and row 3 / 2 = 1, giving (100, -50). A limit of
// 0 keeps all children on one line.
INSTANTIATE_TEST_SUITE_P(
    Cases, UIGridTest,
    ::testing::Values(GridCase{"OneRow",
                               dv::UIGridArrangement::Horizontal,
                               0,
                               true,
                               {{0, 0, 3}, {100, 0, 3}, kUntouched, {200, 0, 3}, {300, 0, 3}}},
                      GridCase{"TwoPerRow",
                               dv::UIGridArrangement::Horizontal,
                               2,
                               true,
                               {{0, 0, 3}, {100, 0, 3}, kUntouched, {0, -50, 3}, {100, -50, 3}}},
                      GridCase{"TwoPerColumn",
                               dv::UIGridArrangement::Vertical,
                               2,
                               true,
                               {{0, 0, 3}, {0, -50, 3}, kUntouched, {100, 0, 3}, {100, -50, 3}}},
                      GridCase{"InactiveKeepsItsCell",
                               dv::UIGridArrangement::Vertical,
                               0,
                               false,
                               {{0, 0, 3}, {0, -50, 3}, {0, -100, 3}, {0, -150, 3}, {0, -200, 3}}}),
    [](const ::testing::TestParamInfo<GridCase>& info) { return std::string(info.param.name); });

TEST(UIGridRepositionTest, RepositionNowIsDoneNextFrameAndFollowsSiblingOrder) {
    uitest::UiScene ui;
    dv::GameObject* gridObject = ui.Child(nullptr, "Grid");
    auto* grid = gridObject->AddComponent<dv::UIGrid>();
    grid->cellHeight = 80;
    grid->arrangement = dv::UIGridArrangement::Vertical;
    dv::GameObject* a = ui.Child(gridObject, "A");
    dv::GameObject* b = ui.Child(gridObject, "B");
    int layouts = 0;
    grid->onReposition.Add([&] { ++layouts; });
    ui.world.Step(1);
    EXPECT_EQ(b->transform().LocalPosition(), Vector3(0, -80, 0));
    EXPECT_EQ(layouts, 1);

    dv::GameObject* c = ui.Child(gridObject, "C");
    // The order is now B, A, C, so with cells 80 high they belong at 0, -80 and -160.
    b->transform().SetSiblingIndex(0);
    grid->repositionNow = true;
    EXPECT_EQ(c->transform().LocalPosition(), Vector3(0, 0, 0)); // not yet
    ui.world.Step(1);
    // The grid clears the request itself once it is done, which is why the three further frames
    // below add no layout.
    EXPECT_FALSE(grid->repositionNow);
    EXPECT_EQ(b->transform().LocalPosition(), Vector3(0, 0, 0));
    EXPECT_EQ(a->transform().LocalPosition(), Vector3(0, -80, 0));
    EXPECT_EQ(c->transform().LocalPosition(), Vector3(0, -160, 0));
    EXPECT_EQ(layouts, 2);
    ui.world.Step(3);
    EXPECT_EQ(layouts, 2); // once per request
}

} // namespace
