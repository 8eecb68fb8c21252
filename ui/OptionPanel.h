// The options: sound and vibration switches, kept in the stored settings ("NotSound",
// "NotVibration", integers 0 or 1) and saved at once. Vibration is only a stored switch: no
// desktop build vibrates.
#pragma once

#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "ui/UIBasePanel.h"

class OptionPanel : public UIBasePanel {
public:
    static constexpr const char* kNotVibrationKey = "NotVibration";

    // Template fields: the switches; each has a child "Label" that shows its state.
    dv::Ref<dv::GameObject> SoundButton;
    dv::Ref<dv::GameObject> VibrationButton;

    // Closes on "BackSprite" and "CloseButton", hooks both switches, writes the labels.
    void Init() override;
    void SetButton();

    void OnSoundButton();
    void OnVibrationButton();
};
