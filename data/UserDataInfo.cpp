/*
 * Converts the profile record to its stored JSON text and back. ToJson writes the six members in a
 * fixed order; FromJson parses the text and fills a new record through one reader per kind of
 * member, with integers passing through ToInteger. The readers share one convention: true means
 * the member was absent or fitted, false means the reason is in the error string and the whole
 * load is given up.
 */
#include "data/UserDataInfo.h"

#include "platform/assets/Json.h"

#include <algorithm>
#include <cmath>
#include <limits>

bool UserDataInfo::GetBuyCostumeCheck(uint32_t id) const {
    return std::find(BuyCostumeIds.begin(), BuyCostumeIds.end(), id) != BuyCostumeIds.end();
}

std::string UserDataInfo::ToJson() const {
    // The ordered type keeps members in the order they are assigned, so moving an assignment below
    // changes the stored text.
    dv::OrderedJson j = dv::OrderedJson::object();
    j["Exp"] = Exp;
    j["SelectCostumeId"] = SelectCostumeId;
    j["BuyCostumeIds"] = BuyCostumeIds; // an empty list still writes []
    if (NickName) {
        j["NickName"] = *NickName;
    } else {
        j["NickName"] = nullptr;
    }
    j["PrevMaxChildCount"] = PrevMaxChildCount;
    j["PlayCount"] = PlayCount;
    // Compact form; a nickname that is not valid UTF-8 is written with replacement characters
    // rather than failing the save.
    return j.dump(-1, ' ', false, dv::OrderedJson::error_handler_t::replace);
}

namespace {

// A JSON number as an integer of type T, when that loses nothing.
template <class T> std::optional<T> ToInteger(const dv::Json& value) {
    constexpr auto kMin = std::numeric_limits<T>::min();
    constexpr auto kMax = std::numeric_limits<T>::max();
    // Unsigned is tested first because is_number_integer is also true for unsigned values. Those
    // above the int64_t range would not survive the signed branch.
    if (value.is_number_unsigned()) {
        const uint64_t v = value.get<uint64_t>();
        if (v > static_cast<uint64_t>(kMax)) {
            return std::nullopt;
        }
        return static_cast<T>(v);
    }
    if (value.is_number_integer()) {
        const int64_t v = value.get<int64_t>();
        // The lower bound does the work for negative values: -1 is below 0 for uint32_t but
        // allowed for int32_t. The upper bound is compared as unsigned only when v is positive,
        // since a negative v would turn into a huge number.
        if (v < static_cast<int64_t>(kMin) ||
            (v > 0 && static_cast<uint64_t>(v) > static_cast<uint64_t>(kMax))) {
            return std::nullopt;
        }
        return static_cast<T>(v);
    }
    // A value such as 3.0 equals its truncation and becomes 3, while 3.5 truncates to 3, differs
    // and is refused. Both limits of the 32-bit types used here are exact as doubles, so the range
    // test does not round.
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // The range test comes first: casting an out-of-range double is undefined.
        if (!std::isfinite(d) || d != std::trunc(d) || d < static_cast<double>(kMin) ||
            d > static_cast<double>(kMax)) {
            return std::nullopt;
        }
        return static_cast<T>(d);
    }
    // Strings, booleans, null, arrays and objects end here.
    return std::nullopt;
}

// Returns false every time so that a reader can store the reason and give up in one statement; a
// null `error` just drops the message.
bool Fail(std::string* error, std::string message) {
    if (error != nullptr) {
        *error = std::move(message);
    }
    return false;
}

template <class T> bool ReadInteger(const dv::Json& object, const char* name, T& out, std::string* error) {
    auto it = object.find(name);
    // An absent member counts as success and leaves `out` at its default, so a text without
    // PlayCount still loads, with 0.
    if (it == object.end()) {
        return true;
    }
    std::optional<T> v = ToInteger<T>(*it);
    if (!v) {
        return Fail(error, std::string("member ") + name + " does not fit its field: " + it->dump());
    }
    out = *v;
    return true;
}

bool ReadIds(const dv::Json& object, const char* name, std::vector<uint32_t>& out, std::string* error) {
    auto it = object.find(name);
    if (it == object.end()) {
        return true;
    }
    if (!it->is_array()) {
        return Fail(error, std::string("member ") + name + " is not an array: " + it->dump());
    }
    // Collected aside so that `out` changes only when every element has fitted. Order and
    // duplicates are kept as stored.
    std::vector<uint32_t> ids;
    ids.reserve(it->size());
    for (const dv::Json& element : *it) {
        std::optional<uint32_t> v = ToInteger<uint32_t>(element);
        if (!v) {
            return Fail(error, std::string("member ") + name +
                                   " holds a value that is not a costume id: " + element.dump());
        }
        ids.push_back(*v);
    }
    out = std::move(ids);
    return true;
}

bool ReadNickName(const dv::Json& object, const char* name, std::optional<std::string>& out,
                  std::string* error) {
    auto it = object.find(name);
    if (it == object.end()) {
        return true;
    }
    // Null is what ToJson writes for an unset name, so it must load as unset and not as a wrong
    // type.
    if (it->is_null()) {
        out.reset();
        return true;
    }
    if (!it->is_string()) {
        return Fail(error, std::string("member ") + name + " is neither a string nor null: " + it->dump());
    }
    out = it->get<std::string>();
    return true;
}

} // namespace

std::optional<UserDataInfo> UserDataInfo::FromJson(std::string_view text, std::string* error) {
    if (auto deep = dv::JsonTooDeep(text)) {
        Fail(error, "not JSON: " + *deep);
        return std::nullopt;
    }
    dv::Json j;
    // Malformed text makes parse throw; the exception ends here and becomes an empty result with
    // its message as the reason.
    try {
        j = dv::Json::parse(text);
    } catch (const dv::Json::exception& e) {
        Fail(error, std::string("not JSON: ") + e.what());
        return std::nullopt;
    }
    // Text such as [] or 5 is valid JSON but has no members to look up, so it is refused before
    // the readers run.
    if (!j.is_object()) {
        Fail(error, "not a JSON object");
        return std::nullopt;
    }
    UserDataInfo info;
    // The chain stops at the first reader that fails, so the error names only that member. The
    // half-filled record is local and is dropped.
    if (!ReadInteger(j, "Exp", info.Exp, error) ||
        !ReadInteger(j, "SelectCostumeId", info.SelectCostumeId, error) ||
        !ReadIds(j, "BuyCostumeIds", info.BuyCostumeIds, error) ||
        !ReadNickName(j, "NickName", info.NickName, error) ||
        !ReadInteger(j, "PrevMaxChildCount", info.PrevMaxChildCount, error) ||
        !ReadInteger(j, "PlayCount", info.PlayCount, error)) {
        return std::nullopt;
    }
    return info;
}
