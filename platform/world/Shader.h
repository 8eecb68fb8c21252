// Shaders by name: what a material is drawn with.
//
// The shaders are built into the engine and live for the whole run, so game code may keep a
// `const Shader*` anywhere. The presentation layer keeps the GPU programs; here a shader is its
// name, its blending, whether it is lit, and the properties it reads.
//
//   "Duskvale/Lit"                      opaque, lit; the default of every material
//   "Duskvale/Unlit"                    opaque, unlit (effects, flat props)
//   "Custom/CustomAlphaShader_Object"   alpha-blended, lit; "_Color"'s alpha is the opacity
//
// All of them read "_Color" (default white) and "_MainTex" (default none).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dv {

enum class BlendMode : unsigned char { Opaque, AlphaBlend };

class Shader {
public:
    // nullptr (and one warning per name) when no shader has this name.
    static const Shader* Find(std::string_view name);
    // The opaque lit shader.
    static const Shader* Default();

    const std::string& Name() const { return m_name; }
    BlendMode Blend() const { return m_blend; }
    bool IsLit() const { return m_lit; }
    // Opaque shaders draw first (2000), blended ones after them, back to front (3000).
    int RenderQueue() const { return m_blend == BlendMode::Opaque ? 2000 : 3000; }
    bool HasProperty(std::string_view property) const;

    Shader(std::string name, BlendMode blend, bool lit, std::vector<std::string> properties)
        : m_name(std::move(name)), m_blend(blend), m_lit(lit), m_properties(std::move(properties)) {}

private:
    std::string m_name;
    BlendMode m_blend;
    bool m_lit;
    std::vector<std::string> m_properties;
};

} // namespace dv
