/*
 * Switches sound and vibration by flipping a 0 or 1 kept in Settings. A tap stores the flipped
 * value, saves it and then calls SetButton, which reads the settings back, so the labels follow
 * what is stored. The sound key is a negative: 1 means muted.
 */
#include "ui/OptionPanel.h"

#include "platform/io/Settings.h"
#include "platform/ui/UIEventListener.h"
#include "platform/ui/UILabel.h"
#include "services/SoundMgr.h"

namespace {
dv::UILabel* LabelOf(const dv::Ref<dv::GameObject>& button) {
    return UIBasePanel::Find<dv::UILabel>(button.Get(), "Label");
}

// 0 becomes 1, anything else 0.
int Flipped(const char* key) {
    // A key that was never stored reads as 0, so the first tap stores 1.
    return dv::Settings::GetInt(key, 0) == 0 ? 1 : 0;
}
} // namespace

void OptionPanel::Init() {
    UIBasePanel::Init();
    for (const char* name : {"BackSprite", "CloseButton"}) {
        if (dv::GameObject* closer = UIMgr::FindElement(&gameObject(), name)) {
            dv::UIEventListener::Get(*closer).onClick.Add([this] { Close(); });
        }
    }
    if (dv::GameObject* sound = SoundButton.Get()) {
        dv::UIEventListener::Get(*sound).onClick.Add([this] { OnSoundButton(); });
    }
    if (dv::GameObject* vibration = VibrationButton.Get()) {
        dv::UIEventListener::Get(*vibration).onClick.Add([this] { OnVibrationButton(); });
    }
    // Replaces the template's label texts with the stored state before the first tap.
    SetButton();
}

void OptionPanel::SetButton() {
    if (dv::UILabel* sound = LabelOf(SoundButton)) {
        sound->text = dv::Settings::GetInt(SoundMgr::kNotSoundKey, 0) != 0 ? "Sound Off" : "Sound On";
    }
    // A stored 1 reads "Vibration On", the other way round from sound: players know the labels.
    if (dv::UILabel* vibration = LabelOf(VibrationButton)) {
        vibration->text = dv::Settings::GetInt(kNotVibrationKey, 0) == 1 ? "Vibration On" : "Vibration Off";
    }
}

void OptionPanel::OnSoundButton() {
    dv::Settings::SetInt(SoundMgr::kNotSoundKey, Flipped(SoundMgr::kNotSoundKey));
    dv::Settings::Save();
    SetButton();
    SoundMgr* sound = SoundMgr::instance();
    // The setting is already stored and shown by now; only the playback needs the sound manager.
    if (sound == nullptr) {
        return;
    }
    // Reads the value just flipped: 1 stops the music, 0 starts it again.
    if (dv::Settings::GetInt(SoundMgr::kNotSoundKey, 0) == 1) {
        sound->StopBGN();
    } else {
        sound->PlayerBGM(0.0f);
    }
}

void OptionPanel::OnVibrationButton() {
    dv::Settings::SetInt(kNotVibrationKey, Flipped(kNotVibrationKey));
    dv::Settings::Save();
    SetButton();
}
