// The shipped layouts under resources/UI and resources/CPI_UI: each opens the way the game opens
// it (screens through the panel manager, rows and markers under the UI camera) without a
// warning; it has every child the game looks up, of the kind the game expects; screens carry
// their panel settings; touch areas are big enough for a thumb; and on a 9:16 and a 9:19.5 phone
// nothing runs off the screen, no two texts overlap and the longest texts the game writes stay
// legible.
#include "platform/assets/Resources.h"
#include "platform/assets/Template.h"
#include "platform/core/Input.h"
#include "platform/io/Settings.h"
#include "platform/io/SettingsStore.h"
#include "platform/render/Image.h"
#include "platform/ui/TweenPosition.h"
#include "platform/ui/TweenScale.h"
#include "platform/ui/UIBoxCollider.h"
#include "platform/ui/UICamera.h"
#include "platform/ui/UIGrid.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UITexture.h"
#include "tests/ui/UITestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Type = UIMgr::UIType;
using Option = UIMgr::ShowOption;

// ---- what the game relies on ---------------------------------------------------------------------

enum class Kind { Node, Label, Sprite, Texture, Touch, Grid, ScrollView, TweenPosition, TweenScale };

struct Need {
    const char* path; // below the layout's root
    Kind kind;
    bool active = true; // the child's own active flag as the layout ships it
};

struct LayoutCase {
    const char* path; // as the game opens it: below "UI/", or a folder of its own
    bool screen;      // opened through the panel manager
    std::vector<Need> needs;
    UIParams args = {}; // what the game opens the screen with
};

const std::vector<LayoutCase>& Layouts() {
    static const std::vector<LayoutCase> cases = {
        {"TitlePanel", true, {{"InfoLabel", Kind::Label}}},
        {"FreeCharacterPanel", true, {{"Back", Kind::Touch}, {"Window/CloseButton", Kind::Touch}}},
        {"InGameReadyPanel",
         true,
         {{"MainGroup", Kind::Node},
          {"MainGroup/StartButton", Kind::Touch},
          {"MainGroup/OptionButton", Kind::Touch},
          {"MainGroup/BestScoreSprite", Kind::Sprite},
          {"MainGroup/BestScoreSprite/CountLabel", Kind::Label},
          {"MainGroup/ExpGroup/RankLabel", Kind::Label},
          {"MainGroup/ExpGroup/ExpSprite", Kind::Sprite},
          {"SkinGroup", Kind::TweenPosition},
          {"SkinGroup/ShowButton", Kind::Touch},
          {"SkinGroup/SkinCloseButton", Kind::Node, false},
          {"SkinGroup/ArrowSprite", Kind::Sprite},
          {"SkinGroup/SkinListGroup/ScrollView", Kind::ScrollView},
          {"SkinGroup/SkinListGroup/ScrollView/Grid", Kind::Grid}}},
        {"OptionPanel",
         true,
         {{"BackSprite", Kind::Touch},
          {"Window/CloseButton", Kind::Touch},
          {"Window/SoundButton", Kind::Touch},
          {"Window/SoundButton/Label", Kind::Label},
          {"Window/VibrationButton", Kind::Touch},
          {"Window/VibrationButton/Label", Kind::Label}}},
        {"CostumeUnlockPanel",
         true,
         {{"Window/OkButton", Kind::Touch},
          {"Window/ModelGroup/ModelSprite", Kind::Sprite},
          {"Window/LevelLabel", Kind::Label},
          {"Window/LevelSprite", Kind::Node}}},
        {"InGameHudPanel",
         true,
         {{"TopMoveSprite/TimeLabel", Kind::Label},
          {"TopMoveSprite/KillGroup/KillLabel", Kind::Label},
          {"TopMoveSprite/ItemStatusLabel", Kind::Label},
          {"TestLabel", Kind::Label},
          // The countdown's group is the label's parent and waits for the last seconds.
          {"LimitGroup", Kind::Node, false},
          {"LimitGroup/LimitLabel", Kind::Label},
          {"TopMoveSprite", Kind::Node},
          {"BottomMoveSprite", Kind::Node},
          {"BottomMoveSprite/ItemButton_1", Kind::Touch, false},
          {"BottomMoveSprite/ItemButton_1/ItemIcon", Kind::Sprite},
          {"BottomMoveSprite/ItemButton_2", Kind::Touch, false},
          {"BottomMoveSprite/ItemButton_2/ItemIcon", Kind::Sprite}}},
        {"ResultPanel", true, {{"Window/Grid", Kind::Grid}, {"ContinueButton", Kind::Touch}}},
        {"FailPanel", true, {{"ContinueButton", Kind::Touch, false}, {"Window/LevelLabel", Kind::Label}}},
        {"PopupPanel",
         true,
         {{"Window/OkButton", Kind::Touch}, {"Window/InfoLabel", Kind::Label}},
         {std::string("저장되었습니다.\nYour progress is saved.")}},
        {"LoadingPanel", true, {{"LoadingSprite", Kind::Sprite}}},
        {"CostumeObject",
         false,
         {{"", Kind::Touch},
          {"BackSprite", Kind::Sprite},
          {"CharacterSprite", Kind::Sprite},
          {"Lock", Kind::Node, false},
          {"SelectGroup", Kind::Node, false},
          {"ChoiceSprite", Kind::Node, false},
          {"Lock/LimitLabel", Kind::Label}}},
        {"RankObject",
         false,
         {{"BackSprite", Kind::Sprite},
          {"MedalSprite", Kind::Sprite},
          {"RankLabel", Kind::Label},
          {"NicknameLabel", Kind::Label},
          {"CountLabel", Kind::Label},
          {"StarCountLabel", Kind::Label}}},
        {"ChildCountUI",
         false,
         {{"Sprite", Kind::Sprite},
          {"ArrSprite", Kind::Sprite},
          {"Label", Kind::Label},
          {"NameLabel", Kind::Label}}},
        {"MainCheckUI", false, {{"Bob/Mark", Kind::Sprite}}},
        // The marker's own position is rewritten every frame, so its tweens sit on a child.
        {"GetChildUI",
         false,
         {{"Popup", Kind::TweenPosition}, {"Popup", Kind::TweenScale}, {"Popup/Label", Kind::Label}}},
        {"GetItemUI",
         false,
         {{"Popup", Kind::TweenPosition}, {"Popup", Kind::TweenScale}, {"Popup/Sprite", Kind::Sprite}}},
        {"ItemPosUI", false, {{"ArrSprite", Kind::Sprite}, {"Body/Label", Kind::Label}}},
        {"CPI_UI/CpiPanel",
         false,
         {{"Back", Kind::Touch},
          {"CpiTex", Kind::Texture},
          {"CpiTex", Kind::Touch},
          {"CloseButton", Kind::Touch},
          {"LinkButton", Kind::Touch}}},
        {"AchievementPanel",
         true,
         {{"Back", Kind::Touch},
          {"Window/CloseButton", Kind::Touch},
          {"Window/BestCrowd/BestCrowdValue", Kind::Label},
          {"Window/PlayCount/PlayCountValue", Kind::Label}}},
        {"LeaderboardPanel",
         true,
         {{"Back", Kind::Touch},
          {"Window/CloseButton", Kind::Touch},
          {"Window/Row/RankLabel", Kind::Label},
          {"Window/Row/NameLabel", Kind::Label},
          {"Window/Row/ScoreLabel", Kind::Label}}},
    };
    return cases;
}

bool HasKind(dv::GameObject& go, Kind kind) {
    switch (kind) {
    case Kind::Node:
        return true;
    case Kind::Label:
        return go.GetComponent<dv::UILabel>() != nullptr;
    case Kind::Sprite:
        return go.GetComponent<dv::UISprite>() != nullptr;
    case Kind::Texture:
        return go.GetComponent<dv::UITexture>() != nullptr;
    case Kind::Touch:
        return go.GetComponent<dv::UIBoxCollider>() != nullptr;
    case Kind::Grid:
        return go.GetComponent<dv::UIGrid>() != nullptr;
    case Kind::ScrollView:
        return go.GetComponent<dv::UIScrollView>() != nullptr && go.GetComponent<dv::UIPanel>() != nullptr &&
               go.GetComponent<dv::UIPanel>()->clipping;
    case Kind::TweenPosition:
        return go.GetComponent<dv::TweenPosition>() != nullptr;
    case Kind::TweenScale:
        return go.GetComponent<dv::TweenScale>() != nullptr;
    }
    return false;
}

// ---- the world the layouts are looked at in ------------------------------------------------------

std::string PathOf(const dv::GameObject& go, const dv::GameObject& root) {
    std::string path;
    for (const dv::Transform* t = &go.transform(); t != nullptr && t != &root.transform(); t = t->Parent()) {
        path = t->gameObject().Name() + (path.empty() ? "" : "/" + path);
    }
    return path.empty() ? "<root>" : path;
}

bool Overlaps(const dv::Rect2D& a, const dv::Rect2D& b, float slack) {
    return a.x + slack < b.Right() && b.x + slack < a.Right() && a.y + slack < b.Top() &&
           b.y + slack < a.Top();
}

bool Covers(const dv::Rect2D& r, float w, float h) {
    return r.x <= 0 && r.y <= 0 && r.Right() >= w && r.Top() >= h;
}

struct PhoneSize {
    int width;
    int height;
};
constexpr PhoneSize kPhones[] = {{540, 960}, {720, 1560}};

// " at 540x960", for failure messages.
std::string At(PhoneSize phone) {
    return " at " + std::to_string(phone.width) + "x" + std::to_string(phone.height);
}

// The smallest type the game may end up with after shrinking a text to fit, in UI units: 18 px
// on a 540 x 960 phone.
constexpr int kMinLegibleSize = 24;

class LayoutTest : public ::testing::Test {
protected:
    LayoutTest() {
        uitest::RegisterEverything();
        // The game always runs with a settings store (panels read their switches from it).
        dv::Settings::Use(settings.get());
        SetPhone({540, 960});
    }
    ~LayoutTest() override { dv::Settings::Use(nullptr); }

    void SetPhone(PhoneSize phone) {
        dv::Screen::SetSize(phone.width, phone.height);
        if (UIMgr* mgr = UIMgr::instance(); mgr != nullptr && mgr->UIRoot() != nullptr) {
            world.Step();
        }
    }

    // Opens a layout as the game does and lets it run its first frames and entry tweens.
    dv::GameObject* Show(const LayoutCase& layout) {
        dv::GameObject* shown = nullptr;
        if (layout.screen) {
            shown = UIMgr::Open(layout.path, layout.args);
        } else {
            const std::string path = std::string(layout.path).find('/') == std::string::npos
                                         ? "UI/" + std::string(layout.path)
                                         : std::string(layout.path);
            auto* tpl = dv::Resources::Load<dv::Template>(path);
            if (tpl != nullptr) {
                shown = dv::Instantiate(*tpl, &UIMgr::instance()->UICameraObject()->transform());
            }
        }
        world.Step(40);
        return shown;
    }

    dv::UICamera& camera() { return *UIMgr::instance()->UICamera(); }

    std::vector<dv::UIWidget*> ActiveWidgets(const dv::GameObject& root) {
        std::vector<dv::UIWidget*> widgets;
        root.GetComponentsInChildren(widgets, false);
        widgets.erase(std::remove_if(widgets.begin(), widgets.end(),
                                     [](dv::UIWidget* w) { return !w->IsActiveAndEnabled(); }),
                      widgets.end());
        return widgets;
    }

    // Every active widget lies on the screen, covers all of it (a backdrop) or is a plain
    // colour plane (the "White" sprite: dims and grounds may run past the edges); widgets below
    // `exempt` (a path prefix) are left out.
    void ExpectFits(const dv::GameObject& root, const std::string& what, const std::string& exempt = "") {
        const float w = static_cast<float>(dv::Screen::Width());
        const float h = static_cast<float>(dv::Screen::Height());
        for (dv::UIWidget* widget : ActiveWidgets(root)) {
            const std::string path = PathOf(widget->gameObject(), root);
            if (!exempt.empty() && path.rfind(exempt, 0) == 0) {
                continue;
            }
            const dv::Rect2D r = camera().ScreenRect(*widget);
            auto* plane = dynamic_cast<dv::UISprite*>(widget);
            if (Covers(r, w, h) || (plane != nullptr && plane->spriteName == "White")) {
                continue;
            }
            EXPECT_TRUE(r.x >= -1 && r.y >= -1 && r.Right() <= w + 1 && r.Top() <= h + 1)
                << what << " " << path << " runs off a " << w << "x" << h << " screen: [" << r.x << ", "
                << r.y << " " << r.width << "x" << r.height << "]";
        }
    }

    // A text under an opaque sprite of its panel drawn after it, which covers it whole, is not
    // seen (the raised drawer's close look over the tab's caption).
    bool Hidden(const dv::UILabel& label, const std::vector<dv::UIWidget*>& widgets) {
        const dv::Rect2D r = camera().ScreenRect(label);
        for (dv::UIWidget* widget : widgets) {
            auto* cover = dynamic_cast<dv::UISprite*>(widget);
            if (cover == nullptr || cover->Panel() != label.Panel() || cover->depth <= label.depth ||
                cover->FinalAlpha() < 0.99f) {
                continue;
            }
            const dv::Rect2D c = camera().ScreenRect(*cover);
            if (c.x <= r.x && c.y <= r.y && c.Right() >= r.Right() && c.Top() >= r.Top()) {
                return true;
            }
        }
        return false;
    }

    // No two texts in sight share screen space (one pixel of slack for anti-aliased edges).
    void ExpectTextsApart(const dv::GameObject& root, const std::string& what) {
        std::vector<dv::UILabel*> labels;
        const std::vector<dv::UIWidget*> widgets = ActiveWidgets(root);
        for (dv::UIWidget* widget : widgets) {
            if (auto* label = dynamic_cast<dv::UILabel*>(widget);
                label != nullptr && !label->text.empty() && !Hidden(*label, widgets)) {
                labels.push_back(label);
            }
        }
        for (size_t i = 0; i < labels.size(); ++i) {
            for (size_t j = i + 1; j < labels.size(); ++j) {
                const dv::Rect2D a = camera().ScreenRect(*labels[i]);
                const dv::Rect2D b = camera().ScreenRect(*labels[j]);
                EXPECT_FALSE(Overlaps(a, b, 1.0f))
                    << what << ": " << PathOf(labels[i]->gameObject(), root) << " \"" << labels[i]->text
                    << "\" overlaps " << PathOf(labels[j]->gameObject(), root) << " \"" << labels[j]->text
                    << "\"";
            }
        }
    }

    // Both checks a shown screen must pass: on the screen, and no texts over each other.
    void ExpectLaidOut(const dv::GameObject& root, const std::string& what, const std::string& exempt = "") {
        ExpectFits(root, what, exempt);
        ExpectTextsApart(root, what);
    }

    // Destroys a shown layout and lets the frame end, so the next case starts on an empty screen.
    void Dismiss(dv::GameObject* root) {
        dv::Destroy(root);
        world.Step();
    }

    dvtest::TestWorld world;
    std::unique_ptr<dv::SettingsStore> settings = dv::SettingsStore::OpenInMemory();
};

// ---- the cases -----------------------------------------------------------------------------------

TEST_F(LayoutTest, EveryLayoutOpensQuietlyWithTheChildrenTheGameLooksUp) {
    for (const LayoutCase& layout : Layouts()) {
        SCOPED_TRACE(layout.path);
        world.log().Clear();
        dv::GameObject* root = Show(layout);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(world.log().CountLevel(dv::LogLevel::Warning) + world.log().CountLevel(dv::LogLevel::Error),
                  0)
            << world.log().Dump();
        // The promotion panel is a panel too, placed by its own code rather than opened.
        const bool panel = layout.screen || std::string(layout.path) == "CPI_UI/CpiPanel";
        EXPECT_EQ(root->GetComponent<UIBasePanel>() != nullptr, panel);
        for (const Need& need : layout.needs) {
            dv::GameObject* child = *need.path == '\0' ? root : UIBasePanel::Find(root, need.path);
            ASSERT_NE(child, nullptr) << "missing " << need.path;
            EXPECT_TRUE(HasKind(*child, need.kind))
                << need.path << " lacks its component (kind " << static_cast<int>(need.kind) << ")";
            EXPECT_EQ(child->ActiveSelf(), need.active) << need.path;
        }
        Dismiss(root);
    }
}

TEST_F(LayoutTest, ScreensCarryThePanelSettingsOfTheirRole) {
    struct Settings {
        const char* path;
        Type type;
        Option option;
        int depth;
        bool popup;
    };
    // Screens of the flow sit in the Default container; dialogs opened over them are popups a
    // little nearer; the message box and the busy screen hold other screens back until they are
    // dismissed (System). The gift sits in front of the title without holding it back (Free): the
    // title must start the game scene's load behind it.
    const Settings cases[] = {
        {"TitlePanel", Type::Default, Option::Immediately, 0, false},
        {"FreeCharacterPanel", Type::Free, Option::Immediately, 0, true},
        {"InGameReadyPanel", Type::Default, Option::Immediately, 0, false},
        {"OptionPanel", Type::Default, Option::Immediately, 20, true},
        {"CostumeUnlockPanel", Type::Default, Option::Immediately, 20, true},
        // In front of the world markers, which sit under the UI camera at their projected depth.
        {"InGameHudPanel", Type::Default, Option::Immediately, 2500, false},
        {"ResultPanel", Type::Default, Option::Immediately, 0, false},
        {"FailPanel", Type::Default, Option::Immediately, 0, false},
        {"PopupPanel", Type::System, Option::Immediately, 0, true},
        {"LoadingPanel", Type::System, Option::Ignore, 0, false},
    };
    for (const Settings& c : cases) {
        SCOPED_TRACE(c.path);
        auto* tpl = dv::Resources::Load<dv::Template>(std::string("UI/") + c.path);
        ASSERT_NE(tpl, nullptr);
        dv::GameObject* copy = dv::Instantiate(*tpl);
        auto* panel = copy->GetComponent<UIBasePanel>();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->UIType, c.type);
        EXPECT_EQ(panel->ShowOption, c.option);
        EXPECT_EQ(panel->Depth, c.depth);
        EXPECT_EQ(panel->Popup, c.popup);
        EXPECT_EQ(panel->ZThickness, 10);
        EXPECT_FALSE(panel->NotClear);
        EXPECT_TRUE(panel->Managed);
        dv::Destroy(copy);
    }
}

TEST_F(LayoutTest, TouchAreasAreAThumbTallOnTheSmallestPhone) {
    for (const LayoutCase& layout : Layouts()) {
        SCOPED_TRACE(layout.path);
        dv::GameObject* root = Show(layout);
        ASSERT_NE(root, nullptr);
        std::vector<dv::UIBoxCollider*> areas;
        root->GetComponentsInChildren(areas, true); // the item and continue buttons wait inactive
        for (dv::UIBoxCollider* area : areas) {
            const dv::Rect2D r = camera().ScreenRect(*area);
            EXPECT_GE(r.height, 88.0f) << PathOf(area->gameObject(), *root);
            EXPECT_GE(r.width, 88.0f) << PathOf(area->gameObject(), *root);
        }
        Dismiss(root);
    }
}

TEST_F(LayoutTest, NothingRunsOffTheScreenOrOverlapsOnEitherPhone) {
    for (const PhoneSize phone : kPhones) {
        SetPhone(phone);
        for (const LayoutCase& layout : Layouts()) {
            const std::string what = std::string(layout.path) + At(phone);
            dv::GameObject* root = Show(layout);
            ASSERT_NE(root, nullptr) << what;
            // The lowered costume drawer hangs below the screen on purpose; the next case raises it.
            ExpectLaidOut(*root, what, "SkinGroup/SkinListGroup");
            Dismiss(root);
        }
    }
}

// The states the game puts the screens in: the drawer raised with costumes in it, the ranking
// filled with every leader, the countdown and both item buttons showing.
TEST_F(LayoutTest, FilledScreensStillFitOnEitherPhone) {
    for (const PhoneSize phone : kPhones) {
        SetPhone(phone);
        const std::string size = At(phone);
        {
            dv::GameObject* ready = UIMgr::Open("InGameReadyPanel");
            ASSERT_NE(ready, nullptr);
            world.Step();
            UIBasePanel::Find(ready, "MainGroup")->SetActive(false);
            dv::GameObject* drawer = UIBasePanel::Find(ready, "SkinGroup");
            drawer->transform().SetLocalPosition(drawer->GetComponent<dv::TweenPosition>()->to);
            UIBasePanel::Find(ready, "SkinGroup/SkinCloseButton")->SetActive(true);
            auto* grid = UIBasePanel::Find<dv::UIGrid>(ready, "SkinGroup/SkinListGroup/ScrollView/Grid");
            auto* entry = dv::Resources::Load<dv::Template>("UI/CostumeObject");
            ASSERT_TRUE(grid != nullptr && entry != nullptr);
            std::vector<dv::GameObject*> entries;
            for (int i = 0; i < 6; ++i) {
                entries.push_back(dv::Instantiate(*entry, &grid->transform()));
            }
            grid->Reposition();
            world.Step(2);
            ExpectLaidOut(*ready, "the raised drawer" + size);
            for (size_t i = 0; i < entries.size(); ++i) {
                for (size_t j = i + 1; j < entries.size(); ++j) {
                    EXPECT_FALSE(Overlaps(
                        camera().ScreenRect(*entries[i]->GetComponentInChildren<dv::UISprite>()),
                        camera().ScreenRect(*entries[j]->GetComponentInChildren<dv::UISprite>()), 1.0f))
                        << "costume entries " << i << " and " << j << size;
                }
            }
            // The show button stays reachable over the raised list, and the close look covers it.
            auto* show = UIBasePanel::Find<dv::UIBoxCollider>(ready, "SkinGroup/ShowButton");
            const dv::Rect2D showRect = camera().ScreenRect(*show);
            const dv::Vector2 centre{showRect.x + showRect.width / 2, showRect.y + showRect.height / 2};
            EXPECT_EQ(dv::UICamera::Raycast(centre), &show->gameObject()) << size;
            Dismiss(ready);
        }
        {
            dv::GameObject* result = UIMgr::Open("ResultPanel");
            ASSERT_NE(result, nullptr);
            auto* grid = UIBasePanel::Find<dv::UIGrid>(result, "Window/Grid");
            auto* row = dv::Resources::Load<dv::Template>("UI/RankObject");
            ASSERT_TRUE(grid != nullptr && row != nullptr);
            dv::GameObject* last = nullptr;
            for (int i = 0; i < 8; ++i) {
                last = dv::Instantiate(*row, &grid->transform());
            }
            grid->Reposition();
            world.Step(40);
            ExpectLaidOut(*result, "eight result rows" + size);
            const dv::Rect2D lastRow =
                camera().ScreenRect(*UIBasePanel::Find<dv::UISprite>(last, "BackSprite"));
            const dv::Rect2D button =
                camera().ScreenRect(*UIBasePanel::Find<dv::UISprite>(result, "ContinueButton"));
            EXPECT_GT(lastRow.y, button.Top()) << "the last row runs into the continue button" << size;
            Dismiss(result);
        }
        // Screens whose waiting children the game switches on.
        struct Revealed {
            const char* layout;
            std::vector<const char*> shown;
            const char* what;
        };
        const Revealed revealed[] = {
            {"InGameHudPanel",
             {"LimitGroup", "BottomMoveSprite/ItemButton_1", "BottomMoveSprite/ItemButton_2"},
             "the HUD's last seconds"},
            {"FailPanel", {"ContinueButton"}, "the failure's continue button"},
        };
        for (const Revealed& r : revealed) {
            dv::GameObject* root = UIMgr::Open(r.layout);
            ASSERT_NE(root, nullptr) << r.layout;
            for (const char* path : r.shown) {
                dv::GameObject* child = UIBasePanel::Find(root, path);
                ASSERT_NE(child, nullptr) << r.layout << " " << path;
                child->SetActive(true);
            }
            world.Step(40);
            ExpectLaidOut(*root, r.what + size);
            Dismiss(root);
        }
    }
}

// The longest texts the game writes into each label stay on the screen and legible.
TEST_F(LayoutTest, TheLongestRunTimeTextsStayLegible) {
    struct LongText {
        const char* layout;
        const char* label;
        const char* text;
    };
    const LongText cases[] = {
        {"InGameHudPanel", "TopMoveSprite/ItemStatusLabel", "[Item will be created after 120 seconds]"},
        {"InGameHudPanel", "TopMoveSprite/KillGroup/KillLabel", "KILLS : 9999"},
        {"InGameHudPanel", "TopMoveSprite/TimeLabel", "02:00"},
        {"InGameHudPanel", "LimitGroup/LimitLabel", "00:05"},
        {"InGameReadyPanel", "MainGroup/BestScoreSprite/CountLabel", "X9999"},
        {"InGameReadyPanel", "MainGroup/ExpGroup/RankLabel", "30RANK"},
        {"TitlePanel", "InfoLabel", "좀비들이 출근하는 중입니다................"},
        {"OptionPanel", "Window/SoundButton/Label", "Sound Off"},
        {"OptionPanel", "Window/VibrationButton/Label", "Vibration Off"},
        {"CostumeUnlockPanel", "Window/LevelLabel", "Level 30"},
        {"FailPanel", "Window/LevelLabel", "level 30"},
        {"PopupPanel", "Window/InfoLabel",
         "좀비가 너무 많아서 잠시 쉬어 갑니다. 잠시 후에 다시 시도해 주세요."},
        {"RankObject", "NicknameLabel", "Captain Ooze"},
        {"RankObject", "CountLabel", "x9999"},
        {"RankObject", "RankLabel", "8"},
        {"CostumeObject", "Lock/LimitLabel", "30 RANK"},
        {"ChildCountUI", "Label", "999(99M)"},
        {"ChildCountUI", "NameLabel", "Captain Ooze"},
        {"ItemPosUI", "Body/Label", "ITEM(99M)"},
        {"GetChildUI", "Popup/Label", "+99"},
    };
    for (const PhoneSize phone : kPhones) {
        SetPhone(phone);
        for (const LongText& c : cases) {
            const std::string what = std::string(c.layout) + " " + c.label + At(phone);
            const auto layout = std::find_if(Layouts().begin(), Layouts().end(), [&](const LayoutCase& l) {
                return std::string(l.path) == c.layout;
            });
            ASSERT_NE(layout, Layouts().end());
            dv::GameObject* root = Show(*layout);
            ASSERT_NE(root, nullptr) << what;
            dv::GameObject* holder = UIBasePanel::Find(root, c.label);
            ASSERT_NE(holder, nullptr) << what;
            holder->SetActive(true);
            for (dv::Transform* t = holder->transform().Parent(); t != nullptr && t != &root->transform();
                 t = t->Parent()) {
                t->gameObject().SetActive(true);
            }
            auto* label = holder->GetComponent<dv::UILabel>();
            label->text = c.text;
            world.Step(2);
            EXPECT_GE(label->FinalFontSize(), kMinLegibleSize) << what;
            const dv::Vector2 printed = label->PrintedSize();
            EXPECT_LE(printed.x, label->width + 1) << what;
            EXPECT_LE(printed.y, label->height + 1) << what;
            ExpectFits(*root, what, "SkinGroup/SkinListGroup");
            Dismiss(root);
        }
    }
}

// Run by ctest after the launcher has taken a --show-ui screenshot of the ready screen: the
// picture must show the screen's green start line and tab over the dark city, not the city alone.
TEST(LayoutScreenshot, ShowsTheLayoutOverTheCity) {
    const char* path = std::getenv("DV_LAYOUT_SCREENSHOT");
    if (path == nullptr || *path == '\0') {
        GTEST_SKIP()
            << "checks the picture of Launcher.ShowUiScreenshotOfTheReadyScreen; ctest runs it from there";
    }
    const auto bytes = dv::Resources::ReadFile(path);
    ASSERT_TRUE(bytes.has_value()) << path;
    const auto image = dv::Image::Decode(*bytes);
    ASSERT_TRUE(image.has_value()) << path;
    ASSERT_EQ(image->Width(), 540);
    ASSERT_EQ(image->Height(), 960);
    // The layouts' green (#8BE33B) and its shades on buttons, against a city of greys.
    int green = 0;
    int total = 0;
    for (int y = 0; y < image->Height(); y += 2) {
        for (int x = 0; x < image->Width(); x += 2) {
            const uint8_t* p = image->At(x, y);
            ++total;
            if (p[1] > 150 && p[1] > p[0] + 40 && p[1] > p[2] + 80) {
                ++green;
            }
        }
    }
    EXPECT_GT(green, total / 100) << "the layout's green covers only " << green << " of " << total
                                  << " pixels";
}

} // namespace
