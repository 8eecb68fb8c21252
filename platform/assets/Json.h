// JSON helpers shared by templates, scenes, tables and saved data.
//
// Text that other programs or saved data depend on keeps member order: use `OrderedJson`.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace dv {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Arrays and objects in the JSON the game reads (scenes, templates, tables, the profile, atlases,
// downloaded indexes) nest at most this deep. Shipped files stay below 16; the limit keeps
// everything that walks a tree built from a file (scene building, copies, dumps) off the end of
// the stack.
inline constexpr int kMaxJsonDepth = 64;

// Why `text` nests deeper than kMaxJsonDepth, or nothing when it does not. Strings are skipped,
// so a bracket inside one does not count; text that is not JSON is left for the parser to refuse.
std::optional<std::string> JsonTooDeep(std::string_view text);

// Parses `text`; on failure (text nested deeper than kMaxJsonDepth included) logs
// "<what>: <reason>" as an error and returns nothing.
std::optional<Json> ParseJson(std::string_view text, std::string_view what);
std::optional<OrderedJson> ParseOrderedJson(std::string_view text, std::string_view what);
// Parses `text` and logs nothing: on failure puts the parser's message in `error` (when given)
// and returns nothing, for callers that report the failure their own way.
std::optional<Json> TryParseJson(std::string_view text, std::string* error);

// The compact text of `value` ({"a":1,"b":[2]}), member order kept. A string that is not valid
// UTF-8 is written with U+FFFD in place of each bad byte sequence rather than failing.
std::string DumpCompact(const OrderedJson& value);

} // namespace dv
