// How the widget toolkit's value types are written in templates: enumerations by name or by
// number, rectangles as [x, y, w, h]. Include this (not the generic enum codec) wherever one of
// these types is registered as a component field, so every file reads them the same way.
#pragma once

#include "platform/assets/ComponentRegistry.h"
#include "platform/render/Batch2D.h"
#include "platform/render/TextLayout.h"
#include "platform/ui/UIGrid.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UITweener.h"
#include "platform/ui/UIWidget.h"

#include <array>
#include <string_view>

namespace dv {

namespace detail {
// An enumeration written as one of `names` (its value is the index) or as that index.
template <class E, size_t N> struct NamedEnumCodec {
    static bool Read(const Json& j, E& out, const std::array<std::string_view, N>& names) {
        if (j.is_string()) {
            const std::string& s = j.get_ref<const std::string&>();
            for (size_t i = 0; i < N; ++i) {
                if (names[i] == s) {
                    out = static_cast<E>(i);
                    return true;
                }
            }
            return false;
        }
        if (j.is_number_integer()) {
            const int64_t v = j.get<int64_t>();
            if (v < 0 || v >= static_cast<int64_t>(N)) {
                return false;
            }
            out = static_cast<E>(v);
            return true;
        }
        return false;
    }
    static Json Write(E value, const std::array<std::string_view, N>& names) {
        const auto i = static_cast<size_t>(value);
        return i < N ? Json(std::string(names[i])) : Json(static_cast<int64_t>(i));
    }
};
} // namespace detail

#define DV_UI_NAMED_ENUM(Type, ...)                                                                          \
    template <> struct FieldCodec<Type> {                                                                    \
        static constexpr std::array kNames{__VA_ARGS__};                                                     \
        using Codec = detail::NamedEnumCodec<Type, kNames.size()>;                                           \
        static bool Read(const Json& j, Type& out, ReadContext&) { return Codec::Read(j, out, kNames); }     \
        static Json Write(const Type& v, WriteContext&) { return Codec::Write(v, kNames); }                  \
    }

using namespace std::string_view_literals;
DV_UI_NAMED_ENUM(UIPivot, "TopLeft"sv, "Top"sv, "TopRight"sv, "Left"sv, "Center"sv, "Right"sv, "BottomLeft"sv,
                 "Bottom"sv, "BottomRight"sv);
DV_UI_NAMED_ENUM(TextAlign, "Left"sv, "Center"sv, "Right"sv);
DV_UI_NAMED_ENUM(UILabelEffect, "None"sv, "Outline"sv);
DV_UI_NAMED_ENUM(UILabelOverflow, "ResizeFreely"sv, "ResizeHeight"sv, "ClampContent"sv, "ShrinkContent"sv);
DV_UI_NAMED_ENUM(UISpriteType, "Simple"sv, "Sliced"sv, "Filled"sv);
DV_UI_NAMED_ENUM(UIFillDirection, "Horizontal"sv, "Vertical"sv, "Radial360"sv);
DV_UI_NAMED_ENUM(UITweenStyle, "Once"sv, "Loop"sv, "PingPong"sv);
DV_UI_NAMED_ENUM(UITweenMethod, "Linear"sv, "EaseIn"sv, "EaseOut"sv, "EaseInOut"sv);
DV_UI_NAMED_ENUM(UIGridArrangement, "Horizontal"sv, "Vertical"sv);
DV_UI_NAMED_ENUM(UIScrollMovement, "Horizontal"sv, "Vertical"sv, "Unrestricted"sv);
DV_UI_NAMED_ENUM(UIScrollDragEffect, "None"sv, "Momentum"sv, "MomentumAndSpring"sv);
#undef DV_UI_NAMED_ENUM

template <> struct FieldCodec<Rect2D> {
    static bool Read(const Json& j, Rect2D& out, ReadContext&) {
        if (!j.is_array() || j.size() != 4) {
            return false;
        }
        return ReadFloats(j, &out.x, 4);
    }
    static Json Write(const Rect2D& r, WriteContext&) { return Json::array({r.x, r.y, r.width, r.height}); }
};

} // namespace dv
