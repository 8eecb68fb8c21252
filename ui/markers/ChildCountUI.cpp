/*
 * Keeps a marker on the UI for one unit, showing its head count and, for units not of type Player,
 * the distance to the user's leader. Init binds the unit, and LateUpdate does nothing before that.
 * LateUpdate then runs on a countdown, gets the position from GetUIPos and places the marker and
 * its arrow. The label has two writers, LateUpdate for Player units and GetUIPos for the rest, so
 * GetUIPos is more than a getter. It also reads the static centre that TakeScreenCentre fills.
 */
#include "ui/markers/ChildCountUI.h"

#include "match/MatchTypes.h"
#include "match/Unit.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"
#include "ui/markers/WorldToUI.h"

#include <cstdio>

dv::Vector3 ChildCountUI::UI_Center_Pos;
bool ChildCountUI::s_centreTaken = false;

namespace {
// The shown count: the crowd plus the leader.
int32_t ShownCount(const Unit& unit) {
    return static_cast<int32_t>(unit.ChildModelNavs.size()) + 1;
}
} // namespace

void ChildCountUI::TakeScreenCentre() {
    UI_Center_Pos = markers::ScreenCentre();
    s_centreTaken = true;
}

void ChildCountUI::Awake() {
    WorldMarkerUI::Awake();
    m_keeper.Capture(*cachedTransform);
}

dv::Vector3 ChildCountUI::GetUIPos() {
    const Unit* unit = ParentUnit.Get();
    if (unit == nullptr) {
        // With no unit bound, the marker's own world position is projected, so Init can still
        // place it when given null.
        return WorldToUIPosition(transform().Position()) * screenHScale;
    }
    const dv::Vector3 anchor = unit->transform().Position();
    const dv::Vector3 user = markers::UserLeaderPosition(anchor);
    const float d = (anchor - user).Magnitude();

    PosUpdateDelay -= dv::Time::DeltaTime();
    if (PosUpdateDelay <= 0.0f) {
        PosUpdateDelay = markers::kDistanceInterval;
        if (unit->UnitType != eUnitType::Player) {
            // The cast drops the fraction: 4 followers at distance 12.9 read "5(12M)".
            const int32_t n = static_cast<int32_t>(d);
            const int32_t count = ShownCount(*unit);
            // The count is part of the text too: a rival standing still while its crowd
            // changes gets its new count.
            if ((n != PrevDis || count != m_shownCount) && Label) {
                PrevDis = n;
                m_shownCount = count;
                char text[32];
                std::snprintf(text, sizeof text, "%d(%dM)", static_cast<int>(count), static_cast<int>(n));
                Label->text = text;
            }
        }
    }
    return markers::PulledInUIPosition(UI_Center_Pos, user, anchor, d, offset, screenHScale);
}

void ChildCountUI::Init(Unit* parent) {
    m_initialised = true;
    ParentUnit = parent;
    // A real count is at least 1, so -1 makes the next distance refresh rewrite the text for the
    // new unit.
    m_shownCount = -1;
    if (parent != nullptr) {
        char name[32];
        // Sprite names count teams from 1: TeamId 0 picks "Npc_1_number_base" and "Npc_1_arrow".
        const int team = static_cast<int>(parent->TeamId) + 1;
        if (Sprite) {
            std::snprintf(name, sizeof name, "Npc_%d_number_base", team);
            Sprite->spriteName = name;
        }
        if (ArrSprite) {
            std::snprintf(name, sizeof name, "Npc_%d_arrow", team);
            ArrSprite->spriteName = name;
        }
    }
    // Placed before activation, so a reused marker does not appear at its old spot.
    cachedTransform->SetLocalPosition(GetUIPos());
    gameObject().SetActive(true);
    NameUpdate();
    // No crowd size equals -1, so LateUpdate writes the label even for a leader alone, as "1".
    PrevCount = -1;
}

void ChildCountUI::NameUpdate() {
    if (const Unit* unit = ParentUnit.Get(); unit != nullptr && NameLabel) {
        NameLabel->text = unit->PlayerName;
    }
}

void ChildCountUI::LateUpdate() {
    if (!m_initialised) {
        return;
    }
    const Unit* unit = ParentUnit.Get();
    if (unit == nullptr || !unit->Active) {
        // Init is what switches the marker on again here.
        gameObject().SetActive(false);
        return;
    }
    UpdateDelay -= dv::Time::DeltaTime();
    if (UpdateDelay > 0.0f) {
        return;
    }
    UpdateDelay = markers::kMoveInterval;

    if (unit->UnitType == eUnitType::Player) {
        const int32_t members = static_cast<int32_t>(unit->ChildModelNavs.size());
        if (members != PrevCount && Label) {
            PrevCount = members;
            char text[16];
            std::snprintf(text, sizeof text, "%d", static_cast<int>(members + 1));
            Label->text = text;
        }
    }
    const dv::Vector3 position = GetUIPos();
    const dv::Vector3 anchor = unit->transform().Position();
    markers::PlacePinned(*cachedTransform, position, ArrSprite ? &ArrSprite->transform() : nullptr, anchor,
                         markers::UserLeaderPosition(anchor), screenWScale, screenHScale);
    // Reads the local position after PlacePinned, so keep this order.
    m_keeper.Apply(cachedTransform->LocalPosition());
}
