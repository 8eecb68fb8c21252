// The cross-promotion index ("auth.json"), decoded. Field names are the JSON member names:
//
//     {"android": [{"package": "org.example.app",
//                   "list": [{"tex_path": "https://.../promo/a.png",
//                             "store_path": "market://details?id=...",
//                             "tex_name": "a.png"}]}],
//      "ios": [...]}
//
// Members that name no field are ignored; a missing member, or null, leaves its field empty.
// A member of the wrong type (a number for a string, an object for a list) makes the whole text
// unreadable as an index: it came from outside, and half of it is not worth guessing at.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One promotion.
struct AuthPathInfo {
    std::string tex_path;   // web address of the banner image
    std::string store_path; // address of the promoted app's store page
    // The cache file name. Whatever the index says is replaced by CacheName() before use.
    std::string tex_name;

    // The last "/"-separated segment of tex_path (all of it when there is none).
    std::string CacheName() const;
};

// The promotions that one app shows.
struct AuthPackageInfo {
    std::optional<std::string> package;            // the app id that shows them
    std::optional<std::vector<AuthPathInfo>> list; // in display order
};

struct AuthInfo {
    std::optional<std::vector<AuthPackageInfo>> android; // read by this game
    std::optional<std::vector<AuthPackageInfo>> ios;     // read and not used

    // Nothing, with the reason in `error`, when `text` is not a JSON object of this shape.
    static std::optional<AuthInfo> FromJson(std::string_view text, std::string* error = nullptr);
};
