/*
 * Turns a JSON table into typed values one row at a time. ReadRows loads and parses the text,
 * wraps each row object in a fresh reader and passes it to the caller's callback, whose Read calls
 * fetch the values through Find and, for numbers, FindNumber. A failed Read leaves its reason in
 * the reader, and once the callback returns false ReadRows logs that reason with the table and row
 * added.
 */
#include "data/TypedRowReader.h"

#include "foundation/ResourceMgr.h"
#include "platform/core/Log.h"

#include <charconv>
#include <cmath>

namespace {
// The size test must come first: with a text shorter than the suffix the subtraction would wrap
// round and substr would throw.
bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string Quoted(std::string_view key) {
    return std::string(1, '"').append(key).append(1, '"');
}
} // namespace

const dv::Json* TypedRowReader::Find(std::string_view key, std::string_view suffix) {
    if (!EndsWith(key, suffix)) {
        // A programming error in a holder, not in the data.
        m_error = Quoted(key) + " is read as a " + std::string(suffix) + " key but does not end in it";
        return nullptr;
    }
    auto it = m_row->find(std::string(key));
    if (it == m_row->end()) {
        m_error = Quoted(key) + " is missing";
        return nullptr;
    }
    // Points into the parsed document, which ReadRows owns, so it must not be kept after the row
    // callback returns.
    return &*it;
}

bool TypedRowReader::FindNumber(std::string_view key, std::string_view suffix, std::string& text) {
    const dv::Json* value = Find(key, suffix);
    if (value == nullptr) {
        return false;
    }
    // Filled before the type test so that the error can quote the offending value; a caller may
    // use the text only after a true return.
    text = value->dump();
    if (!value->is_number()) {
        m_error = Quoted(key) + " is not a number: " + text;
        return false;
    }
    return true;
}

bool TypedRowReader::Read(std::string_view key, uint32_t& out) {
    // The number's own text decides, so 3.0 is as wrong here as 3.5.
    std::string text;
    if (!FindNumber(key, "_ui", text)) {
        return false;
    }
    std::optional<uint32_t> parsed = ParseUInt32(text);
    if (!parsed) {
        m_error = Quoted(key) + " is not a whole number from 0 to 4294967295: " + text;
        return false;
    }
    out = *parsed;
    return true;
}

bool TypedRowReader::Read(std::string_view key, float& out) {
    std::string text;
    if (!FindNumber(key, "_f", text)) {
        return false;
    }
    std::optional<float> parsed = ParseFloat(text);
    if (!parsed) {
        m_error = Quoted(key) + " does not fit a float: " + text;
        return false;
    }
    out = *parsed;
    return true;
}

bool TypedRowReader::Read(std::string_view key, std::string& out) {
    const dv::Json* value = Find(key, "_c");
    if (value == nullptr) {
        return false;
    }
    if (!value->is_string()) {
        m_error = Quoted(key) + " is not a string: " + value->dump();
        return false;
    }
    out = value->get<std::string>();
    return true;
}

std::optional<uint32_t> TypedRowReader::ParseUInt32(std::string_view text) {
    uint32_t value = 0;
    const char* end = text.data() + text.size();
    // from_chars stops at the first character it cannot use, so "3.0" yields 3 with ptr at the
    // dot, and the ptr != end test refuses it.
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

std::optional<float> TypedRowReader::ParseFloat(std::string_view text) {
    float value = 0.0f;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The finite test is needed because from_chars accepts "inf" and "nan" without an error;
    // "1e50" already fails through ec as out of range.
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

TypedRowReader::TableResult TypedRowReader::ReadRows(std::string_view path,
                                                     const std::function<bool(TypedRowReader&)>& readRow) {
    const std::string table(path);
    // The cast gives null both for a failed load and for a resource of another type, so one test
    // covers the two.
    const auto* asset = dynamic_cast<const dv::TextAsset*>(ResourceMgr::Load(path));
    if (asset == nullptr) {
        dv::Log::Error(table + ": the table resource is missing or is not a text");
        return {};
    }
    const std::optional<dv::Json> parsed = dv::ParseJson(asset->Text(), table + ": not readable as JSON");
    if (!parsed) {
        return {};
    }
    const dv::Json& rows = *parsed;
    if (!rows.is_array()) {
        dv::Log::Error(table + ": the table is not a JSON array of rows");
        return {};
    }
    TableResult result;
    // An alias of the result's own field, so an early return already carries the right total. It
    // is also the index of the current row: after rows 0 to 3 are accepted it is 4, which names
    // row 4 and counts the 4 kept.
    size_t& count = result.rows;
    for (const dv::Json& row : rows) {
        const std::string where = table + ": row " + std::to_string(count) + ": ";
        const std::string kept = "; kept the " + std::to_string(count) + " rows before it";
        if (!row.is_object()) {
            dv::Log::Error(where + "not a JSON object" + kept);
            return result;
        }
        TypedRowReader reader(row);
        if (!readRow(reader)) {
            dv::Log::Error(where + reader.Error() + kept);
            return result;
        }
        ++count;
    }
    // Reached only when no row failed. An empty array therefore gives 0 rows and complete, while a
    // table that could not be loaded gives 0 rows and not complete.
    result.complete = true;
    return result;
}
