// The recruit pop-up: "+" and the number of recruits, where a leader recruited near the user.
// It stays where the recruit stood (CenterPos), plays its rise and grow tweens and hides after
// HideDelay (1 s). The match makes twenty from "UI/GetChildUI"; recruitment takes the first
// inactive one and calls Init, or shows none when all are busy.
#pragma once

#include "platform/core/Ref.h"
#include "ui/markers/WorldPopupUI.h"

#include <cstdint>

namespace dv {
class GameObject;
class UILabel;
} // namespace dv

class Unit;

class GetChildUI : public WorldPopupUI {
public:
    static constexpr float kShowSeconds = 1.0f;
    static dv::Vector3 UI_Center_Pos;

    GetChildUI() : WorldPopupUI(UI_Center_Pos, s_centreTaken, kShowSeconds) {}

    dv::Ref<dv::UILabel> Label; // template reference

    dv::Ref<dv::GameObject> ParentUnit; // the recruited object

    // `_Unit` plays no part (callers pass none).
    void Init(Unit* _Unit, dv::GameObject* Target, uint32_t count);

    static void TakeScreenCentre();

private:
    static bool s_centreTaken;
    int64_t m_shownCount = -1; // the count in Label (-1: the template's text), so a repeat writes nothing
};
