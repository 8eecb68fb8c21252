// How an enumeration value reads in a log line.
//
// By default a value prints as its number ("2"). An enumeration that wants its names in the log
// gives `EnumText` a version of its own next to its declaration:
//
//     template <> struct EnumText<_STATE> {
//         static std::string Get(_STATE value) { return value == _STATE::START ? "START" : "GAME"; }
//     };
//
// That version must be visible wherever the value is printed (the state machine's warnings
// and errors), so keep it in the header that declares the enumeration.
#pragma once

#include <string>
#include <type_traits>

template <class E> struct EnumText {
    static std::string Get(E value) {
        if constexpr (std::is_enum_v<E>) {
            return std::to_string(static_cast<std::underlying_type_t<E>>(value));
        } else {
            return std::to_string(value);
        }
    }
};

template <class E> std::string ToEnumText(E value) {
    return EnumText<E>::Get(value);
}
