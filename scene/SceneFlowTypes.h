// The scene states and the one action that moves between them.
//
//   START --GO_GAME--> GAME
//
// GAME has no way out: every later match is played in the game scene, and a second GO_GAME is
// refused by the state machine with its warning.
#pragma once

#include "foundation/EnumText.h"

#include <cstdint>
#include <string>

enum class _STATE : int32_t { START = 0, GAME = 1 };
enum class _ACTION : int32_t { GO_GAME = 0 };

template <> struct EnumText<_STATE> {
    static std::string Get(_STATE value) {
        switch (value) {
        case _STATE::START:
            return "START";
        case _STATE::GAME:
            return "GAME";
        }
        return std::to_string(static_cast<int32_t>(value));
    }
};

template <> struct EnumText<_ACTION> {
    static std::string Get(_ACTION value) {
        return value == _ACTION::GO_GAME ? "GO_GAME" : std::to_string(static_cast<int32_t>(value));
    }
};
