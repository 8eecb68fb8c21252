/*
 * Turns a place into its experience, text and medal through one table, fills a result row with
 * them and books the reward of the user's own row into the profile. Init hands Award the same
 * amount that it shows in the star label, so the two agree. Award adds to the shared profile and
 * saves it, so each Init with `isMe` set pays out again.
 */
#include "ui/RankObject.h"

#include "data/LowDataMgr.h"
#include "data/UserDataMgr.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"

namespace {
struct Place {
    const char* medal; // empty: no medal
    const char* text;
    uint32_t exp;
};
// Places 1 to 5; every later place shows its number and is worth 1.
constexpr Place kPlaces[] = {
    {"Result_1st_medal", "1st", 20},
    {"Result_2nd_medal", "2nd", 10},
    {"Result_3rd_medal", "3rd", 5},
    {"", "4th", 2},
    {"", "5th", 2},
};
constexpr uint32_t kLaterPlaceExp = 1;

// Places count from 1, the table from 0: place 3 reads kPlaces[2]. Place 0 and places from 6 up
// give nullptr, which the callers turn into the later-place values.
const Place* PlaceOf(uint32_t ranking) {
    return ranking >= 1 && ranking <= std::size(kPlaces) ? &kPlaces[ranking - 1] : nullptr;
}
} // namespace

uint32_t RankObject::ExpForPlace(uint32_t ranking) {
    const Place* place = PlaceOf(ranking);
    return place != nullptr ? place->exp : kLaterPlaceExp;
}

std::string RankObject::PlaceText(uint32_t ranking) {
    const Place* place = PlaceOf(ranking);
    return place != nullptr ? std::string(place->text) : std::to_string(ranking);
}

const char* RankObject::MedalFor(uint32_t ranking) {
    const Place* place = PlaceOf(ranking);
    return place != nullptr ? place->medal : "";
}

void RankObject::Award(uint32_t exp, uint32_t childcount, bool countCrowd) {
    UserDataMgr* users = UserDataMgr::instance();
    const LowDataMgr* data = LowDataMgr::instance();
    UserDataInfo& user = users->MyUserDataInfo;
    // The old rank has to be read before the experience is added. RankUp is raised here but not
    // cleared.
    const uint32_t rankBefore = data->GetRank(user.Exp);
    user.Exp += exp;
    if (data->GetRank(user.Exp) > rankBefore) {
        users->RankUp = true;
    }
    if (countCrowd && childcount > user.PrevMaxChildCount) {
        user.PrevMaxChildCount = childcount;
    }
    users->SaveLocalData();
}

void RankObject::Init(bool isMe, uint32_t ranking, const std::string& nickname, uint32_t childcount) {
    if (BackSprite) {
        BackSprite->spriteName = isMe ? "Result_myranking_bg" : "Result_popup_ranking_bg";
    }
    const char* medal = MedalFor(ranking);
    if (MedalSprite) {
        // The object is switched both ways, so a row filled again gets its medal back.
        const bool shown = medal[0] != '\0';
        MedalSprite->gameObject().SetActive(shown);
        if (shown) {
            MedalSprite->spriteName = medal;
        }
    }
    const uint32_t exp = ExpForPlace(ranking);
    if (RankLabel) {
        RankLabel->text = PlaceText(ranking);
    }
    if (NicknameLabel) {
        NicknameLabel->text = nickname;
    }
    if (CountLabel) {
        CountLabel->text = std::string("x").append(std::to_string(childcount));
    }
    if (StarCountLabel) {
        StarCountLabel->text = std::to_string(exp);
    }
    if (isMe) {
        Award(exp, childcount, true);
    }
}
