// How the world's value types are written in templates and copies.
//
//   Color          [r, g, b] or [r, g, b, a]                     (alpha defaults to 1)
//   Bounds         {"center": [x, y, z], "size": [x, y, z]}       (missing members keep their value)
//   Material       {"name": "...", "shader": "Custom/CustomAlphaShader_Object",
//                   "color": [r, g, b, a], "texture": "Model/Tex_Building"}
//   AnimationClip  {"name": "run", "length": 0.8, "loop": true}
//
// Include this wherever one of these types is registered as a component field.
#pragma once

#include "platform/assets/ComponentRegistry.h"
#include "platform/core/Color.h"
#include "platform/world/Animation.h"
#include "platform/world/Bounds.h"
#include "platform/world/BoundsComponent.h"
#include "platform/world/Material.h"

namespace dv {

template <> struct FieldCodec<Color> {
    static bool Read(const Json& j, Color& out, ReadContext&) {
        if (!j.is_array() || j.size() < 3 || j.size() > 4) {
            return false;
        }
        Color c = out;
        c.a = 1.0f;
        if (!ReadFloats(j, &c.r, j.size())) {
            return false;
        }
        out = c;
        return true;
    }
    static Json Write(const Color& c, WriteContext&) { return Json::array({c.r, c.g, c.b, c.a}); }
};

template <> struct FieldCodec<Bounds> {
    static bool Read(const Json& j, Bounds& out, ReadContext& ctx) {
        if (!j.is_object()) {
            return false;
        }
        Vector3 center = out.center;
        Vector3 size = out.Size();
        if (j.contains("center") && !FieldCodec<Vector3>::Read(j["center"], center, ctx)) {
            return false;
        }
        if (j.contains("size") && !FieldCodec<Vector3>::Read(j["size"], size, ctx)) {
            return false;
        }
        out = Bounds(center, size);
        return true;
    }
    static Json Write(const Bounds& b, WriteContext& ctx) {
        return Json{{"center", FieldCodec<Vector3>::Write(b.center, ctx)},
                    {"size", FieldCodec<Vector3>::Write(b.Size(), ctx)}};
    }
};

// A bounds component's local box, read and written as a Bounds.
template <> struct FieldCodec<LocalBounds> {
    static bool Read(const Json& j, LocalBounds& out, ReadContext& ctx) {
        Bounds box = out;
        if (!FieldCodec<Bounds>::Read(j, box, ctx)) {
            return false;
        }
        out = box;
        return true;
    }
    static Json Write(const LocalBounds& b, WriteContext& ctx) { return FieldCodec<Bounds>::Write(b, ctx); }
};

template <> struct FieldCodec<Material> {
    // An unknown shader name keeps the default shader (Shader::Find has logged it).
    static bool Read(const Json& j, Material& out, ReadContext& ctx) {
        if (!j.is_object()) {
            return false;
        }
        Material m;
        if (j.contains("name") && j["name"].is_string()) {
            m.SetName(j["name"].get<std::string>());
        }
        if (j.contains("shader")) {
            if (!j["shader"].is_string()) {
                return false;
            }
            if (const Shader* s = Shader::Find(j["shader"].get<std::string>())) {
                m.SetShader(s);
            }
        }
        if (j.contains("color")) {
            Color c;
            if (!FieldCodec<Color>::Read(j["color"], c, ctx)) {
                return false;
            }
            m.SetColor(c);
        }
        if (j.contains("texture")) {
            if (!j["texture"].is_string()) {
                return false;
            }
            m.SetTexture("_MainTex", j["texture"].get<std::string>());
        }
        out = std::move(m);
        return true;
    }
    static Json Write(const Material& m, WriteContext& ctx) {
        Json j = Json::object();
        j["name"] = m.Name();
        j["shader"] = m.shader()->Name();
        j["color"] = FieldCodec<Color>::Write(m.color(), ctx);
        if (!m.mainTexture().empty()) {
            j["texture"] = m.mainTexture();
        }
        return j;
    }
};

template <> struct FieldCodec<AnimationClip> {
    static bool Read(const Json& j, AnimationClip& out, ReadContext&) {
        if (!j.is_object() || !j.contains("name") || !j["name"].is_string()) {
            return false;
        }
        AnimationClip clip;
        clip.name = j["name"].get<std::string>();
        if (j.contains("length")) {
            if (!j["length"].is_number() || !(j["length"].get<float>() > 0.0f)) {
                return false;
            }
            clip.length = j["length"].get<float>();
        }
        if (j.contains("loop")) {
            if (!j["loop"].is_boolean()) {
                return false;
            }
            clip.loop = j["loop"].get<bool>();
        }
        out = std::move(clip);
        return true;
    }
    static Json Write(const AnimationClip& c, WriteContext&) {
        return Json{{"name", c.name}, {"length", c.length}, {"loop", c.loop}};
    }
};

} // namespace dv
