// Models: meshes, one skeleton and animation clips read from glTF 2.0 files (.gltf or .glb).
//
// A model file lives under resources/Mesh/ ("Mesh/TT_zombie_M_01"); the template that puts it
// in the world lives under resources/Model/ with the same name. A renderer names a mesh inside
// the file after a '#': "Mesh/TT_zombie_M_01#Body" is the mesh carried by the node "Body"
// (ResolveModelMesh below does that lookup).
//
// Axes. glTF is right-handed (+y up, the model's front toward +z); the game is left-handed
// (+y up, +z forward). The loader mirrors x, in this one place, on everything it reads:
//   positions, normals, translations, bounds   (x, y, z)      -> (-x, y, z)
//   rotations                                  (x, y, z, w)   -> (x, -y, -z, w)
//   matrices (inverse bind)                    M              -> S * M * S with S = diag(-1, 1, 1)
// so a model whose front faces +z in the file faces +z in the game. Mirrored numbers read in the
// other handedness describe the same shape, so triangles keep their order: front faces are
// counter-clockwise as a camera sees them, as in the file (draw with glFrontFace(GL_CCW) and
// cull back faces).
//
// Units are metres and seconds. Everything is in the model's own space: the space of the file's
// scene roots, which the object carrying the renderer then places in the world.
//
// Importing the files is ModelImport.cpp; ModelAsset.cpp is what the frame uses (lookups, poses,
// joint matrices), and needs nothing of the file format.
//
// Loading refuses, with one error line naming the file, anything it cannot read safely: bad
// JSON, accessors that run past their buffers, indices past the vertex count, joint indices past
// the skin, non-finite numbers, or counts beyond the limits below. A refused file gives nullptr.
#pragma once

#include "platform/assets/Resources.h"
#include "platform/core/Color.h"
#include "platform/core/Matrix4x4.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"
#include "platform/world/Bounds.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dv {

// Limits a loaded file must keep (a hostile file cannot make the loader allocate without end).
inline constexpr size_t kModelMaxFileBytes = 64u << 20;
inline constexpr size_t kModelMaxNodes = 1024;
inline constexpr size_t kModelMaxJoints = 128;         // joints in the skin; the renderer's palette size
inline constexpr size_t kModelMaxVertices = 1u << 20;  // per primitive
inline constexpr size_t kModelMaxIndices = 3u << 20;   // per primitive
inline constexpr size_t kModelMaxKeyframes = 1u << 16; // per channel

struct ModelNode {
    std::string name;
    int parent = -1; // index into ModelAsset::nodes; -1 for a scene root
    std::vector<int> children;
    // Rest pose, relative to the parent.
    Vector3 translation = Vector3::zero;
    Quaternion rotation = Quaternion::identity;
    Vector3 scale = Vector3::one;
    int mesh = -1; // index into ModelAsset::meshes, -1 for none
};

// One draw: triangles with one material colour.
struct ModelPrimitive {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals; // one per position (from the triangles when the file has none)
    std::vector<Color> colors;    // one per position, or empty: then all white
    std::vector<std::array<uint16_t, 4>>
        joints;                                // skin joint slots (indices into ModelSkin::joints), or empty
    std::vector<std::array<float, 4>> weights; // one per position when joints are present; they sum to 1
    std::vector<uint32_t> indices;             // three per triangle, each < positions.size()
    Color baseColor = Color::white; // the file's material colour; templates repeat it as the renderer's
                                    // material "_Color", which is what to draw with (× vertex colour)
    Bounds bounds;                  // around the rest-pose positions
};

struct ModelMesh {
    std::string name;     // the mesh's own name in the file
    int node = -1;        // the first node carrying it, -1 when no node does
    bool skinned = false; // carried by a node with the skin: drawn with SampleJointMatrices
    std::vector<ModelPrimitive> primitives;
    Bounds bounds; // around every primitive, rest pose, in model space for a skinned mesh
};

struct ModelSkin {
    std::vector<int> joints;                    // node indices; a vertex's joint slot j is nodes[joints[j]]
    std::vector<Matrix4x4> inverseBindMatrices; // one per joint (identity when the file has none)
};

enum class KeyInterpolation : uint8_t { Linear, Step };

// Keyframes of one property of one node. `times` rise strictly; `values` has one per time.
template <class T> struct ModelTrack {
    std::vector<float> times;
    std::vector<T> values;
    KeyInterpolation interpolation = KeyInterpolation::Linear;
    bool Empty() const { return times.empty(); }
};

struct ModelNodeTracks {
    int node = -1;
    ModelTrack<Vector3> translation;
    ModelTrack<Quaternion> rotation;
    ModelTrack<Vector3> scale;
};

struct ModelClip {
    std::string name;
    float length = 0.0f;                 // seconds: the last keyframe time (at least a tiny positive value)
    std::vector<ModelNodeTracks> tracks; // nodes without a track keep their rest pose
};

// The local transform of one node in a pose.
struct NodePose {
    Vector3 translation = Vector3::zero;
    Quaternion rotation = Quaternion::identity;
    Vector3 scale = Vector3::one;
};

class ModelAsset final : public Resource {
public:
    explicit ModelAsset(std::string path) : Resource(std::move(path), ResourceKind::Model) {}

    std::vector<ModelNode> nodes; // parents come before their children
    std::vector<ModelMesh> meshes;
    ModelSkin skin; // empty joints when the file has no skin
    std::vector<ModelClip> clips;
    Bounds bounds; // around every mesh, rest pose, model space

    // The mesh carried by the node named `name`, else the mesh of that name; the first mesh for
    // an empty name. nullptr when there is none.
    const ModelMesh* FindMesh(std::string_view name) const;
    const ModelClip* FindClip(std::string_view name) const;
    int FindNode(std::string_view name) const;

    // The rest pose of every node.
    void RestPose(std::vector<NodePose>& pose) const;
    // The local pose of every node at `time` seconds into `clip`: a looping clip wraps the time
    // into [0, length), a one-shot clip holds its first and last frames outside the clip.
    // False (and the pose left alone) for an unknown clip.
    bool SamplePose(std::string_view clip, float time, bool loop, std::vector<NodePose>& pose) const;
    // Blends `from` into `into`: weight 0 keeps `into`, 1 gives `from` (for cross-fades).
    static void BlendPoses(std::vector<NodePose>& into, const std::vector<NodePose>& from, float weight);
    // Every node's model-space matrix for a pose (one NodePose per node).
    void NodeMatrices(const std::vector<NodePose>& pose, std::vector<Matrix4x4>& out) const;
    // The skinning palette for a pose: for each skin joint, its model-space matrix times its
    // inverse bind matrix. A skinned vertex is sum(weight * palette[joint]) * position.
    void JointMatrices(const std::vector<NodePose>& pose, std::vector<Matrix4x4>& out) const;
    // SamplePose then JointMatrices. False for an unknown clip (out is then the rest palette).
    // Allocates nothing once `out` and this thread's scratch pose have grown to size.
    bool SampleJointMatrices(std::string_view clip, float time, bool loop, std::vector<Matrix4x4>& out) const;

    // Parses a glTF (JSON with data-URI buffers) or GLB file held in memory. `path` names the
    // resource in log lines. Buffers and images in other files are refused rather than opened (a
    // file's URIs never decide what gets read from disk); textures are not used and are skipped.
    // nullptr after logging an error when the file is refused.
    static std::unique_ptr<ModelAsset> Parse(const std::string& bytes, const std::string& path);
};

// Registers the loader for ".gltf" and ".glb" files as ResourceKind::Model.
void RegisterModelLoader();

// The model and mesh a renderer's mesh path names ("Mesh/F_police#Body"; no '#' gives the first
// mesh). nullptr when the model does not load or has no such mesh; `model` is set either way.
const ModelMesh* ResolveModelMesh(std::string_view meshPath, const ModelAsset** model = nullptr);

} // namespace dv
