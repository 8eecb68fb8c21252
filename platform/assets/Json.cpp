/*
 * Turns JSON text into nlohmann values, with a nesting check ahead of the parser. ParseJson and
 * ParseOrderedJson share one template that logs failures, while TryParseJson hands the reason to
 * its caller; all of them turn the parser's exceptions into an empty result. DumpCompact goes the
 * other way, from a value to text.
 */
#include "platform/assets/Json.h"

#include "platform/core/Log.h"

namespace dv {

std::optional<std::string> JsonTooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i; // the escaped character, a quote included
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Counts before comparing, so 64 open levels pass and the 65th is refused, its byte
            // offset in the message.
            if (++depth > kMaxJsonDepth) {
                return "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels at byte " +
                       std::to_string(i);
            }
        } else if (c == ']' || c == '}') {
            // Stray closers can take this below zero; the parser then refuses the text at the
            // first of them.
            --depth;
        }
    }
    return std::nullopt;
}

namespace {
template <class J> std::optional<J> Parse(std::string_view text, std::string_view what) {
    if (auto deep = JsonTooDeep(text)) {
        Log::Error(std::string(what) + ": " + *deep);
        return std::nullopt;
    }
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
    if (auto deep = JsonTooDeep(text)) {
        if (error != nullptr) {
            *error = *deep;
        }
        return std::nullopt;
    }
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
