/*
 * Builds the ranking while the panel is being copied from its template. Init finds the grid,
 * orders the match's units by crowd size and fills a row for each; the row of team 0 also pays the
 * user's reward, so running Init twice would pay twice. With no match, grid or row template the
 * list stays empty, but the continue button is still hooked.
 */
#include "ui/ResultPanel.h"

#include "foundation/ResourceMgr.h"
#include "match/GameInfo.h"
#include "match/Unit.h"
#include "platform/assets/Template.h"
#include "platform/core/Log.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Transform.h"
#include "platform/ui/UIEventListener.h"
#include "platform/ui/UIGrid.h"
#include "ui/RankObject.h"

#include <algorithm>
#include <vector>

void ResultPanel::Init() {
    UIBasePanel::Init();

    dv::GameObject* grid = Find(&gameObject(), "Grid");
    if (grid == nullptr) {
        // The layout may keep the grid deeper, inside its window.
        for (dv::UIGrid* found : FindChildren<dv::UIGrid>(&gameObject())) {
            grid = &found->gameObject();
            break;
        }
    }
    const dv::Resource* rowTemplate = ResourceMgr::Load("UI/RankObject");
    const GameInfo* info = GameInfo::_GameInfo.Get();
    if (info == nullptr) {
        dv::Log::Info("ResultPanel: opened outside a match; the ranking stays empty", this);
    } else if (grid == nullptr || rowTemplate == nullptr) {
        dv::Log::Error("ResultPanel: no Grid or no UI/RankObject; the ranking stays empty", this);
    } else {
        // A copy: the match keeps its own order of leaders.
        std::vector<Unit*> ranked;
        ranked.reserve(info->CreateUnits.size());
        for (const auto& ref : info->CreateUnits) {
            if (Unit* unit = ref.Get()) {
                ranked.push_back(unit);
            }
        }
        // Equal crowds come out in no fixed order, and each still gets a place of its own: sizes
        // 8, 5, 5 become places 1, 2, 3.
        std::sort(ranked.begin(), ranked.end(), [](const Unit* a, const Unit* b) {
            return a->ChildModelNavs.size() > b->ChildModelNavs.size();
        });
        uint32_t place = 1;
        for (Unit* unit : ranked) {
            dv::GameObject* copy = dv::Instantiate(*rowTemplate, &grid->transform());
            if (copy == nullptr) {
                // Skips the increment below, so a failed copy leaves no gap in the places.
                continue;
            }
            copy->transform().SetLocalScale(dv::Vector3::one);
            copy->transform().SetLocalRotation(dv::Quaternion::identity);
            copy->transform().SetLocalPosition(dv::Vector3::zero);
            RankObject* row = copy->GetComponent<RankObject>();
            if (row == nullptr) {
                // A row added here has no template references; its Init tests each one and still
                // awards the experience.
                row = copy->AddComponent<RankObject>();
            }
            row->Init(unit->TeamId == 0, place, unit->PlayerName,
                      static_cast<uint32_t>(unit->ChildModelNavs.size()));
            ++place;
        }
        if (auto* layout = grid->GetComponent<dv::UIGrid>()) {
            // Laid out once all rows are in the grid.
            layout->Reposition();
        }
    }

    if (dv::GameObject* button = Find(&gameObject(), "ContinueButton")) {
        dv::UIEventListener::Get(*button).onClick.Add([this] { OnContinue(); });
    }
}

void ResultPanel::OnContinue() {
    Close();
    if (GameInfo* info = GameInfo::_GameInfo.Get()) {
        info->RestartGame();
    }
}
