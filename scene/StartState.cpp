/*
 * Entering loads the profile, settles the daily gift and opens the title. The gift compares the
 * day of the last start, kept in the settings, with today: a different day raises the stored gift
 * number and, while gifts last, adds that gift's costumes to the profile. The same day grants
 * nothing.
 */
#include "scene/StartState.h"

#include "data/UserDataMgr.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/io/Settings.h"
#include "services/SocialMgr.h"
#include "ui/UIMgr.h"

#include <any>
#include <ctime>

void StartState::OnEnter(StateCallback callback) {
    SceneName = "StartScene";
    SceneStateBase::OnEnter(std::move(callback));
    dv::Application::SetQualityLevel(3);
    // The gift below appends to the profile and saves it, so the profile has to be loaded first.
    if (UserDataMgr* user = UserDataMgr::instance()) {
        user->LoadLocalData();
    }
    RecvFreeCharacterDay();
    UIMgr::Open("TitlePanel");
    if (SocialMgr* social = SocialMgr::instance()) {
        social->Setup();
    }
}

int32_t StartState::TodayDayOfYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_yday counts from 0, so 1 January gives 1.
    return local.tm_yday + 1;
}

std::vector<uint32_t> StartState::RecvFreeCharacterDay() {
    return RecvFreeCharacterDay(TodayDayOfYear());
}

std::vector<uint32_t> StartState::RecvFreeCharacterDay(int32_t today) {
    const bool firstStart = !dv::Settings::HasKey(kDayOfYearKey);
    // With nothing stored the default is today itself, so a first start is no new day and gift 1
    // waits for the next one.
    const int32_t prev = dv::Settings::GetInt(kDayOfYearKey, today);
    const int32_t d = dv::Settings::GetInt(kDayCountKey, 1);
    std::vector<uint32_t> granted;
    dv::Settings::SetInt(kDayOfYearKey, today);
    if (prev != today) {
        dv::Settings::SetInt(kDayCountKey, d + 1);
        UserDataMgr* user = UserDataMgr::instance();
        if (d >= 1 && d <= kGiftDays && user != nullptr) {
            // Gift d covers the ids 3d - 2 to 3d: gift 1 gives 1, 2, 3 and gift 7 gives 19, 20,
            // 21.
            for (int32_t i = kCostumesPerGift - 1; i >= 0; --i) {
                granted.push_back(static_cast<uint32_t>(kCostumesPerGift * d - i));
            }
            auto& owned = user->MyUserDataInfo.BuyCostumeIds;
            owned.insert(owned.end(), granted.begin(), granted.end());
            dv::Log::Info("StartState: daily gift " + std::to_string(d) + " of " + std::to_string(kGiftDays) +
                          ", costumes " + std::to_string(granted.front()) + " to " +
                          std::to_string(granted.back()));
        }
        // One flush carries the new day, the new gift number and the costumes together: a crash
        // leaves either the whole gift or none of it, never the day moved on without it.
        if (user != nullptr) {
            user->SaveLocalData();
        } else {
            dv::Settings::Save();
        }
    } else if (firstStart) {
        dv::Settings::Save();
    }
    // `d` is still the number read before the raise; on a first start it is 1, and the panel opens
    // with an empty list.
    if (d <= kGiftDays - 1) {
        UIMgr::Open("FreeCharacterPanel", UIParams{std::any(granted)});
    }
    return granted;
}
