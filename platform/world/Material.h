// Materials: a shader and the values of its properties.
//
// A material is a value. Every renderer owns its own materials (Renderer.h), so a change made
// through one renderer never shows on another, also between copies of one template.
//
// Properties are looked up by name ("_Color", "_MainTex"). Reading a colour that was never set
// gives white, the built-in shaders' default.
#pragma once

#include "platform/core/Color.h"
#include "platform/world/Shader.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dv {

class Material {
public:
    // A material with the default (opaque, lit) shader.
    Material();
    explicit Material(const Shader* shader, std::string name = {});

    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }

    const Shader* shader() const { return m_shader; }
    // A null shader is refused with a warning and the material keeps the one it has.
    void SetShader(const Shader* shader);

    // "_Color".
    Color color() const { return GetColor("_Color"); }
    void SetColor(const Color& value) { SetColor("_Color", value); }

    Color GetColor(std::string_view property) const;
    void SetColor(std::string_view property, const Color& value);
    float GetFloat(std::string_view property) const; // 0 when never set
    void SetFloat(std::string_view property, float value);
    // A texture by resource path ("" for none); "_MainTex" is the main one.
    const std::string& GetTexture(std::string_view property) const;
    void SetTexture(std::string_view property, std::string path);
    const std::string& mainTexture() const { return GetTexture("_MainTex"); }

    // The shader reads it, or a value has been set on the material.
    bool HasProperty(std::string_view property) const;

private:
    template <class T> using Table = std::vector<std::pair<std::string, T>>;

    std::string m_name;
    const Shader* m_shader;
    Table<Color> m_colors;
    Table<float> m_floats;
    Table<std::string> m_textures;
};

} // namespace dv
