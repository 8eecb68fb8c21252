// The ready screen between the title (or the last match) and the next match: best crowd, rank
// and progress, the start and option buttons, and the costume drawer.
//
// Opened by the match driver with UIMgr::Open("InGameReadyPanel") once the leaders stand in the
// city. Choosing a costume swaps the model of the user's leader and of its whole crowd at once;
// an available costume is also stored as the user's choice (SelectCostumeId, saved, and
// UserDataMgr::ChangeCostume set so the next match start rebuilds the crowd pools). A locked
// costume is only previewed: lowering the drawer brings the confirmed model back. After a
// rank-up the costumes the new rank unlocks are announced one by one (CostumeUnlockPanel).
//
// SelectedCostume() is the one checked lookup of the stored costume: a SelectCostumeId that
// the costume table does not hold (an old or damaged profile) falls back to costume 0 with one
// warning. The match start uses it too.
#pragma once

#include "data/DuskvaleTableLowData.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "ui/UIBasePanel.h"

#include <cstdint>
#include <string>
#include <vector>

class CostumeObject;
class Unit;

class InGameReadyPanel : public UIBasePanel {
public:
    // Camera rig while the ready screen is up, and the drawer's camera routine.
    static constexpr float kRigDistance = 9.0f;
    static constexpr float kRigHeight = 1.7f;
    static constexpr float kRigTilt = 21.0f;
    static constexpr float kCameraRunHeight = 4.3f; // height the routine moves in total
    static constexpr float kCameraSpeed = 80.0f;    // per second of frame time
    static constexpr float kCameraHeightShown = -2.4f;
    static constexpr float kCameraHeightHidden = 1.9f;
    // Drawer positions: raised (list up) and lowered.
    static constexpr float kSkinShownY = 140.0f;
    static constexpr float kSkinHiddenY = -533.0f;

    dv::Ref<dv::GameObject> MainGroup;
    dv::Ref<dv::GameObject> SkinGroup;
    bool SkinShow = false;
    std::vector<dv::Ref<CostumeObject>> CreateCostumeObjs;
    std::string OrgModelName;

    void Init() override;
    void LateInit() override;

    void CreateCostumeObj();
    void ChoiceCostume(dv::GameObject& obj);
    dv::Routine CameraUpdate();
    dv::Routine ShowCostumeUnlockPanel();
    void UpdateCostumeData();
    // Raises or lowers the drawer ("ShowButton").
    void ToggleSkinList();

    // The costume row the user's leader wears: the one of SelectCostumeId, or, when the table
    // holds no such row, costume 0 (the row with id 0, else the first row) after one warning.
    // Null only when the costume table is empty (logged as an error).
    static const DuskvaleTableLowData::CostumeInfo* SelectedCostume();
    // The costume ids that `rank` unlocks exactly and the user does not own yet, in table order.
    static std::vector<uint32_t> CostumesToAnnounce(uint32_t rank);
    // Gives every member of `leader`'s crowd a new model copied from "Model/" + modelName.
    static void RebuildCrowdModels(Unit& leader, const std::string& modelName);

    // The id of the costume worn now (SelectedCostume's, taken when the list is built or
    // refreshed, and the stored one after a choice); the entries mark it.
    uint32_t WornCostumeId() const { return m_wornCostumeId; }

private:
    void ResolveWornCostume();

    bool m_unlockShowing = false; // set while the unlock panel is announcing
    uint32_t m_wornCostumeId = 0;
};
