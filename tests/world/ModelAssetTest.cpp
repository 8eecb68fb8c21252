// Loading models: a shipped character end to end, the axis conversion on a tiny hand-made file,
// pose sampling, and files the loader must refuse without crashing.
#include "platform/world/ModelAsset.h"

#include "platform/assets/Json.h"
#include "platform/world/WorldComponents.h"
#include "tests/support/ResourceFolder.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace {

using dv::Json;
using dv::Matrix4x4;
using dv::ModelAsset;
using dv::Vector3;

// Kept apart from MaxDifference because a NaN entry does not raise that result: std::max keeps its
// first argument when the comparison is false.
bool Finite(const Matrix4x4& m) {
    for (float v : m.m) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    return true;
}

// The largest absolute difference between matching entries. Lists of unequal length start at 1e9,
// so a closeness check fails even if the shared part agrees, and two empty lists give 0.
float MaxDifference(const std::vector<Matrix4x4>& a, const std::vector<Matrix4x4>& b) {
    float d = a.size() == b.size() ? 0.0f : 1e9f;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        for (int k = 0; k < 16; ++k) {
            d = std::max(d, std::fabs(a[i].m[k] - b[i].m[k]));
        }
    }
    return d;
}

// The model-space position of a node in a clip.
Vector3 NodeAt(const ModelAsset& model, const char* clip, float time, const char* node) {
    std::vector<dv::NodePose> pose;
    // EXPECT is used here because a fatal gtest assertion can only stand in a function that
    // returns void.
    EXPECT_TRUE(model.SamplePose(clip, time, true, pose));
    std::vector<Matrix4x4> world;
    // The sampled pose holds each node's own transform. NodeMatrices combines these down the
    // hierarchy, and only then does the translation of a matrix give a place in the model.
    model.NodeMatrices(pose, world);
    const int index = model.FindNode(node);
    EXPECT_GE(index, 0) << node;
    // An unknown node has already failed the test above; returning zero keeps the negative index
    // from being cast to a huge size_t.
    return index < 0 ? Vector3::zero : world[static_cast<size_t>(index)].GetPosition();
}

// Gives each test two models loaded through Resources. The pointers are only borrowed: the fixture
// never deletes them.
class ShippedModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registration comes before the loads, as it does in the tiny-file test that goes through
        // the resource loader. Calls to ModelAsset::Parse in this document do without it.
        dv::RegisterWorldComponents();
        zombie = dv::Resources::Load<ModelAsset>("Mesh/TT_zombie_M_01");
        human = dv::Resources::Load<ModelAsset>("Mesh/F_police");
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use both
        // pointers without checking them.
        ASSERT_NE(zombie, nullptr) << world.log().Dump();
        ASSERT_NE(human, nullptr) << world.log().Dump();
    }
    dvtest::TestWorld world;
    const ModelAsset* zombie = nullptr;
    const ModelAsset* human = nullptr;
};

TEST_F(ShippedModelTest, HasASkinnedBodyASkeletonAndBothClips) {
    for (const char* joint : {"Root", "Hips", "Spine", "Chest", "Neck", "Head", "UpperArm.L", "LowerArm.R",
                              "UpperLeg.L", "LowerLeg.R"}) {
        EXPECT_GE(zombie->FindNode(joint), 0) << joint;
    }
    // With this order a single forward pass can build the node matrices, as a parent's matrix is
    // ready before its children need it. Node 0 must therefore have a negative parent. The index
    // is cast to int because a negative parent compared with a size_t would turn into a huge
    // number.
    for (size_t i = 0; i < zombie->nodes.size(); ++i) {
        EXPECT_LT(zombie->nodes[i].parent, static_cast<int>(i)) << "parents come first";
    }
    const dv::ModelMesh* body = zombie->FindMesh("Body");
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->skinned);
    EXPECT_EQ(body->primitives.size(), 2u); // skin and details, cloth in the team colour
    size_t triangles = 0;
    // The attributes are parallel arrays: entry i of each belongs to vertex i, so all must be as
    // long as the positions. Three indices make one triangle.
    for (const dv::ModelPrimitive& p : body->primitives) {
        EXPECT_EQ(p.normals.size(), p.positions.size());
        EXPECT_EQ(p.colors.size(), p.positions.size());
        EXPECT_EQ(p.joints.size(), p.positions.size());
        EXPECT_EQ(p.weights.size(), p.positions.size());
        triangles += p.indices.size() / 3;
    }
    // The triangle and joint limits are ranges, so the model can be reworked within them without
    // touching the test, while the clip lengths below are fixed values.
    EXPECT_GE(triangles, 300u);
    EXPECT_LE(triangles, 800u);
    EXPECT_GE(zombie->skin.joints.size(), 12u);
    EXPECT_LE(zombie->skin.joints.size(), 16u);

    const dv::ModelClip* idle = zombie->FindClip("idle");
    const dv::ModelClip* run = zombie->FindClip("run");
    ASSERT_NE(idle, nullptr);
    ASSERT_NE(run, nullptr);
    EXPECT_NEAR(idle->length, 1.2f, 1e-4f);
    EXPECT_NEAR(run->length, 0.8f, 1e-4f);
    // Standing on the ground, about a person tall.
    EXPECT_NEAR(zombie->bounds.Min().y, 0.0f, 0.01f);
    EXPECT_GT(zombie->bounds.Max().y, 1.6f);
    EXPECT_LT(zombie->bounds.Max().y, 2.3f);
}

// A joint matrix is the joint's model-space matrix times its inverse bind matrix. When the rest
// pose is the pose the skin was bound in, the two cancel and the vertices stay where they are. The
// tolerance of 1e-4 covers float rounding.
TEST_F(ShippedModelTest, RestPosePaletteIsIdentity) {
    std::vector<dv::NodePose> rest;
    zombie->RestPose(rest);
    std::vector<Matrix4x4> palette;
    zombie->JointMatrices(rest, palette);
    ASSERT_EQ(palette.size(), zombie->skin.joints.size());
    EXPECT_LT(MaxDifference(palette, std::vector<Matrix4x4>(palette.size(), Matrix4x4::identity)), 1e-4f);
}

TEST_F(ShippedModelTest, PosesMoveTheJointsAndStayFinite) {
    std::vector<Matrix4x4> start, middle;
    for (const char* clip : {"idle", "run"}) {
        SCOPED_TRACE(clip);
        const float length = zombie->FindClip(clip)->length;
        ASSERT_TRUE(zombie->SampleJointMatrices(clip, 0.0f, true, start));
        ASSERT_TRUE(zombie->SampleJointMatrices(clip, length * 0.5f, true, middle));
        // Guards against a sampler that ignores the time and gives the same palette for every
        // moment of the clip.
        EXPECT_GT(MaxDifference(start, middle), 0.01f);
        for (const Matrix4x4& m : middle) {
            EXPECT_TRUE(Finite(m));
        }
    }
    // The call reports failure through its return value but still fills the output, so a caller
    // that goes on to draw has one matrix for each joint.
    EXPECT_FALSE(zombie->SampleJointMatrices("dance", 0.0f, true, middle));
    EXPECT_EQ(middle.size(), zombie->skin.joints.size()) << "an unknown clip still gives the rest palette";
}

// Works on the run clip, about 0.8 seconds long. The third argument of SampleJointMatrices chooses
// between wrapping the time into the clip and holding at its end.
TEST_F(ShippedModelTest, LoopingWrapsAndOneShotsHold) {
    const float length = zombie->FindClip("run")->length;
    std::vector<Matrix4x4> a, b;
    zombie->SampleJointMatrices("run", 0.3f, true, a);
    // With a length of 0.8 this asks for time 2.7, which must come back to 0.3 after three full
    // turns.
    zombie->SampleJointMatrices("run", 0.3f + 3.0f * length, true, b);
    EXPECT_LT(MaxDifference(a, b), 1e-3f);
    // A negative time wraps upwards: -0.5 plus one length is 0.3. A bare remainder would stay at
    // -0.5.
    zombie->SampleJointMatrices("run", -length + 0.3f, true, b);
    EXPECT_LT(MaxDifference(a, b), 1e-3f);
    // The clip ends where it began, so the loop has no seam.
    zombie->SampleJointMatrices("run", 0.0f, false, a);
    // Looping has to be off here. A wrapped time of one full length would become 0, and the first
    // frame would be compared with itself.
    zombie->SampleJointMatrices("run", length, false, b);
    EXPECT_LT(MaxDifference(a, b), 1e-3f);
    // A one-shot holds its last frame.
    zombie->SampleJointMatrices("run", length * 0.7f, false, a);
    zombie->SampleJointMatrices("run", length + 5.0f, false, b);
    // The pose at 70 percent of the clip must differ from the held one. Without this the
    // comparison with the last frame below could pass on a clip that hardly moves.
    EXPECT_GT(MaxDifference(a, b), 0.01f);
    zombie->SampleJointMatrices("run", length, false, a);
    EXPECT_LT(MaxDifference(a, b), 1e-5f);
}

TEST_F(ShippedModelTest, ZombiesReachForwardAndHumansStandUpright) {
    // Forward is +z in the game: a zombie's hands are out in front of it, a human's at its sides.
    const Vector3 zombieHand = NodeAt(*zombie, "idle", 0.0f, "LowerArm.L");
    // Both hands are measured by the origin of the LowerArm.L node at the first frame of idle, so
    // the two models are compared at the same point of the skeleton.
    const Vector3 humanHand = NodeAt(*human, "idle", 0.0f, "LowerArm.L");
    EXPECT_GT(zombieHand.z, 0.15f);
    EXPECT_LT(std::fabs(humanHand.z), 0.08f);
    EXPECT_LT(zombieHand.x, 0.0f) << "the left arm is on the -x side";
    // Running swings the legs: the left knee goes in front and then behind.
    const float length = human->FindClip("run")->length;
    const float a = NodeAt(*human, "run", length * 0.25f, "LowerLeg.L").z;
    const float b = NodeAt(*human, "run", length * 0.75f, "LowerLeg.L").z;
    EXPECT_GT(std::fabs(a - b), 0.2f);
    // A negative product means that the two samples, a quarter and three quarters through the
    // clip, lie on opposite sides of z = 0. The check above also asks for 0.2 between them, so a
    // tiny sway around zero is not enough.
    EXPECT_LT(a * b, 0.0f);
}

// ---------------------------------------------------------------------------------------------
// A tiny file built here: one triangle bound to a two-joint skin with one clip.

std::string Base64(const std::string& bytes) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Takes three bytes at a time as one 24-bit number and writes it as four 6-bit digits. Where
    // the input ends inside a group, '=' stands for the digits that have no data: the single byte
    // "M" becomes "TQ==".
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The cast to uint8_t matters where char is signed: a byte of 0x80 or more would otherwise
        // become negative and fill the upper bits of n.
        uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            n |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            n |= static_cast<uint8_t>(bytes[i + 2]);
        out += table[(n >> 18) & 63];
        out += table[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? table[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? table[n & 63] : '=';
    }
    return out;
}

// Adds the values as they lie in memory. T is named at every call because it sets the width of
// each element and turns plain literals such as 1 into floats. The format stores little-endian
// numbers, so this matches it on a little-endian host.
template <class T> void Append(std::string& bytes, std::initializer_list<T> values) {
    for (T v : values) {
        char raw[sizeof(T)];
        std::memcpy(raw, &v, sizeof(T));
        bytes.append(raw, sizeof(T));
    }
}

// Keeps the document and its binary data apart and editable, so a test can damage one detail and
// then pack the rest unchanged with Text or Glb. The accessors and several test cases depend on
// the byte offsets below, so a change to the layout must be carried through to both.
struct TinyFile {
    Json doc;
    std::string bytes;

    // Buffer layout (byte offsets): positions 0 (36), indices 36 (6 + 2 pad), joints 44 (12),
    // weights 56 (48), key times 104 (8), key rotations 112 (32), inverse binds 144 (128).
    TinyFile() {
        // A triangle facing +z in the file (counter-clockwise seen from +z), right of the origin.
        Append<float>(bytes, {1.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f});
        // The fourth value is only padding. It moves the joints to offset 44, while the view's
        // length of 6 and the accessor's count of 3 leave it out.
        Append<uint16_t>(bytes, {0, 1, 2, 0});
        // Four joint slots for each vertex: the first vertex follows joint 0, the other two joint
        // 1. The weights below put everything on the first slot.
        Append<uint8_t>(bytes, {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
        Append<float>(bytes, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
        Append<float>(bytes, {0.0f, 2.0f});
        // A quaternion holds the sine and cosine of half the angle, and for 90 degrees both are
        // sqrt(0.5).
        const float s = std::sqrt(0.5f);
        Append<float>(bytes, {0, 0, 0, 1, 0, s, 0, s}); // child turns 90 degrees about +y
        Append<float>(bytes, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
        // Matrices are stored column by column, so the last four values are the translation. The
        // -1 undoes the Arm node's offset of 1 along x, which makes the rest palette the identity.
        Append<float>(bytes, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 1});
        // Parts refer to each other by array index, so inserting an entry shifts the meaning of
        // the later ones. The buffer has no uri on purpose: Text adds one, and Glb supplies the
        // data as a chunk instead.
        doc = Json::parse(R"({
          "asset": {"version": "2.0"},
          "scene": 0,
          "scenes": [{"nodes": [0, 2]}],
          "nodes": [
            {"name": "Root", "children": [1]},
            {"name": "Arm", "translation": [1, 0, 0]},
            {"name": "Body", "mesh": 0, "skin": 0}
          ],
          "meshes": [{"name": "Tri", "primitives": [{
            "attributes": {"POSITION": 0, "JOINTS_0": 2, "WEIGHTS_0": 3},
            "indices": 1, "material": 0}]}],
          "materials": [{"pbrMetallicRoughness": {"baseColorFactor": [1, 0.5, 0.25, 1]}}],
          "skins": [{"joints": [0, 1], "inverseBindMatrices": 6}],
          "animations": [{"name": "wave",
            "samplers": [{"input": 4, "output": 5}],
            "channels": [{"sampler": 0, "target": {"node": 1, "path": "rotation"}}]}],
          "accessors": [
            {"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
             "min": [1, 0, 0], "max": [2, 1, 0]},
            {"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"},
            {"bufferView": 2, "componentType": 5121, "count": 3, "type": "VEC4"},
            {"bufferView": 3, "componentType": 5126, "count": 3, "type": "VEC4"},
            {"bufferView": 4, "componentType": 5126, "count": 2, "type": "SCALAR", "min": [0], "max": [2]},
            {"bufferView": 5, "componentType": 5126, "count": 2, "type": "VEC4"},
            {"bufferView": 6, "componentType": 5126, "count": 2, "type": "MAT4"}
          ],
          "bufferViews": [
            {"buffer": 0, "byteOffset": 0, "byteLength": 36},
            {"buffer": 0, "byteOffset": 36, "byteLength": 6},
            {"buffer": 0, "byteOffset": 44, "byteLength": 12},
            {"buffer": 0, "byteOffset": 56, "byteLength": 48},
            {"buffer": 0, "byteOffset": 104, "byteLength": 8},
            {"buffer": 0, "byteOffset": 112, "byteLength": 32},
            {"buffer": 0, "byteOffset": 144, "byteLength": 128}
          ],
          "buffers": [{"byteLength": 272}]
        })");
    }

    std::string Text() const {
        // Works on a copy, so packing leaves the document as the test set it and can be repeated.
        Json d = doc;
        // A uri that a test has put in is kept. The case with an outside buffer file relies on
        // this, as its path would otherwise be replaced by the embedded data.
        if (!d["buffers"][0].contains("uri")) {
            d["buffers"][0]["uri"] = "data:application/octet-stream;base64," + Base64(bytes);
        }
        return d.dump();
    }

    // The same document as a binary container.
    std::string Glb() const {
        Json d = doc;
        std::string json = d.dump();
        // Chunks are aligned to four bytes. The JSON is filled up with spaces, which a parser
        // skips, and the binary data with zero bytes. The padding comes first because the lengths
        // written below must include it.
        while (json.size() % 4 != 0)
            json += ' ';
        std::string bin = bytes;
        while (bin.size() % 4 != 0)
            bin += '\0';
        std::string out = "glTF";
        // The total counts the 12-byte file header, of which the magic is the first four bytes,
        // then 8 bytes of header for each chunk and both padded bodies.
        Append<uint32_t>(out, {2, static_cast<uint32_t>(12 + 8 + json.size() + 8 + bin.size())});
        // A chunk header is the length of its body followed by its type. This first length lies at
        // offset 12, the place the overrunning-chunk case writes to.
        Append<uint32_t>(out, {static_cast<uint32_t>(json.size()), 0x4E4F534Au});
        out += json;
        Append<uint32_t>(out, {static_cast<uint32_t>(bin.size()), 0x004E4942u});
        out += bin;
        return out;
    }
};

// Holds the world whose log the tests read. Each test builds its own TinyFile, so an edit in one
// cannot reach another.
class TinyModelTest : public ::testing::Test {
protected:
    dvtest::TestWorld world;
};

// The loader negates x to go from the file's right-handed frame to the game's left-handed one: the
// second vertex goes from x = 2 to -2 and the Arm node from 1 to -1. Geometry and nodes must be
// mirrored alike, or the skin would come away from its joints.
TEST_F(TinyModelTest, MirrorsXSoThatTheFileFrontFacesTheGameFront) {
    const auto model = ModelAsset::Parse(TinyFile().Text(), "Mesh/Tiny");
    ASSERT_NE(model, nullptr) << world.log().Dump();
    const dv::ModelMesh* mesh = model->FindMesh("Body");
    ASSERT_NE(mesh, nullptr);
    // The node is called Body and its mesh Tri; both names must lead to the same object, not to
    // two copies.
    ASSERT_EQ(model->FindMesh("Tri"), mesh) << "by the mesh's own name too";
    const dv::ModelPrimitive& p = mesh->primitives.at(0);
    EXPECT_EQ(p.positions[1], Vector3(-2.0f, 0.0f, 0.0f));
    EXPECT_EQ(model->nodes[static_cast<size_t>(model->FindNode("Arm"))].translation,
              Vector3(-1.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(p.baseColor.g, 0.5f);
    // Normals computed from the triangle point at the file's viewer, which is +z in both frames.
    EXPECT_NEAR(p.normals[0].z, 1.0f, 1e-5f);

    // Seen by a game camera in front of the model (at +z, looking back at it), the triangle is
    // counter-clockwise on screen.
    const Matrix4x4 viewProjection = Matrix4x4::Perspective(60.0f, 1.0f, 0.1f, 100.0f) *
                                     Matrix4x4::LookAt({-1.5f, 0.5f, 5.0f}, {-1.5f, 0.5f, 0.0f});
    Vector3 screen[3];
    for (int i = 0; i < 3; ++i) {
        // Goes through the index list, not the vertex order, because the winding is decided by the
        // order in which the indices name the vertices.
        screen[i] = viewProjection.MultiplyPoint(p.positions[p.indices[static_cast<size_t>(i)]]);
    }
    // Twice the signed area of the triangle, positive when it runs counter-clockwise with y up.
    // The camera looks towards -z, so its right is -x and the mirrored corners appear in the
    // file's order: edges along (1, 0) and (0, 1), up to scale, give a positive product.
    const float signedArea = (screen[1].x - screen[0].x) * (screen[2].y - screen[0].y) -
                             (screen[2].x - screen[0].x) * (screen[1].y - screen[0].y);
    EXPECT_GT(signedArea, 0.0f);
}

TEST_F(TinyModelTest, RotationsKeepTheirSenseAcrossTheMirror) {
    const auto model = ModelAsset::Parse(TinyFile().Text(), "Mesh/Tiny");
    ASSERT_NE(model, nullptr) << world.log().Dump();
    // In the file, +90 degrees about +y turns +x to -z. Mirrored, the arm's +x (here -x) must
    // still end up at -z: the game sees the same motion.
    std::vector<dv::NodePose> pose;
    // Time 2 is the last key, where the arm has made its full quarter turn. Looping is off so that
    // the end of the clip is held and not wrapped to its start.
    ASSERT_TRUE(model->SamplePose("wave", 2.0f, false, pose));
    const dv::Quaternion q = pose[static_cast<size_t>(model->FindNode("Arm"))].rotation;
    // The mirror has to reverse the turn about y as well. Taking the file's quaternion (0, s, 0,
    // s) unchanged would send -x to +z and give 1 here.
    const Vector3 turned = q * Vector3(-1.0f, 0.0f, 0.0f);
    EXPECT_NEAR(turned.z, -1.0f, 1e-4f);
    // Half-way the palette moves the second vertex (bound to the arm) and not the first.
    std::vector<Matrix4x4> palette;
    ASSERT_TRUE(model->SampleJointMatrices("wave", 1.0f, false, palette));
    ASSERT_EQ(palette.size(), 2u);
    const dv::ModelPrimitive& p = model->meshes[0].primitives[0];
    // The first vertex follows the Root joint, which no channel animates, so its matrix leaves the
    // point exactly in place.
    EXPECT_EQ(palette[0].MultiplyPoint3x4(p.positions[0]), p.positions[0]);
    // At time 1 the arm has turned 45 degrees. The vertex at x = -2 lies 1 unit from the joint at
    // -1, so it moves by 2 * sin(22.5 degrees), about 0.77, well over the limit.
    EXPECT_GT(Vector3::Distance(palette[1].MultiplyPoint3x4(p.positions[1]), p.positions[1]), 0.3f);
    EXPECT_NEAR(model->FindClip("wave")->length, 2.0f, 1e-6f);
}

TEST_F(TinyModelTest, ReadsTheBinaryContainerAndTheResourceLoader) {
    EXPECT_NE(ModelAsset::Parse(TinyFile().Glb(), "Mesh/TinyGlb"), nullptr) << world.log().Dump();

    dv::RegisterWorldComponents();
    dvtest::ResourceFolder res;
    // The file is written with its extension but asked for without it. The part after '#' in the
    // request picks the mesh.
    res.Write("Mesh/Tiny.gltf", TinyFile().Text());
    res.Write("Mesh/Broken.gltf", "{ not json");
    const dv::ModelAsset* loaded = nullptr;
    EXPECT_NE(dv::ResolveModelMesh("Mesh/Tiny#Body", &loaded), nullptr);
    EXPECT_NE(loaded, nullptr);
    // The second output tells two failures apart: here the model loaded and only the mesh is
    // unknown, so the pointer stays set.
    EXPECT_EQ(dv::ResolveModelMesh("Mesh/Tiny#Nothing", &loaded), nullptr);
    EXPECT_NE(loaded, nullptr) << "the model is still reported";
    EXPECT_EQ(dv::ResolveModelMesh("Mesh/Broken#Body", &loaded), nullptr);
    // The pointer still held the Tiny model from the call before, so this also shows that a failed
    // load resets it to null.
    EXPECT_EQ(loaded, nullptr);
    EXPECT_TRUE(world.log().CountContaining(dv::LogLevel::Error, "Mesh/Broken") > 0) << world.log().Dump();
}

// Each row spoils one detail of the valid file, so a refusal can be traced to that detail. Parse
// must return null and log the reason.
TEST_F(TinyModelTest, RefusesBrokenFilesWithAnError) {
    struct Case {
        const char* what;
        std::function<std::string()> make;
        const char* expect; // a fragment of the error line
    };
    // Wraps an edit as a function that builds a new TinyFile at each call, so no damage carries
    // over between rows. The edit is captured by value because the returned function outlives the
    // call.
    auto edited = [](std::function<void(TinyFile&)> edit) {
        return [edit] {
            TinyFile f;
            edit(f);
            return f.Text();
        };
    };
    // Byte edits follow the layout in TinyFile. Offset 38 is the low byte of the second index,
    // which becomes 9 with only three vertices. Offset 48 is the first joint slot of the second
    // vertex, which becomes 7 with only two joints. A count of 4 positions needs 48 bytes where
    // the view has 36.
    const Case cases[] = {
        {"not JSON", [] { return std::string("{\"asset\": "); }, "refused"},
        {"empty", [] { return std::string(); }, "refused"},
        {"accessor that does not exist",
         edited([](TinyFile& f) { f.doc["meshes"][0]["primitives"][0]["indices"] = 42; }), "accessor"},
        {"accessor past its view", edited([](TinyFile& f) { f.doc["accessors"][0]["count"] = 4; }), "past"},
        {"view past its buffer", edited([](TinyFile& f) { f.doc["bufferViews"][6]["byteLength"] = 4096; }),
         ""},
        {"huge count", edited([](TinyFile& f) { f.doc["accessors"][1]["count"] = 4000000000u; }), ""},
        {"index past the vertices", edited([](TinyFile& f) { f.bytes[38] = 9; }), "index 9"},
        {"joint past the skin", edited([](TinyFile& f) { f.bytes[48] = 7; }), "joint 7"},
        {"not a number", edited([](TinyFile& f) {
             const float nan = std::nanf("");
             // Bytes 4 to 7 hold the y of the first position.
             std::memcpy(f.bytes.data() + 4, &nan, 4);
         }),
         "not finite"},
        {"wrong element type", edited([](TinyFile& f) { f.doc["accessors"][0]["type"] = "VEC2"; }), "type"},
        {"child that does not exist", edited([](TinyFile& f) {
             f.doc["nodes"][0]["children"] = {1, 9};
         }),
         ""},
        {"node cycle", edited([](TinyFile& f) { f.doc["nodes"][1]["children"] = {0}; }), ""},
        {"two parents", edited([](TinyFile& f) { f.doc["nodes"][2]["children"] = {1}; }), "parent"},
        {"skin joint that does not exist", edited([](TinyFile& f) {
             f.doc["skins"][0]["joints"] = {0, 12};
         }),
         ""},
        {"fewer inverse binds than joints", edited([](TinyFile& f) { f.doc["accessors"][6]["count"] = 1; }),
         "inverse bind"},
        {"key times that fall", edited([](TinyFile& f) {
             const float t = -1.0f;
             // Offset 108 is the second key time, so the keys run from 0 to -1.
             std::memcpy(f.bytes.data() + 108, &t, 4);
         }),
         "rise"},
        {"animation of a node that does not exist",
         edited([](TinyFile& f) { f.doc["animations"][0]["channels"][0]["target"]["node"] = 30; }), ""},
        {"outside buffer file",
         edited([](TinyFile& f) { f.doc["buffers"][0]["uri"] = "../../../etc/passwd"; }), "refused"},
        {"index count not a multiple of three",
         edited([](TinyFile& f) { f.doc["accessors"][1]["count"] = 2; }), "multiple of three"},
        {"binary cut short", [] { return TinyFile().Glb().substr(0, 40); }, "refused"},
        {"binary with a chunk past the end",
         [] {
             std::string g = TinyFile().Glb();
             const uint32_t huge = 0x7FFFFFF0u;
             // Overwrites the length of the first chunk and leaves the total in the file header as
             // it was, so the chunk claims far more than the file holds.
             std::memcpy(g.data() + 12, &huge, 4);
             return g;
         },
         "chunk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the lines of the row before, so the counts below belong to this row alone.
        world.log().Clear();
        EXPECT_EQ(ModelAsset::Parse(c.make(), "Mesh/Bad"), nullptr);
        // Exactly one error line may name the model: a refusal that is silent fails, and so does
        // one that reports the same file twice.
        EXPECT_EQ(world.log().CountContaining(dv::LogLevel::Error, "model \"Mesh/Bad\""), 1)
            << world.log().Dump();
        EXPECT_GT(world.log().CountContaining(dv::LogLevel::Error, c.expect), 0) << world.log().Dump();
    }
}

} // namespace
