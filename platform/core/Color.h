// Colours: four floats, red, green, blue and alpha, each nominally in [0, 1].
//
// Materials keep their "_Color" property in this form; the presentation layer turns it into a
// shader uniform as it is (no gamma conversion happens here).
#pragma once

namespace dv {

struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    // From 0-255 channels, the form colours are usually written in by artists ({110, 110, 110, 255}).
    static constexpr Color FromBytes(int r, int g, int b, int a = 255) {
        return Color(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
                     static_cast<float>(a) / 255.0f);
    }

    static const Color white;
    static const Color black;
    static const Color clear;

    constexpr bool operator==(const Color&) const = default;
};

inline constexpr Color Color::white{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color Color::black{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color Color::clear{0.0f, 0.0f, 0.0f, 0.0f};

} // namespace dv
