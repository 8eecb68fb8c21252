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

// Parses `text`; on failure logs "<what>: <parser message>" as an error and returns nothing.
std::optional<Json> ParseJson(std::string_view text, std::string_view what);
std::optional<OrderedJson> ParseOrderedJson(std::string_view text, std::string_view what);
// Parses `text` and logs nothing: on failure puts the parser's message in `error` (when given)
// and returns nothing, for callers that report the failure their own way.
std::optional<Json> TryParseJson(std::string_view text, std::string* error);

// The compact text of `value` ({"a":1,"b":[2]}), member order kept. A string that is not valid
// UTF-8 is written with U+FFFD in place of each bad byte sequence rather than failing.
std::string DumpCompact(const OrderedJson& value);

} // namespace dv
