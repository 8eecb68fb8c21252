// The saved profile record.
//
// Stored as one compact JSON object (no spaces, no line breaks), members in declaration order:
//     {"Exp":0,"SelectCostumeId":0,"BuyCostumeIds":[],"NickName":null,"PrevMaxChildCount":0,"PlayCount":0}
// Saved profiles depend on these names, this order and these number forms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct UserDataInfo {
    uint32_t Exp = 0;                    // total experience; the rank comes from the experience table
    uint32_t SelectCostumeId = 0;        // costume table id the user's leader wears
    std::vector<uint32_t> BuyCostumeIds; // costumes owned outside the rank unlocks (daily gifts)
    std::optional<std::string> NickName; // nothing sets it; written as null while unset
    uint32_t PrevMaxChildCount = 0;      // largest crowd the user ended a ranked match with
    int32_t PlayCount = 0;               // matches started

    // True when `id` is among BuyCostumeIds.
    bool GetBuyCostumeCheck(uint32_t id) const;

    // The compact JSON text above.
    std::string ToJson() const;

    // Reads a stored profile: any JSON object. Members named like a field set it, converted to
    // the field's type when nothing is lost (3.0 for an integer field); other members are
    // ignored and absent ones keep the defaults. Returns nothing, with the reason in `error`,
    // when the text is not a JSON object or a member's value does not fit its field (a string
    // for a number, a fraction, a number out of range, a negative number for an unsigned one).
    static std::optional<UserDataInfo> FromJson(std::string_view text, std::string* error = nullptr);
};
