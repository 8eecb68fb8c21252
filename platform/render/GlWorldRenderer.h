// The world pass on OpenGL 3.3 core / OpenGL ES 3.0: every enabled renderer of the active
// objects, seen by every enabled world camera, plus shadows and the effects' particles.
//
// Each frame, in this order:
//   1. collect  renderers of active objects (enabled ones only) and particle systems; each
//               renderer becomes one draw item with its model matrix, the "_Color" of each of
//               its materials (material slots, MeshData.h) and, for skinned meshes, the pose row
//               of its animation. The first material's shader and texture stand for the whole
//               mesh.
//   2. shadows  at quality levels with a shadow map: the opaque casters from the sun, fitted to
//               the main camera's view up to kShadowDistance; a device that refuses the map
//               gets the blobs below instead
//   3. cameras  world cameras by depth: clear, frustum-cull the items by their world bounds,
//               then draw
//                 opaque   sorted by (program, mesh, texture), each run one instanced draw
//                 blobs    without a usable shadow map, a soft dark disc under each skinned
//                          caster
//                 blended  "Custom/CustomAlphaShader_Object": back to front, depth writes off,
//                          consecutive items of one mesh merged into one instanced draw
//                 particles additive, camera-facing, one draw for all effects
//   4. resolve  the scaled, multisampled picture onto the window (GlFrameTarget.h)
// Team colours and any other per-renderer colour travel with the instance, so they never split
// a batch; a thousand characters of one model are one draw (two with shadows).
//
// Meshes: the built-ins (MeshData.h), meshes added with AddMesh, and model files through
// ResolveModelMesh ("Mesh/Name#Node"). A mesh that cannot be found is reported once and its
// renderers are skipped. Textures come from the material's "_MainTex" (Image.h); none is white.
//
// Skinned meshes are drawn in the pose of the Animation found on their object or its parents
// (current state and time, and the state being faded out by a cross-fade); a skinned model mesh
// is placed by the object carrying that Animation, the model's root, since its joint matrices
// are in model space. Without an Animation it shows its bind pose.
#pragma once

#include "platform/core/Color.h"
#include "platform/core/Matrix4x4.h"
#include "platform/render/GlApi.h"
#include "platform/render/GlFrameTarget.h"
#include "platform/render/GlProgram.h"
#include "platform/render/MeshData.h"
#include "platform/render/ParticleSimulator.h"
#include "platform/render/RenderQuality.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace dv {

class Camera;
class GameObject;
class Renderer;
class Animation;
class ParticleSystem;

struct RenderStats {
    int drawCalls = 0;       // every pass of the frame, shadows and particles included
    int shadowDrawCalls = 0; // of them, in the shadow pass
    int renderers = 0;       // enabled renderers of active objects with a mesh that draws
    int drawn = 0;           // renderer sub-meshes that passed the frustum test, all cameras
    int culled = 0;          // and those that did not
    int particles = 0;       // live particles drawn
    int cameras = 0;         // world cameras drawn
    int width = 0;           // the size the world was drawn at (after the resolution scale)
    int height = 0;
    int samples = 0; // MSAA samples used
    bool shadowMap = false;
};

struct WorldLighting {
    // A high afternoon sun under a bright sky: sunlit ground about 1.8 times as bright as shaded
    // ground, so shadows show without swallowing the street. The light multiplies the albedo as
    // it is (no gamma), so a fully lit top shows its colour about a quarter brighter.
    Vector3 sunDirection{-0.34f, 0.86f, -0.38f}; // towards the sun; normalised when used
    Color sunColor{0.66f, 0.60f, 0.52f};
    Color skyColor{0.70f, 0.72f, 0.80f};    // ambient from above
    Color groundColor{0.42f, 0.40f, 0.38f}; // ambient from below
    float fogDistance = 220.0f;             // world units at which the fog hides everything
};

class GlWorldRenderer {
public:
    // Shadows reach this far from the main camera (world units).
    static constexpr float kShadowDistance = 70.0f;

    // Needs a current context. nullptr (logged) when a program does not build.
    static std::unique_ptr<GlWorldRenderer> Create(bool gles);
    ~GlWorldRenderer();
    GlWorldRenderer(const GlWorldRenderer&) = delete;
    GlWorldRenderer& operator=(const GlWorldRenderer&) = delete;

    // Draws the running engine's world into `windowFramebuffer` (drawable pixels), at the
    // current quality level. Leaves `windowFramebuffer` bound with the full viewport.
    void Render(GLuint windowFramebuffer, int drawableWidth, int drawableHeight);
    const RenderStats& Stats() const { return m_stats; }

    // Makes a mesh drawable under `name` (tests, procedural props); replaces one of that name.
    void AddMesh(const std::string& name, const MeshData& mesh);
    // Asks for shadow maps of `texels` along a side instead of the quality level's (0: the
    // level's), to try a size a device may refuse. A refused size is logged once and the frame
    // gets the soft discs under the characters, as at the levels without a shadow map.
    void OverrideShadowMapSize(int texels) { m_shadowSizeOverride = texels; }
    WorldLighting& Lighting() { return m_lighting; }

private:
    struct GpuMesh {
        GLuint vao = 0;
        GLuint vertexBuffer = 0;
        GLuint indexBuffer = 0;
        GLuint poseTexture = 0; // skinned meshes: rows of joint matrices
        GLsizei indexCount = 0;
        std::vector<BakedClip> clips;
        std::vector<Color> slotColors;
        Bounds bounds;
        bool clockwise = false;
        bool skinned = false;
        bool fromModel = false; // placed by the model's root (see the file comment)
    };

    enum class Pass : uint8_t { Lit, Unlit, Blended };

    // Per-instance data, as the vertex shader reads it (locations 6 .. 13).
    struct Instance {
        float row0[4];
        float row1[4];
        float row2[4];
        float colors[MeshData::kMaxSlots][4]; // "_Color" of each material slot
        float pose[4];                        // pose row, faded-out row, weight of that row, unused
    };
    static constexpr GLuint kInstanceAttributes = 3 + MeshData::kMaxSlots + 1;

    struct DrawItem {
        const GpuMesh* mesh;
        GLuint texture;
        Pass pass;
        bool castShadows;
        bool blob; // a skinned caster: gets a blob shadow without a shadow map
        Bounds worldBounds;
        Vector3 position; // for sorting blended items
        Instance instance;
    };

    // Cross-fade bookkeeping per skinned renderer (by instance id).
    struct FadeTrack {
        std::string state;
        float time = 0.0f;
        std::string fadingState;
        float fadingTime = 0.0f;
        float fadeTotal = 0.0f;
        uint64_t lastFrame = 0;
    };

    struct Program {
        GlProgram program;
        GLint viewProj = -1, lightViewProj = -1, poses = -1, mainTex = -1, shadowMap = -1, shadows = -1;
        GLint sunDirection = -1, sunColor = -1, skyColor = -1, groundColor = -1, cameraPosition = -1,
              fog = -1;
        GLint right = -1, up = -1;
        bool Build(const char* name, const char* vertex, const char* fragment, const std::string& defines,
                   bool gles);
    };

    GlWorldRenderer() = default;
    bool Init(bool gles);
    void Collect();
    void CollectRenderer(Renderer& renderer);
    void FillPose(const Renderer& renderer, const GpuMesh& mesh, const Animation* animation,
                  Instance& instance);
    const GpuMesh* MeshFor(const std::string& name);
    GLuint TextureFor(const std::string& path);
    GpuMesh Upload(const MeshData& data);
    void Release(GpuMesh& mesh);

    // Makes (or remakes, when the size changes) the shadow map; false when the device refuses it.
    bool EnsureShadowMap(int size);
    // False when there is no usable shadow map: the cameras then draw the soft discs. Its passes:
    bool RenderShadows(const RenderQuality& quality, const Camera& camera);
    // m_lightViewProj: the sun's view of a sphere around the shadowed slice of the camera's view,
    // moved in whole texels.
    void FitShadowToView(const Camera& camera);
    // m_opaque: the shadow casters inside the sun's view, by mesh.
    void CollectShadowCasters();
    // Depth of those casters into the shadow map.
    void DrawShadowCasters();
    void RenderCamera(const Camera& camera, int width, int height, bool shadows);
    // Draws the items `order` lists (indices into m_items), merging runs of one batch key.
    void DrawItems(const std::vector<uint32_t>& order, bool depthOnly, int& drawCounter);
    size_t UploadInstances(const void* data, size_t bytes);
    void BindInstanceAttributes(size_t offset);
    void DrawSprites(const std::vector<float>& sprites, const Matrix4x4& viewProj, const Vector3& right,
                     const Vector3& up, bool additive);
    void SetFrameUniforms(Program& p, const Matrix4x4& viewProj, const Vector3& cameraPosition,
                          const Color& fog, bool shadows);

    Program m_lit, m_litSkinned, m_unlit, m_unlitSkinned, m_depth, m_depthSkinned, m_sprite;
    std::unordered_map<std::string, std::unique_ptr<GpuMesh>> m_meshes;
    std::set<std::string, std::less<>> m_missingMeshes; // reported once each
    std::unordered_map<std::string, GLuint> m_textures;
    GLuint m_whiteTexture = 0;
    GLuint m_instanceBuffer = 0;
    size_t m_instanceCapacity = 0;
    size_t m_instanceOffset = 0;
    GLuint m_spriteVao = 0;
    GLuint m_spriteCorners = 0;
    GLuint m_spriteBuffer = 0;
    size_t m_spriteCapacity = 0;
    GLuint m_shadowFbo = 0;
    GLuint m_shadowTexture = 0;
    int m_shadowSize = 0;
    bool m_shadowMapUsable = false;
    int m_shadowSizeOverride = 0;
    Matrix4x4 m_lightViewProj = Matrix4x4::identity;
    GlFrameTarget m_target;
    ParticleSimulator m_particles;
    WorldLighting m_lighting;
    RenderStats m_stats;

    // Scratch, kept between frames so a frame allocates nothing once warmed up.
    std::vector<DrawItem> m_items;
    std::vector<uint32_t> m_opaque;
    std::vector<uint32_t> m_blended;
    std::vector<Instance> m_instances;
    std::vector<float> m_sprites; // x, y, z, size, r, g, b, a per sprite
    std::vector<ParticleSystem*> m_particleSystems;
    std::vector<Camera*> m_cameras;
    std::unordered_map<int, FadeTrack> m_fades;
    std::vector<int> m_staleFades;
    std::function<void(GameObject&)> m_visit;
    uint64_t m_frame = 0;
};

} // namespace dv
