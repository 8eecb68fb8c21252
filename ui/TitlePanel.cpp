/*
 * Runs the start of the game from the title: the first LateInit starts the ReadyUpdate routine and
 * the music, and ReadyUpdate loads the tables, asks for the game scene and animates the waiting
 * line. Other code reaches the panel through the static `_TitlePanel`, set in Init.
 */
#include "ui/TitlePanel.h"

#include "data/LowDataMgr.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/io/Settings.h"
#include "platform/ui/UILabel.h"
#include "scene/SceneManagerCustom.h"
#include "services/SoundMgr.h"

#include <cstdio>
#include <string>

dv::Ref<TitlePanel> TitlePanel::_TitlePanel;

void TitlePanel::Init() {
    _TitlePanel = this;
}

void TitlePanel::LateInit() {
    // Read before the base call, which sets LateInitLode; read after it, even the first run would
    // count as a repeat.
    const bool first = !LateInitLode;
    UIBasePanel::LateInit();
    if (!first) {
        return; // shown again: the tables are loaded and the scene flow has moved on already
    }
    StartRoutine(ReadyUpdate(), "ReadyUpdate");
    if (dv::Settings::GetInt(SoundMgr::kNotSoundKey, 0) == 0) {
        if (SoundMgr* sound = SoundMgr::instance()) {
            sound->PlayerBGM(0.0f);
        }
    }
}

void TitlePanel::OnDestroy() {
    UIBasePanel::OnDestroy();
    // A panel destroyed before its first LateInit logs nothing.
    if (LateInitLode && !dv::Application::IsQuitting()) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.2f", dv::Time::RealTime());
        dv::Log::Info("TitlePanel: closed at frame " + std::to_string(dv::Time::FrameCount()) + ", " +
                          seconds + " s after start",
                      this);
    }
}

dv::Routine TitlePanel::ReadyUpdate() {
    // The tables are loaded before the scene flow moves on, so that the game scene finds them
    // ready.
    if (LowDataMgr* tables = LowDataMgr::instance()) {
        tables->LoadData();
    }
    if (SceneManagerCustom* scenes = SceneManagerCustom::Existing()) {
        scenes->ActionEvent(_ACTION::GO_GAME);
    } else {
        dv::Log::Info("TitlePanel: no scene flow runs; the title stays on its own", this);
    }
    if (dv::UILabel* label = InfoLabel.Get()) {
        label->text = kWaitingText;
    }
    // Ends with the panel: routines stop when their component is destroyed.
    for (;;) {
        co_await dv::WaitForSeconds(kDotSeconds);
        // Looked up again after each wait, since the label may have gone meanwhile.
        if (dv::UILabel* label = InfoLabel.Get()) {
            label->text += ".";
        }
    }
}
