// Builds low-poly models out of boxes, cylinders and spheres, with a skeleton and keyframed
// clips, and writes them as glTF 2.0 with the buffer embedded.
//
// Everything here is in the game's frame (+x right, +y up, +z forward, left-handed, metres);
// the writer mirrors x into glTF's right-handed frame, the inverse of what the game's loader
// does, so a model built facing +z here faces +z in the game. Triangles are wound
// counter-clockwise as seen from outside (the helpers fix the order from the outward normal).
#pragma once

#include "platform/core/Color.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"

#include <cstdint>
#include <string>
#include <vector>

namespace modelgen {

using dv::Color;
using dv::Quaternion;
using dv::Vector3;

struct Joint {
    std::string name;
    int parent = -1;
    Vector3 local; // rest translation from the parent (rest rotations are identity)
};

struct Vertex {
    Vector3 position;
    Vector3 normal;
    Color color;
    int joint = 0;
};

// One primitive of the mesh: the part of the model drawn with one material.
struct SubMesh {
    std::string material;
    Color materialColor = Color::white;
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
};

// A clip: shared key times, and per joint either rotation keys or translation keys (or none).
struct ClipTrack {
    int joint = -1;
    std::vector<Quaternion> rotations; // empty, or one per key time
    std::vector<Vector3> translations; // empty, or one per key time (absolute local translation)
};

struct Clip {
    std::string name;
    std::vector<float> times;
    std::vector<ClipTrack> tracks;
    float Length() const { return times.empty() ? 0.0f : times.back(); }
};

class ModelBuilder {
public:
    std::vector<Joint> joints;
    std::vector<SubMesh> subMeshes;
    std::vector<Clip> clips;
    bool skinned = true;
    std::string meshNode = "Body"; // the node that carries the mesh: "Mesh/<model>#<meshNode>"

    int AddJoint(const std::string& name, int parent, const Vector3& local);
    Vector3 JointWorld(int joint) const;
    int AddSubMesh(const std::string& material, const Color& color);

    // A box around `center` turned by `rotation`, bound to `joint`, flat shaded.
    void Box(int sub, int joint, const Vector3& center, const Vector3& size, const Color& color,
             const Quaternion& rotation = Quaternion::identity);
    // A capped frustum along the local y axis from `base` (radius r0) up `height` (radius r1),
    // turned about `base` by `rotation`. Smooth sides, flat caps; r1 == 0 makes a cone.
    void Cylinder(int sub, int joint, const Vector3& base, float height, float r0, float r1, int segments,
                  const Color& color, const Quaternion& rotation = Quaternion::identity);
    // An ellipsoid with `radii`, smooth shaded; `rings` bands from pole to pole. `topOnly` keeps
    // the upper half (a dome, closed underneath).
    void Sphere(int sub, int joint, const Vector3& center, const Vector3& radii, int rings, int segments,
                const Color& color, bool topOnly = false);
    // A flat ring in the xz plane facing up (both sides), for ground effects.
    void Ring(int sub, const Vector3& center, float inner, float outer, int segments, const Color& inside,
              const Color& outside);

    size_t TriangleCount() const;
    // Rest-pose box around every vertex.
    void Extent(Vector3& min, Vector3& max) const;

    // The glTF document (JSON text, deterministic for the same input).
    std::string WriteGltf(const std::string& modelName) const;

private:
    void Triangle(SubMesh& s, uint32_t a, uint32_t b, uint32_t c, const Vector3& outward);
    uint32_t Push(SubMesh& s, const Vector3& p, const Vector3& n, const Color& c, int joint);
};

} // namespace modelgen
