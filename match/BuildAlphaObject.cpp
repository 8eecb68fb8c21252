/*
 * Swaps a renderer's materials between their own look and a faded one, and undoes the fade by
 * countdown. SetAlpha(true) saves the looks by material index and SetAlpha(false) reads them back
 * by the same index, so the order of the materials must hold while faded. Update asks for solid on
 * every frame once CoolTime has run out.
 */
#include "match/BuildAlphaObject.h"

#include "match/BuildAlphaObjectMgr.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

const dv::Shader* BuildAlphaObject::OrgShader = nullptr;
const dv::Shader* BuildAlphaObject::AlphaShader = nullptr;

void BuildAlphaObject::Start() {
    Render = gameObject().GetComponent<dv::MeshRenderer>();
    if (BuildAlphaObjectMgr* manager = BuildAlphaObjectMgr::instance()) { // none while the application quits
        manager->AddObject(this);
    }
    if (!Render) {
        dv::Log::Warning("BuildAlphaObject has no mesh renderer on its own object; it never fades", this);
    }
    if (OrgShader == nullptr && Render) {
        OrgShader = Render->material()->shader();
    }
    if (AlphaShader == nullptr) {
        AlphaShader = dv::Shader::Find(kAlphaShaderName);
    }
    if (Render) {
        m_ownLooks.reserve(Render->materials().size());
    }
}

void BuildAlphaObject::Update() {
    // The countdown goes on below zero while solid, so whoever fades the building must assign
    // CoolTime, not add to it; SetAlpha(true) leaves it alone, and without a refill the next
    // Update undoes the fade.
    CoolTime -= dv::Time::DeltaTime();
    if (CoolTime <= 0.0f) {
        SetAlpha(false);
    }
}

void BuildAlphaObject::SetAlpha(bool type) {
    // Without this test a second SetAlpha(true) would save the faded look as the material's own.
    if (Active == type) {
        return;
    }
    Active = type;
    if (!Render) {
        return;
    }
    std::vector<dv::Material>& materials = Render->materials();
    if (type) {
        // Each material's own look, taken just before it fades, is what it gets back.
        m_ownLooks.clear();
        for (dv::Material& material : materials) {
            m_ownLooks.push_back({material.shader(), material.color()});
            if (AlphaShader != nullptr) {
                material.SetShader(AlphaShader);
            }
            material.SetColor(dv::Color(1.0f, 1.0f, 1.0f, kAlpha));
        }
        return;
    }
    // With two looks saved and a third material added since, index 2 gets OrgShader and keeps its
    // present colour.
    for (size_t i = 0; i < materials.size(); ++i) {
        if (i < m_ownLooks.size()) {
            materials[i].SetShader(m_ownLooks[i].shader);
            materials[i].SetColor(m_ownLooks[i].color);
        } else if (OrgShader != nullptr) {
            materials[i].SetShader(OrgShader); // a material added while faded has no look of its own
        }
    }
}
