/*
 * Collects simple shapes into coloured sub-meshes bound to joints, then writes the result as one
 * self-contained glTF text. Shape methods take the indices returned by AddSubMesh and AddJoint, so
 * those calls come first. They append through Push and let Triangle settle the winding. Everything
 * stays in the game's left-handed model space until WriteGltf mirrors and rounds it. WriteGltf
 * packs binary data through a BufferWriter, whose accessor and view lists go into the document
 * last, once every block has been added.
 */
#include "ModelBuilder.h"

#include "platform/core/Mathf.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace modelgen {

namespace {

using Json = nlohmann::ordered_json;

using dv::Mathf::kPi;

// glTF's right-handed frame is the game's with x mirrored (the game's loader undoes exactly this).
Vector3 ToFile(const Vector3& v) {
    return {-v.x, v.y, v.z};
}
// Mirroring x flips the rotation axis's x and also reverses the sense of turning. The two cancel
// on x and leave y and z negated.
Quaternion ToFile(const Quaternion& q) {
    return {q.x, -q.y, -q.z, q.w};
}

// Keeps the files stable and small: positions to 0.1 mm, everything else to 1e-5.
float Round(float v, float step) {
    // With a step of 1e-4, 0.12347 becomes 1235 steps, so about 0.1235.
    const float r = std::round(v / step) * step;
    return r == 0.0f ? 0.0f : r; // no "-0.0" in the files
}

// Packs every three bytes into four 6-bit characters. A short last group is filled with zero bits
// and marked with '=': the single byte 77 gives "TQ==", two bytes give three characters and one
// '='.
std::string Base64(const std::vector<uint8_t>& bytes) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t b0 = bytes[i];
        const uint32_t b1 = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        const uint32_t b2 = i + 2 < bytes.size() ? bytes[i + 2] : 0;
        const uint32_t n = (b0 << 16) | (b1 << 8) | b2;
        out += table[(n >> 18) & 63];
        out += table[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? table[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? table[n & 63] : '=';
    }
    return out;
}

// Grows the single binary buffer together with the JSON lists that describe it. Each accessor
// built here has no byte offset of its own, so it starts where its view starts and every array
// needs a separate view.
class BufferWriter {
public:
    // Appends a block, 4-byte aligned, as a buffer view; returns the view index.
    template <class T> int View(const std::vector<T>& data, int target) {
        // Padding comes before the offset is taken, so it belongs to no view. Three 16-bit indices
        // fill 6 bytes; if they began at 0, the next block starts at 8. glTF requires accessor
        // data to be aligned to its component size.
        while (m_bytes.size() % 4 != 0) {
            m_bytes.push_back(0);
        }
        const size_t offset = m_bytes.size();
        m_bytes.resize(offset + data.size() * sizeof(T));
        if (!data.empty()) {
            // Copies the host's byte order straight into the buffer. glTF data is little-endian,
            // so the tool has to run on a little-endian machine, and T must be a plain value type.
            std::memcpy(m_bytes.data() + offset, data.data(), data.size() * sizeof(T));
        }
        Json view = {{"buffer", 0}, {"byteOffset", offset}, {"byteLength", data.size() * sizeof(T)}};
        // Zero means no target: animation keys and inverse bind matrices are not vertex or index
        // data, so their views leave the property out.
        if (target != 0) {
            view["target"] = target;
        }
        m_views.push_back(view);
        return static_cast<int>(m_views.size() - 1);
    }
    int Accessor(int view, int componentType, size_t count, const char* type, bool normalized = false,
                 Json min = nullptr, Json max = nullptr) {
        Json a = {{"bufferView", view}, {"componentType", componentType}, {"count", count}, {"type", type}};
        if (normalized) {
            a["normalized"] = true;
        }
        // Only min is tested, so callers pass both bounds or neither. glTF demands them for
        // POSITION and for animation key times.
        if (!min.is_null()) {
            a["min"] = min;
            a["max"] = max;
        }
        m_accessors.push_back(a);
        return static_cast<int>(m_accessors.size() - 1);
    }
    // Takes a flat float array, where components is the number of floats per element: 32 floats as
    // "MAT4" with 16 components give a count of 2.
    int Floats(const std::vector<float>& data, const char* type, size_t components, int target = 0) {
        const int view = View(data, target);
        return Accessor(view, 5126, data.size() / components, type);
    }

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    Json& Views() { return m_views; }
    Json& Accessors() { return m_accessors; }

private:
    std::vector<uint8_t> m_bytes;
    Json m_views = Json::array();
    Json m_accessors = Json::array();
};

// Clamps first, so colours outside 0..1 saturate instead of wrapping round. 0.5 becomes 127.5 and
// rounds to 128.
uint8_t Unorm8(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

} // namespace

// The returned index is also the joint's node number in the file and the value stored in its
// vertices. A negative parent marks a root; local is the offset from the parent.
int ModelBuilder::AddJoint(const std::string& name, int parent, const Vector3& local) {
    joints.push_back({name, parent, local});
    return static_cast<int>(joints.size() - 1);
}

// Sums offsets up the parent chain until a negative index. That is enough because joints have no
// rest rotation: offsets of 0.5 and 0.2 in y put the child at 0.7. The chain must not loop.
Vector3 ModelBuilder::JointWorld(int joint) const {
    Vector3 p = Vector3::zero;
    for (int j = joint; j >= 0; j = joints[static_cast<size_t>(j)].parent) {
        p += joints[static_cast<size_t>(j)].local;
    }
    return p;
}

int ModelBuilder::AddSubMesh(const std::string& material, const Color& color) {
    subMeshes.push_back({material, color, {}, {}});
    return static_cast<int>(subMeshes.size() - 1);
}

// The vertex is built before the list grows, so p may refer to a position already in s.vertices,
// as Sphere does for its rim. The joint is the only one that will move this vertex.
uint32_t ModelBuilder::Push(SubMesh& s, const Vector3& p, const Vector3& n, const Color& c, int joint) {
    s.vertices.push_back({p, n, c, joint});
    return static_cast<uint32_t>(s.vertices.size() - 1);
}

// Callers may give the corners in either order; outward needs only to point roughly away from the
// surface. For a = (0,0,0), b = (1,0,0), c = (0,0,1) the cross product is (0,1,0), so an upward
// outward keeps the order and a downward one swaps b and c.
void ModelBuilder::Triangle(SubMesh& s, uint32_t a, uint32_t b, uint32_t c, const Vector3& outward) {
    const Vector3& pa = s.vertices[a].position;
    const Vector3& pb = s.vertices[b].position;
    const Vector3& pc = s.vertices[c].position;
    // Counter-clockwise seen from outside in a left-handed frame: Cross(c - a, b - a) points out.
    const Vector3 n = Vector3::Cross(pc - pa, pb - pa);
    if (Vector3::Dot(n, outward) >= 0.0f) {
        s.indices.insert(s.indices.end(), {a, b, c});
    } else {
        s.indices.insert(s.indices.end(), {a, c, b});
    }
}

// Writes 24 vertices, four per face, because shared corners would need one normal for three faces
// and lose the hard edges. The centre is in model space, not relative to the joint, and rotation
// turns the box about that centre.
void ModelBuilder::Box(int sub, int joint, const Vector3& center, const Vector3& size, const Color& color,
                       const Quaternion& rotation) {
    SubMesh& s = subMeshes[static_cast<size_t>(sub)];
    const Vector3 h = size * 0.5f;
    for (int axis = 0; axis < 3; ++axis) {
        for (int sign = -1; sign <= 1; sign += 2) {
            Vector3 n = Vector3::zero;
            n[axis] = static_cast<float>(sign);
            // The other two axes span the face: for the y faces, u is z and v is x.
            const int u = (axis + 1) % 3;
            const int v = (axis + 2) % 3;
            uint32_t corner[4];
            for (int k = 0; k < 4; ++k) {
                Vector3 p = Vector3::zero;
                p[axis] = h[axis] * static_cast<float>(sign);
                // Corners run round the face as (-,-), (+,-), (+,+), (-,+) in u and v, so 0-1-2
                // and 0-2-3 split it along one diagonal. Another order would make the two
                // triangles overlap.
                p[u] = h[u] * ((k == 1 || k == 2) ? 1.0f : -1.0f);
                p[v] = h[v] * (k >= 2 ? 1.0f : -1.0f);
                corner[k] = Push(s, center + rotation * p, rotation * n, color, joint);
            }
            const Vector3 out = rotation * n;
            Triangle(s, corner[0], corner[1], corner[2], out);
            Triangle(s, corner[0], corner[2], corner[3], out);
        }
    }
}

// Builds a tube, frustum or cone along the local y axis, starting at base and turned about it.
// Height must not be zero, since the slope divides by it, and a closed shape needs at least three
// segments.
void ModelBuilder::Cylinder(int sub, int joint, const Vector3& base, float height, float r0, float r1,
                            int segments, const Color& color, const Quaternion& rotation) {
    SubMesh& s = subMeshes[static_cast<size_t>(sub)];
    // For r0 = 1, r1 = 0 and height 2 the slope is 0.5, so the side normals lean up by half their
    // horizontal length before being normalized. Equal radii give level normals.
    const float slope = (r0 - r1) / height; // tilts the side normals of a frustum
    std::vector<uint32_t> lo, hi;
    for (int i = 0; i < segments; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
        const Vector3 dir{std::sin(a), 0.0f, std::cos(a)};
        const Vector3 n = (dir + Vector3(0.0f, slope, 0.0f)).Normalized();
        lo.push_back(Push(s, base + rotation * (dir * r0), rotation * n, color, joint));
        hi.push_back(
            Push(s, base + rotation * (dir * r1 + Vector3(0.0f, height, 0.0f)), rotation * n, color, joint));
    }
    for (int i = 0; i < segments; ++i) {
        const size_t j = static_cast<size_t>((i + 1) % segments);
        const size_t k = static_cast<size_t>(i);
        const Vector3 out = s.vertices[lo[k]].normal + s.vertices[lo[j]].normal;
        Triangle(s, lo[k], lo[j], hi[j], out);
        // At a pointed top hi[j] and hi[k] share one position, so this half of the quad would have
        // no area. The apex still has one vertex per segment, each with its own side normal.
        if (r1 > 0.0f) {
            Triangle(s, lo[k], hi[j], hi[k], out);
        }
    }
    // Closes an end with a fan round a centre vertex. The ring is pushed again with the flat end
    // normal, as reusing the side vertices would shade the edge as if it were round. A zero radius
    // needs no cap.
    auto cap = [&](float y, float r, const Vector3& n) {
        if (r <= 0.0f) {
            return;
        }
        const Vector3 wn = rotation * n;
        const uint32_t c = Push(s, base + rotation * Vector3(0.0f, y, 0.0f), wn, color, joint);
        std::vector<uint32_t> ring;
        for (int i = 0; i < segments; ++i) {
            const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
            ring.push_back(
                Push(s, base + rotation * Vector3(std::sin(a) * r, y, std::cos(a) * r), wn, color, joint));
        }
        for (int i = 0; i < segments; ++i) {
            Triangle(s, c, ring[static_cast<size_t>(i)], ring[static_cast<size_t>((i + 1) % segments)], wn);
        }
    };
    cap(0.0f, r0, Vector3(0.0f, -1.0f, 0.0f));
    cap(height, r1, Vector3(0.0f, 1.0f, 0.0f));
}

// Builds an ellipsoid from rows running from the top pole down, or only its upper part closed by a
// flat disc. Radii must be non-zero because the normals divide by them.
void ModelBuilder::Sphere(int sub, int joint, const Vector3& center, const Vector3& radii, int rings,
                          int segments, const Color& color, bool topOnly) {
    SubMesh& s = subMeshes[static_cast<size_t>(sub)];
    // An even ring count ends the dome at the equator: 6 rings stop at row 3, a polar angle of 90
    // degrees. An odd count stops above it: 5 rings stop at row 2, 72 degrees.
    const int lastRing = topOnly ? rings / 2 : rings;
    std::vector<std::vector<uint32_t>> grid;
    for (int r = 0; r <= lastRing; ++r) {
        const float polar = kPi * static_cast<float>(r) / static_cast<float>(rings);
        std::vector<uint32_t> row;
        for (int i = 0; i < segments; ++i) {
            const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
            const Vector3 unit{std::sin(polar) * std::sin(a), std::cos(polar), std::sin(polar) * std::cos(a)};
            const Vector3 p{unit.x * radii.x, unit.y * radii.y, unit.z * radii.z};
            // Dividing by the radii, not multiplying, keeps normals perpendicular to a stretched
            // surface. On a flattened ball they turn towards the short axis.
            const Vector3 n = Vector3(unit.x / radii.x, unit.y / radii.y, unit.z / radii.z).Normalized();
            row.push_back(Push(s, center + p, n, color, joint));
        }
        grid.push_back(row);
    }
    for (int r = 0; r < lastRing; ++r) {
        for (int i = 0; i < segments; ++i) {
            const size_t j = static_cast<size_t>((i + 1) % segments);
            const size_t k = static_cast<size_t>(i);
            const auto& a = grid[static_cast<size_t>(r)];
            const auto& b = grid[static_cast<size_t>(r + 1)];
            // The sum of two opposite corners' offsets from the centre, which points outwards
            // through the middle of the quad.
            const Vector3 out = s.vertices[a[k]].position + s.vertices[b[j]].position - center * 2.0f;
            // All vertices of a pole row share one position, so the quad next to a pole shrinks to
            // one triangle. The first half is dropped at the top pole and the second at the bottom
            // pole.
            if (r > 0) {
                Triangle(s, a[k], a[j], b[j], out);
            }
            if (r + 1 < rings) {
                Triangle(s, a[k], b[j], b[k], out);
            }
        }
    }
    if (topOnly) {
        const Vector3 down{0.0f, -1.0f, 0.0f};
        const auto& rim = grid.back();
        // The rim is level, so any rim vertex gives the disc's height. Its vertices are pushed
        // again below to face straight down.
        const uint32_t c = Push(s, center + Vector3(0.0f, s.vertices[rim[0]].position.y - center.y, 0.0f),
                                down, color, joint);
        std::vector<uint32_t> flat;
        for (uint32_t v : rim) {
            flat.push_back(Push(s, s.vertices[v].position, down, color, joint));
        }
        for (size_t i = 0; i < flat.size(); ++i) {
            Triangle(s, c, flat[i], flat[(i + 1) % flat.size()], down);
        }
    }
}

// Builds a flat ring in the xz plane with a face upwards and another downwards, so it shows from
// both sides even with back faces culled. Colour blends from the inner edge to the outer one.
// Vertices are bound to joint 0.
void ModelBuilder::Ring(int sub, const Vector3& center, float inner, float outer, int segments,
                        const Color& inside, const Color& outside) {
    SubMesh& s = subMeshes[static_cast<size_t>(sub)];
    for (int side = 0; side < 2; ++side) {
        const Vector3 n{0.0f, side == 0 ? 1.0f : -1.0f, 0.0f};
        std::vector<uint32_t> in, out;
        for (int i = 0; i < segments; ++i) {
            const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
            const Vector3 dir{std::sin(a), 0.0f, std::cos(a)};
            in.push_back(Push(s, center + dir * inner, n, inside, 0));
            out.push_back(Push(s, center + dir * outer, n, outside, 0));
        }
        for (int i = 0; i < segments; ++i) {
            const size_t j = static_cast<size_t>((i + 1) % segments);
            const size_t k = static_cast<size_t>(i);
            Triangle(s, in[k], out[k], out[j], n);
            Triangle(s, in[k], out[j], in[j], n);
        }
    }
}

size_t ModelBuilder::TriangleCount() const {
    size_t n = 0;
    for (const SubMesh& s : subMeshes) {
        n += s.indices.size() / 3;
    }
    return n;
}

// Bounds are in the game's frame, before x is mirrored for the file. With no vertices min stays
// above max, so a caller can recognise an empty model.
void ModelBuilder::Extent(Vector3& min, Vector3& max) const {
    min = Vector3(1e9f, 1e9f, 1e9f);
    max = Vector3(-1e9f, -1e9f, -1e9f);
    for (const SubMesh& s : subMeshes) {
        for (const Vertex& v : s.vertices) {
            min = Vector3::Min(min, v.position);
            max = Vector3::Max(max, v.position);
        }
    }
}

// Node order matters: joints are written first, so joint indices serve unchanged as node numbers
// for children, skin and animation targets. The mesh node follows them.
std::string ModelBuilder::WriteGltf(const std::string& modelName) const {
    BufferWriter buffer;
    Json doc;
    doc["asset"] = {{"version", "2.0"}, {"generator", "Duskvale modelgen"}};
    doc["scene"] = 0;

    Json nodes = Json::array();
    Json sceneRoots = Json::array();
    for (size_t j = 0; j < joints.size(); ++j) {
        const Vector3 t = ToFile(joints[j].local);
        Json node = {{"name", joints[j].name}};
        // glTF takes a missing translation as zero. The children list is likewise left out when
        // empty, because the format does not allow an empty one.
        if (t != Vector3::zero) {
            node["translation"] = {Round(t.x, 1e-4f), Round(t.y, 1e-4f), Round(t.z, 1e-4f)};
        }
        Json children = Json::array();
        for (size_t k = 0; k < joints.size(); ++k) {
            if (joints[k].parent == static_cast<int>(j)) {
                children.push_back(k);
            }
        }
        if (!children.empty()) {
            node["children"] = children;
        }
        if (joints[j].parent < 0) {
            sceneRoots.push_back(j);
        }
        nodes.push_back(node);
    }

    // The mesh, one primitive per sub-mesh.
    Json primitives = Json::array();
    Json materials = Json::array();
    for (size_t m = 0; m < subMeshes.size(); ++m) {
        const SubMesh& s = subMeshes[m];
        std::vector<float> positions, normals;
        std::vector<uint8_t> colors, jointIds, weights;
        Vector3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
        for (const Vertex& v : s.vertices) {
            const Vector3 p = ToFile(v.position);
            const Vector3 n = ToFile(v.normal);
            // The bounds below are taken from the rounded values, so they match the stored
            // positions exactly, as glTF expects.
            const float px = Round(p.x, 1e-4f), py = Round(p.y, 1e-4f), pz = Round(p.z, 1e-4f);
            positions.insert(positions.end(), {px, py, pz});
            lo = Vector3::Min(lo, Vector3(px, py, pz));
            hi = Vector3::Max(hi, Vector3(px, py, pz));
            normals.insert(normals.end(), {Round(n.x, 1e-5f), Round(n.y, 1e-5f), Round(n.z, 1e-5f)});
            colors.insert(colors.end(),
                          {Unorm8(v.color.r), Unorm8(v.color.g), Unorm8(v.color.b), Unorm8(v.color.a)});
            // Each vertex follows one joint with full weight, 255 reading as 1.0 once normalized.
            // The joint number is stored in one byte, so a skinned model can use indices 0 to 255.
            jointIds.insert(jointIds.end(), {static_cast<uint8_t>(v.joint), 0, 0, 0});
            weights.insert(weights.end(), {255, 0, 0, 0});
        }
        // Indices are stored in 16 bits and count from zero within each sub-mesh. Keep each
        // sub-mesh to 65,535 vertices or fewer. Their order needs no reversal: mirroring x turns
        // the game's winding into glTF's counter-clockwise front faces.
        std::vector<uint16_t> indices(s.indices.begin(), s.indices.end());
        Json attributes;
        attributes["POSITION"] = buffer.Accessor(buffer.View(positions, 34962), 5126, s.vertices.size(),
                                                 "VEC3", false, {lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z});
        attributes["NORMAL"] = buffer.Floats(normals, "VEC3", 3, 34962);
        attributes["COLOR_0"] =
            buffer.Accessor(buffer.View(colors, 34962), 5121, s.vertices.size(), "VEC4", true);
        if (skinned) {
            attributes["JOINTS_0"] =
                buffer.Accessor(buffer.View(jointIds, 34962), 5121, s.vertices.size(), "VEC4");
            attributes["WEIGHTS_0"] =
                buffer.Accessor(buffer.View(weights, 34962), 5121, s.vertices.size(), "VEC4", true);
        }
        const int indexAccessor =
            buffer.Accessor(buffer.View(indices, 34963), 5123, indices.size(), "SCALAR");
        // One material is pushed for each primitive, so m numbers both. glTF multiplies the
        // material's base colour by the vertex colour.
        primitives.push_back({{"attributes", attributes}, {"indices", indexAccessor}, {"material", m}});
        const Color& c = s.materialColor;
        materials.push_back({{"name", s.material},
                             {"pbrMetallicRoughness",
                              {{"baseColorFactor",
                                {Round(c.r, 1e-4f), Round(c.g, 1e-4f), Round(c.b, 1e-4f), Round(c.a, 1e-4f)}},
                               {"metallicFactor", 0.0},
                               {"roughnessFactor", 0.9}}}});
    }
    doc["meshes"] = Json::array({{{"name", meshNode}, {"primitives", primitives}}});
    doc["materials"] = materials;

    // Vertices are already in model space, so the mesh node has no transform and sits at the scene
    // root beside the root joints.
    Json meshNodeJson = {{"name", meshNode}, {"mesh", 0}};
    if (skinned) {
        meshNodeJson["skin"] = 0;
        // Inverse bind matrices: rest rotations are identity, so each is a translation back.
        std::vector<float> ibm;
        for (size_t j = 0; j < joints.size(); ++j) {
            // Vertices are in model space, so each matrix subtracts the joint's rest position: a
            // joint at height 0.7 stores -0.7. At rest this cancels the joint's own transform and
            // the mesh keeps its shape.
            const Vector3 w = ToFile(JointWorld(static_cast<int>(j)));
            // Column-major, so the translation is the last column.
            float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            m[12] = Round(-w.x, 1e-4f);
            m[13] = Round(-w.y, 1e-4f);
            m[14] = Round(-w.z, 1e-4f);
            ibm.insert(ibm.end(), m, m + 16);
        }
        Json jointList = Json::array();
        for (size_t j = 0; j < joints.size(); ++j) {
            jointList.push_back(j);
        }
        // Joint 0 is named as the skeleton root, so it has to be the ancestor of all the others.
        doc["skins"] = Json::array({{{"name", modelName + "_Skeleton"},
                                     {"joints", jointList},
                                     {"skeleton", 0},
                                     {"inverseBindMatrices", buffer.Floats(ibm, "MAT4", 16)}}});
    }
    nodes.push_back(meshNodeJson);
    sceneRoots.push_back(nodes.size() - 1);
    doc["nodes"] = nodes;
    doc["scenes"] = Json::array({{{"name", modelName}, {"nodes", sceneRoots}}});

    if (!clips.empty()) {
        Json animations = Json::array();
        for (const Clip& clip : clips) {
            Json samplers = Json::array();
            Json channels = Json::array();
            // All tracks of a clip share these key times. They must be non-empty and ascending,
            // since the first and last serve as the bounds, and each track needs one value per
            // key.
            const int input = buffer.Accessor(buffer.View(clip.times, 0), 5126, clip.times.size(), "SCALAR",
                                              false, {clip.times.front()}, {clip.times.back()});
            for (const ClipTrack& t : clip.tracks) {
                if (!t.rotations.empty()) {
                    std::vector<float> values;
                    for (const Quaternion& q0 : t.rotations) {
                        // glTF requires unit quaternions, so keys are normalized before mirroring.
                        const Quaternion q = ToFile(q0.Normalized());
                        values.insert(values.end(), {Round(q.x, 1e-5f), Round(q.y, 1e-5f), Round(q.z, 1e-5f),
                                                     Round(q.w, 1e-5f)});
                    }
                    samplers.push_back({{"input", input},
                                        {"output", buffer.Floats(values, "VEC4", 4)},
                                        {"interpolation", "LINEAR"}});
                    channels.push_back({{"sampler", samplers.size() - 1},
                                        {"target", {{"node", t.joint}, {"path", "rotation"}}}});
                }
                // An animated translation replaces the node's own in glTF. These keys must
                // therefore be full offsets from the parent, not differences from the rest pose.
                if (!t.translations.empty()) {
                    std::vector<float> values;
                    for (const Vector3& v0 : t.translations) {
                        const Vector3 v = ToFile(v0);
                        values.insert(values.end(),
                                      {Round(v.x, 1e-4f), Round(v.y, 1e-4f), Round(v.z, 1e-4f)});
                    }
                    samplers.push_back({{"input", input},
                                        {"output", buffer.Floats(values, "VEC3", 3)},
                                        {"interpolation", "LINEAR"}});
                    channels.push_back({{"sampler", samplers.size() - 1},
                                        {"target", {{"node", t.joint}, {"path", "translation"}}}});
                }
            }
            animations.push_back({{"name", clip.name}, {"samplers", samplers}, {"channels", channels}});
        }
        doc["animations"] = animations;
    }

    // Must follow the meshes, skin and animations, all of which add to the buffer. Copying the
    // lists or encoding the bytes earlier would leave later blocks out.
    doc["accessors"] = buffer.Accessors();
    doc["bufferViews"] = buffer.Views();
    doc["buffers"] =
        Json::array({{{"byteLength", buffer.Bytes().size()},
                      {"uri", "data:application/octet-stream;base64," + Base64(buffer.Bytes())}}});
    return doc.dump(1) + "\n";
}

} // namespace modelgen
