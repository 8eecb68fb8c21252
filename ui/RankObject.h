// One row of the result ranking (template "UI/RankObject"). The user's row also awards the
// experience of its place, raises the best crowd and saves the profile.
//
// Places: 1 "Result_1st_medal" "1st" 20; 2 "Result_2nd_medal" "2nd" 10; 3 "Result_3rd_medal"
// "3rd" 5; 4 "4th" 2; 5 "5th" 2; 6 and later the place in decimal, 1. No medal from place 4.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <cstdint>
#include <string>

namespace dv {
class UILabel;
class UISprite;
} // namespace dv

class RankObject : public dv::Component {
public:
    // Template references.
    dv::Ref<dv::UISprite> BackSprite;
    dv::Ref<dv::UISprite> MedalSprite;
    dv::Ref<dv::UILabel> RankLabel;
    dv::Ref<dv::UILabel> NicknameLabel;
    dv::Ref<dv::UILabel> CountLabel;
    dv::Ref<dv::UILabel> StarCountLabel;

    void Init(bool isMe, uint32_t ranking, const std::string& nickname, uint32_t childcount);

    // The experience a place is worth.
    static uint32_t ExpForPlace(uint32_t ranking);
    // "1st", "2nd", "3rd", "4th", "5th", then the place in decimal.
    static std::string PlaceText(uint32_t ranking);
    // The medal sprite of places 1 to 3; empty for the others.
    static const char* MedalFor(uint32_t ranking);
    // Adds `exp` to the profile, sets UserDataMgr::RankUp when the rank rose, raises
    // PrevMaxChildCount when `childcount` beats it (unless it is a failure) and saves.
    static void Award(uint32_t exp, uint32_t childcount, bool countCrowd);
};
