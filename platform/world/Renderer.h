// Renderers: what draws a mesh on an object.
//
// A renderer names its mesh by resource path ("Model/F_police"; the node inside a model file
// follows after a '#', "Model/F_police#Body") and owns its materials, one per sub-mesh.
// Switching a renderer off (SetEnabled(false)) stops it being drawn; it is still tested for
// visibility (BoundsComponent.h), so its object still hears when it comes into view. Drawing is
// done by the presentation layer from these fields; nothing here touches the GPU.
//
// `MeshRenderer` draws a plain mesh, `SkinnedMeshRenderer` a mesh deformed by the model's
// skeleton (the animation on the model drives it). They are separate types so that game code
// can collect either kind on its own.
#pragma once

#include "platform/world/BoundsComponent.h"
#include "platform/world/Material.h"

#include <string>
#include <vector>

namespace dv {

class Renderer : public BoundsComponent {
public:
    std::string mesh;
    bool castShadows = true;

    // The first material, this renderer's own; one with the default shader is made when the
    // renderer has none.
    Material* material();
    // All of this renderer's materials, in sub-mesh order. Changing them changes only this
    // renderer.
    std::vector<Material>& materials() { return m_materials; }
    const std::vector<Material>& materials() const { return m_materials; }
    void SetMaterials(std::vector<Material> materials) { m_materials = std::move(materials); }

    bool isVisible() const { return IsVisible(); }

private:
    std::vector<Material> m_materials{Material()};
};

class MeshRenderer final : public Renderer {};

class SkinnedMeshRenderer final : public Renderer {};

} // namespace dv
