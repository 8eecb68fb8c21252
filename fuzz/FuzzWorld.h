// What the fuzz targets share: one headless engine for the whole run (the test harness's, with
// the shipped resources and every component type registered) and the input as text.
#pragma once

#include "tests/support/TestWorld.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dvfuzz {

// The engine, made on first use and kept for the run; the console log is off, so millions of
// refusals do not flood the terminal.
dvtest::TestWorld& World();

inline std::string_view Text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Stops the run as a crash would: libFuzzer keeps the input. For properties a target checks
// beyond "does not crash".
[[noreturn]] void Fail(const char* what);

} // namespace dvfuzz
