// The user's profile and the item counters of the running match.
//
// The profile (MyUserDataInfo) is kept as compact JSON under the stored setting "UserData";
// everything else here lives for one run only and is never saved:
//   - ChangeCostume and RankUp, one-shot flags that carry news from the ready screen and the end
//     of a match to the next match start and ready screen;
//   - two tiers of item counts per item type (eItemType: 0 Shield, 1 FastMove): the match tier
//     that pickups fill and the carried tier of items held from outside the match;
//   - the two item buttons of the match HUD (IngameItemSlot: an item type, or -1 when empty).
//
// A stored profile that cannot be read is not lost: its text is kept under a new key
// "UserData.corrupt.YYYYMMDD-HHMMSS" (with "-2", "-3"... when that key is taken), an error
// names the key, and the run starts with a new profile.
#pragma once

#include "data/UserDataInfo.h"
#include "foundation/Immortal.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>

class UserDataMgr : public Immortal<UserDataMgr> {
public:
    static constexpr const char* kUserDataKey = "UserData";
    static constexpr const char* kCorruptKeyPrefix = "UserData.corrupt.";
    static constexpr int32_t kEmptySlot = -1;

    UserDataInfo MyUserDataInfo;
    bool ChangeCostume = false;
    bool RankUp = false;
    // Per item type; the keys 0 and 1 are added by LoadLocalData, so both enumerate type 0 first.
    std::map<uint8_t, int32_t> IngameItemCount;     // picked up in the running match
    std::map<uint8_t, int32_t> SaveIngameItemCount; // the carried tier
    std::array<int32_t, 2> IngameItemSlot{kEmptySlot, kEmptySlot};
    int32_t SaveIngameItemCnt = 0; // sum of the carried tier, as of the last GetSaveIngameItemCount

    // The creation handler: the base registration, then both slots emptied.
    void Awake() override;

    // Reads the stored profile (a new one when nothing is stored or the text is unreadable) and
    // adds the item types 0 and 1 to both counters. Once per run, before any other reader.
    void LoadLocalData();
    // Writes the profile under "UserData" and flushes the stored settings.
    void SaveLocalData();

    // Puts the carried items into the slots, type 0 first; slots that get nothing keep theirs.
    void IngameStart();
    // Every count to 0, both slots empty, SaveIngameItemCnt 0.
    void IngameReset();

    // Both tiers of one type.
    int32_t GetIngameItemCount(uint8_t type) const;
    // Sum of the carried tier; also stored in SaveIngameItemCnt.
    int32_t GetSaveIngameItemCount();
    // Adds to the carried tier (`save`) or to the match tier, never below 0. A match-tier add
    // also puts `type` into the first empty slot, if there is one.
    void AddIngameItemCount(uint8_t type, int32_t count, bool save);
    // Takes from the match tier, or, when that is empty for `type`, from the carried tier (never
    // below 0) and saves the profile. The slots are the caller's to empty.
    void RemoveIngameItemCount(uint8_t type, int32_t count);
    // Sum of both tiers over every type.
    int32_t GetTotalItemCount() const;

private:
    // Keeps unreadable stored text under a key of its own and starts over.
    void SetAsideUnreadableProfile(const std::string& text, const std::string& reason);
};
