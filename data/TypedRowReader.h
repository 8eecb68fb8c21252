// Reading the game's data tables: JSON arrays of row objects whose key suffixes give the types.
//
//   "_ui"  unsigned 32-bit integer: a JSON number, read back through its decimal text, so it must
//          be whole, not negative and below 2^32 ("3.0", "-1" and "4294967296" are refused)
//   "_f"   32-bit float: a JSON number, read through its text the same way
//   "_c"   string: a JSON string, taken without its quotes
//
// A table holder walks the rows in file order with ReadRows, reading the keys it knows into one
// record per row; keys it does not ask for are ignored. The first bad row (a key missing, a value
// of the wrong form) stops the table with one error line, and the rows read before it are kept.
#pragma once

#include "platform/assets/Json.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class TypedRowReader {
public:
    explicit TypedRowReader(const dv::Json& row) : m_row(&row) {}

    // Each reads `key` into `out` and returns true, or returns false with Error() saying why;
    // `out` is left alone then. The key's suffix must match the overload ("_ui" for uint32_t).
    bool Read(std::string_view key, uint32_t& out);
    bool Read(std::string_view key, float& out);
    bool Read(std::string_view key, std::string& out);

    const std::string& Error() const { return m_error; }

    struct TableResult {
        size_t rows = 0;       // rows that `readRow` accepted
        bool complete = false; // the whole table was read without a fault
    };

    // Loads the text resource at `path` and calls `readRow` for each element of its top-level
    // array, in order, until `readRow` returns false. Every
    // problem is logged as an error naming the table (and the row, counted from 0):
    //     "LowData/DuskvaleTable_Exp: row 4: \"exp_ui\" is missing; kept the 4 rows before it"
    static TableResult ReadRows(std::string_view path, const std::function<bool(TypedRowReader&)>& readRow);

    // Whole decimal digits only, no sign, no spaces, below 2^32.
    static std::optional<uint32_t> ParseUInt32(std::string_view text);
    // A finite decimal or exponent form that a float holds ("1.5", "-2", "3e-2").
    static std::optional<float> ParseFloat(std::string_view text);

private:
    const dv::Json* Find(std::string_view key, std::string_view suffix);
    // Find, for a number: its text as written, or false with the error set.
    bool FindNumber(std::string_view key, std::string_view suffix, std::string& text);

    const dv::Json* m_row;
    std::string m_error;
};
