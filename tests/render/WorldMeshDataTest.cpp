// Baked poses and model meshes as the renderer uploads them.
#include "platform/render/MeshData.h"
#include "platform/render/ModelMeshData.h"

#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <limits>
#include <numeric>
#include <string>

namespace {

TEST(WorldMeshData, PoseRowWrapsLoopsAndHoldsOneShots) {
    dv::MeshData mesh;
    // Starting the skin already fills row 0 with the bind pose, which is why the first clip begins
    // at row 1.
    ASSERT_TRUE(mesh.BeginSkin(1));
    // 1 s at 30 frames a second: rows 1 .. 31 after the bind pose, the last one at 1.0 s.
    ASSERT_TRUE(mesh.BakeClip("run", 1.0f, [](float, std::vector<dv::Matrix4x4>&) {}));
    const dv::BakedClip* run = mesh.FindClip("run");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->firstRow, 1);
    EXPECT_EQ(run->rowCount, 31);
    EXPECT_EQ(mesh.PoseRowCount(), 32);
    struct Case {
        float time;
        bool loop;
        int row;
    };
    // A row is firstRow plus the time in frames, rounded. 0.5 s is frame 15, so row 16. 0.99 s is
    // frame 29.7, rounded to 30, and a loop takes that as frame 0, so row 1. 1.25 s wraps to 0.25
    // s, frame 7.5, rounded to 8, so row 9. Without looping, times past the end stay on row 31.
    const Case cases[] = {
        {0.0f, true, 1},   {0.5f, true, 16},  {0.99f, true, 1}, // rounds to the end, which is the start
        {1.25f, true, 9},  {-1.0f, true, 1},  {0.5f, false, 16},
        {1.0f, false, 31}, {7.0f, false, 31}, // held on the last frame
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dv::MeshData::PoseRow(run, c.time, c.loop), c.row)
            << c.time << (c.loop ? " loop" : " once");
    }
    EXPECT_EQ(dv::MeshData::PoseRow(nullptr, 0.5f, true), 0) << "no clip: the bind pose";
}

TEST(WorldMeshData, BakedRowsHoldTheSampledMatricesAndTheBindPoseIsIdentity) {
    dv::MeshData mesh;
    ASSERT_TRUE(mesh.BeginSkin(2));
    // The sampler sets joint 1 alone. At 30 frames a second, 0.1 s gives frames 0 to 3, and the
    // height is ten times the sample time, so each row's height tells which time it was sampled
    // at.
    ASSERT_TRUE(mesh.BakeClip("lift", 0.1f, [](float t, std::vector<dv::Matrix4x4>& m) {
        m[1] = dv::Matrix4x4::Translate({0, t * 10.0f, 0});
    }));
    auto at = [&](int row, int joint, int r, int c) {
        // Poses lie row after row, joint after joint, with 12 floats per joint: the upper three
        // rows of its matrix, four columns each. Column 3 holds the translation, so (1, 3) is the
        // height. With two joints, row 2, joint 1, (1, 3) is at (2 * 2 + 1) * 12 + 7 = 67.
        return mesh.poses[static_cast<size_t>((row * mesh.jointCount + joint) * 12 + r * 4 + c)];
    };
    EXPECT_FLOAT_EQ(at(0, 1, 0, 0), 1.0f);
    EXPECT_FLOAT_EQ(at(0, 1, 1, 3), 0.0f);
    const dv::BakedClip* lift = mesh.FindClip("lift");
    ASSERT_NE(lift, nullptr);
    EXPECT_FLOAT_EQ(at(lift->firstRow + lift->rowCount - 1, 1, 1, 3), 1.0f)
        << "the last row is the clip's end";
    // The second row is sampled one frame in, at 1/30 s, where the lift is 10/30.
    EXPECT_FLOAT_EQ(at(lift->firstRow + 1, 1, 1, 3), 10.0f / 30.0f);
}

TEST(WorldMeshData, RefusesUnusableSkinsAndClips) {
    dv::MeshData mesh;
    // Both refused counts must leave the mesh unskinned, since the next check expects a clip to be
    // turned down for lack of a skin.
    EXPECT_FALSE(mesh.BeginSkin(0));
    EXPECT_FALSE(mesh.BeginSkin(dv::MeshData::kMaxJoints + 1));
    EXPECT_FALSE(mesh.BakeClip("x", 1.0f, [](float, std::vector<dv::Matrix4x4>&) {})) << "not skinned";
    ASSERT_TRUE(mesh.BeginSkin(1));
    // The mesh now has a skin, so the zero length is what refuses this clip.
    EXPECT_FALSE(mesh.BakeClip("x", 0.0f, [](float, std::vector<dv::Matrix4x4>&) {}));
    EXPECT_FALSE(dv::BuiltinMesh("Builtin/Teapot").has_value());
}

TEST(WorldMeshData, ClipLengthAndBakedSizeAreBounded) {
    // A key time of 1e6 s asked for 1.6 GB of rows, 1e7 s for more than could be had, and 1e8 s
    // overflowed the frame count.
    struct Case {
        float length;
        bool baked;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 60 s is accepted and 60.5 s is not, which pins the limit closely. NaN needs its own case
    // because it compares false with everything, so a plain test for "too long" would let it
    // through.
    const Case cases[] = {{1e6f, false},  {1e7f, false},  {1e8f, false}, {inf, false}, {nan, false},
                          {-1.0f, false}, {60.5f, false}, {60.0f, true}, {2.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        dv::MeshData mesh;
        ASSERT_TRUE(mesh.BeginSkin(14));
        int samples = 0;
        std::string error;
        EXPECT_EQ(mesh.BakeClip(
                      "walk", c.length, [&](float, std::vector<dv::Matrix4x4>&) { ++samples; }, &error),
                  c.baked);
        EXPECT_EQ(mesh.clips.size(), c.baked ? 1u : 0u);
        if (!c.baked) {
            // The length is checked before sampling starts, so a refused clip costs no sampler
            // calls and leaves neither a clip entry nor rows behind.
            EXPECT_EQ(samples, 0);
            EXPECT_EQ(mesh.PoseRowCount(), 1) << "only the bind pose";
            EXPECT_NE(error.find("clip \"walk\" lasts"), std::string::npos) << error;
        }
    }

    // Clips that each fit but together pass the row limit: the one that would pass it is refused whole.
    dv::MeshData mesh;
    ASSERT_TRUE(mesh.BeginSkin(1));
    int bakedClips = 0;
    std::string error;
    // The loop ends when a clip is refused, so it relies on the row limit to stop. The same name
    // is baked again and again, and each time counts as a further clip with rows of its own.
    while (mesh.BakeClip(
        "clip", 60.0f, [](float, std::vector<dv::Matrix4x4>&) {}, &error)) {
        ++bakedClips;
    }
    // A clip of 60 s takes 60 * 30 + 1 = 1801 rows. The bind pose holds one row of the limit, and
    // the integer division counts the clips that fit whole in the rest.
    EXPECT_EQ(bakedClips, (dv::MeshData::kMaxPoseRows - 1) / 1801);
    EXPECT_EQ(mesh.PoseRowCount(), 1 + 1801 * bakedClips);
    EXPECT_NE(error.find("rows"), std::string::npos) << error;

    // And a wide skin meets the byte limit first.
    dv::MeshData wide;
    // A row grows with the number of joints, so at the greatest joint count a single clip of 60 s
    // is too big, though the same length passed with 14 joints above.
    ASSERT_TRUE(wide.BeginSkin(dv::MeshData::kMaxJoints));
    EXPECT_FALSE(wide.BakeClip(
        "clip", 60.0f, [](float, std::vector<dv::Matrix4x4>&) {}, &error));
    EXPECT_NE(error.find("MB"), std::string::npos) << error;
}

TEST(WorldMeshData, AModelWithAnOverlongClipIsRefusedWithOneError) {
    dv::ModelAsset model("Mesh/Long");
    model.nodes.resize(1);
    model.skin.joints = {0};
    model.skin.inverseBindMatrices = {dv::Matrix4x4::identity};
    // The good clip comes first, so the refusal has to come after one clip was already acceptable.
    // One bad clip then costs the whole mesh, not just itself.
    model.clips.push_back({"idle", 1.0f, {}});
    model.clips.push_back({"stuck", 1e6f, {}});
    dv::ModelMesh mesh;
    mesh.skinned = true;
    dv::ModelPrimitive prim;
    prim.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    prim.joints = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    prim.weights = {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
    prim.indices = {0, 1, 2};
    mesh.primitives.push_back(prim);
    dv::LogCapture log;
    EXPECT_FALSE(dv::MeshDataFromModel(model, mesh, "Mesh/Long").has_value());
    // One error in total, and the next check shows that it is the one naming both the mesh and the
    // clip.
    EXPECT_EQ(log.CountLevel(dv::LogLevel::Error), 1) << log.Dump();
    EXPECT_EQ(log.CountContaining(dv::LogLevel::Error, "renderer: Mesh/Long refused: clip \"stuck\" lasts"),
              1)
        << log.Dump();
}

TEST(WorldMeshData, ModelPrimitivesBecomeMaterialSlotsOfOneDrawAndWeightsSumToOne) {
    dv::ModelAsset model("Mesh/Test");
    model.skin.joints = {0, 1};
    model.skin.inverseBindMatrices = {dv::Matrix4x4::identity, dv::Matrix4x4::identity};
    dv::ModelMesh mesh;
    mesh.skinned = true;
    for (int p = 0; p < 2; ++p) {
        dv::ModelPrimitive prim;
        prim.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        prim.normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
        prim.joints = {{0, 1, 0, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}};
        // Weights become bytes that must add up to 255. Rounding each alone is not enough: 0.5 *
        // 255 = 127.5 twice would give 128 + 128 = 256, so the difference has to be evened out.
        prim.weights = {{0.333f, 0.667f, 0, 0}, {0.5f, 0.5f, 0, 0}, {1, 0, 0, 0}};
        prim.indices = {0, 1, 2};
        prim.baseColor = p == 0 ? dv::Color(1, 0, 0) : dv::Color(0, 0, 1);
        mesh.primitives.push_back(prim);
    }
    const auto data = dv::MeshDataFromModel(model, mesh, "Mesh/Test");
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->vertices.size(), 6u);
    // Each primitive counts its vertices from 0, so the second one's indices are moved up by the
    // first one's three vertices.
    EXPECT_EQ(data->indices, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(data->vertices[0].slot, 0);
    EXPECT_EQ(data->vertices[3].slot, 1);
    ASSERT_EQ(data->slotColors.size(), 2u);
    EXPECT_EQ(data->slotColors[1], dv::Color(0, 0, 1))
        << "the file's colour, for a renderer without that material";
    // Vertex 3 belongs to the blue primitive, yet its red is still 255: the material's colour goes
    // into slotColors and is not multiplied into the vertices.
    EXPECT_EQ(data->vertices[3].color[0], 255) << "vertex colours are kept as they are";
    for (const dv::MeshVertex& v : data->vertices) {
        // The bytes are widened to int before they are added, so a sum of 256 would show as 256
        // and not wrap to 0.
        EXPECT_EQ(v.weights[0] + v.weights[1] + v.weights[2] + v.weights[3], 255);
    }
    EXPECT_EQ(data->jointCount, 2);
    EXPECT_FALSE(data->frontFaceClockwise);

    // The model and its skin are the same as before; a mesh without primitives is reason enough to
    // return nothing.
    dv::ModelMesh empty;
    EXPECT_FALSE(dv::MeshDataFromModel(model, empty, "Mesh/Empty").has_value());
}

} // namespace
