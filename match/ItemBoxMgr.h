// Item boxes: during a match a wave of 2 or 3 boxes comes out every 6 s at random walkable
// places, up to 15 at once. The first active leader within 3 units of a box takes it (checked
// every 0.1 s, the user's leader first): a rival uses the item at once, the user's leader keeps it
// in the item counters while holding fewer than two. A pickup near the user's leader plays the
// pickup sound and shows a pickup effect and marker.
//
// Everything is made once, in Setup; waves and pickups only show, hide and move it.
#pragma once

#include "foundation/Immortal.h"
#include "match/ItemBoxInfo.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

#include <cstdint>
#include <vector>

class GetItemUI;
class Unit;

class ItemBoxMgr : public Immortal<ItemBoxMgr> {
public:
    // One pickup effect, a copy of "Effect/MagicBuffBlue".
    struct GetEffectInfo {
        bool Active = false;
        dv::Ref<dv::GameObject> EffectObj;
        float EndTime = 0.0f; // game clock seconds
    };

    static constexpr int kBoxCount = 15;
    static constexpr int kEffectCount = 5;
    static constexpr int kMarkerCount = 3;
    static constexpr float kWavePeriod = 6.0f;
    static constexpr float kCheckPeriod = 0.1f;
    static constexpr float kPickupDistance = 3.0f;
    static constexpr float kShowDistance = 30.0f; // pickups farther from the user's leader are silent
    static constexpr float kRingHeight = -3.4f;

    // The 15 boxes in creation order. Filled once by Setup and never resized afterwards, so a
    // pointer to a box (a rival's target) stays valid.
    std::vector<ItemBoxInfo> ItemBoxInfos;
    std::vector<GetEffectInfo> GetEffectInfos;  // the 5 pickup effects
    std::vector<dv::Ref<GetItemUI>> GetItemUIs; // the 3 pickup markers
    bool FirstSetup = true;
    // While above 0 no box comes out and GetActiveItemCount answers -1. Nothing here raises it.
    float StartReadyDelay = 0.0f;
    float RespawnDelay = 0.0f;      // count-down to the next wave (period 6 s)
    float GetItemCheckDelay = 0.2f; // count-down to the next pickup check (period 0.1 s)
    // Boxes the user's leader has taken this run, item kept or lost (for the match report; no
    // rule reads it, and it is never reset).
    int32_t UserPickCount = 0;

    // Makes the boxes, effects and markers; only the first call does anything.
    void Setup();
    // Match reset: every box and effect hidden; the next match's first frame brings a wave.
    void Reset();
    // -1 while StartReadyDelay is above 0, else the number of boxes out.
    int32_t GetActiveItemCount() const;
    // The first box out in list order, or nullptr.
    ItemBoxInfo* GetActiveItem();
    // Pickup feedback on `Target` (sound, effect, marker), only within 30 of the user's leader.
    void ShowEffect(dv::Transform* Target, uint8_t type);

    void Update() override;

private:
    void ExpireEffects();
    void SpawnWave();
    void CheckPickups();
    void Pickup(ItemBoxInfo& box, Unit& unit);
};
