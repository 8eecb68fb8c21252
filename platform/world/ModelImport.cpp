// The import half of the model code: a glTF 2.0 file (.gltf or .glb) becomes a ModelAsset, once,
// when the model loads. The run-time half, which the frame uses (lookups, rest pose, sampling,
// blending, joint matrices), is ModelAsset.cpp and knows nothing of tinygltf or the file format.
//
// Index
//   mirroring          the one place where the file's right-handed frame becomes the game's
//   checked reading    accessors read with every offset and count checked; outside files refused,
//                      images skipped; the binary container's layout
//   geometry helpers   normals, bounds, matrix decomposition
//   Converter          nodes (parents first), skin, meshes and their primitives, clips, bounds
//   entry points       ModelAsset::Parse, RegisterModelLoader
#include "platform/world/ModelAsset.h"

#include "platform/core/Log.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace dv {

namespace {

// ---------------------------------------------------------------------------------------------
// The one place where the file's right-handed frame becomes the game's left-handed one.

Vector3 MirrorPoint(double x, double y, double z) {
    // Also used for normals: under this mirror a direction changes in the same way as a position.
    return {static_cast<float>(-x), static_cast<float>(y), static_cast<float>(z)};
}

Quaternion MirrorRotation(double x, double y, double z, double w) {
    // Mirroring x keeps turns about x and reverses turns about y and z. A quarter turn about y,
    // (0, 0.707, 0, 0.707), becomes (0, -0.707, 0, 0.707). Normalizing evens out rounding from the
    // file or from integer-encoded keys.
    return Quaternion::Normalize(
        {static_cast<float>(x), static_cast<float>(-y), static_cast<float>(-z), static_cast<float>(w)});
}

// S * M * S with S = diag(-1, 1, 1, 1): negates the entries where exactly one of row and
// column is x.
Matrix4x4 MirrorMatrix(const float* columnMajor) {
    Matrix4x4 m;
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            // Entry (0, 0) would be negated twice and so keeps its sign. The x translation, row 0
            // of column 3 at index 12, is negated once; the y translation at index 13 not at all.
            const bool flip = (r == 0) != (c == 0);
            m(r, c) = flip ? -columnMajor[c * 4 + r] : columnMajor[c * 4 + r];
        }
    }
    return m;
}

// ---------------------------------------------------------------------------------------------
// Checked reading.

struct LoadError {
    std::string message;
};

// std::isfinite is overloaded, so its bare name cannot be handed to std::all_of; this wrapper has
// a single signature and can.
bool Finite(double v) {
    return std::isfinite(v);
}

// Reads accessors with every offset and count checked against the buffers they point into.
class AccessorReader {
public:
    // Both references must outlive the reader. The error string belongs to the Converter, so a
    // failed read and a failed conversion step report through the same text.
    AccessorReader(const tinygltf::Model& model, std::string& error) : m_model(model), m_error(error) {}

    // The accessor's elements as doubles, `components` per element. `types` lists the accepted
    // element types (TINYGLTF_TYPE_*), `componentTypes` the accepted component types.
    bool Read(int index, const char* what, std::initializer_list<int> types,
              std::initializer_list<int> componentTypes, size_t maxCount, std::vector<double>& out,
              int* componentsOut = nullptr) {
        // Every failure returns false with m_error set, and `out` may then be partly filled. On
        // success `out` has been replaced entirely, which lets callers reuse one vector for
        // several accessors.
        if (index < 0 || static_cast<size_t>(index) >= m_model.accessors.size()) {
            return Fail(std::string(what) + ": accessor " + std::to_string(index) + " does not exist");
        }
        const tinygltf::Accessor& a = m_model.accessors[static_cast<size_t>(index)];
        if (std::find(types.begin(), types.end(), a.type) == types.end()) {
            return Fail(std::string(what) + ": accessor " + std::to_string(index) +
                        " has the wrong element type");
        }
        if (std::find(componentTypes.begin(), componentTypes.end(), a.componentType) ==
            componentTypes.end()) {
            return Fail(std::string(what) + ": accessor " + std::to_string(index) +
                        " has the wrong component type");
        }
        // A sparse accessor keeps replacement values in a separate place that is not read here, so
        // accepting one would give wrong numbers without notice.
        if (a.sparse.isSparse) {
            return Fail(std::string(what) + ": sparse accessors are not supported");
        }
        // Must come before the assign below, because the count comes from the file and sets how
        // much memory is allocated.
        if (a.count > maxCount) {
            return Fail(std::string(what) + ": accessor " + std::to_string(index) +
                        " has too many elements (" + std::to_string(a.count) + ")");
        }
        const int components = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type));
        const int componentSize = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType));
        if (components <= 0 || componentSize <= 0) {
            return Fail(std::string(what) + ": accessor " + std::to_string(index) + " has an unknown layout");
        }
        if (componentsOut != nullptr) {
            *componentsOut = components;
        }
        // The tightly packed size of one element: three floats make 3 * 4 = 12 bytes.
        const size_t elementSize = static_cast<size_t>(components) * static_cast<size_t>(componentSize);
        // Zero-filled so that the early return for an accessor without a buffer view already has
        // its result.
        out.assign(a.count * static_cast<size_t>(components), 0.0);
        if (a.count == 0) {
            return true;
        }
        if (a.bufferView < 0) {
            return true; // no buffer view: all zeros, as the format says
        }
        if (static_cast<size_t>(a.bufferView) >= m_model.bufferViews.size()) {
            return Fail(std::string(what) + ": buffer view " + std::to_string(a.bufferView) +
                        " does not exist");
        }
        const tinygltf::BufferView& view = m_model.bufferViews[static_cast<size_t>(a.bufferView)];
        if (view.buffer < 0 || static_cast<size_t>(view.buffer) >= m_model.buffers.size()) {
            return Fail(std::string(what) + ": buffer " + std::to_string(view.buffer) + " does not exist");
        }
        const std::vector<unsigned char>& data = m_model.buffers[static_cast<size_t>(view.buffer)].data;
        // Subtracting after the first test avoids a sum that could wrap. For a buffer of 100 bytes
        // and a view at 90 with length 20, only 10 bytes remain and the view is refused.
        if (view.byteOffset > data.size() || view.byteLength > data.size() - view.byteOffset) {
            return Fail(std::string(what) + ": buffer view " + std::to_string(a.bufferView) +
                        " runs past its buffer");
        }
        // A stride of 0 means the elements are packed. A larger one means interleaved data, where
        // other attributes sit between the elements.
        const size_t stride = view.byteStride != 0 ? view.byteStride : elementSize;
        if (stride < elementSize) {
            return Fail(std::string(what) + ": buffer view " + std::to_string(a.bufferView) +
                        " has a stride smaller than its elements");
        }
        // Overflow-safe: count <= maxCount and stride is at most 252 bytes by the format (any
        // larger value tinygltf accepts is still a size_t far from overflow here).
        const size_t last = a.byteOffset + stride * (a.count - 1) + elementSize;
        // The first two tests rule out wrap-around in `last`, so the third can be relied on. The
        // last element needs only its own bytes, not a full stride: offset 4, stride 16, three
        // elements of 12 bytes give 4 + 32 + 12 = 48, which fits a view of exactly 48 bytes.
        if (a.byteOffset > view.byteLength || stride > (std::numeric_limits<size_t>::max() / 2) / maxCount ||
            last > view.byteLength) {
            return Fail(std::string(what) + ": accessor " + std::to_string(index) +
                        " runs past its buffer view");
        }
        const unsigned char* base = data.data() + view.byteOffset + a.byteOffset;
        for (size_t i = 0; i < a.count; ++i) {
            const unsigned char* element = base + i * stride;
            for (int c = 0; c < components; ++c) {
                const unsigned char* p =
                    element + static_cast<size_t>(c) * static_cast<size_t>(componentSize);
                double v = ReadComponent(p, a.componentType, a.normalized);
                // Only float components can fail this; integers are always finite. Later steps
                // therefore need no check of their own on what Read returns.
                if (!Finite(v)) {
                    return Fail(std::string(what) + ": accessor " + std::to_string(index) +
                                " holds a number that is not finite");
                }
                // The output is packed whatever the stride was, so element i starts at i *
                // components.
                out[i * static_cast<size_t>(components) + static_cast<size_t>(c)] = v;
            }
        }
        return true;
    }

    bool Fail(std::string message) {
        m_error = std::move(message);
        return false;
    }

private:
    static double ReadComponent(const unsigned char* p, int type, bool normalized) {
        // Returning double keeps every supported type exact, 32-bit indices included. Multi-byte
        // values are copied with memcpy because the address may not be aligned for their type, and
        // they are taken in the machine's own byte order.
        switch (type) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT: {
            float f;
            std::memcpy(&f, p, sizeof f);
            return f;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            return normalized ? p[0] / 255.0 : p[0];
        case TINYGLTF_COMPONENT_TYPE_BYTE: {
            const auto v = static_cast<int8_t>(p[0]);
            // The signed range has one more negative step than positive ones: -128 / 127 is about
            // -1.008, so it is held at -1.
            return normalized ? std::max(v / 127.0, -1.0) : v;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            uint16_t v;
            std::memcpy(&v, p, sizeof v);
            return normalized ? v / 65535.0 : v;
        }
        case TINYGLTF_COMPONENT_TYPE_SHORT: {
            int16_t v;
            std::memcpy(&v, p, sizeof v);
            return normalized ? std::max(v / 32767.0, -1.0) : v;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
            uint32_t v;
            std::memcpy(&v, p, sizeof v);
            return v;
        }
        default:
            // Not reached with the component types this importer asks for: Read refuses types
            // outside the caller's list, and each list names only types handled above.
            return 0.0;
        }
    }

    const tinygltf::Model& m_model;
    std::string& m_error;
};

// Refuse every outside file: the game's models carry their buffers inside.
bool NoFileExists(const std::string&, void*) {
    // Claims that no path exists, so the parser finds nothing to open beside the model.
    return false;
}
// Paths are passed back without expanding variables or home directories, as none of them will be
// opened.
std::string KeepPath(const std::string& path, void*) {
    return path;
}
bool NoReadFile(std::vector<unsigned char>*, std::string* err, const std::string& file, void*) {
    // Appended, not assigned, so that messages the parser has already collected are kept for the
    // log line.
    if (err != nullptr) {
        *err += "refused to read the outside file \"" + file + "\"";
    }
    return false;
}
bool NoWriteFile(std::string*, const std::string&, const std::vector<unsigned char>&, void*) {
    return false;
}
// Textures are not used: images are skipped without decoding.
bool SkipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int,
               void*) {
    // True tells the parser that the image was handled. False would count as a failed image and
    // make the whole model fail over a texture that is not needed.
    return true;
}

uint32_t ReadU32(const std::string& bytes, size_t at) {
    // The caller must have made sure that four bytes exist at `at`. The bytes are taken in machine
    // order, which agrees with the format's little-endian fields on little-endian machines.
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
}

// The binary container's header and chunk table, checked before the parser sees them.
std::optional<std::string> CheckGlbLayout(const std::string& bytes) {
    // The 12-byte file header plus one 8-byte chunk header; below that, the fixed reads that
    // follow could run past the end.
    if (bytes.size() < 20) {
        return "the binary file is too short";
    }
    if (ReadU32(bytes, 4) != 2) {
        return "the binary file is not version 2";
    }
    // Catches both truncated files and files with extra bytes after the container.
    if (ReadU32(bytes, 8) != bytes.size()) {
        return "the binary file's length field does not match its size";
    }
    size_t at = 12;
    int chunk = 0;
    while (at < bytes.size()) {
        // `at` is below the size inside the loop, so the subtraction cannot wrap. Passing this
        // test also makes the `- 8` in the length check below valid.
        if (bytes.size() - at < 8) {
            return "a chunk header is cut off";
        }
        const size_t length = ReadU32(bytes, at);
        const uint32_t type = ReadU32(bytes, at + 4);
        if (length > bytes.size() - at - 8) {
            return "a chunk runs past the end of the file";
        }
        // The constant is the four letters read as a little-endian number. Only the first chunk's
        // type is checked; later chunks need only fit in the file.
        if (chunk == 0 && type != 0x4E4F534Au) { // "JSON"
            return "the first chunk is not JSON";
        }
        // The check above keeps `at` from passing the end. Each round advances by at least 8, so
        // even chunks of length 0 cannot stall the loop. A first chunk of 100 bytes puts the next
        // header at 12 + 8 + 100 = 120.
        at += 8 + length;
        ++chunk;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Geometry helpers.

// Area-weighted vertex normals for a primitive that brings none.
void ComputeNormals(ModelPrimitive& p) {
    // Reads positions through the indices without checking them, so Primitive calls it only after
    // every index has been tested against the vertex count.
    p.normals.assign(p.positions.size(), Vector3::zero);
    for (size_t i = 0; i + 2 < p.indices.size(); i += 3) {
        const uint32_t a = p.indices[i], b = p.indices[i + 1], c = p.indices[i + 2];
        // Front faces are counter-clockwise seen from the front; in the game's left-handed frame
        // that makes Cross(c - a, b - a) point out of the front.
        const Vector3 n = Vector3::Cross(p.positions[c] - p.positions[a], p.positions[b] - p.positions[a]);
        // The cross product is twice as long as the triangle's area. Adding it without normalizing
        // first is what makes larger triangles weigh more.
        p.normals[a] += n;
        p.normals[b] += n;
        p.normals[c] += n;
    }
    for (Vector3& n : p.normals) {
        // Vertices that no triangle uses, or whose triangles have no area or cancel out, sum to
        // zero and have no direction; they get up, so that every normal has unit length.
        n = n.SqrMagnitude() > 0.0f ? n.Normalized() : Vector3::up;
    }
}

Bounds BoundsOf(const std::vector<Vector3>& points) {
    // No points gives a box of no size at the origin, and avoids reading points[0].
    if (points.empty()) {
        return Bounds(Vector3::zero, Vector3::zero);
    }
    Vector3 lo = points[0], hi = points[0];
    for (const Vector3& p : points) {
        lo = Vector3::Min(lo, p);
        hi = Vector3::Max(hi, p);
    }
    return Bounds::FromMinMax(lo, hi);
}

Bounds Union(const Bounds& a, const Bounds& b) {
    return Bounds::FromMinMax(Vector3::Min(a.Min(), b.Min()), Vector3::Max(a.Max(), b.Max()));
}

// Translation, rotation and scale of a node given by a matrix (no shear expected).
void DecomposeMatrix(const std::vector<double>& m, Vector3& t, Quaternion& r, Vector3& s) {
    // The file stores matrices column by column, so row 0 of column 3, the x translation, is
    // element 12.
    auto at = [&](int row, int col) { return m[static_cast<size_t>(col * 4 + row)]; };
    // Each column of the upper 3x3 part is a rotation axis times its scale, so the column's length
    // is the scale.
    double sx = std::sqrt(at(0, 0) * at(0, 0) + at(1, 0) * at(1, 0) + at(2, 0) * at(2, 0));
    const double sy = std::sqrt(at(0, 1) * at(0, 1) + at(1, 1) * at(1, 1) + at(2, 1) * at(2, 1));
    const double sz = std::sqrt(at(0, 2) * at(0, 2) + at(1, 2) * at(1, 2) + at(2, 2) * at(2, 2));
    const double det = at(0, 0) * (at(1, 1) * at(2, 2) - at(2, 1) * at(1, 2)) -
                       at(0, 1) * (at(1, 0) * at(2, 2) - at(2, 0) * at(1, 2)) +
                       at(0, 2) * (at(1, 0) * at(2, 1) - at(2, 0) * at(1, 1));
    // Lengths are never negative, so a mirrored matrix shows only in the sign of its determinant.
    // A quaternion cannot hold a mirror; putting the sign into the x scale leaves a proper
    // rotation in the columns.
    if (det < 0.0) {
        sx = -sx;
    }
    double rm[3][3] = {};
    const double sc[3] = {sx, sy, sz};
    for (int col = 0; col < 3; ++col) {
        for (int row = 0; row < 3; ++row) {
            // A column flattened to zero has no direction left and would divide by zero. The
            // matching identity column stands in for it, which keeps the quaternion finite.
            rm[row][col] = sc[col] != 0.0 ? at(row, col) / sc[col] : (row == col ? 1.0 : 0.0);
        }
    }
    double qx, qy, qz, qw;
    const double trace = rm[0][0] + rm[1][1] + rm[2][2];
    // The four branches solve for a quaternion component that is large enough to divide by, as a
    // divisor near zero would lose precision. The identity has trace 3, so k = 4 and qw = 1. A
    // half turn about x, with diagonal (1, -1, -1), has trace -1 and takes the second branch: k =
    // 4, qx = 1, qw = 0.
    if (trace > 0.0) {
        const double k = std::sqrt(trace + 1.0) * 2.0;
        qw = 0.25 * k;
        qx = (rm[2][1] - rm[1][2]) / k;
        qy = (rm[0][2] - rm[2][0]) / k;
        qz = (rm[1][0] - rm[0][1]) / k;
    } else if (rm[0][0] > rm[1][1] && rm[0][0] > rm[2][2]) {
        const double k = std::sqrt(1.0 + rm[0][0] - rm[1][1] - rm[2][2]) * 2.0;
        qw = (rm[2][1] - rm[1][2]) / k;
        qx = 0.25 * k;
        qy = (rm[0][1] + rm[1][0]) / k;
        qz = (rm[0][2] + rm[2][0]) / k;
    } else if (rm[1][1] > rm[2][2]) {
        const double k = std::sqrt(1.0 + rm[1][1] - rm[0][0] - rm[2][2]) * 2.0;
        qw = (rm[0][2] - rm[2][0]) / k;
        qx = (rm[0][1] + rm[1][0]) / k;
        qy = 0.25 * k;
        qz = (rm[1][2] + rm[2][1]) / k;
    } else {
        const double k = std::sqrt(1.0 + rm[2][2] - rm[0][0] - rm[1][1]) * 2.0;
        qw = (rm[1][0] - rm[0][1]) / k;
        qx = (rm[0][2] + rm[2][0]) / k;
        qy = (rm[1][2] + rm[2][1]) / k;
        qz = 0.25 * k;
    }
    // Mirroring comes last, on the separated parts, so matrix nodes and nodes with separate
    // properties end up in the same frame. Scale runs along the axes and is not changed by
    // mirroring x.
    t = MirrorPoint(at(0, 3), at(1, 3), at(2, 3));
    r = MirrorRotation(qx, qy, qz, qw);
    s = Vector3(static_cast<float>(sx), static_cast<float>(sy), static_cast<float>(sz));
}

// ---------------------------------------------------------------------------------------------
// Converter.

// Turns a parsed file into a ModelAsset; every index the file gives is checked before use.
class Converter {
public:
    // m_reader receives m_error by reference, so the reader's messages and the Converter's own
    // land in the same string.
    Converter(const tinygltf::Model& in, ModelAsset& out) : m_in(in), m_out(out), m_reader(in, m_error) {}

    // The order matters. Nodes fills m_remap, which Skin and Clips use; Skin sets the joint count
    // that Meshes checks vertices against; FinishBounds poses the finished nodes and meshes. The
    // first failure stops the chain and leaves m_out half filled, so the caller must discard it.
    bool Run() { return Nodes() && Skin() && Meshes() && Clips() && FinishBounds(); }
    const std::string& Error() const { return m_error; }

private:
    bool Fail(std::string message) { return m_reader.Fail(std::move(message)); }

    // Reorders the nodes so that parents come first; m_remap maps file indices to ours.
    bool Nodes() {
        // The limit is applied before any of the per-node vectors below is allocated.
        const size_t count = m_in.nodes.size();
        if (count > kModelMaxNodes) {
            return Fail("too many nodes (" + std::to_string(count) + ")");
        }
        std::vector<int> parent(count, -1);
        for (size_t i = 0; i < count; ++i) {
            for (int child : m_in.nodes[i].children) {
                if (child < 0 || static_cast<size_t>(child) >= count) {
                    return Fail("node " + std::to_string(i) + " has a child that does not exist");
                }
                // Also refuses a node listed twice among the same children and a node that lists
                // itself. With at most one parent each, no node can enter `order` twice below.
                if (parent[static_cast<size_t>(child)] != -1 || static_cast<size_t>(child) == i) {
                    return Fail("node " + std::to_string(child) + " has more than one parent");
                }
                parent[static_cast<size_t>(child)] = static_cast<int>(i);
            }
        }
        m_remap.assign(count, -1);
        std::vector<int> order;
        order.reserve(count);
        // Roots go first; the loop after this appends each node's children behind all nodes queued
        // so far.
        for (size_t i = 0; i < count; ++i) {
            if (parent[i] == -1) {
                order.push_back(static_cast<int>(i));
            }
        }
        // Walks the vector by index while it grows, so a node's place is fixed before its children
        // are queued. If file node 2 is the root, 0 its child and 1 the child of 0, the order is
        // 2, 0, 1 and m_remap becomes {1, 2, 0}.
        for (size_t k = 0; k < order.size(); ++k) {
            m_remap[static_cast<size_t>(order[k])] = static_cast<int>(k);
            for (int child : m_in.nodes[static_cast<size_t>(order[k])].children) {
                order.push_back(child);
            }
        }
        // Nodes on a cycle all have a parent on it, so none is a root and none is reached. If 0
        // and 1 are each other's child, the order stays empty while count is 2.
        if (order.size() != count) {
            return Fail("the node tree has a cycle");
        }
        m_out.nodes.resize(count);
        for (size_t k = 0; k < count; ++k) {
            const tinygltf::Node& src = m_in.nodes[static_cast<size_t>(order[k])];
            ModelNode& n = m_out.nodes[k];
            // The made-up name uses the index in the file, not the new position, so it can be
            // matched to the source file.
            n.name = src.name.empty() ? "node" + std::to_string(order[k]) : src.name;
            const int p = parent[static_cast<size_t>(order[k])];
            n.parent = p < 0 ? -1 : m_remap[static_cast<size_t>(p)];
            for (int child : src.children) {
                n.children.push_back(m_remap[static_cast<size_t>(child)]);
            }
            // A matrix takes precedence; any separate translation, rotation or scale on the same
            // node is then ignored.
            if (!src.matrix.empty()) {
                if (!AllFinite(src.matrix, 16)) {
                    return Fail("node " + n.name + " has a bad matrix");
                }
                DecomposeMatrix(src.matrix, n.translation, n.rotation, n.scale);
            } else {
                if (!AllFinite(src.translation, 3) || !AllFinite(src.rotation, 4) ||
                    !AllFinite(src.scale, 3)) {
                    return Fail("node " + n.name + " has a bad transform");
                }
                // Properties the file leaves out keep ModelNode's defaults, which are no movement,
                // no rotation and scale one.
                if (src.translation.size() == 3) {
                    n.translation = MirrorPoint(src.translation[0], src.translation[1], src.translation[2]);
                }
                if (src.rotation.size() == 4) {
                    n.rotation =
                        MirrorRotation(src.rotation[0], src.rotation[1], src.rotation[2], src.rotation[3]);
                }
                if (src.scale.size() == 3) {
                    n.scale = Vector3(static_cast<float>(src.scale[0]), static_cast<float>(src.scale[1]),
                                      static_cast<float>(src.scale[2]));
                }
            }
            if (src.mesh >= 0 && static_cast<size_t>(src.mesh) >= m_in.meshes.size()) {
                return Fail("node " + n.name + " names a mesh that does not exist");
            }
            // Mesh indices need no remapping, because Meshes keeps the file's order. A negative
            // value means that the node carries none.
            n.mesh = src.mesh;
        }
        return true;
    }

    static bool AllFinite(const std::vector<double>& v, size_t size) {
        // Empty means the property is absent and passes. A property that is present must have
        // exactly the expected length, because the callers index it without further checks.
        return v.empty() || (v.size() == size && std::all_of(v.begin(), v.end(), Finite));
    }

    bool Skin() {
        // Without a skin the joint list stays empty, and Meshes then refuses a node that refers to
        // skin 0.
        if (m_in.skins.empty()) {
            return true;
        }
        // Further skins are tolerated only while nobody uses them: Meshes refuses a file in which
        // a node names any skin but the first.
        if (m_in.skins.size() > 1) {
            Log::Warning("model file has " + std::to_string(m_in.skins.size()) +
                         " skins; only the first is used");
        }
        const tinygltf::Skin& s = m_in.skins[0];
        if (s.joints.empty() || s.joints.size() > kModelMaxJoints) {
            return Fail("the skin has " + std::to_string(s.joints.size()) + " joints (1 to " +
                        std::to_string(kModelMaxJoints) + " are allowed)");
        }
        for (int j : s.joints) {
            if (j < 0 || static_cast<size_t>(j) >= m_remap.size()) {
                return Fail("the skin names a joint node that does not exist");
            }
            // Only the node index is translated; the order of the list is kept. Joint slots stored
            // in vertices and the inverse bind matrices both go by that order.
            m_out.skin.joints.push_back(m_remap[static_cast<size_t>(j)]);
        }
        m_out.skin.inverseBindMatrices.assign(s.joints.size(), Matrix4x4::identity);
        if (s.inverseBindMatrices >= 0) {
            std::vector<double> values;
            if (!m_reader.Read(s.inverseBindMatrices, "inverse bind matrices", {TINYGLTF_TYPE_MAT4},
                               {TINYGLTF_COMPONENT_TYPE_FLOAT}, kModelMaxJoints, values)) {
                return false;
            }
            // Sixteen numbers per joint: two joints need exactly 32 values. A shorter list would
            // be read past its end in the loop below.
            if (values.size() != s.joints.size() * 16) {
                return Fail("the skin has " + std::to_string(values.size() / 16) +
                            " inverse bind matrices for " + std::to_string(s.joints.size()) + " joints");
            }
            for (size_t j = 0; j < s.joints.size(); ++j) {
                float raw[16];
                for (int k = 0; k < 16; ++k) {
                    raw[k] = static_cast<float>(values[j * 16 + static_cast<size_t>(k)]);
                }
                // Joint transforms were mirrored when the nodes were read. Their inverse bind
                // matrices need the same change of frame, or the two would no longer cancel in the
                // bind pose.
                m_out.skin.inverseBindMatrices[j] = MirrorMatrix(raw);
            }
        }
        return true;
    }

    bool Meshes() {
        if (m_in.meshes.size() > kModelMaxNodes) {
            return Fail("too many meshes");
        }
        // One entry per mesh in the file, even if all its primitives are skipped later, so the
        // mesh indices stored in the nodes stay valid.
        m_out.meshes.resize(m_in.meshes.size());
        // Which node carries each mesh, and with the skin or not.
        for (size_t k = 0; k < m_out.nodes.size(); ++k) {
            const int mesh = m_out.nodes[k].mesh;
            // Only the first carrier is recorded, first in the parents-first order and not in the
            // file's order.
            if (mesh >= 0 && m_out.meshes[static_cast<size_t>(mesh)].node < 0) {
                m_out.meshes[static_cast<size_t>(mesh)].node = static_cast<int>(k);
            }
        }
        // Has to finish before the primitives are read, as Primitive looks at mesh.skinned to
        // decide whether joints and weights matter. One node that carries the mesh with the skin
        // marks the mesh as skinned for every node that uses it.
        for (size_t i = 0; i < m_in.nodes.size(); ++i) {
            const tinygltf::Node& src = m_in.nodes[i];
            if (src.skin > 0 || (src.skin == 0 && m_in.skins.empty())) {
                return Fail("node " + std::to_string(i) + " names a skin that is not used");
            }
            if (src.skin == 0 && src.mesh >= 0) {
                m_out.meshes[static_cast<size_t>(src.mesh)].skinned = true;
            }
        }
        for (size_t i = 0; i < m_in.meshes.size(); ++i) {
            const tinygltf::Mesh& src = m_in.meshes[i];
            ModelMesh& mesh = m_out.meshes[i];
            mesh.name = src.name.empty() ? "mesh" + std::to_string(i) : src.name;
            for (const tinygltf::Primitive& p : src.primitives) {
                // A mode of -1 means that the file gave none, which the format defines as
                // triangles.
                if (p.mode != -1 && p.mode != TINYGLTF_MODE_TRIANGLES) {
                    Log::Warning("model mesh " + mesh.name +
                                 ": a primitive that is not a triangle list is skipped");
                    continue;
                }
                ModelPrimitive prim;
                if (!Primitive(p, mesh, prim)) {
                    // The reader knows only which attribute failed; the mesh's name is put in
                    // front here, giving for example "mesh Body: positions: ...".
                    m_error = "mesh " + mesh.name + ": " + m_error;
                    return false;
                }
                mesh.primitives.push_back(std::move(prim));
            }
        }
        return true;
    }

    int Attribute(const tinygltf::Primitive& p, const char* name) const {
        const auto it = p.attributes.find(name);
        // -1 stands for an attribute that is not there. Only positions are required; callers skip
        // the others when they see it.
        return it == p.attributes.end() ? -1 : it->second;
    }

    bool Primitive(const tinygltf::Primitive& p, const ModelMesh& mesh, ModelPrimitive& out) {
        // Reused for every attribute in turn. Each Read replaces its contents, so values must be
        // copied out before the next one.
        std::vector<double> v;
        const int position = Attribute(p, "POSITION");
        if (position < 0) {
            return Fail("a primitive has no positions");
        }
        if (!m_reader.Read(position, "positions", {TINYGLTF_TYPE_VEC3}, {TINYGLTF_COMPONENT_TYPE_FLOAT},
                           kModelMaxVertices, v)) {
            return false;
        }
        // The position count is the yardstick: the other attributes must match it, and indices
        // must stay below it.
        const size_t vertices = v.size() / 3;
        out.positions.resize(vertices);
        for (size_t i = 0; i < vertices; ++i) {
            out.positions[i] = MirrorPoint(v[i * 3], v[i * 3 + 1], v[i * 3 + 2]);
        }
        // Looks at whatever `v` holds when called, so it belongs directly after the Read it
        // checks. For 10 vertices and four components it expects 40 numbers.
        auto sameCount = [&](const char* what, size_t components) {
            return v.size() == vertices * components ||
                   Fail(std::string(what) + " count differs from the position count");
        };

        if (const int normal = Attribute(p, "NORMAL"); normal >= 0) {
            if (!m_reader.Read(normal, "normals", {TINYGLTF_TYPE_VEC3}, {TINYGLTF_COMPONENT_TYPE_FLOAT},
                               kModelMaxVertices, v) ||
                !sameCount("normal", 3)) {
                return false;
            }
            out.normals.resize(vertices);
            for (size_t i = 0; i < vertices; ++i) {
                const Vector3 n = MirrorPoint(v[i * 3], v[i * 3 + 1], v[i * 3 + 2]);
                // Normals from the file may not have unit length. A zero normal has no direction
                // and becomes up, as in ComputeNormals.
                out.normals[i] = n.SqrMagnitude() > 0.0f ? n.Normalized() : Vector3::up;
            }
        }
        if (const int color = Attribute(p, "COLOR_0"); color >= 0) {
            // Set by Read to 3 or 4, as both RGB and RGBA are accepted. It is then the step
            // between vertices in `v`.
            int components = 0;
            if (!m_reader.Read(color, "colours", {TINYGLTF_TYPE_VEC3, TINYGLTF_TYPE_VEC4},
                               {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                                TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT},
                               kModelMaxVertices, v, &components) ||
                !sameCount("colour", static_cast<size_t>(components))) {
                return false;
            }
            out.colors.resize(vertices);
            const size_t c = static_cast<size_t>(components);
            for (size_t i = 0; i < vertices; ++i) {
                // Float colours may lie outside 0 to 1 and are clamped. The fourth value is read
                // only for RGBA; with RGB, v[i * c + 3] would belong to the next vertex.
                auto at = [&](size_t k) { return static_cast<float>(std::clamp(v[i * c + k], 0.0, 1.0)); };
                out.colors[i] = Color(at(0), at(1), at(2), c == 4 ? at(3) : 1.0f);
            }
        }
        const int joints = Attribute(p, "JOINTS_0");
        const int weights = Attribute(p, "WEIGHTS_0");
        // On a mesh that is not skinned both attributes are ignored, so a lone one does no harm
        // there.
        if (mesh.skinned && (joints >= 0) != (weights >= 0)) {
            return Fail("joints and weights must come together");
        }
        if (mesh.skinned && joints >= 0) {
            if (!m_reader.Read(
                    joints, "joints", {TINYGLTF_TYPE_VEC4},
                    {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT},
                    kModelMaxVertices, v) ||
                !sameCount("joint", 4)) {
                return false;
            }
            out.joints.resize(vertices);
            for (size_t i = 0; i < vertices * 4; ++i) {
                // Checked against the skin's joint count because the slot later indexes the
                // palette directly, in FinishBounds among others.
                if (v[i] >= static_cast<double>(m_out.skin.joints.size())) {
                    return Fail("a vertex names joint " + std::to_string(static_cast<long>(v[i])) +
                                " of a skin with " + std::to_string(m_out.skin.joints.size()));
                }
                // Four slots per vertex: value 6 goes to vertex 1, slot 2.
                out.joints[i / 4][i % 4] = static_cast<uint16_t>(v[i]);
            }
            if (!m_reader.Read(weights, "weights", {TINYGLTF_TYPE_VEC4},
                               {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                                TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT},
                               kModelMaxVertices, v) ||
                !sameCount("weight", 4)) {
                return false;
            }
            out.weights.resize(vertices);
            for (size_t i = 0; i < vertices; ++i) {
                // Negative weights count as zero and the rest are scaled to sum to 1: 0.6, 0.6, 0,
                // -0.2 has the sum 1.2 and becomes 0.5, 0.5, 0, 0. If nothing positive is left,
                // the vertex follows its first slot alone, which avoids dividing by zero.
                double sum = 0.0;
                for (size_t k = 0; k < 4; ++k) {
                    sum += std::max(v[i * 4 + k], 0.0);
                }
                for (size_t k = 0; k < 4; ++k) {
                    out.weights[i][k] = sum > 0.0 ? static_cast<float>(std::max(v[i * 4 + k], 0.0) / sum)
                                                  : (k == 0 ? 1.0f : 0.0f);
                }
            }
        } else if (mesh.skinned) {
            // A skinned mesh without weights follows the first joint.
            out.joints.assign(vertices, {0, 0, 0, 0});
            // Both lists must be filled for every skinned vertex, since FinishBounds reads four
            // slots and weights for each of them.
            out.weights.assign(vertices, {1.0f, 0.0f, 0.0f, 0.0f});
        }

        if (p.indices >= 0) {
            if (!m_reader.Read(p.indices, "indices", {TINYGLTF_TYPE_SCALAR},
                               {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                                TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT},
                               kModelMaxIndices, v)) {
                return false;
            }
            out.indices.resize(v.size());
            for (size_t i = 0; i < v.size(); ++i) {
                // Compared before narrowing to 32 bits; with zero vertices any index at all is
                // refused.
                if (v[i] >= static_cast<double>(vertices)) {
                    return Fail("index " + std::to_string(static_cast<unsigned long>(v[i])) +
                                " is past the " + std::to_string(vertices) + " vertices");
                }
                out.indices[i] = static_cast<uint32_t>(v[i]);
            }
        } else {
            // Without an index list the vertices are taken in order, three per triangle, which
            // gives indices 0, 1, 2 and so on.
            out.indices.resize(vertices);
            for (size_t i = 0; i < vertices; ++i) {
                out.indices[i] = static_cast<uint32_t>(i);
            }
        }
        // Covers both cases above, so a primitive without indices must have a vertex count
        // divisible by three.
        if (out.indices.size() % 3 != 0) {
            return Fail("the index count is not a multiple of three");
        }
        // Has to wait until the indices are complete and checked, because they define the
        // triangles.
        if (out.normals.empty()) {
            ComputeNormals(out);
        }
        if (p.material >= 0) {
            if (static_cast<size_t>(p.material) >= m_in.materials.size()) {
                return Fail("a primitive names a material that does not exist");
            }
            const std::vector<double>& f =
                m_in.materials[static_cast<size_t>(p.material)].pbrMetallicRoughness.baseColorFactor;
            // A factor with the wrong length or a non-finite number is passed over and the colour
            // stays white; only a material index that does not exist refuses the file.
            if (f.size() == 4 && std::all_of(f.begin(), f.end(), Finite)) {
                out.baseColor = Color(static_cast<float>(f[0]), static_cast<float>(f[1]),
                                      static_cast<float>(f[2]), static_cast<float>(f[3]));
            }
        }
        // Taken from the positions as stored. For a skinned mesh these are not yet posed, so
        // FinishBounds computes that mesh's box anew.
        out.bounds = BoundsOf(out.positions);
        return true;
    }

    template <class T, class Convert>
    bool Track(const tinygltf::Animation& anim, const tinygltf::AnimationChannel& ch, ModelTrack<T>& track,
               int type, Convert convert) {
        // Reads one channel into `track`, replacing what it held. `convert` gets a pointer to the
        // first number of a key's value and does the mirroring, so this code is the same for
        // translations, rotations and scales.
        if (ch.sampler < 0 || static_cast<size_t>(ch.sampler) >= anim.samplers.size()) {
            return Fail("animation " + anim.name + ": a channel names a sampler that does not exist");
        }
        const tinygltf::AnimationSampler& s = anim.samplers[static_cast<size_t>(ch.sampler)];
        std::vector<double> times, values;
        if (!m_reader.Read(s.input, "key times", {TINYGLTF_TYPE_SCALAR}, {TINYGLTF_COMPONENT_TYPE_FLOAT},
                           kModelMaxKeyframes, times)) {
            return false;
        }
        const bool cubic = s.interpolation == "CUBICSPLINE";
        // The limit is three times that of the key times because a cubic spline stores three
        // elements per key.
        if (!m_reader.Read(s.output, "key values", {type},
                           {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_BYTE,
                            TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_SHORT,
                            TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT},
                           kModelMaxKeyframes * 3, values)) {
            return false;
        }
        const size_t width = type == TINYGLTF_TYPE_VEC4 ? 4 : 3;
        const size_t perKey = cubic ? 3 : 1;
        // Five rotation keys need 5 * 4 = 20 numbers, or 60 as a cubic spline. An empty track is
        // refused here, as a clip's length and its sampling need at least one key.
        if (times.empty() || values.size() != times.size() * width * perKey) {
            return Fail("animation " + anim.name + ": key times and values do not match");
        }
        for (size_t i = 0; i < times.size(); ++i) {
            // Strictly rising times keep the sampler from dividing by a zero interval, and make
            // the last key the latest one. The first key may lie after 0.
            if (times[i] < 0.0 || (i > 0 && times[i] <= times[i - 1])) {
                return Fail("animation " + anim.name + ": key times do not rise");
            }
        }
        // Cubic splines also end up as Linear: their values are kept, but the curve between them
        // becomes a straight blend.
        track.interpolation = s.interpolation == "STEP" ? KeyInterpolation::Step : KeyInterpolation::Linear;
        track.times.resize(times.size());
        track.values.resize(times.size());
        for (size_t i = 0; i < times.size(); ++i) {
            track.times[i] = static_cast<float>(times[i]);
            // A cubic spline key is (in-tangent, value, out-tangent); the value alone is used.
            const double* at = values.data() + (i * perKey + (cubic ? 1 : 0)) * width;
            // For a cubic rotation, key 2 is read from (2 * 3 + 1) * 4 = 28, just past its
            // in-tangent.
            track.values[i] = convert(at);
        }
        return true;
    }

    bool Clips() {
        if (m_in.animations.size() > kModelMaxNodes) {
            return Fail("too many animations");
        }
        for (size_t a = 0; a < m_in.animations.size(); ++a) {
            const tinygltf::Animation& anim = m_in.animations[a];
            ModelClip clip;
            clip.name = anim.name.empty() ? "clip" + std::to_string(a) : anim.name;
            // Leaves room for one translation, one rotation and one scale channel on each of the
            // allowed nodes.
            if (anim.channels.size() > kModelMaxNodes * 3) {
                return Fail("animation " + clip.name + " has too many channels");
            }
            for (const tinygltf::AnimationChannel& ch : anim.channels) {
                if (ch.target_path == "weights") {
                    continue; // morph targets are not used
                }
                if (ch.target_node < 0 || static_cast<size_t>(ch.target_node) >= m_remap.size()) {
                    return Fail("animation " + clip.name + " targets a node that does not exist");
                }
                const int node = m_remap[static_cast<size_t>(ch.target_node)];
                // The file lists channels one by one; those of the same node are gathered into one
                // entry. If a node has two channels for the same property, the later one replaces
                // the earlier.
                auto it = std::find_if(clip.tracks.begin(), clip.tracks.end(),
                                       [&](const ModelNodeTracks& t) { return t.node == node; });
                if (it == clip.tracks.end()) {
                    clip.tracks.push_back({});
                    clip.tracks.back().node = node;
                    // Taken again after push_back, which may have moved the vector's storage and
                    // made the old iterator invalid.
                    it = clip.tracks.end() - 1;
                }
                bool ok = true;
                if (ch.target_path == "translation") {
                    ok = Track(anim, ch, it->translation, TINYGLTF_TYPE_VEC3,
                               [](const double* v) { return MirrorPoint(v[0], v[1], v[2]); });
                } else if (ch.target_path == "rotation") {
                    ok = Track(anim, ch, it->rotation, TINYGLTF_TYPE_VEC4,
                               [](const double* v) { return MirrorRotation(v[0], v[1], v[2], v[3]); });
                } else if (ch.target_path == "scale") {
                    ok = Track(anim, ch, it->scale, TINYGLTF_TYPE_VEC3, [](const double* v) {
                        return Vector3(static_cast<float>(v[0]), static_cast<float>(v[1]),
                                       static_cast<float>(v[2]));
                    });
                } else {
                    // Unlike morph weights, which are skipped above, a path that is not known
                    // refuses the whole file.
                    return Fail("animation " + clip.name + " has a channel of unknown path \"" +
                                ch.target_path + "\"");
                }
                if (!ok) {
                    return false;
                }
            }
            // The clip runs to the latest key of any track: with a translation ending at 1.2 and a
            // rotation ending at 2.0, the length is 2.0. The shorter track holds its last value
            // from 1.2 on.
            for (const ModelNodeTracks& t : clip.tracks) {
                for (const std::vector<float>* times :
                     {&t.translation.times, &t.rotation.times, &t.scale.times}) {
                    if (!times->empty()) {
                        clip.length = std::max(clip.length, times->back());
                    }
                }
            }
            // A clip with no keys, or with a single key at time 0, would have length 0, and
            // SamplePose takes the remainder of a division by the length when looping.
            clip.length = std::max(clip.length, 1e-3f);
            m_out.clips.push_back(std::move(clip));
        }
        return true;
    }

    bool FinishBounds() {
        std::vector<NodePose> pose;
        // Uses the run-time code to pose the model at rest, so the boxes match what that pose
        // yields when drawn. Nodes and skin must be complete by now.
        m_out.RestPose(pose);
        std::vector<Matrix4x4> world, palette;
        m_out.NodeMatrices(pose, world);
        m_out.JointMatrices(pose, palette);
        bool any = false;
        for (ModelMesh& mesh : m_out.meshes) {
            bool first = true;
            for (ModelPrimitive& p : mesh.primitives) {
                Bounds b = p.bounds;
                // The stored positions of a skinned mesh are in bind space. Each vertex goes
                // through the rest palette, as the weighted sum of its four joints, to find where
                // it really lies in the model.
                if (mesh.skinned) {
                    std::vector<Vector3> skinned(p.positions.size());
                    for (size_t i = 0; i < p.positions.size(); ++i) {
                        Vector3 sum = Vector3::zero;
                        for (size_t k = 0; k < 4; ++k) {
                            sum += palette[p.joints[i][k]].MultiplyPoint3x4(p.positions[i]) * p.weights[i][k];
                        }
                        skinned[i] = sum;
                    }
                    b = BoundsOf(skinned);
                }
                // The first box is taken as it is; a union with the value mesh.bounds starts from
                // could stretch the result.
                mesh.bounds = first ? b : Union(mesh.bounds, b);
                first = false;
            }
            // A mesh without primitives has no box of its own and must not pull the model's bounds
            // towards a default one.
            if (mesh.primitives.empty()) {
                continue;
            }
            // A skinned mesh's box is already in model space. Any other box is in its node's space
            // and has to go through that node's matrix; a mesh that no node carries is used where
            // it stands.
            const Bounds inModel = mesh.skinned || mesh.node < 0
                                       ? mesh.bounds
                                       : mesh.bounds.Transformed(world[static_cast<size_t>(mesh.node)]);
            m_out.bounds = any ? Union(m_out.bounds, inModel) : inModel;
            any = true;
        }
        return true;
    }

    // Both references belong to the caller and must outlive the Converter.
    const tinygltf::Model& m_in;
    ModelAsset& m_out;
    // Declared before m_reader, which binds to it in the constructor.
    std::string m_error;
    AccessorReader m_reader;
    // Maps a node's index in the file to its place in m_out.nodes. Any node index taken from the
    // file has to pass through it before it is stored.
    std::vector<int> m_remap;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Entry points.

std::unique_ptr<ModelAsset> ModelAsset::Parse(const std::string& bytes, const std::string& path) {
    // The one way out for a refused file: logs the reason under the resource's path and returns
    // null.
    auto refuse = [&](const std::string& why) {
        Log::Error("model \"" + path + "\" refused: " + why);
        return std::unique_ptr<ModelAsset>();
    };
    // This bound also keeps the casts of the size to unsigned int below from losing digits.
    if (bytes.size() > kModelMaxFileBytes) {
        return refuse("the file is larger than " + std::to_string(kModelMaxFileBytes >> 20) + " MB");
    }
    // The kind is decided by the first four bytes and not by the file's extension, so a binary
    // model named .gltf loads as well.
    const bool binary = bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
    if (binary) {
        if (auto bad = CheckGlbLayout(bytes)) {
            return refuse(*bad);
        }
    }

    tinygltf::TinyGLTF parser;
    // Must be set before loading starts; from then on the parser reaches files and images only
    // through these functions.
    parser.SetFsCallbacks({&NoFileExists, &KeepPath, &NoReadFile, &NoWriteFile, nullptr});
    parser.SetImageLoader(&SkipImage, nullptr);
    tinygltf::Model model;
    std::string err, warn;
    bool ok = false;
    // An exception from the parser becomes an ordinary refusal, so callers have only a null result
    // to handle.
    try {
        if (binary) {
            ok = parser.LoadBinaryFromMemory(&model, &err, &warn,
                                             reinterpret_cast<const unsigned char*>(bytes.data()),
                                             static_cast<unsigned int>(bytes.size()), "");
        } else {
            ok = parser.LoadASCIIFromString(&model, &err, &warn, bytes.data(),
                                            static_cast<unsigned int>(bytes.size()), "");
        }
    } catch (const std::exception& e) {
        err = e.what();
        ok = false;
    }
    if (!ok) {
        // The parser tends to end its messages with a line break, which would split the log line.
        while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) {
            err.pop_back();
        }
        return refuse(err.empty() ? "the file could not be parsed" : err);
    }

    // Filled in place by the Converter. If that fails, the half-filled asset is freed on return
    // and nobody sees it.
    auto asset = std::make_unique<ModelAsset>(path);
    Converter converter(model, *asset);
    if (!converter.Run()) {
        return refuse(converter.Error());
    }
    return asset;
}

void RegisterModelLoader() {
    const Resources::Loader loader = [](const std::filesystem::path& file,
                                        const std::string& path) -> std::unique_ptr<Resource> {
        std::error_code ec;
        // The overload with an error code does not throw. If the size cannot be read, loading goes
        // on and ReadFile decides whether the file is readable.
        const auto size = std::filesystem::file_size(file, ec);
        // Stops an oversized file before it is read into memory. Parse tests the size again,
        // because it can also be called with bytes that came from elsewhere.
        if (!ec && size > kModelMaxFileBytes) {
            Log::Error("model \"" + path + "\" refused: the file is larger than " +
                       std::to_string(kModelMaxFileBytes >> 20) + " MB");
            return nullptr;
        }
        std::optional<std::string> bytes = Resources::ReadFile(file);
        if (!bytes) {
            Log::Error("model \"" + path + "\" could not be read");
            return nullptr;
        }
        return ModelAsset::Parse(*bytes, path);
    };
    // Both extensions share one loader, as Parse tells the two formats apart by content.
    Resources::RegisterLoader(".gltf", ResourceKind::Model, loader);
    Resources::RegisterLoader(".glb", ResourceKind::Model, loader);
}

} // namespace dv
