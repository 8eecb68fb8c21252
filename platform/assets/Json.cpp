#include "platform/assets/Json.h"

#include "platform/core/Log.h"

namespace dv {

namespace {
template <class J> std::optional<J> Parse(std::string_view text, std::string_view what) {
    try {
        return J::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        Log::Error(std::string(what) + ": " + e.what());
        return std::nullopt;
    }
}
} // namespace

std::optional<Json> ParseJson(std::string_view text, std::string_view what) {
    return Parse<Json>(text, what);
}

std::optional<OrderedJson> ParseOrderedJson(std::string_view text, std::string_view what) {
    return Parse<OrderedJson>(text, what);
}

std::optional<Json> TryParseJson(std::string_view text, std::string* error) {
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        if (error != nullptr) {
            *error = e.what();
        }
        return std::nullopt;
    }
}

std::string DumpCompact(const OrderedJson& value) {
    return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

} // namespace dv
