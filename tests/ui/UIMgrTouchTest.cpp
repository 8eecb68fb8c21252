// Real touches through the UI camera reach the panel the manager put nearest the camera, and the
// shipped root, busy indicator and toast work as layouts.
#include "platform/core/Input.h"
#include "platform/ui/UICamera.h"
#include "platform/ui/UIEventListener.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"
#include "tests/ui/UITestSupport.h"
#include "ui/ToastMessagePanel.h"

namespace {

using uitest::Names;
using uitest::ProbePanel;
using uitest::ReadShipped;
using Type = UIMgr::UIType;
using Option = UIMgr::ShowOption;

// Sends simulated taps at the centre of the screen and checks which panel's button counted them,
// then checks the shipped busy indicator and toast. The tap tests write their own panel layouts,
// open them by name, attach a counter to each button and tap. The indicator and toast come from
// shipped files, which the constructor copies into the temporary resources folder before a test
// body runs. Counters add up over a whole test, so each expected number includes the earlier taps.
class UIMgrTouchTest : public uitest::UIMgrFixture {
protected:
    // The base fixture has already registered the component types and written the UI root, so only
    // the files these tests need on top are copied here.
    UIMgrTouchTest() {
        // The shipped layouts and what they draw with.
        for (const char* file : {"UI/IndicatorPanel.prefab", "UI/ToastMessagePanel.prefab", "UI/Atlas.json",
                                 "UI/Atlas_image.png", "Fonts/NanumGothicBold.ttf"}) {
            res.Write(file, ReadShipped(file));
        }
    }

    // A full-screen button under the panel, counting its clicks.
    static std::string Button() {
        return R"({"name": "Button", "layer": "UILayer", "components": [
                    {"type": "UIWidget", "width": 400, "height": 400},
                    {"type": "UIBoxCollider", "size": [400, 400, 0]}]})";
    }
    // `panel` must not be null, as it is dereferenced at once. The handler and the caller share
    // one heap integer owned by `counters`, so its address stays good when that vector grows. If
    // the layout has no "Button", the expectation fails but a counter is still returned, and it
    // stays at 0.
    int* CountClicks(ProbePanel* panel) {
        auto counter = std::make_unique<int>(0);
        int* raw = counter.get();
        dv::GameObject* button = UIBasePanel::Find(&panel->gameObject(), "Button");
        EXPECT_NE(button, nullptr);
        if (button != nullptr) {
            dv::UIEventListener::Get(*button).onClick.Add([raw] { ++*raw; });
        }
        counters.push_back(std::move(counter));
        return raw;
    }
    // Runs the frames that deliver the tap before returning, so callers can read the counters
    // straight away.
    void TapCentre() {
        world.input().Tap(Centre());
        world.Step(3);
    }
    // The casts come before the division so that an odd size keeps its half pixel: a width of 721
    // gives 360.5, not 360.
    static dv::Vector2 Centre() {
        return dv::Vector2(static_cast<float>(dv::Screen::Width()) / 2,
                           static_cast<float>(dv::Screen::Height()) / 2);
    }

    std::vector<std::unique_ptr<int>> counters;
};

TEST_F(UIMgrTouchTest, ATapOnAButtonCoveredByANearerPanelGoesToTheNearerOne) {
    WritePanel("BackPanel", Type::Default, Option::Immediately, "", Button());
    WritePanel("FrontPanel", Type::Default, Option::Immediately, "", Button());
    ProbePanel* back = OpenAndStep("BackPanel");
    ProbePanel* front = OpenAndStep("FrontPanel");
    int* backClicks = CountClicks(back);
    int* frontClicks = CountClicks(front);
    // A smaller z is nearer the camera. This confirms the panel opened second was placed in front,
    // which the click counts below rely on.
    ASSERT_LT(front->transform().LocalPosition().z, back->transform().LocalPosition().z);

    TapCentre();
    EXPECT_EQ(*frontClicks, 1);
    EXPECT_EQ(*backClicks, 0);
    EXPECT_EQ(dv::UICamera::LastTouchPosition(), Centre());

    // Bringing the back panel to the front of the list does not move it in depth...
    back->Show();
    TapCentre();
    // The count runs on from the first tap, so 2 means this tap also went to the front panel
    // although `back` was shown last.
    EXPECT_EQ(*frontClicks, 2);
    EXPECT_EQ(*backClicks, 0);

    // ...but once the front one is hidden, the tap reaches the one behind.
    front->Hide();
    TapCentre();
    EXPECT_EQ(*frontClicks, 2);
    EXPECT_EQ(*backClicks, 1);
}

TEST_F(UIMgrTouchTest, ASystemPanelIsInFrontOfEveryDefaultPanel) {
    // The default panel gets a large Depth and the system panel none, so the test would fail if
    // Depth could lift a panel above another type.
    WritePanel("Screen", Type::Default, Option::Ignore, "\"Depth\": 500", Button());
    WritePanel("Dialog", Type::System, Option::Ignore, "", Button());
    ProbePanel* screen = OpenAndStep("Screen");
    ProbePanel* dialog = OpenAndStep("Dialog");
    int* screenClicks = CountClicks(screen);
    int* dialogClicks = CountClicks(dialog);
    TapCentre();
    EXPECT_EQ(*dialogClicks, 1);
    EXPECT_EQ(*screenClicks, 0);
}

TEST_F(UIMgrTouchTest, TheBusyIndicatorSpinsOverEverythingAndSwallowsTaps) {
    WritePanel("Menu", Type::Default, Option::Immediately, "", Button());
    ProbePanel* menu = OpenAndStep("Menu");
    int* clicks = CountClicks(menu);

    mgr().ShowIndicatorPanel(true);
    dv::GameObject* indicator = mgr()._IndicatorPanel.Get();
    ASSERT_NE(indicator, nullptr);
    EXPECT_TRUE(indicator->ActiveSelf());
    // The indicator hangs directly under the system object with no offset of its own, so it takes
    // its place in depth from that parent.
    EXPECT_EQ(indicator->transform().Parent(), &mgr().uiSystemObj->transform());
    EXPECT_EQ(indicator->transform().LocalPosition(), dv::Vector3(0, 0, 0));
    auto* spinner = UIBasePanel::Find<dv::UISprite>(indicator, "Spinner");
    ASSERT_NE(spinner, nullptr);
    EXPECT_NE(spinner->CurrentSprite(), nullptr) << "the spinner's picture is in the atlas";
    // A copy taken before the frames run; the angle between it and the later rotation shows that
    // the sprite turns by itself.
    const dv::Quaternion before = spinner->transform().LocalRotation();
    world.Step(5);
    EXPECT_GT(dv::Quaternion::Angle(before, spinner->transform().LocalRotation()), 1.0f);

    TapCentre();
    EXPECT_EQ(*clicks, 0) << "the indicator takes the tap";

    mgr().ShowIndicatorPanel(false);
    EXPECT_FALSE(indicator->ActiveSelf());
    TapCentre();
    // The same button counts a tap once the indicator is hidden, which shows the 0 above came from
    // the indicator and not from a dead button.
    EXPECT_EQ(*clicks, 1);

    mgr().ShowIndicatorPanel(true);
    EXPECT_EQ(mgr()._IndicatorPanel.Get(), indicator) << "made once";
    EXPECT_TRUE(indicator->ActiveSelf());
}

TEST_F(UIMgrTouchTest, AToastShowsItsTextOverThePanelsAndGoesAway) {
    WritePanel("Menu", Type::Default, Option::Immediately);
    mgr().ShowToastMessagePanel("저장되었습니다");
    world.Step();
    dv::GameObject* toastGO = UIMgr::GetUI("ToastMessagePanel");
    ASSERT_NE(toastGO, nullptr);
    auto* toast = toastGO->GetComponent<ToastMessagePanel>();
    ASSERT_NE(toast, nullptr);
    auto* label = UIBasePanel::Find<dv::UILabel>(toastGO, "Background/Message");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "저장되었습니다");
    EXPECT_EQ(toastGO->transform().Parent(), &mgr().UICameraObject()->transform());

    // It holds nothing back and stays out of navigation.
    ProbePanel* menu = OpenAndStep("Menu");
    EXPECT_TRUE(menu->gameObject().ActiveSelf());
    EXPECT_EQ(mgr().GetFirstUI(), menu);

    // A second message replaces the text and starts the time again.
    world.StepSeconds(1.5);
    mgr().ShowToastMessagePanel("두 번째");
    // The second message must reuse the object on screen. `label` was looked up from the first one
    // and is read again below.
    EXPECT_EQ(UIMgr::GetUI("ToastMessagePanel"), toastGO);
    EXPECT_EQ(label->text, "두 번째");
    // By the next check 2.5 seconds have passed since the first message but only 1.0 since the
    // second. The toast is gone after 2.2 seconds from the second, so still being there at 2.5
    // from the first proves the time was restarted.
    world.StepSeconds(1.0);
    EXPECT_NE(UIMgr::GetUI("ToastMessagePanel"), nullptr);
    world.StepSeconds(1.2);
    EXPECT_EQ(UIMgr::GetUI("ToastMessagePanel"), nullptr);
    EXPECT_EQ(Showing(), Names{"Menu"});
}

TEST_F(UIMgrTouchTest, AToastWithoutTextIsLoggedAndShownEmpty) {
    // Opened by name to pass a number where the toast expects its text. The panel must still open,
    // log one warning and leave the label empty.
    UIMgr::Open("ToastMessagePanel", {42});
    world.Step();
    dv::GameObject* toastGO = UIMgr::GetUI("ToastMessagePanel");
    ASSERT_NE(toastGO, nullptr);
    EXPECT_EQ(world.log().CountContaining(dv::LogLevel::Warning, "ToastMessagePanel"), 1);
    EXPECT_EQ(UIBasePanel::Find<dv::UILabel>(toastGO, "Background/Message")->text, "");
}

} // namespace
