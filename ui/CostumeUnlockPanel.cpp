/*
 * Announces a queue of costume ids one by one. LateInit takes the ids and a closing action from
 * the open parameters and shows the first; each OK either shows the next or, once the queue is
 * empty, runs the action and closes. With ids 4 and 7, opening shows 4, the first OK shows 7 and
 * the second OK finishes.
 */
#include "ui/CostumeUnlockPanel.h"

#include "data/LowDataMgr.h"
#include "data/UserDataMgr.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/ui/UIEventListener.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"

#include <any>
#include <string>

void CostumeUnlockPanel::Init() {
    UIBasePanel::Init();
    if (OkButton) {
        dv::UIEventListener::Get(*OkButton).onClick.Add([this] { OnOk(); });
    }
}

void CostumeUnlockPanel::LateInit() {
    UIBasePanel::LateInit();
    Models.clear();
    CB = nullptr;
    if (!parameters.empty()) {
        // The pointer form of any_cast gives null on a type mismatch instead of throwing. The
        // match is exact, so a bare lambda passed as the second parameter is ignored until wrapped
        // in std::function<void()>.
        if (const auto* ids = std::any_cast<std::vector<uint32_t>>(&parameters[0])) {
            Models = *ids;
        }
    }
    if (parameters.size() > 1) {
        if (const auto* action = std::any_cast<std::function<void()>>(&parameters[1])) {
            CB = *action;
        }
    }
    if (Models.empty()) {
        dv::Log::Info("CostumeUnlockPanel: opened without costumes to announce", this);
    }
    SetModel();
}

void CostumeUnlockPanel::SetModel() {
    if (Models.empty()) {
        return;
    }
    const uint32_t id = Models.front();
    // Removed before the lookup, so an id missing from the table is still used up and the next OK
    // moves on.
    Models.erase(Models.begin());
    const DuskvaleTableLowData::CostumeInfo* row = LowDataMgr::instance()->GetCostumeInfo(id);
    if (row == nullptr) {
        dv::Log::Warning("CostumeUnlockPanel: costume " + std::to_string(id) + " is not in the costume table",
                         this);
    } else if (dv::UISprite* picture = ModelSprite.Get()) {
        picture->spriteName = row->icon;
        picture->MakePixelPerfect();
        picture->transform().SetLocalScale({kModelScale, kModelScale, kModelScale});
    }
    if (LevelLabel) {
        const uint32_t rank = LowDataMgr::instance()->GetRank(UserDataMgr::instance()->MyUserDataInfo.Exp);
        LevelLabel->text = "Level " + std::to_string(rank);
    }
}

void CostumeUnlockPanel::OnOk() {
    if (!Models.empty()) {
        SetModel();
        return;
    }
    if (CB) {
        // Run once: a second tap before the close completes does nothing more.
        std::function<void()> action = std::move(CB);
        // A moved-from std::function has an unspecified value, so it is emptied explicitly for the
        // check above to hold.
        CB = nullptr;
        action();
    }
    Close();
}
