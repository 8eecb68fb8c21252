// The start scene's state: title screen, profile load and the daily free-costume gift.
#pragma once

#include "scene/SceneStateBase.h"

#include <cstdint>
#include <vector>

class StartState : public SceneStateBase {
public:
    // Stored settings of the daily gift (integers).
    static constexpr const char* kDayOfYearKey = "DayOfYear"; // day of the year (1-366) of the last start
    static constexpr const char* kDayCountKey = "DayCount";   // number of the next gift, from 1
    // Gifts are given on the first seven new days on which the game is started.
    static constexpr int32_t kGiftDays = 7;
    static constexpr int32_t kCostumesPerGift = 3;

    // "StartScene" is already loaded: sets SceneName, enters, picks graphics quality 3, loads the
    // profile, gives the daily gift and opens the title (and, while gifts remain, the gift panel).
    void OnEnter(StateCallback callback) override;

    // The daily gift, from today's day of the year (1-366, local time). Costume ids appended to
    // the profile's BuyCostumeIds this time (none on a day that gives nothing); the gift panel is
    // opened when the stored gift number is at most 6, told what was given.
    std::vector<uint32_t> RecvFreeCharacterDay();
    std::vector<uint32_t> RecvFreeCharacterDay(int32_t today);

    // Today's day of the year, 1-366, in local time.
    static int32_t TodayDayOfYear();
};
