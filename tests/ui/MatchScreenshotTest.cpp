// Pictures of the match screens, drawn offscreen (EGL, Mesa on the build machines) the way the
// game draws its UI, and looked at: the ready screen, the HUD over a running match's markers and
// the filled ranking. Each must show a spread of colours, and each text the game writes must be
// drawn, in its own colour, where the layout puts it, in front of anything else there. The
// pictures are saved under match-screens/ in the test folder of the build tree.
//
// MatchScreenshot.*File tests look at pictures the launcher took of a real run instead; ctest
// hands them the file through an environment variable and they skip without one.
#include "foundation/ResourceMgr.h"
#include "platform/assets/Resources.h"
#include "platform/render/EglOffscreen.h"
#include "platform/render/Gl2DRenderer.h"
#include "platform/render/Image.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UISystem.h"
#include "tests/ui/MatchScreensKit.h"
#include "ui/InGameHudPanel.h"
#include "ui/InGameReadyPanel.h"
#include "ui/RankObject.h"
#include "ui/ResultPanel.h"
#include "ui/UIBasePanel.h"
#include "ui/markers/ChildCountUI.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace {

using dv::Vector3;

constexpr int kWidth = 540;
constexpr int kHeight = 960;

// Distinct colours at 4 bits a channel, sampling every other pixel.
size_t ColourSpread(const dv::Image& image) {
    std::set<int> buckets;
    for (int y = 0; y < image.Height(); y += 2) {
        for (int x = 0; x < image.Width(); x += 2) {
            const uint8_t* p = image.At(x, y);
            buckets.insert((p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4));
        }
    }
    return buckets.size();
}

// Pixels inside `rect` (screen pixels, bottom-left origin) within `tolerance` of `colour`.
int CountNear(const dv::Image& image, const dv::Rect2D& rect, const dv::Color& colour, int tolerance) {
    const int target[3] = {static_cast<int>(std::lround(colour.r * 255)),
                           static_cast<int>(std::lround(colour.g * 255)),
                           static_cast<int>(std::lround(colour.b * 255))};
    int count = 0;
    const int x0 = std::max(0, static_cast<int>(rect.x));
    const int x1 = std::min(image.Width() - 1, static_cast<int>(rect.Right()));
    const int y0 = std::max(0, static_cast<int>(rect.y));
    const int y1 = std::min(image.Height() - 1, static_cast<int>(rect.Top()));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const uint8_t* p = image.At(x, image.Height() - 1 - y);
            if (std::abs(p[0] - target[0]) <= tolerance && std::abs(p[1] - target[1]) <= tolerance &&
                std::abs(p[2] - target[2]) <= tolerance) {
                ++count;
            }
        }
    }
    return count;
}

// The average colour inside `rect`.
dv::Color Average(const dv::Image& image, const dv::Rect2D& rect) {
    double sum[3] = {0, 0, 0};
    int n = 0;
    for (int y = std::max(0, static_cast<int>(rect.y));
         y < std::min(image.Height(), static_cast<int>(rect.Top())); ++y) {
        for (int x = std::max(0, static_cast<int>(rect.x));
             x < std::min(image.Width(), static_cast<int>(rect.Right())); ++x) {
            const uint8_t* p = image.At(x, image.Height() - 1 - y);
            for (int c = 0; c < 3; ++c) {
                sum[c] += p[c];
            }
            ++n;
        }
    }
    if (n == 0) {
        return {};
    }
    return {static_cast<float>(sum[0] / n / 255), static_cast<float>(sum[1] / n / 255),
            static_cast<float>(sum[2] / n / 255), 1.0f};
}

float Distance(const dv::Color& a, const dv::Color& b) {
    return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b));
}

class MatchScreenshotTest : public screenskit::MatchScreensFixture {
protected:
    void SetUp() override {
        std::string why;
        gl = dv::EglOffscreen::Create(kWidth, kHeight, &why);
        if (gl == nullptr) {
            GTEST_SKIP() << "no offscreen OpenGL on this machine: " << why;
        }
        renderer = dv::Gl2DRenderer::Create();
        ASSERT_NE(renderer, nullptr);
        dv::Screen::SetSize(kWidth, kHeight);
        dv::UISystem::Get();
        world.Step();
    }

    // This frame's UI over a dark grey like the city's night streets, saved as `name`.png.
    dv::Image Shoot(const std::string& name) {
        dv::UISystem::BuildNow();
        gl->Clear(0.16f, 0.16f, 0.18f, 1.0f);
        const dv::Batch2D* batch = dv::UISystem::FrameBatch();
        EXPECT_NE(batch, nullptr);
        if (batch != nullptr) {
            renderer->Draw(*batch, dv::UISystem::FrameView().value_or(dv::Rect2D{-360, -640, 720, 1280}),
                           kWidth, kHeight);
        }
        dv::Image image = gl->ReadPixels();
        std::filesystem::create_directories("match-screens");
        image.WritePng("match-screens/" + name + ".png");
        return image;
    }

    // The label is on the screen and drawn there in its own colour.
    void ExpectDrawn(const dv::Image& image, const dv::UILabel* label, const std::string& what) {
        ASSERT_NE(label, nullptr) << what;
        const dv::Rect2D r = UICamera().ScreenRect(*label);
        EXPECT_TRUE(r.x >= -1 && r.y >= -1 && r.Right() <= kWidth + 1 && r.Top() <= kHeight + 1)
            << what << " off the screen";
        // A short text ("1") inks little of its box, so the share asked for is small.
        const int inked = CountNear(image, r, label->color, 40);
        EXPECT_GT(inked, std::max(8, static_cast<int>(r.width * r.height * 0.015f)))
            << what << " \"" << label->text << "\": only " << inked << " pixels of its colour in its box";
    }

    std::unique_ptr<dv::EglOffscreen> gl;
    std::unique_ptr<dv::Gl2DRenderer> renderer;
};

TEST_F(MatchScreenshotTest, TheReadyScreen) {
    Profile().Exp = 60; // rank 3, part way to 4
    Profile().PrevMaxChildCount = 158;
    AddLeader(0, Vector3::zero, 0);
    dv::GameObject* ready = UIMgr::Open("InGameReadyPanel");
    world.Step(30);
    const dv::Image image = Shoot("ready");
    EXPECT_GT(ColourSpread(image), 40u);
    ExpectDrawn(image, UIBasePanel::Find<dv::UILabel>(ready, "MainGroup/StartButton/Pulse/Label"),
                "the start line");
    ExpectDrawn(image, UIBasePanel::Find<dv::UILabel>(ready, "MainGroup/BestScoreSprite/CountLabel"),
                "best crowd");
    ExpectDrawn(image, UIBasePanel::Find<dv::UILabel>(ready, "MainGroup/ExpGroup/RankLabel"), "rank");
    EXPECT_EQ(UIBasePanel::Find<dv::UILabel>(ready, "MainGroup/ExpGroup/RankLabel")->text, "3RANK");
    // The experience bar is filled 15 of 35 from its left end: gold there, not at its right end.
    const auto* bar = UIBasePanel::Find<dv::UISprite>(ready, "MainGroup/ExpGroup/ExpSprite");
    const dv::Rect2D r = UICamera().ScreenRect(*bar);
    const dv::Rect2D left{r.x + 2, r.y + r.height * 0.3f, r.width * 0.3f, r.height * 0.4f};
    const dv::Rect2D right{r.x + r.width * 0.7f, r.y + r.height * 0.3f, r.width * 0.28f, r.height * 0.4f};
    EXPECT_GT(Distance(Average(image, left), Average(image, right)), 0.15f);
}

TEST_F(MatchScreenshotTest, TheHudOverTheMarkersOfARunningMatch) {
    Unit* user = AddLeader(0, Vector3::zero, 12);
    user->KillCount = 3;
    // Rivals far ahead and to the sides: their counters pin to the top edge, over the timer box.
    std::vector<ChildCountUI*> counters;
    const Vector3 places[] = {{0, 0, 15},  {-40, 30, 40},  {40, 30, 40},
                              {0, 40, 30}, {-30, -30, 10}, {30, -30, 10}};
    uint8_t team = 1;
    for (const Vector3& at : places) {
        AddLeader(team, at, 5 * team, "좀비 " + std::to_string(team));
        ++team;
    }
    for (const auto& ref : game->CreateUnits) {
        dv::GameObject* copy = ResourceMgr::Instantiate<dv::GameObject>("UI/ChildCountUI");
        copy->transform().SetParent(&UIMgr::instance()->UICameraObject()->transform(), false);
        auto* counter = copy->GetComponent<ChildCountUI>();
        counter->Init(ref.Get());
        counters.push_back(counter);
    }
    UserDataMgr::instance()->AddIngameItemCount(static_cast<uint8_t>(eItemType::Shield), 1, false);
    game->PlayTime = 75.0f;
    dv::GameObject* hud = UIMgr::Open("InGameHudPanel");
    world.Step(30);
    auto* panel = hud->GetComponent<InGameHudPanel>();
    {
        const dv::Image image = Shoot("hud");
        EXPECT_GT(ColourSpread(image), 40u);
        EXPECT_EQ(panel->TimeLabel->text, "01:15");
        ExpectDrawn(image, panel->TimeLabel.Get(), "the time, in front of the pinned counters");
        // The counters are drawn on the screen: the user's bare count among them.
        ExpectDrawn(image, counters.front()->Label.Get(), "the user's count");
        EXPECT_EQ(counters.front()->Label->text, "13");
        for (size_t i = 1; i < counters.size(); ++i) {
            ExpectDrawn(image, counters[i]->NameLabel.Get(), "a rival's name");
        }
    }
    // The last seconds: the countdown over the middle of the screen.
    game->PlayTime = 4.5f;
    world.Step(30);
    const dv::Image image = Shoot("hud_last_seconds");
    EXPECT_EQ(panel->TimeLabel->text, "00:04");
    ExpectDrawn(image, panel->TimeLabel.Get(), "the time, in front of the pinned counters");
    ExpectDrawn(image, panel->KillLabel.Get(), "the kills");
    ExpectDrawn(image, panel->LimitLabel.Get(), "the countdown");
    ExpectDrawn(image, panel->ItemStatusLabel.Get(), "the item line");
    EXPECT_TRUE(panel->ItemButton_1->ActiveSelf());
}

TEST_F(MatchScreenshotTest, TheRanking) {
    AddLeader(0, Vector3::zero, 40, "Player");
    const char* names[] = {"Puddle",     "Lost Sock", "좀비대장", "Duke Drool",
                           "Hollow Hal", "Rattles",   "Freeze"};
    for (int i = 0; i < 7; ++i) {
        AddLeader(static_cast<uint8_t>(i + 1), Vector3::zero, 70 - 9 * i, names[i]);
    }
    dv::GameObject* result = UIMgr::Open("ResultPanel");
    world.Step(40);
    const dv::Image image = Shoot("result");
    EXPECT_GT(ColourSpread(image), 40u);
    std::vector<RankObject*> rows = UIBasePanel::FindChildren<RankObject>(result);
    ASSERT_EQ(rows.size(), 8u);
    const RankObject* mine = nullptr;
    for (const RankObject* row : rows) {
        const std::string what = "row " + row->RankLabel->text;
        ExpectDrawn(image, row->RankLabel.Get(), what + " place");
        ExpectDrawn(image, row->NicknameLabel.Get(), what + " name");
        ExpectDrawn(image, row->CountLabel.Get(), what + " crowd");
        ExpectDrawn(image, row->StarCountLabel.Get(), what + " stars");
        if (row->BackSprite->spriteName == "Result_myranking_bg") {
            mine = row;
        }
    }
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->RankLabel->text, "5th");
    // The user's row stands out from the others.
    const dv::Rect2D own = UICamera().ScreenRect(*mine->BackSprite);
    const dv::Rect2D other = UICamera().ScreenRect(*rows.front()->BackSprite);
    const dv::Rect2D ownStrip{own.x + own.width * 0.45f, own.y + 4, 20, 8};
    const dv::Rect2D otherStrip{other.x + other.width * 0.45f, other.y + 4, 20, 8};
    EXPECT_GT(Distance(Average(image, ownStrip), Average(image, otherStrip)), 0.1f);
    // The first three have their medals drawn.
    const dv::Rect2D medal = UICamera().ScreenRect(*rows.front()->MedalSprite);
    EXPECT_GT(Distance(Average(image, medal), Average(image, otherStrip)), 0.1f);
    ExpectDrawn(image, UIBasePanel::Find<dv::UILabel>(result, "ContinueButton/Label"), "continue");
}

// ---- pictures of a real run, taken by the launcher ---------------------------------------------

void CheckLauncherShot(const char* variable, int minSpread) {
    const char* path = std::getenv(variable);
    if (path == nullptr || *path == '\0') {
        GTEST_SKIP() << "looks at the launcher's picture named by " << variable
                     << "; ctest runs it from there";
    }
    const auto bytes = dv::Resources::ReadFile(path);
    ASSERT_TRUE(bytes.has_value()) << path;
    const auto image = dv::Image::Decode(*bytes);
    ASSERT_TRUE(image.has_value()) << path;
    ASSERT_EQ(image->Width(), kWidth);
    ASSERT_EQ(image->Height(), kHeight);
    EXPECT_GT(ColourSpread(*image), static_cast<size_t>(minSpread)) << path;
    // The HUD's and the ranking's boxes are the layouts' night purple with bone text; a picture
    // of the city alone has neither at the top of the screen.
    const dv::Rect2D top{kWidth / 2.0f - 80, kHeight - 80, 160, 60};
    EXPECT_GT(CountNear(*image, top, {0xEF / 255.0f, 0xE5 / 255.0f, 0xCC / 255.0f, 1}, 40), 20)
        << "no bone-white text at the top centre of " << path;
}

TEST(MatchScreenshot, HudOverARunningMatchFile) {
    CheckLauncherShot("DV_HUD_SCREENSHOT", 60);
}

} // namespace
