/*
 * Loads and saves the profile and keeps the item counts and button slots of a match. LoadLocalData
 * must run first, because it creates the counters that the add, remove and per-type lookups need;
 * without them those calls log an error and do nothing or return 0. IngameStart then turns carried
 * counts into slots, pickups and uses change the two tiers during play, and IngameReset clears
 * both tiers and the slots. Arithmetic on counts is done in 64 bits and clamped back to int32_t.
 */
#include "data/UserDataMgr.h"

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/io/Settings.h"

#include <algorithm>
#include <limits>

namespace {

constexpr uint8_t kItemTypes[] = {0, 1}; // eItemType: Shield, FastMove

// Counts never go below 0 and saturate instead of overflowing.
int32_t AddClamped(int32_t value, int64_t delta) {
    // The callers' deltas all come from 32-bit counts, so the 64-bit sum cannot overflow before
    // the clamp. For example, 3 with a delta of -5 gives -2 and is stored as 0.
    const int64_t sum = value + delta;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, 0, std::numeric_limits<int32_t>::max()));
}

// Sums saturate at the ends of int32_t.
int32_t Saturated(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int32_t Sum(const std::map<uint8_t, int32_t>& counts) {
    // Clamped only after the loop: two counts of 2147483647 add up to 4294967294 here and come out
    // as 2147483647.
    int64_t sum = 0;
    for (const auto& [type, count] : counts) {
        sum += count;
    }
    return Saturated(sum);
}

// The counters exist only after LoadLocalData; any other type is a caller's mistake.
int32_t* FindCount(std::map<uint8_t, int32_t>& counts, uint8_t type, const char* caller) {
    auto it = counts.find(type);
    if (it == counts.end()) {
        dv::Log::Error(std::string("UserDataMgr.") + caller + ": no counter for item type " +
                       std::to_string(type));
        return nullptr;
    }
    // Map entries do not move when others are added, so a caller may hold pointers from both
    // counters at once.
    return &it->second;
}

} // namespace

void UserDataMgr::Awake() {
    Immortal<UserDataMgr>::Awake();
    if (!IsAlive()) {
        return; // a duplicate: the first manager stays in charge
    }
    IngameItemSlot = {kEmptySlot, kEmptySlot};
}

void UserDataMgr::LoadLocalData() {
    const std::string text = dv::Settings::GetString(kUserDataKey);
    // With nothing stored, MyUserDataInfo keeps the values it already has, which are the defaults
    // on a first call.
    if (!text.empty()) {
        std::string reason;
        if (std::optional<UserDataInfo> loaded = UserDataInfo::FromJson(text, &reason)) {
            MyUserDataInfo = std::move(*loaded);
        } else {
            MyUserDataInfo = UserDataInfo{};
            SetAsideUnreadableProfile(text, reason);
        }
    }
    for (uint8_t type : kItemTypes) {
        for (auto* counts : {&IngameItemCount, &SaveIngameItemCount}) {
            // emplace leaves an existing count untouched, so a repeated call logs one error per
            // type and tier, four in all, without clearing anything.
            if (!counts->emplace(type, 0).second) {
                dv::Log::Error(
                    "UserDataMgr.LoadLocalData: the item counters exist already; it runs once per run");
            }
        }
    }
}

void UserDataMgr::SetAsideUnreadableProfile(const std::string& text, const std::string& reason) {
    const std::string base = std::string(kCorruptKeyPrefix) + dv::Time::LocalTimeStamp();
    std::string key = base;
    // Two failures within the same time stamp would otherwise share a key, and the later copy
    // would overwrite the earlier one.
    for (int n = 2; dv::Settings::HasKey(key); ++n) {
        key = base + "-" + std::to_string(n);
    }
    dv::Settings::SetString(key, text);
    // Reading the copy back is the proof that it was stored. Only then may the original be deleted
    // below; the other order could lose the only copy.
    if (dv::Settings::GetString(key) != text) {
        // The store refused the copy; leave "UserData" as it is so the text is still there.
        dv::Log::Error("UserDataMgr: the saved profile cannot be read (" + reason +
                       ") and could not be kept aside; starting with a new profile");
        return;
    }
    dv::Settings::DeleteKey(kUserDataKey);
    dv::Settings::Save();
    dv::Log::Error("UserDataMgr: the saved profile cannot be read (" + reason + "); kept it under \"" + key +
                   "\" and started a new profile");
}

void UserDataMgr::SaveLocalData() {
    dv::Settings::SetString(kUserDataKey, MyUserDataInfo.ToJson());
    dv::Settings::Save();
}

void UserDataMgr::IngameStart() {
    size_t slot = 0;
    // The map runs in ascending type order and a type takes one slot however many are held. With
    // counts 0 for type 0 and 2 for type 1, the first slot becomes 1 and the second is not
    // touched.
    for (const auto& [type, count] : SaveIngameItemCount) {
        // Keeps the index inside the array should the counters ever hold more types than there are
        // slots.
        if (slot >= IngameItemSlot.size()) {
            break;
        }
        if (count >= 1) {
            IngameItemSlot[slot++] = type;
        }
    }
}

void UserDataMgr::IngameReset() {
    // The counts are zeroed and the keys stay, because FindCount treats a missing key as an error
    // and only LoadLocalData adds them.
    for (auto& [type, count] : IngameItemCount) {
        count = 0;
    }
    for (auto& [type, count] : SaveIngameItemCount) {
        count = 0;
    }
    IngameItemSlot = {kEmptySlot, kEmptySlot};
    SaveIngameItemCnt = 0;
}

int32_t UserDataMgr::GetIngameItemCount(uint8_t type) const {
    auto match = IngameItemCount.find(type);
    auto carried = SaveIngameItemCount.find(type);
    if (match == IngameItemCount.end() || carried == SaveIngameItemCount.end()) {
        dv::Log::Error("UserDataMgr.GetIngameItemCount: no counter for item type " + std::to_string(type));
        return 0;
    }
    return AddClamped(match->second, carried->second);
}

int32_t UserDataMgr::GetSaveIngameItemCount() {
    // The field is a snapshot: after RemoveIngameItemCount has taken from the carried tier, it
    // shows the old sum until this runs again.
    SaveIngameItemCnt = Sum(SaveIngameItemCount);
    return SaveIngameItemCnt;
}

void UserDataMgr::AddIngameItemCount(uint8_t type, int32_t count, bool save) {
    if (save) {
        if (int32_t* carried = FindCount(SaveIngameItemCount, type, "AddIngameItemCount")) {
            *carried = AddClamped(*carried, count);
            // Called for its side effect of refreshing SaveIngameItemCnt. This path returns
            // without touching the slots; carried items reach them through IngameStart.
            GetSaveIngameItemCount();
        }
        return;
    }
    int32_t* match = FindCount(IngameItemCount, type, "AddIngameItemCount");
    if (match == nullptr) {
        return;
    }
    *match = AddClamped(*match, count);
    // Even a negative add claims a slot; the same type may stand in both.
    for (int32_t& slot : IngameItemSlot) {
        if (slot == kEmptySlot) {
            slot = type;
            break;
        }
    }
}

void UserDataMgr::RemoveIngameItemCount(uint8_t type, int32_t count) {
    int32_t* match = FindCount(IngameItemCount, type, "RemoveIngameItemCount");
    int32_t* carried = FindCount(SaveIngameItemCount, type, "RemoveIngameItemCount");
    // Both counters are looked up before either changes, so an unknown type leaves everything as
    // it was.
    if (match == nullptr || carried == nullptr) {
        return;
    }
    // One call takes from one tier only: with 1 in the match tier, 3 carried and a count of 2, the
    // match tier drops to 0 and the carried 3 remain. The count is widened before it is negated,
    // since negating the lowest int32_t would overflow.
    if (*match <= 0) {
        *carried = AddClamped(*carried, -static_cast<int64_t>(count));
        SaveLocalData();
    } else {
        *match = AddClamped(*match, -static_cast<int64_t>(count));
    }
}

int32_t UserDataMgr::GetTotalItemCount() const {
    // Each Sum is already an int32_t, so one side is widened to keep the addition of two large
    // totals from overflowing before the clamp.
    return Saturated(static_cast<int64_t>(Sum(IngameItemCount)) + Sum(SaveIngameItemCount));
}
