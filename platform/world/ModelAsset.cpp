// The run-time half of the model code: lookups by name, the rest pose, sampling a clip, blending
// two poses and the skinning palette, all on an already loaded ModelAsset. Reading the files is
// ModelImport.cpp.
#include "platform/world/ModelAsset.h"

#include <algorithm>
#include <cmath>

namespace dv {

namespace {

// The keyframe at or before `time` and how far the time is towards the next one (0 for Step
// tracks and outside the track).
template <class T> size_t KeyBefore(const ModelTrack<T>& track, float time, float& fraction) {
    // The track must have at least one key, since front() and back() are read at once; SamplePose
    // skips empty tracks.
    const auto& t = track.times;
    if (time <= t.front()) {
        fraction = 0.0f;
        return 0;
    }
    if (time >= t.back()) {
        fraction = 0.0f;
        return t.size() - 1;
    }
    // The two exits above leave `time` strictly between the first and last key, so both neighbours
    // exist. With times 0, 0.5, 1 and time 0.6, next is 2, prev is 1 and the fraction is 0.1 / 0.5
    // = 0.2.
    const size_t next = static_cast<size_t>(std::upper_bound(t.begin(), t.end(), time) - t.begin());
    const size_t prev = next - 1;
    fraction = track.interpolation == KeyInterpolation::Step ? 0.0f : (time - t[prev]) / (t[next] - t[prev]);
    return prev;
}

Vector3 SampleTrack(const ModelTrack<Vector3>& track, float time) {
    float f;
    const size_t i = KeyBefore(track, time, f);
    // values[i + 1] is read only for a positive fraction, which KeyBefore never gives at the last
    // key.
    return f > 0.0f ? Vector3::LerpUnclamped(track.values[i], track.values[i + 1], f) : track.values[i];
}

Quaternion SampleTrack(const ModelTrack<Quaternion>& track, float time) {
    float f;
    const size_t i = KeyBefore(track, time, f);
    return f > 0.0f ? Quaternion::Slerp(track.values[i], track.values[i + 1], f) : track.values[i];
}

} // namespace

const ModelMesh* ModelAsset::FindMesh(std::string_view name) const {
    if (name.empty()) {
        return meshes.empty() ? nullptr : &meshes.front();
    }
    // Node names win over mesh names. A node of that name without a mesh is passed over and the
    // search goes on.
    for (const ModelNode& n : nodes) {
        if (n.name == name && n.mesh >= 0) {
            return &meshes[static_cast<size_t>(n.mesh)];
        }
    }
    for (const ModelMesh& m : meshes) {
        if (m.name == name) {
            return &m;
        }
    }
    return nullptr;
}

const ModelClip* ModelAsset::FindClip(std::string_view name) const {
    for (const ModelClip& c : clips) {
        if (c.name == name) {
            return &c;
        }
    }
    return nullptr;
}

int ModelAsset::FindNode(std::string_view name) const {
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void ModelAsset::RestPose(std::vector<NodePose>& pose) const {
    pose.resize(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        pose[i] = {nodes[i].translation, nodes[i].rotation, nodes[i].scale};
    }
}

bool ModelAsset::SamplePose(std::string_view clipName, float time, bool loop,
                            std::vector<NodePose>& pose) const {
    const ModelClip* clip = FindClip(clipName);
    if (clip == nullptr) {
        return false;
    }
    // NaN or infinity would pass through fmod or clamp and break the key search, so such a time
    // plays as 0.
    if (!std::isfinite(time)) {
        time = 0.0f;
    }
    if (loop) {
        // fmod keeps the sign of the time: with length 2, a time of -0.5 stays -0.5 and becomes
        // 1.5 below. The length must not be zero; the importer gives at least 0.001.
        time = std::fmod(time, clip->length);
        if (time < 0.0f) {
            time += clip->length;
        }
    } else {
        time = std::clamp(time, 0.0f, clip->length);
    }
    // Every node is reset first, so nodes and properties without keys show the rest pose and not
    // what the caller's vector held before.
    RestPose(pose);
    for (const ModelNodeTracks& t : clip->tracks) {
        NodePose& p = pose[static_cast<size_t>(t.node)];
        if (!t.translation.Empty()) {
            p.translation = SampleTrack(t.translation, time);
        }
        if (!t.rotation.Empty()) {
            p.rotation = SampleTrack(t.rotation, time);
        }
        if (!t.scale.Empty()) {
            p.scale = SampleTrack(t.scale, time);
        }
    }
    return true;
}

void ModelAsset::BlendPoses(std::vector<NodePose>& into, const std::vector<NodePose>& from, float weight) {
    const float w = std::clamp(weight, 0.0f, 1.0f);
    // Poses of different sizes blend over the shorter one; further entries of `into` stay as they
    // are.
    const size_t n = std::min(into.size(), from.size());
    for (size_t i = 0; i < n; ++i) {
        into[i].translation = Vector3::Lerp(into[i].translation, from[i].translation, w);
        into[i].rotation = Quaternion::Slerp(into[i].rotation, from[i].rotation, w);
        into[i].scale = Vector3::Lerp(into[i].scale, from[i].scale, w);
    }
}

void ModelAsset::NodeMatrices(const std::vector<NodePose>& pose, std::vector<Matrix4x4>& out) const {
    out.resize(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        // Nodes beyond the end of a short pose get the identity transform, not their rest pose.
        const NodePose& p = i < pose.size() ? pose[i] : NodePose{};
        const Matrix4x4 local = Matrix4x4::TRS(p.translation, p.rotation, p.scale);
        // Parents come first, so the parent's matrix is already done.
        out[i] = nodes[i].parent < 0 ? local : out[static_cast<size_t>(nodes[i].parent)] * local;
    }
}

void ModelAsset::JointMatrices(const std::vector<NodePose>& pose, std::vector<Matrix4x4>& out) const {
    // Scratch kept per thread, so repeated calls reuse its memory and threads do not share it.
    thread_local std::vector<Matrix4x4> world;
    NodeMatrices(pose, world);
    out.resize(skin.joints.size());
    for (size_t j = 0; j < skin.joints.size(); ++j) {
        // The inverse bind matrix acts first, taking a vertex from bind space into the joint's
        // space; the joint's matrix then places it in the model.
        out[j] = world[static_cast<size_t>(skin.joints[j])] * skin.inverseBindMatrices[j];
    }
}

bool ModelAsset::SampleJointMatrices(std::string_view clip, float time, bool loop,
                                     std::vector<Matrix4x4>& out) const {
    thread_local std::vector<NodePose> pose;
    const bool found = SamplePose(clip, time, loop, pose);
    if (!found) {
        // SamplePose leaves the scratch pose alone on failure, so it may still hold another
        // model's pose from an earlier call and must be overwritten.
        RestPose(pose);
    }
    JointMatrices(pose, out);
    return found;
}

const ModelMesh* ResolveModelMesh(std::string_view meshPath, const ModelAsset** model) {
    const size_t hash = meshPath.find('#');
    // Without '#', `hash` is npos and substr returns the whole path. "a#" and "a" both give an
    // empty node name, hence the first mesh.
    const std::string_view file = meshPath.substr(0, hash);
    const std::string_view node =
        hash == std::string_view::npos ? std::string_view() : meshPath.substr(hash + 1);
    const ModelAsset* asset = Resources::Load<ModelAsset>(file);
    if (model != nullptr) {
        *model = asset;
    }
    return asset != nullptr ? asset->FindMesh(node) : nullptr;
}

} // namespace dv
