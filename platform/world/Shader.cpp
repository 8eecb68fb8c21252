/*
 * Looks shaders up by exact, case-sensitive name in one constant table, built on first use;
 * callers get pointers into it, so equal names give equal pointers.
 */
#include "platform/world/Shader.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <array>
#include <set>

namespace dv {

namespace {

// Order matters only for the first entry, which Default() returns by index.
const std::array<Shader, 3>& BuiltIns() {
    static const std::array<Shader, 3> shaders = {
        Shader("Duskvale/Lit", BlendMode::Opaque, true, {"_Color", "_MainTex"}),
        Shader("Duskvale/Unlit", BlendMode::Opaque, false, {"_Color", "_MainTex"}),
        Shader("Custom/CustomAlphaShader_Object", BlendMode::AlphaBlend, true, {"_Color", "_MainTex"}),
    };
    return shaders;
}

} // namespace

const Shader* Shader::Find(std::string_view name) {
    for (const Shader& s : BuiltIns()) {
        if (s.Name() == name) {
            return &s;
        }
    }
    // The transparent std::less<> lets find() take the string_view directly, so a repeated miss
    // builds no string.
    static std::set<std::string, std::less<>> warned;
    if (warned.find(name) == warned.end()) {
        warned.emplace(name);
        Log::Warning("no shader named \"" + std::string(name) + "\"");
    }
    return nullptr;
}

const Shader* Shader::Default() {
    return &BuiltIns()[0];
}

bool Shader::HasProperty(std::string_view property) const {
    return std::find(m_properties.begin(), m_properties.end(), property) != m_properties.end();
}

} // namespace dv
