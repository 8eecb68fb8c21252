// A building that turns see-through while it stands between the camera and the user's leader.
// BuildAlphaObjectMgr casts the ray and calls SetAlpha(true) on what it hits; the building turns
// solid again by itself 0.2 s after the last hit.
//
// The component must sit on the object that carries the building's collider and mesh renderer:
// the ray finds a building by the object of the collider it hits.
//
// Turning solid again gives every material back the shader and colour it had just before the
// building faded, so buildings of different colours and shaders stay what they were. OrgShader,
// one shader for every building, only serves a material that was added while the building was
// see-through and so has no look of its own to go back to.
#pragma once

#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/world/Renderer.h"
#include "platform/world/Shader.h"

#include <vector>

class BuildAlphaObject : public dv::Component {
public:
    static constexpr const char* kAlphaShaderName = "Custom/CustomAlphaShader_Object";
    static constexpr float kAlpha = 0.2f;    // opacity while see-through
    static constexpr float kCoolTime = 0.2f; // seconds see-through after the last hit

    // The opaque shader of the first material of the first building that started.
    static const dv::Shader* OrgShader;
    // "Custom/CustomAlphaShader_Object".
    static const dv::Shader* AlphaShader;

    dv::Ref<dv::MeshRenderer> Render; // the building's own mesh renderer
    bool Active = false;              // see-through now
    float CoolTime = 0.0f;            // seconds left before it turns solid again

    // First frame: finds the renderer, registers with the manager, notes the shaders.
    void Start() override;
    void Update() override;

    // See-through (true) or solid (false); nothing when already so.
    void SetAlpha(bool type);

private:
    struct OwnLook {
        const dv::Shader* shader;
        dv::Color color;
    };
    std::vector<OwnLook> m_ownLooks; // per material, as it was just before the last fade
};
