/*
 * Stores a material's property values in three tables, one per value type, searched by name
 * through Lookup and written through Store. Setters do not ask the shader whether it knows the
 * property, and getters fall back to a fixed default when nothing was stored.
 */
#include "platform/world/Material.h"

#include "platform/core/Log.h"

namespace dv {

namespace {

template <class T>
const T* Lookup(const std::vector<std::pair<std::string, T>>& table, std::string_view name) {
    // Linear search with exact, case-sensitive names. The returned pointer goes stale once the
    // table grows.
    for (const auto& [key, value] : table) {
        if (key == name) {
            return &value;
        }
    }
    return nullptr;
}

template <class T> void Store(std::vector<std::pair<std::string, T>>& table, std::string_view name, T value) {
    // Overwriting in place keeps names unique within a table, so Lookup's first match is the only
    // one.
    for (auto& [key, existing] : table) {
        if (key == name) {
            existing = std::move(value);
            return;
        }
    }
    table.emplace_back(std::string(name), std::move(value));
}

} // namespace

Material::Material() : m_shader(Shader::Default()) {}

Material::Material(const Shader* shader, std::string name)
    : m_name(std::move(name)), m_shader(shader != nullptr ? shader : Shader::Default()) {}

void Material::SetShader(const Shader* shader) {
    // The message reads m_shader->Name(), so m_shader must already be set; both constructors see
    // to that.
    if (shader == nullptr) {
        Log::Warning("material \"" + m_name + "\": a missing shader was refused; it keeps \"" +
                     m_shader->Name() + "\"");
        return;
    }
    m_shader = shader;
}

Color Material::GetColor(std::string_view property) const {
    const Color* c = Lookup(m_colors, property);
    return c != nullptr ? *c : Color::white;
}

void Material::SetColor(std::string_view property, const Color& value) {
    Store(m_colors, property, value);
}

float Material::GetFloat(std::string_view property) const {
    const float* f = Lookup(m_floats, property);
    return f != nullptr ? *f : 0.0f;
}

void Material::SetFloat(std::string_view property, float value) {
    Store(m_floats, property, value);
}

const std::string& Material::GetTexture(std::string_view property) const {
    // Static because the getter returns a reference. A reference to a stored path can dangle after
    // SetTexture adds another property.
    static const std::string kNone;
    const std::string* t = Lookup(m_textures, property);
    return t != nullptr ? *t : kNone;
}

void Material::SetTexture(std::string_view property, std::string path) {
    Store(m_textures, property, std::move(path));
}

bool Material::HasProperty(std::string_view property) const {
    return m_shader->HasProperty(property) || Lookup(m_colors, property) != nullptr ||
           Lookup(m_floats, property) != nullptr || Lookup(m_textures, property) != nullptr;
}

} // namespace dv
