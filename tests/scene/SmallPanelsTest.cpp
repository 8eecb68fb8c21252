/*
 * Opens the small panels through UIMgr and checks what they show, store and play. OpenPanel opens
 * a layout and runs one frame, Tap fires a button's click, and the checks then read labels, the
 * settings on disk or the sound manager. Closing a panel and starting music are looked at after a
 * frame has run, while the option switches must show and be saved straight away. The last test
 * uses a bare repeat button with no layout.
 */
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Quaternion.h"
#include "platform/ui/UIEventListener.h"
#include "platform/ui/UILabel.h"
#include "services/SoundMgr.h"
#include "tests/scene/SceneTestSupport.h"
#include "ui/LoadingPanel.h"
#include "ui/OptionPanel.h"
#include "ui/PopupPanel.h"
#include "ui/TitlePanel.h"
#include "ui/UIMgr.h"
#include "ui/UIRepeatButton.h"

#include <cmath>
#include <string>

namespace {

class SmallPanelsTest : public scenetest::SceneFixture {
protected:
    // Returns null after reporting a failure when the layout is missing, and also null when the
    // panel lacks a T, so callers assert on the result.
    template <class T> T* OpenPanel(const std::string& path, UIParams args = {}) {
        dv::GameObject* go = UIMgr::Open(path, std::move(args));
        if (go == nullptr) {
            ADD_FAILURE() << "no layout " << path;
            return nullptr;
        }
        world.Step();
        return go->GetComponent<T>();
    }

    static std::string LabelOf(const dv::Ref<dv::GameObject>& button) {
        auto* label = UIBasePanel::Find<dv::UILabel>(button.Get(), "Label");
        return label != nullptr ? label->text : "(no label)";
    }

    // Calls the click listener directly, so neither the input layer nor the button's place on
    // screen takes part.
    static void Tap(dv::GameObject& go) { dv::UIEventListener::Get(go).OnClick(); }
};

TEST_F(SmallPanelsTest, TheWaitingLineGrowsByADotEveryHalfSecond) {
    // On its own (no scene flow runs): the title still loads the tables and shows its line.
    auto* title = OpenPanel<TitlePanel>("TitlePanel");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(TitlePanel::_TitlePanel.Get(), title);
    ASSERT_TRUE(title->InfoLabel);
    const std::string line = "좀비들이 출근하는 중입니다.";
    EXPECT_EQ(title->InfoLabel->text, line);
    world.StepSeconds(2.0);
    // One dot per half second: 2.0 s adds four to the full stop the line already ends with.
    EXPECT_EQ(title->InfoLabel->text, line + "....");
    // A title shown again does not start a second line or a second load.
    title->Show();
    world.StepSeconds(0.5);
    EXPECT_EQ(title->InfoLabel->text, line + ".....");
}

TEST_F(SmallPanelsTest, OptionSwitchesTakeEffectAtOnceAndAreStored) {
    // A fresh install: sound on, vibration off.
    auto* options = OpenPanel<OptionPanel>("OptionPanel");
    ASSERT_NE(options, nullptr);
    ASSERT_TRUE(options->SoundButton && options->VibrationButton);
    EXPECT_EQ(LabelOf(options->SoundButton), "Sound On");
    EXPECT_EQ(LabelOf(options->VibrationButton), "Vibration Off");

    Tap(*options->VibrationButton);
    EXPECT_EQ(LabelOf(options->VibrationButton), "Vibration On");
    // This reads the disk through a second store while the game's own is still open, so the tap
    // itself must have flushed. Mind the two keys: 1 in NotVibration goes with vibration on, 1 in
    // NotSound with sound off.
    EXPECT_EQ(scenetest::StoredInt(world.DataDir(), "NotVibration"), 1) << "saved at once";

    SoundMgr* sound = SoundMgr::instance();
    // Music has to be playing first, or the check that the switch stops it would prove nothing.
    sound->PlayerBGM(0.0f);
    world.Step();
    ASSERT_TRUE(sound->BGMAudio);
    Tap(*options->SoundButton);
    EXPECT_EQ(LabelOf(options->SoundButton), "Sound Off");
    EXPECT_EQ(scenetest::StoredInt(world.DataDir(), "NotSound"), 1);
    EXPECT_FALSE(sound->BGMAudio) << "the music stops at once";
    sound->PlayerSound_GetItem();
    EXPECT_EQ(dv::AudioSystem::Get().PlayingCount(), 0) << "and so do the effects";

    Tap(*options->SoundButton);
    EXPECT_EQ(LabelOf(options->SoundButton), "Sound On");
    EXPECT_EQ(scenetest::StoredInt(world.DataDir(), "NotSound"), 0);
    world.Step();
    ASSERT_TRUE(sound->BGMAudio) << "switching sound on starts the music again";
    EXPECT_TRUE(sound->BGMAudio->IsPlaying());

    // Both close buttons close the panel.
    for (const char* closer : {"BackSprite", "Window/CloseButton"}) {
        auto* again = OpenPanel<OptionPanel>("OptionPanel");
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(LabelOf(again->VibrationButton), "Vibration On") << "the stored switch";
        Tap(*UIBasePanel::Find(&again->gameObject(), closer));
        world.Step();
        EXPECT_EQ(UIMgr::GetUI("OptionPanel"), nullptr) << closer;
    }
}

TEST_F(SmallPanelsTest, TheTitleStartsSilentWithSoundOff) {
    dv::Settings::SetInt("NotSound", 1);
    ASSERT_NE(OpenPanel<TitlePanel>("TitlePanel"), nullptr);
    world.Step(5);
    EXPECT_FALSE(SoundMgr::instance()->BGMAudio);
}

TEST_F(SmallPanelsTest, ThePopupShowsItsMessageAndClosesOnOk) {
    auto* popup = OpenPanel<PopupPanel>("PopupPanel", {std::string("저장되었습니다.")});
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->InfoLabel && popup->OkButton);
    EXPECT_EQ(popup->InfoLabel->text, "저장되었습니다.");
    Tap(*popup->OkButton);
    world.Step();
    EXPECT_EQ(UIMgr::GetUI("PopupPanel"), nullptr);
}

TEST_F(SmallPanelsTest, TheLoadingSpriteTurnsADegreeAFrame) {
    auto* loading = OpenPanel<LoadingPanel>("LoadingPanel");
    ASSERT_NE(loading, nullptr);
    ASSERT_TRUE(loading->LoadingSprite);
    const dv::Quaternion before = loading->LoadingSprite->LocalRotation();
    world.Step(90);
    const dv::Quaternion turned = before * dv::Quaternion::Euler(0.0f, 0.0f, -90.0f);
    const dv::Quaternion now = loading->LoadingSprite->LocalRotation();
    // For unit quaternions this is the cosine of half the angle between the two rotations; fabs is
    // there because q and -q are the same rotation. Within 1e-3 of 1 allows about 5 degrees, while
    // a quarter turn the wrong way would give 0.
    const float dot = std::fabs(now.x * turned.x + now.y * turned.y + now.z * turned.z + now.w * turned.w);
    EXPECT_NEAR(dot, 1.0f, 1e-3f) << "90 frames turn it a quarter about -z";
}

TEST_F(SmallPanelsTest, TheRepeatButtonRepeatsOnRealTimeWhileHeld) {
    auto* button = dv::GameObject::Create("Repeat")->AddComponent<UIRepeatButton>();
    button->interval = 0.1f;
    int repeats = 0;
    button->onPressing.Add([&repeats] { ++repeats; });
    world.Step();
    dv::Time::SetTimeScale(0.0f); // the game stands still; the repeat does not
    button->OnPress(true);
    EXPECT_EQ(repeats, 1) << "the first event fires at once";
    // Five intervals of 0.1 s fit in here, so with the first event six is the most; the lower
    // bound leaves room for frame rounding.
    world.Step(30); // half a second of real time
    EXPECT_GE(repeats, 4);
    EXPECT_LE(repeats, 6);
    button->OnPress(false);
    const int held = repeats;
    world.Step(30);
    EXPECT_EQ(repeats, held) << "nothing once released";

    button->firstEvent = false;
    button->OnPress(true);
    EXPECT_EQ(repeats, held) << "without the first event, only the repeats";
    // 7 frames are about 0.117 s, past one interval and short of two, so exactly one repeat is
    // due.
    world.Step(7);
    EXPECT_EQ(repeats, held + 1);
    // The time scale is not the button's own, so it is put back before the test ends.
    dv::Time::SetTimeScale(1.0f);
}

} // namespace
