/*
 * Runs an item box's locator. LateUpdate hides it once the box or the match is gone, and
 * otherwise, when the move timer runs out, takes a pulled-in position from GetUIPos, pins it to
 * the edges and shifts the content to fit. GetUIPos also refreshes the distance label, on a second
 * timer.
 */
#include "ui/markers/ItemPosUI.h"

#include "match/GameInfo.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/ui/UILabel.h"
#include "ui/markers/WorldToUI.h"

#include <cstdio>

dv::Vector3 ItemPosUI::UI_Center_Pos;
bool ItemPosUI::s_centreTaken = false;

void ItemPosUI::TakeScreenCentre() {
    UI_Center_Pos = markers::ScreenCentre();
    s_centreTaken = true;
}

void ItemPosUI::Awake() {
    WorldMarkerUI::Awake();
    m_keeper.Capture(*cachedTransform);
}

dv::Vector3 ItemPosUI::GetUIPos() {
    const dv::GameObject* box = ParentObj.Get();
    const dv::Vector3 anchor = box != nullptr ? box->transform().Position() : transform().Position();
    // Without a user leader the anchor itself comes back, so the distance is 0 and no pull-in
    // happens.
    const dv::Vector3 user = markers::UserLeaderPosition(anchor);
    const float d = (anchor - user).Magnitude();

    // Counted only when GetUIPos runs. With 0.025 s frames a move comes every second frame, and
    // the label is read again on every third move.
    PosUpdateDelay -= dv::Time::DeltaTime();
    if (PosUpdateDelay <= 0.0f) {
        PosUpdateDelay = markers::kDistanceInterval;
        // Truncates, so 27.9 shows as 27M.
        const int32_t n = static_cast<int32_t>(d);
        // PrevDis starts at 0, so without the stale flag a first distance of 0 would leave the
        // template's text standing.
        if ((n != PrevDis || m_labelStale) && Label) {
            PrevDis = n;
            m_labelStale = false;
            char text[32];
            std::snprintf(text, sizeof text, "ITEM(%dM)", static_cast<int>(n));
            Label->text = text;
        }
    }
    return markers::PulledInUIPosition(UI_Center_Pos, user, anchor, d, offset, screenHScale);
}

void ItemPosUI::Init(dv::GameObject* parent) {
    m_initialised = true;
    ParentObj = parent;
    // Uses cachedTransform before activating the object, so Awake must already have run.
    cachedTransform->SetLocalPosition(GetUIPos());
    gameObject().SetActive(true);
}

void ItemPosUI::LateUpdate() {
    if (!m_initialised) {
        return;
    }
    const dv::GameObject* box = ParentObj.Get();
    // The boxes of an ended match stay on the street until the world is reset, but their
    // locators would draw over the end panel and its continue button: they go when the match does.
    const GameInfo* game = GameInfo::_GameInfo.Get();
    const bool matchOver = game != nullptr && !game->GameStart;
    if (box == nullptr || !box->ActiveInHierarchy() || matchOver) {
        gameObject().SetActive(false);
        return;
    }
    UpdateDelay -= dv::Time::DeltaTime();
    if (UpdateDelay > 0.0f) {
        return;
    }
    UpdateDelay = markers::kMoveInterval;
    const dv::Vector3 position = GetUIPos();
    const dv::Vector3 anchor = box->transform().Position();
    markers::PlacePinned(*cachedTransform, position, ArrSprite ? &ArrSprite->transform() : nullptr, anchor,
                         markers::UserLeaderPosition(anchor), screenWScale, screenHScale);
    m_keeper.Apply(cachedTransform->LocalPosition());
}
