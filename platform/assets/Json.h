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

} // namespace dv
