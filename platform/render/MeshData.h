// Meshes as the world renderer uploads them: interleaved vertices, triangle indices, and, for
// skinned meshes, every animation clip baked into rows of joint matrices.
//
// Material slots: a mesh is always one draw. Each vertex names the material slot it belongs to
// (0 .. kMaxSlots - 1, a model's primitive), and the renderer's materials, one per slot, give
// each slot its "_Color" through the instance, so a team colour on the clothes and a skin colour
// cost no extra draw. A slot the renderer has no material for keeps the mesh's own colour
// (`slotColors`, a model file's material colour).
//
// Baked poses: a row holds one skinning matrix per joint (joint world pose times its inverse
// bind matrix), so the GPU moves a vertex by its joints with no skeleton of its own. Row 0 is
// the bind pose (identity for every joint), what a skinned mesh shows without an animation.
// Clips are sampled at `kBakeRate` frames a second from their start to their end, both included;
// a looping state wraps its time before picking a row (so the end frame, equal to the first, is
// never shown twice) and a one-shot state holds its last row.
//
// Built-in meshes, drawn without any resource file:
//   "Builtin/Cube"   unit cube centred at the origin
//   "Builtin/Plane"  unit square in the XZ plane centred at the origin, facing +y
#pragma once

#include "platform/core/Color.h"
#include "platform/core/Matrix4x4.h"
#include "platform/world/Bounds.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dv {

struct MeshVertex {
    float position[3] = {0, 0, 0};
    float normal[3] = {0, 1, 0};
    uint8_t color[4] = {255, 255, 255, 255};
    float uv[2] = {0, 0};
    uint8_t joints[4] = {0, 0, 0, 0};
    uint8_t weights[4] = {255, 0, 0, 0}; // sum 255
    uint8_t slot = 0;                    // material slot, < MeshData::kMaxSlots
    uint8_t padding[3] = {0, 0, 0};
};

struct BakedClip {
    std::string name;
    float length = 1.0f; // seconds
    int firstRow = 0;
    int rowCount = 1;
};

struct MeshData {
    static constexpr float kBakeRate = 30.0f; // frames a second
    static constexpr int kMaxJoints = 255;    // joint indices are bytes
    static constexpr int kMaxSlots = 4;       // material slots a draw carries colours for
    // Bake limits, so that a small model file cannot ask for gigabytes of poses. Our clips
    // last a few seconds; the rows go to one texture, and phones promise 2048 rows at least.
    static constexpr float kMaxClipLength = 60.0f;             // seconds
    static constexpr int kMaxPoseRows = 4096;                  // rows of all clips, the bind pose included
    static constexpr size_t kMaxPoseBytes = 16u * 1024 * 1024; // rows x joints x 12 floats

    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<Color> slotColors; // per slot; white where missing
    Bounds bounds;                 // of the vertices in the bind pose
    // Triangles are counter-clockwise on screen when seen from their front side (the built-ins
    // are); set for meshes wound the other way, whose front faces are then the clockwise ones.
    bool frontFaceClockwise = false;

    int jointCount = 0;       // 0: not skinned
    std::vector<float> poses; // rows x jointCount x 12 floats (the 3 x 4 rows of each matrix)
    std::vector<BakedClip> clips;

    bool IsSkinned() const { return jointCount > 0; }
    int PoseRowCount() const {
        return jointCount > 0 ? static_cast<int>(poses.size()) / (jointCount * 12) : 0;
    }
    // Recomputes `bounds` from the vertices.
    void ComputeBounds();

    // Makes the mesh skinned with `jointCount` joints (1 .. kMaxJoints) and starts the pose
    // rows with the bind pose. False for an unusable count.
    bool BeginSkin(int jointCountIn);
    // Bakes a clip: `sample(time, matrices)` fills one skinning matrix per joint at `time`
    // seconds into the clip. Refused, with the reason in `error` and nothing baked: clips of
    // zero, negative or not-a-number length, longer than kMaxClipLength, or whose rows would
    // take the mesh past kMaxPoseRows or kMaxPoseBytes.
    using PoseSampler = std::function<void(float time, std::vector<Matrix4x4>& matrices)>;
    bool BakeClip(std::string name, float length, const PoseSampler& sample, std::string* error = nullptr);
    const BakedClip* FindClip(std::string_view name) const { return FindClip(clips, name); }
    // The clip of that name among `clipList` (a mesh's clips kept without the rest of it).
    static const BakedClip* FindClip(const std::vector<BakedClip>& clipList, std::string_view name);
    // The pose row for `time` seconds into `clip`, wrapped when `loop`, else held on the last
    // frame; 0, the bind pose, for a null clip.
    static int PoseRow(const BakedClip* clip, float time, bool loop);
};

// The built-in mesh of that name, or nothing.
std::optional<MeshData> BuiltinMesh(std::string_view name);

} // namespace dv
