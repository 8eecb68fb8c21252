/*
 * Turns one mesh of a model file into a MeshData ready to draw. The primitives are appended one
 * after another to shared vertex and index lists, then the bounds are computed, and for a skinned
 * mesh the bind pose row is laid down before the clips are baked behind it. A failure logs one
 * error and yields nothing, so the caller never gets a half-built mesh.
 */
#include "platform/render/ModelMeshData.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <cmath>

namespace dv {

namespace {

uint8_t ToByte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

} // namespace

std::optional<MeshData> MeshDataFromModel(const ModelAsset& model, const ModelMesh& mesh,
                                          std::string_view meshPath) {
    MeshData out;
    out.frontFaceClockwise = false; // the loader keeps glTF's counter-clockwise fronts
    // A mesh marked skinned in a model without joints is built as a plain one.
    const bool skinned = mesh.skinned && !model.skin.joints.empty();
    if (skinned && model.skin.joints.size() > static_cast<size_t>(MeshData::kMaxJoints)) {
        Log::Error("renderer: " + std::string(meshPath) + " has " + std::to_string(model.skin.joints.size()) +
                   " joints, more than the " + std::to_string(MeshData::kMaxJoints) + " a vertex can name");
        return std::nullopt;
    }
    for (size_t primIndex = 0; primIndex < mesh.primitives.size(); ++primIndex) {
        const ModelPrimitive& prim = mesh.primitives[primIndex];
        const auto slot = static_cast<uint8_t>(std::min<size_t>(primIndex, MeshData::kMaxSlots - 1));
        // Only the first primitive of a slot sets its colour: with six primitives, the fifth and
        // sixth land in slot 3 and keep the fourth's.
        if (out.slotColors.size() <= slot) {
            out.slotColors.push_back(prim.baseColor);
        }
        // Indices count from 0 in each primitive, so they are shifted past the vertices already
        // merged.
        const auto base = static_cast<uint32_t>(out.vertices.size());
        // Without a full set of joints and weights, the vertices keep the MeshVertex defaults and
        // follow joint 0 alone.
        const bool hasJoints = skinned && prim.joints.size() == prim.positions.size() &&
                               prim.weights.size() == prim.positions.size();
        for (size_t i = 0; i < prim.positions.size(); ++i) {
            MeshVertex v;
            v.position[0] = prim.positions[i].x;
            v.position[1] = prim.positions[i].y;
            v.position[2] = prim.positions[i].z;
            if (i < prim.normals.size()) {
                v.normal[0] = prim.normals[i].x;
                v.normal[1] = prim.normals[i].y;
                v.normal[2] = prim.normals[i].z;
            }
            const Color c = i < prim.colors.size() ? prim.colors[i] : Color::white;
            v.color[0] = ToByte(c.r);
            v.color[1] = ToByte(c.g);
            v.color[2] = ToByte(c.b);
            v.color[3] = ToByte(c.a);
            v.slot = slot;
            if (hasJoints) {
                // Weights as bytes that still sum to 255, the largest one taking the rounding.
                int sum = 0;
                int largest = 0;
                for (int k = 0; k < 4; ++k) {
                    v.joints[k] =
                        static_cast<uint8_t>(std::min<int>(prim.joints[i][static_cast<size_t>(k)], 254));
                    v.weights[k] = ToByte(prim.weights[i][static_cast<size_t>(k)]);
                    sum += v.weights[k];
                    if (v.weights[k] > v.weights[largest]) {
                        largest = k;
                    }
                }
                // Weights 0.5 and 0.5 round to 128 and 128, one too many, so the first drops to
                // 127; all-zero weights give 255 to the first joint.
                v.weights[largest] = static_cast<uint8_t>(std::clamp(v.weights[largest] + 255 - sum, 0, 255));
            }
            out.vertices.push_back(v);
        }
        for (uint32_t index : prim.indices) {
            out.indices.push_back(base + index);
        }
    }
    if (out.indices.empty()) {
        Log::Error("renderer: " + std::string(meshPath) + " has no triangles");
        return std::nullopt;
    }
    out.ComputeBounds();
    if (skinned) {
        // Cannot fail here: the count is above 0 and was checked against kMaxJoints. It comes
        // first because BakeClip refuses a mesh without joints.
        out.BeginSkin(static_cast<int>(model.skin.joints.size()));
        for (const ModelClip& clip : model.clips) {
            std::string error;
            const bool baked = out.BakeClip(
                clip.name, clip.length,
                [&](float time, std::vector<Matrix4x4>& matrices) {
                    // The clip is sampled as a one-shot: the bake covers [0, length] itself.
                    model.SampleJointMatrices(clip.name, time, false, matrices);
                },
                &error);
            // One refused clip, such as one of zero length or past the row limit, costs the whole
            // mesh.
            if (!baked) {
                Log::Error("renderer: " + std::string(meshPath) + " refused: " + error);
                return std::nullopt;
            }
        }
    }
    return out;
}

} // namespace dv
