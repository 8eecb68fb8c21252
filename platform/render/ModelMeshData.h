// A model file's mesh as the world renderer draws it (MeshData.h).
//
// The primitives are merged into one draw, each primitive a material slot (MeshData.h) whose
// default colour is the file's material colour; the renderer's materials, in primitive order,
// replace it (the templates give the skin and the clothes, a team colour among them). So one
// character costs one instance of one draw however many parts it has. Primitives past the
// fourth share the last slot. A skinned mesh gets every
// clip of the model baked (ModelAsset::SampleJointMatrices), which is what lets a thousand
// characters in a hundred different poses share one draw.
#pragma once

#include "platform/render/MeshData.h"
#include "platform/world/ModelAsset.h"

#include <optional>

namespace dv {

// Nothing (after one error line naming `meshPath`) when the mesh has no triangles or uses more
// joints than a vertex can name.
std::optional<MeshData> MeshDataFromModel(const ModelAsset& model, const ModelMesh& mesh,
                                          std::string_view meshPath);

} // namespace dv
