#include "platform/render/MeshData.h"

#include <algorithm>
#include <cmath>

namespace dv {

void MeshData::ComputeBounds() {
    if (vertices.empty()) {
        bounds = Bounds();
        return;
    }
    Vector3 lo(vertices[0].position[0], vertices[0].position[1], vertices[0].position[2]);
    Vector3 hi = lo;
    for (const MeshVertex& v : vertices) {
        const Vector3 p(v.position[0], v.position[1], v.position[2]);
        lo = Vector3::Min(lo, p);
        hi = Vector3::Max(hi, p);
    }
    bounds = Bounds::FromMinMax(lo, hi);
}

bool MeshData::BeginSkin(int jointCountIn) {
    if (jointCountIn <= 0 || jointCountIn > kMaxJoints) {
        return false;
    }
    jointCount = jointCountIn;
    clips.clear();
    poses.assign(static_cast<size_t>(jointCount) * 12, 0.0f);
    for (int j = 0; j < jointCount; ++j) {
        float* row = &poses[static_cast<size_t>(j) * 12];
        row[0] = row[5] = row[10] = 1.0f;
    }
    return true;
}

bool MeshData::BakeClip(std::string name, float length, const PoseSampler& sample, std::string* error) {
    auto refuse = [&](const std::string& why) {
        if (error != nullptr) {
            *error = "clip \"" + name + "\" " + why;
        }
        return false;
    };
    if (jointCount <= 0 || !sample) {
        return refuse("has no skin to bake for");
    }
    if (!(length > 0.0f) || !(length <= kMaxClipLength)) {
        return refuse("lasts " + std::to_string(length) + " s; clips last more than 0 and at most " +
                      std::to_string(static_cast<int>(kMaxClipLength)) + " s");
    }
    // Frames at 0, 1/rate, ... and one at the very end.
    const int frames = static_cast<int>(std::ceil(length * kBakeRate)) + 1;
    const size_t rowBytes = static_cast<size_t>(jointCount) * 12 * sizeof(float);
    const int rows = PoseRowCount() + frames;
    if (rows > kMaxPoseRows || static_cast<size_t>(rows) * rowBytes > kMaxPoseBytes) {
        return refuse("would take the baked poses to " + std::to_string(rows) + " rows of " +
                      std::to_string(jointCount) + " joints, beyond " + std::to_string(kMaxPoseRows) +
                      " rows or " + std::to_string(kMaxPoseBytes >> 20) + " MB");
    }
    poses.reserve(static_cast<size_t>(rows) * jointCount * 12);
    BakedClip clip{std::move(name), length, PoseRowCount(), frames};
    std::vector<Matrix4x4> matrices;
    for (int f = 0; f < frames; ++f) {
        const float t = std::min(length, static_cast<float>(f) / kBakeRate);
        matrices.assign(static_cast<size_t>(jointCount), Matrix4x4::identity);
        sample(t, matrices);
        for (int j = 0; j < jointCount; ++j) {
            const Matrix4x4& m = matrices[static_cast<size_t>(j)];
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 4; ++c) {
                    poses.push_back(m(r, c));
                }
            }
        }
    }
    clips.push_back(std::move(clip));
    return true;
}

const BakedClip* MeshData::FindClip(const std::vector<BakedClip>& clipList, std::string_view name) {
    for (const BakedClip& clip : clipList) {
        if (clip.name == name) {
            return &clip;
        }
    }
    return nullptr;
}

int MeshData::PoseRow(const BakedClip* clip, float time, bool loop) {
    if (clip == nullptr) {
        return 0;
    }
    float t = std::max(0.0f, std::isfinite(time) ? time : 0.0f);
    // Held on the last frame, so a late time never reaches the rounding as a huge number.
    t = loop ? std::fmod(t, clip->length) : std::min(t, clip->length);
    // Nearest frame: rows are 1/30 s apart, so this is never off by more than 1/60 s.
    const int frame = static_cast<int>(std::lround(t * kBakeRate));
    const int last = loop ? std::max(0, clip->rowCount - 2) : clip->rowCount - 1;
    if (loop && frame > last) {
        return clip->firstRow; // rounds up to the end frame, which is the first one again
    }
    return clip->firstRow + std::clamp(frame, 0, last);
}

namespace {

// A quad with corners a, b, c, d in order, counter-clockwise seen from the side `normal` points to.
void AddQuad(MeshData& mesh, const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d,
             const Vector3& normal) {
    const auto base = static_cast<uint32_t>(mesh.vertices.size());
    const Vector3 corners[4] = {a, b, c, d};
    const float uvs[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
        MeshVertex v;
        v.position[0] = corners[i].x;
        v.position[1] = corners[i].y;
        v.position[2] = corners[i].z;
        v.normal[0] = normal.x;
        v.normal[1] = normal.y;
        v.normal[2] = normal.z;
        v.uv[0] = uvs[i][0];
        v.uv[1] = uvs[i][1];
        mesh.vertices.push_back(v);
    }
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) {
        mesh.indices.push_back(base + i);
    }
}

// The unit face whose centre is `offset` along `normal`, spanned by `up` and a second axis.
void AddFace(MeshData& mesh, const Vector3& normal, const Vector3& up, float offset) {
    // In our left-handed frame a viewer looking at the face (along -normal) has
    // Cross(up, -normal) on their right, so `left` below is on their left.
    const Vector3 c = normal * offset;
    const Vector3 l = Vector3::Cross(up, normal) * 0.5f;
    const Vector3 u = up * 0.5f;
    // Bottom-right, top-right, top-left, bottom-left: counter-clockwise on screen.
    AddQuad(mesh, c - l - u, c - l + u, c + l + u, c + l - u, normal);
}

} // namespace

std::optional<MeshData> BuiltinMesh(std::string_view name) {
    MeshData mesh;
    if (name == "Builtin/Cube") {
        const Vector3 axes[3] = {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
        for (int i = 0; i < 3; ++i) {
            for (float sign : {1.0f, -1.0f}) {
                const Vector3 n = axes[i] * sign;
                AddFace(mesh, n, i == 1 ? Vector3(0, 0, 1) : Vector3(0, 1, 0), 0.5f);
            }
        }
    } else if (name == "Builtin/Plane") {
        AddFace(mesh, Vector3(0, 1, 0), Vector3(0, 0, 1), 0.0f);
    } else {
        return std::nullopt;
    }
    mesh.ComputeBounds();
    return mesh;
}

} // namespace dv
