// The world pass (the frame's order is written down in GlWorldRenderer.h).
//
// Index
//   programs              the world shaders built with their uniforms
//   set-up                Create, Init, the destructor
//   meshes and textures   uploads, built-in and model meshes by name, textures by path
//   collection            renderers into draw items: model matrix, colours, pose rows
//   drawing               instance uploads, batched items, sprites (particles, discs), uniforms
//   shadows               EnsureShadowMap, then RenderShadows' passes: FitShadowToView,
//                         CollectShadowCasters, DrawShadowCasters
//   cameras and the frame RenderCamera (cull, sort, opaque, discs, blended, particles), Render
#include "platform/render/GlWorldRenderer.h"

#include "platform/core/Application.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Mathf.h"
#include "platform/render/Image.h"
#include "platform/render/ModelMeshData.h"
#include "platform/render/WorldShaders.h"
#include "platform/world/Animation.h"
#include "platform/world/Camera.h"
#include "platform/world/ModelAsset.h"
#include "platform/world/ParticleSystem.h"
#include "platform/world/Renderer.h"
#include "platform/world/Visibility.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace dv {

namespace {

// Attributes 0 to 5 are the vertex's own, the per-instance block starts at 6, and the slot sits at
// 14. The block's kInstanceAttributes entries must end before 14, or they would overwrite the
// slot's pointer.
constexpr GLuint kAttrInstance = 6; // first of the per-instance attributes (rows, colours, pose)
constexpr GLuint kAttrSlot = 14;    // the vertex's material slot
// Fixed texture units. Program::Build points the samplers at them once, so drawing only has to
// bind textures to the right unit.
constexpr int kUnitMainTex = 0;
constexpr int kUnitPoses = 1;
constexpr int kUnitShadow = 2;

// With a buffer bound, GL reads the pointer argument as a byte offset into that buffer; this makes
// the cast in one place.
void* Offset(size_t bytes) {
    return reinterpret_cast<void*>(bytes);
}

// Copies the top three rows of a matrix. The fourth row of a placement is 0, 0, 0, 1, so leaving
// it out saves one attribute per instance.
void Rows(const Matrix4x4& m, float (&r0)[4], float (&r1)[4], float (&r2)[4]) {
    for (int c = 0; c < 4; ++c) {
        r0[c] = m(0, c);
        r1[c] = m(1, c);
        r2[c] = m(2, c);
    }
}

// An exact comparison: a renderer whose bounds were set to the unit cube on purpose is treated
// like one that never set them.
bool IsDefaultBounds(const Bounds& b) {
    return b == Bounds(Vector3::zero, Vector3::one);
}

} // namespace

// ---- programs ----

bool GlWorldRenderer::Program::Build(const char* name, const char* vertex, const char* fragment,
                                     const std::string& defines, bool gles) {
    // Builds the program, then caches the uniform locations so that drawing does no lookups by
    // name. A uniform that this variant lacks gets -1, and GL ignores writes to it, which is why
    // one list serves the lit, unlit, depth and sprite programs alike.
    if (!program.Build(name, vertex, fragment, defines, gles)) {
        return false;
    }
    viewProj = program.Uniform("uViewProj");
    lightViewProj = program.Uniform("uLightViewProj");
    poses = program.Uniform("uPoses");
    mainTex = program.Uniform("uMainTex");
    shadowMap = program.Uniform("uShadowMap");
    shadows = program.Uniform("uShadows");
    sunDirection = program.Uniform("uSunDirection");
    sunColor = program.Uniform("uSunColor");
    skyColor = program.Uniform("uSkyColor");
    groundColor = program.Uniform("uGroundColor");
    cameraPosition = program.Uniform("uCameraPosition");
    fog = program.Uniform("uFog");
    right = program.Uniform("uRight");
    up = program.Uniform("uUp");
    // glUniform1i writes to the program in use, so Use has to come first. The sampler values stay
    // with the program after that.
    program.Use();
    glUniform1i(mainTex, kUnitMainTex);
    glUniform1i(poses, kUnitPoses);
    glUniform1i(shadowMap, kUnitShadow);
    return true;
}

// ---- set-up ----

std::unique_ptr<GlWorldRenderer> GlWorldRenderer::Create(bool gles) {
    // If Init fails, the half-built renderer is destroyed on return, and its destructor frees
    // whatever had been made.
    std::unique_ptr<GlWorldRenderer> renderer(new GlWorldRenderer());
    if (!renderer->Init(gles)) {
        return nullptr;
    }
    return renderer;
}

// Builds the shader variants, then the resources shared by the whole renderer, and last the
// visitor that Collect runs over the game objects. It needs a current context.
bool GlWorldRenderer::Init(bool gles) {
    const std::string lit = "#define LIT 1\n";
    const std::string skinned = "#define SKINNED 1\n";
    const std::string depth = "#define DEPTH_ONLY 1\n";
    using namespace shaders;
    // The chain stops at the first program that fails, so the log names that one and the later
    // ones are not tried.
    const bool ok =
        m_lit.Build("world/lit", kWorldVertex, kWorldFragment, lit, gles) &&
        m_litSkinned.Build("world/lit-skinned", kWorldVertex, kWorldFragment, lit + skinned, gles) &&
        m_unlit.Build("world/unlit", kWorldVertex, kWorldFragment, "", gles) &&
        m_unlitSkinned.Build("world/unlit-skinned", kWorldVertex, kWorldFragment, skinned, gles) &&
        m_depth.Build("world/depth", kWorldVertex, kDepthFragment, depth, gles) &&
        m_depthSkinned.Build("world/depth-skinned", kWorldVertex, kDepthFragment, depth + skinned, gles) &&
        m_sprite.Build("world/sprite", kSpriteVertex, kSpriteFragment, "", gles);
    if (!ok) {
        return false;
    }

    // One white texel stands in for "no texture", so untextured items go through the same shaders
    // as textured ones. The filter is set because GL's default minifying filter expects mipmaps,
    // and a texture without them would count as incomplete.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &m_whiteTexture);
    glBindTexture(GL_TEXTURE_2D, m_whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glGenBuffers(1, &m_instanceBuffer);

    // Sprites: a quad of corners, and a stream of (centre, size, colour) instances.
    const float corners[8] = {-1, -1, 1, -1, 1, 1, -1, 1};
    // The corners run around the quad, which is the order the triangle fan in DrawSprites needs.
    glGenVertexArrays(1, &m_spriteVao);
    glBindVertexArray(m_spriteVao);
    glGenBuffers(1, &m_spriteCorners);
    glBindBuffer(GL_ARRAY_BUFFER, m_spriteCorners);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &m_spriteBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, m_spriteBuffer);
    // A sprite is 8 floats, 32 bytes. Attribute 1 reads centre and size from byte 0, attribute 2
    // reads the colour from byte 16, and the divisor of 1 moves both on once per sprite instead of
    // once per corner.
    for (GLuint a = 1; a <= 2; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                              Offset((a - 1) * 4 * sizeof(float)));
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);

    // Uploaded up front so that MeshFor finds these names in m_meshes and does not look for a
    // model.
    for (const char* name : {"Builtin/Cube", "Builtin/Plane"}) {
        AddMesh(name, *BuiltinMesh(name));
    }
    // Made once and kept, so Collect does not build a new callable each frame. It captures this,
    // so the renderer must stay at its address for as long as the visitor is used. Inactive or
    // dormant objects are skipped whole, disabled or dead components one by one.
    m_visit = [this](GameObject& go) {
        if (!go.ActiveInHierarchy() || go.IsDormant()) {
            return;
        }
        for (const auto& c : go.Components()) {
            if (!c || !c->Enabled() || !c->IsAlive()) {
                continue;
            }
            if (auto* renderer = dynamic_cast<Renderer*>(c.get())) {
                CollectRenderer(*renderer);
            } else if (auto* particles = dynamic_cast<ParticleSystem*>(c.get())) {
                m_particleSystems.push_back(particles);
            }
        }
    };
    return true;
}

// Frees the GL objects, so the context must still be current. Pictures that could not be loaded
// are cached under the white texture's name; they are skipped in the loop, and the white texture
// is deleted once afterwards. GL ignores zero names in these deletes, which covers a renderer
// whose Init stopped early.
GlWorldRenderer::~GlWorldRenderer() {
    for (auto& [name, mesh] : m_meshes) {
        Release(*mesh);
    }
    for (auto& [path, texture] : m_textures) {
        if (texture != m_whiteTexture) {
            glDeleteTextures(1, &texture);
        }
    }
    const GLuint textures[] = {m_whiteTexture, m_shadowTexture};
    glDeleteTextures(2, textures);
    const GLuint buffers[] = {m_instanceBuffer, m_spriteCorners, m_spriteBuffer};
    glDeleteBuffers(3, buffers);
    glDeleteVertexArrays(1, &m_spriteVao);
    if (m_shadowFbo != 0) {
        glDeleteFramebuffers(1, &m_shadowFbo);
    }
}

// ---- meshes and textures ----

GlWorldRenderer::GpuMesh GlWorldRenderer::Upload(const MeshData& data) {
    // Copies the mesh data into GL objects and records the vertex layout in a vertex array. The
    // returned GpuMesh holds plain GL names with no destructor work shown here, so its owner has
    // to pass it to Release.
    GpuMesh mesh;
    mesh.clockwise = data.frontFaceClockwise;
    mesh.bounds = data.bounds;
    mesh.clips = data.clips;
    mesh.indexCount = static_cast<GLsizei>(data.indices.size());
    mesh.slotColors = data.slotColors;
    glGenVertexArrays(1, &mesh.vao);
    glBindVertexArray(mesh.vao);
    glGenBuffers(1, &mesh.vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    const GLsizei stride = sizeof(MeshVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, Offset(offsetof(MeshVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(MeshVertex, uv)));
    // Joint indices as plain numbers (read as floats and truncated in the shader).
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_FALSE, stride, Offset(offsetof(MeshVertex, joints)));
    glEnableVertexAttribArray(5);
    glVertexAttribPointer(5, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, Offset(offsetof(MeshVertex, weights)));
    glEnableVertexAttribArray(kAttrSlot);
    glVertexAttribPointer(kAttrSlot, 1, GL_UNSIGNED_BYTE, GL_FALSE, stride,
                          Offset(offsetof(MeshVertex, slot)));
    // Only the divisor and the enable are recorded here. The pointers depend on where a batch lies
    // in the instance buffer, so BindInstanceAttributes sets them before each draw.
    for (GLuint a = kAttrInstance; a < kAttrInstance + kInstanceAttributes; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    // The element buffer binding belongs to the vertex array, so it must be made while mesh.vao is
    // bound; otherwise the draws would find no indices.
    glGenBuffers(1, &mesh.indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);

    // Baked poses become a float texture with three RGBA texels per joint across and one row per
    // pose. With 24 joints that is 72 texels wide. When it exceeds the driver's limit,
    // mesh.skinned stays false, and the mesh is then drawn by the plain programs as a rigid one.
    if (data.IsSkinned()) {
        GLint maxSize = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
        const int width = data.jointCount * 3;
        const int height = data.PoseRowCount();
        if (width > maxSize || height > maxSize) {
            Log::Warning("renderer: a skinned mesh's " + std::to_string(height) +
                         " baked poses do not fit a texture here; it shows its bind pose");
        } else {
            glGenTextures(1, &mesh.poseTexture);
            glBindTexture(GL_TEXTURE_2D, mesh.poseTexture);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT,
                         data.poses.data());
            // Each texel is a piece of a pose, so neighbours must not be blended; plain GLES 3.0
            // does not offer linear filtering for 32-bit float textures either.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            mesh.skinned = true;
        }
    }
    return mesh;
}

// Deletes the mesh's GL objects and resets the struct, so a second Release would only pass zero
// names, which GL ignores.
void GlWorldRenderer::Release(GpuMesh& mesh) {
    glDeleteVertexArrays(1, &mesh.vao);
    const GLuint buffers[] = {mesh.vertexBuffer, mesh.indexBuffer};
    glDeleteBuffers(2, buffers);
    if (mesh.poseTexture != 0) {
        glDeleteTextures(1, &mesh.poseTexture);
    }
    mesh = GpuMesh();
}

// Adds a mesh under a name or replaces the one there. Replacing frees the old GpuMesh, and draw
// items hold raw pointers to these, so this must not happen between Collect and the end of
// drawing.
void GlWorldRenderer::AddMesh(const std::string& name, const MeshData& mesh) {
    auto gpu = std::make_unique<GpuMesh>(Upload(mesh));
    auto it = m_meshes.find(name);
    if (it != m_meshes.end()) {
        Release(*it->second);
        it->second = std::move(gpu);
    } else {
        m_meshes.emplace(name, std::move(gpu));
    }
    // The name may have been looked up in vain before; it exists now.
    m_missingMeshes.erase(name);
}

// Finds a mesh by name and, at first use, resolves it from a model and uploads it. A name that
// fails is remembered in m_missingMeshes, so it costs one warning and one search, not one per
// frame. The returned pointer survives later insertions because the map holds the meshes through
// unique_ptr.
const GlWorldRenderer::GpuMesh* GlWorldRenderer::MeshFor(const std::string& name) {
    auto it = m_meshes.find(name);
    if (it != m_meshes.end()) {
        return it->second.get();
    }
    if (name.empty() || m_missingMeshes.contains(name)) {
        return nullptr;
    }
    const ModelAsset* model = nullptr;
    const ModelMesh* modelMesh = ResolveModelMesh(name, &model);
    std::optional<MeshData> data;
    if (modelMesh != nullptr && model != nullptr) {
        data = MeshDataFromModel(*model, *modelMesh, name);
    }
    if (!data) {
        Log::Warning("renderer: no mesh \"" + name + "\"; its renderers are not drawn");
        m_missingMeshes.insert(name);
        return nullptr;
    }
    auto gpu = std::make_unique<GpuMesh>(Upload(*data));
    gpu->fromModel = true;
    return m_meshes.emplace(name, std::move(gpu)).first->second.get();
}

// Loads a picture at first use and caches the result by path. Failures are cached too, as the
// white texture, so a missing or non-RGBA8 picture is not tried again each frame.
GLuint GlWorldRenderer::TextureFor(const std::string& path) {
    if (path.empty()) {
        return m_whiteTexture;
    }
    auto it = m_textures.find(path);
    if (it != m_textures.end()) {
        return it->second;
    }
    GLuint texture = m_whiteTexture; // a missing picture draws white (LoadImage has said why)
    if (const Image* image = LoadImage(path); image != nullptr && image->Format() == PixelFormat::RGBA8) {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Rows go up top row first, so v = 0 is the top of the picture, as in glTF.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image->Width(), image->Height(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, image->Data());
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    m_textures.emplace(path, texture);
    return texture;
}

// ---- collection ----

void GlWorldRenderer::FillPose(const Renderer& renderer, const GpuMesh& mesh, const Animation* animation,
                               Instance& instance) {
    // Fills pose as: the row of the current state, the row of the state being faded out, the
    // weight of the latter, and an unused 0. The Animation gives the remaining fade time but the
    // old state's own time is kept here, in a FadeTrack per renderer, and advanced from frame to
    // frame.
    instance.pose[0] = instance.pose[1] = instance.pose[2] = instance.pose[3] = 0.0f;
    if (!mesh.skinned || animation == nullptr || animation->CurrentState().empty()) {
        return;
    }
    auto findClip = [&](const std::string& state) { return MeshData::FindClip(mesh.clips, state); };
    // A state for which the Animation has no clip counts as looping.
    auto loops = [&](const std::string& state) {
        const AnimationClip* clip = animation->GetClip(state);
        return clip == nullptr || clip->loop;
    };
    const std::string& state = animation->CurrentState();
    FadeTrack& track = m_fades[renderer.GetInstanceID()];
    const BakedClip* clip = findClip(state);
    // Checked only when the state has just changed, so the key string is not built every frame.
    // The key shares m_missingMeshes with the mesh names; the "clip " in front tells them apart.
    if (clip == nullptr && track.state != state) {
        const std::string key = "clip " + state + " of " + renderer.mesh;
        if (!m_missingMeshes.contains(key)) {
            Log::Warning("renderer: the mesh " + renderer.mesh + " has no clip \"" + state +
                             "\"; it shows its bind pose",
                         &renderer);
            m_missingMeshes.insert(key);
        }
    }
    instance.pose[0] = static_cast<float>(MeshData::PoseRow(clip, animation->Time(), loops(state)));

    const float dt = Time::DeltaTime() * animation->speed;
    const float remaining = animation->FadeRemaining();
    if (remaining > 0.0f && !animation->FadingState().empty()) {
        // A longer remaining time than the known total means that the same state has started to
        // fade again. Example with speed 1: the old state was last drawn at 0.80, the frame takes
        // 0.02 and 0.18 remains, so it continues at 0.82, the total becomes 0.20 and the weight
        // 0.18 / 0.20 = 0.9. A frame later 0.16 remains, the time is 0.84 and the weight 0.8.
        if (track.fadingState != animation->FadingState() || remaining > track.fadeTotal) {
            // A new fade: the old state carries on from where it was last drawn.
            track.fadingState = animation->FadingState();
            track.fadingTime = track.state == track.fadingState ? track.time + dt : 0.0f;
            track.fadeTotal = remaining + dt;
        } else {
            track.fadingTime += dt;
        }
        const float weight =
            track.fadeTotal > 0.0f ? std::clamp(remaining / track.fadeTotal, 0.0f, 1.0f) : 0.0f;
        instance.pose[1] = static_cast<float>(
            MeshData::PoseRow(findClip(track.fadingState), track.fadingTime, loops(track.fadingState)));
        instance.pose[2] = weight;
    } else {
        // Forgetting the finished fade makes the next one start as new, even when it fades out the
        // same state.
        track.fadingState.clear();
        track.fadeTotal = 0.0f;
    }
    // Stored last, because the fade code above needs the state and time of the previous frame.
    track.state = state;
    track.time = animation->Time();
    track.lastFrame = m_frame;
}

// Turns one renderer into a DrawItem with everything the passes need, so that culling, sorting and
// drawing do not touch the component again. Meshes and textures seen for the first time are
// uploaded from here, in the middle of collection.
void GlWorldRenderer::CollectRenderer(Renderer& renderer) {
    const GpuMesh* mesh = MeshFor(renderer.mesh);
    if (mesh == nullptr || mesh->indexCount == 0) {
        return;
    }
    ++m_stats.renderers;
    GameObject& go = renderer.gameObject();
    const Matrix4x4 own = go.transform().LocalToWorldMatrix();
    const Animation* animation = mesh->skinned ? go.GetComponentInParent<Animation>() : nullptr;
    // A skinned model mesh under an Animation is placed by the Animation's object, not by its own.
    // In the other cases, including a skinned mesh too big for its pose texture, its own matrix
    // applies.
    const Matrix4x4 placement = mesh->fromModel && mesh->skinned && animation != nullptr
                                    ? animation->gameObject().transform().LocalToWorldMatrix()
                                    : own;
    // Template bounds win; the unit-cube default gives way to the mesh's own box.
    const Bounds worldBounds = IsDefaultBounds(renderer.localBounds) ? mesh->bounds.Transformed(placement)
                                                                     : renderer.localBounds.Transformed(own);

    Instance instance{};
    Rows(placement, instance.row0, instance.row1, instance.row2);
    FillPose(renderer, *mesh, animation, instance);

    static const Material kFallback;
    const std::vector<Material>& materials = renderer.materials();
    // The first material alone decides shader, texture and pass for the whole mesh; further
    // materials contribute only their slot's colour.
    const Material& first = materials.empty() ? kFallback : materials.front();
    const Shader* shader = first.shader() != nullptr ? first.shader() : Shader::Default();
    for (size_t slot = 0; slot < MeshData::kMaxSlots; ++slot) {
        // A slot takes its own material's colour, else the mesh's colour for that slot, else the
        // last material's, or white when there are no materials. With 2 materials and 3 mesh
        // colours, slots 0 and 1 come from the materials, slot 2 from the mesh, and later ones
        // from the second material.
        const Color c = slot < materials.size()          ? materials[slot].color()
                        : slot < mesh->slotColors.size() ? mesh->slotColors[slot]
                        : materials.empty()              ? Color::white
                                                         : materials.back().color();
        instance.colors[slot][0] = c.r;
        instance.colors[slot][1] = c.g;
        instance.colors[slot][2] = c.b;
        instance.colors[slot][3] = c.a;
    }
    DrawItem item;
    item.mesh = mesh;
    item.texture = TextureFor(first.mainTexture());
    // Blending is asked first because it decides the drawing order: blended items are drawn after
    // the opaque ones, from back to front.
    item.pass = shader->Blend() == BlendMode::AlphaBlend ? Pass::Blended
                : shader->IsLit()                        ? Pass::Lit
                                                         : Pass::Unlit;
    // Blended items cast no shadow. The blob flag marks shadow-casting skinned meshes, which get a
    // disc in RenderCamera when there is no shadow map.
    item.castShadows = renderer.castShadows && item.pass != Pass::Blended;
    item.blob = item.castShadows && mesh->skinned;
    item.worldBounds = worldBounds;
    // The translation column of the placement; it serves as the sorting point for blended items
    // and as the centre of the disc.
    item.position = Vector3(placement(0, 3), placement(1, 3), placement(2, 3));
    item.instance = instance;
    m_items.push_back(item);
}

// Rebuilds the item and particle lists from scratch, so nothing in them outlives the frame and its
// pointers need no tracking.
void GlWorldRenderer::Collect() {
    m_items.clear();
    m_particleSystems.clear();
    Engine::Get().ForEachObject(m_visit);
    // Fade tracks of renderers that stopped drawing are dropped now and then.
    if (m_frame % 300 == 0) {
        // A track goes when it was last used more than 300 frames ago: at frame 900, one last used
        // at 599 is dropped and one at 600 stays. The ids are gathered first because erasing
        // inside the loop would invalidate its iterator.
        m_staleFades.clear();
        for (const auto& [id, track] : m_fades) {
            if (track.lastFrame + 300 < m_frame) {
                m_staleFades.push_back(id);
            }
        }
        for (int id : m_staleFades) {
            m_fades.erase(id);
        }
    }
}

// ---- drawing ----

size_t GlWorldRenderer::UploadInstances(const void* data, size_t bytes) {
    // Appends data to the shared stream buffer and returns the byte offset where it landed.
    // Successive uploads of a frame lie behind each other, so a later one does not overwrite
    // instances that an issued draw may still read.
    glBindBuffer(GL_ARRAY_BUFFER, m_instanceBuffer);
    if (m_instanceOffset + bytes > m_instanceCapacity) {
        // Orphan the storage: draws already issued keep theirs, and the uploads start afresh. It
        // grows only when one upload does not fit; the first upload of each frame lands here.
        if (bytes > m_instanceCapacity) {
            // Grows to at least double and at least 64 KiB. From 65536 bytes, an upload of 100000
            // gives 131072.
            m_instanceCapacity = std::max({m_instanceCapacity * 2, bytes, size_t{64 * 1024}});
        }
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_instanceCapacity), nullptr, GL_STREAM_DRAW);
        m_instanceOffset = 0;
    }
    const size_t offset = m_instanceOffset;
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes), data);
    // The next start is rounded up to a multiple of 256: after 300 bytes from offset 0 it is 512.
    // This may pass the capacity, which the check at the top then catches.
    m_instanceOffset += (bytes + 255) & ~size_t{255};
    return offset;
}

void GlWorldRenderer::BindInstanceAttributes(size_t offset) {
    glBindBuffer(GL_ARRAY_BUFFER, m_instanceBuffer);
    for (GLuint a = 0; a < kInstanceAttributes; ++a) {
        glVertexAttribPointer(kAttrInstance + a, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              Offset(offset + a * 4 * sizeof(float)));
    }
}

// Draws the items in the given order, joining neighbours that can share one instanced call. Only
// neighbours are joined, so the caller's sorting decides how few calls are needed. Frame uniforms
// must already be set on the programs used here.
void GlWorldRenderer::DrawItems(const std::vector<uint32_t>& order, bool depthOnly, int& drawCounter) {
    if (order.empty()) {
        return;
    }
    m_instances.clear();
    for (uint32_t index : order) {
        m_instances.push_back(m_items[index].instance);
    }
    // The instances go up in one piece in drawing order, so a batch is simply a range of it.
    const size_t base = UploadInstances(m_instances.data(), m_instances.size() * sizeof(Instance));
    // The depth pass reads no colour texture and has no lit or unlit variants, so the mesh alone
    // has to match there.
    auto sameBatch = [depthOnly](const DrawItem& a, const DrawItem& b) {
        return a.mesh == b.mesh && (depthOnly || (a.texture == b.texture && a.pass == b.pass));
    };
    const GlProgram* current = nullptr;
    for (size_t i = 0; i < order.size();) {
        const DrawItem& first = m_items[order[i]];
        size_t j = i + 1;
        while (j < order.size() && sameBatch(first, m_items[order[j]])) {
            ++j;
        }
        const GpuMesh& mesh = *first.mesh;
        // Everything except Unlit takes the lit programs, blended items included.
        Program& program = depthOnly                   ? (mesh.skinned ? m_depthSkinned : m_depth)
                           : first.pass == Pass::Unlit ? (mesh.skinned ? m_unlitSkinned : m_unlit)
                                                       : (mesh.skinned ? m_litSkinned : m_lit);
        if (current != &program.program) {
            program.program.Use();
            current = &program.program;
        }
        glBindVertexArray(mesh.vao);
        // A batch of items 5 to 8 has i = 5 and j = 9: it starts at base + 5 * sizeof(Instance)
        // and draws 4 instances.
        BindInstanceAttributes(base + i * sizeof(Instance));
        // Winding is a property of the mesh, and with back faces culled the wrong setting would
        // show the inside of it.
        glFrontFace(mesh.clockwise ? GL_CW : GL_CCW);
        if (!depthOnly) {
            glActiveTexture(GL_TEXTURE0 + kUnitMainTex);
            glBindTexture(GL_TEXTURE_2D, first.texture);
        }
        if (mesh.skinned) {
            glActiveTexture(GL_TEXTURE0 + kUnitPoses);
            glBindTexture(GL_TEXTURE_2D, mesh.poseTexture);
        }
        glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(j - i));
        ++drawCounter;
        i = j;
    }
    glBindVertexArray(0);
}

// Draws quads from a flat list of 8 floats each: centre, size, colour. The caller's right and up
// vectors set the plane, so the same code does discs lying on the ground and particles facing the
// camera.
void GlWorldRenderer::DrawSprites(const std::vector<float>& sprites, const Matrix4x4& viewProj,
                                  const Vector3& right, const Vector3& up, bool additive) {
    if (sprites.empty()) {
        return;
    }
    const size_t bytes = sprites.size() * sizeof(float);
    glBindBuffer(GL_ARRAY_BUFFER, m_spriteBuffer);
    if (bytes > m_spriteCapacity) {
        m_spriteCapacity = std::max(bytes, m_spriteCapacity * 2);
    }
    // Fresh storage for each call, so a draw still in flight keeps the old one. The buffer keeps
    // its name, so the attribute pointers recorded in Init stay valid.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_spriteCapacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), sprites.data());
    m_sprite.program.Use();
    glUniformMatrix4fv(m_sprite.viewProj, 1, GL_FALSE, viewProj.m);
    glUniform3f(m_sprite.right, right.x, right.y, right.z);
    glUniform3f(m_sprite.up, up.x, up.y, up.z);
    glEnable(GL_BLEND);
    // Both modes leave the framebuffer's alpha untouched (source factor zero, destination factor
    // one) and differ only in whether the colour behind is kept in full or covered.
    if (additive) {
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    } else {
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    }
    // Sprites are tested against depth but do not write it, so they do not cut holes into each
    // other. Culling is off because the quad's winding depends on the vectors passed in. The state
    // is put back below, as the passes that follow rely on it.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(m_spriteVao);
    glDrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, static_cast<GLsizei>(sprites.size() / 8));
    ++m_stats.drawCalls;
    glBindVertexArray(0);
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Sets the per-camera values on one program. Uniforms are stored per program, so RenderCamera
// repeats this for each variant it may draw with. m_lightViewProj must be up to date first if
// shadows are on.
void GlWorldRenderer::SetFrameUniforms(Program& p, const Matrix4x4& viewProj, const Vector3& cameraPosition,
                                       const Color& fog, bool shadows) {
    const Vector3 sun = m_lighting.sunDirection.Normalized();
    p.program.Use();
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, viewProj.m);
    glUniformMatrix4fv(p.lightViewProj, 1, GL_FALSE, m_lightViewProj.m);
    glUniform1i(p.shadows, shadows ? 1 : 0);
    glUniform3f(p.sunDirection, sun.x, sun.y, sun.z);
    glUniform3f(p.sunColor, m_lighting.sunColor.r, m_lighting.sunColor.g, m_lighting.sunColor.b);
    glUniform3f(p.skyColor, m_lighting.skyColor.r, m_lighting.skyColor.g, m_lighting.skyColor.b);
    glUniform3f(p.groundColor, m_lighting.groundColor.r, m_lighting.groundColor.g, m_lighting.groundColor.b);
    glUniform3f(p.cameraPosition, cameraPosition.x, cameraPosition.y, cameraPosition.z);
    // The fog distance travels in the fourth component and is held at 1 or more, so zero or a
    // negative setting still gives a usable number.
    glUniform4f(p.fog, fog.r, fog.g, fog.b, std::max(1.0f, m_lighting.fogDistance));
}

// ---- shadows ----

bool GlWorldRenderer::EnsureShadowMap(int size) {
    // Makes the shadow map or resizes it, and does nothing while the size stays the same. The size
    // is stored even after a failure, so a refused size is not tried every frame, while a
    // different size gets a new attempt.
    if (m_shadowSize == size) {
        return m_shadowMapUsable;
    }
    if (m_shadowTexture == 0) {
        glGenTextures(1, &m_shadowTexture);
        glGenFramebuffers(1, &m_shadowFbo);
    }
    glBindTexture(GL_TEXTURE_2D, m_shadowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Lookups return the result of a depth comparison instead of the depth, as a shadow sampler
    // needs. Together with the linear filter this can blend neighbouring results and soften the
    // edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, m_shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_shadowTexture, 0);
    // Depth only: without this a framebuffer with no colour attachment is incomplete.
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    m_shadowMapUsable = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!m_shadowMapUsable) {
        // Said once per size; every frame until the size changes draws the soft discs instead.
        Log::Warning("renderer: the shadow map cannot be made here; shadows are off");
    }
    m_shadowSize = size;
    return m_shadowMapUsable;
}

// The order matters: EnsureShadowMap settles m_shadowSize, which the fit uses for its texel size,
// and the fit writes m_lightViewProj, which both collecting and drawing the casters read.
bool GlWorldRenderer::RenderShadows(const RenderQuality& quality, const Camera& camera) {
    if (!EnsureShadowMap(quality.shadowMapSize)) {
        return false;
    }
    FitShadowToView(camera);
    CollectShadowCasters();
    DrawShadowCasters();
    return true;
}

void GlWorldRenderer::FitShadowToView(const Camera& camera) {
    // A sphere around the slice of the camera's view that gets shadows, seen by the sun.
    const float nearPlane = camera.nearClipPlane;
    // Stopping at kShadowDistance spends the map's texels on what is near instead of on the
    // camera's whole depth.
    const float farPlane = std::min(camera.farClipPlane, kShadowDistance);
    const float tanHalf = std::tan(camera.fieldOfView * 0.5f * Mathf::kDeg2Rad);
    const Matrix4x4 toWorld = camera.CameraToWorldMatrix();
    Vector3 corners[8];
    Vector3 center = Vector3::zero;
    // The index bits pick the corner: 0 to 3 are near and 4 to 7 far, bit 0 is the side and bit 1
    // the height. Corner 6 is far, at -w and +h.
    for (int i = 0; i < 8; ++i) {
        const float d = i < 4 ? nearPlane : farPlane;
        const float h = d * tanHalf;
        const float w = h * camera.Aspect();
        corners[i] = toWorld.MultiplyPoint3x4(Vector3((i & 1) ? w : -w, (i & 2) ? h : -h, d));
        center += corners[i];
    }
    center = center * (1.0f / 8.0f);
    // The distance to the farthest corner, at least 1. A sphere keeps its size when the camera
    // turns, and rounding up hides small float differences, so the width of a shadow texel stays
    // the same from frame to frame.
    float radius = 1.0f;
    for (const Vector3& c : corners) {
        radius = std::max(radius, (c - center).Magnitude());
    }
    radius = std::ceil(radius);
    const Vector3 toSun = m_lighting.sunDirection.Normalized();
    // Casters up to this far behind the slice, towards the sun, still cast into it.
    constexpr float kCasterReach = 80.0f;
    // With the sun nearly overhead the usual up vector would be parallel to the view direction and
    // LookAt would have no defined sideways axis.
    const Vector3 up = std::fabs(toSun.y) > 0.99f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
    const Matrix4x4 view = Matrix4x4::LookAt(center + toSun * (radius + kCasterReach), center, up);
    // With radius 38 the eye is 118 from the centre, so the sphere covers depths 80 to 156, and
    // 156 is the far plane. The first 80 units are the room for casters outside the slice.
    Matrix4x4 proj = Matrix4x4::Ortho(-radius, radius, -radius, radius, 0.1f, 2.0f * radius + kCasterReach);
    // Move the map in whole texels only, so shadow edges do not crawl as the camera moves.
    Matrix4x4 lightViewProj = proj * view;
    const Vector4 origin = lightViewProj * Vector4{0, 0, 0, 1};
    // Clip space is 2 units wide, so half the map's size is its texels per unit. With a 2048 map,
    // half is 1024: an origin at x = 0.30005 lies at texel 307.25, which rounds to 307, so the
    // projection moves by about -0.000245.
    const float half = static_cast<float>(m_shadowSize) * 0.5f;
    proj(0, 3) += std::round(origin.x * half) / half - origin.x;
    proj(1, 3) += std::round(origin.y * half) / half - origin.y;
    m_lightViewProj = proj * view;
}

// Picks the casters the sun's view can see, not the camera's, since something outside the picture
// can still throw a shadow into it. m_opaque is borrowed for the list; RenderCamera clears and
// refills it later.
void GlWorldRenderer::CollectShadowCasters() {
    const Frustum frustum = Frustum::FromMatrix(m_lightViewProj);
    m_opaque.clear();
    for (uint32_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].castShadows && frustum.Intersects(m_items[i].worldBounds)) {
            m_opaque.push_back(i);
        }
    }
    // Sorting by mesh is enough here, as depth batches compare nothing else.
    std::sort(m_opaque.begin(), m_opaque.end(), [this](uint32_t a, uint32_t b) {
        const DrawItem& x = m_items[a];
        const DrawItem& y = m_items[b];
        return x.mesh < y.mesh;
    });
}

// Fills the shadow map with the casters' depth. It leaves its framebuffer and viewport bound, so
// the world's target has to be bound after this.
void GlWorldRenderer::DrawShadowCasters() {
    glBindFramebuffer(GL_FRAMEBUFFER, m_shadowFbo);
    glViewport(0, 0, m_shadowSize, m_shadowSize);
    // glClear obeys the depth mask, so writing must be on before the clear.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Depth is written only while the depth test is on.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    // Pushes the stored depth slightly away from the sun, more on steep faces, so that lit
    // surfaces do not shadow themselves. It is switched off again below because it would shift the
    // world's depth as well.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    // Both depth programs need the sun's matrix before DrawItems, which may use either of them.
    for (Program* p : {&m_depth, &m_depthSkinned}) {
        p->program.Use();
        glUniformMatrix4fv(p->lightViewProj, 1, GL_FALSE, m_lightViewProj.m);
    }
    int calls = 0;
    DrawItems(m_opaque, true, calls);
    glDisable(GL_POLYGON_OFFSET_FILL);
    m_stats.shadowDrawCalls += calls;
    m_stats.drawCalls += calls;
}

// ---- cameras and the frame ----

void GlWorldRenderer::RenderCamera(const Camera& camera, int width, int height, bool shadows) {
    // Draws one camera's view into the bound framebuffer. The items were collected once for the
    // frame; each camera culls and sorts them anew, and the statistics add up over the cameras.
    glViewport(0, 0, width, height);
    glDepthMask(GL_TRUE);
    // A camera that clears only depth draws over the picture of the cameras before it.
    if (camera.clearDepthOnly) {
        glClear(GL_DEPTH_BUFFER_BIT);
    } else {
        const Color& bg = camera.backgroundColor;
        glClearColor(bg.r, bg.g, bg.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    const Matrix4x4 viewProj = camera.ProjectionMatrix() * camera.WorldToCameraMatrix();
    const Frustum frustum = Frustum::FromMatrix(viewProj);
    const Transform& t = camera.transform();
    const Vector3 eye = t.Position();
    const Vector3 forward = t.Forward();

    m_opaque.clear();
    m_blended.clear();
    for (uint32_t i = 0; i < m_items.size(); ++i) {
        if (!frustum.Intersects(m_items[i].worldBounds)) {
            ++m_stats.culled;
            continue;
        }
        ++m_stats.drawn;
        (m_items[i].pass == Pass::Blended ? m_blended : m_opaque).push_back(i);
    }
    // Pass, mesh and texture are just what DrawItems compares, so equal items end up side by side
    // and share a call. Pass comes first because it also changes the program.
    std::sort(m_opaque.begin(), m_opaque.end(), [this](uint32_t a, uint32_t b) {
        const DrawItem& x = m_items[a];
        const DrawItem& y = m_items[b];
        if (x.pass != y.pass) {
            return x.pass < y.pass;
        }
        if (x.mesh != y.mesh) {
            return x.mesh < y.mesh;
        }
        return x.texture < y.texture;
    });
    // Back to front along the view; ties keep collection order so the picture is stable.
    std::stable_sort(m_blended.begin(), m_blended.end(), [&](uint32_t a, uint32_t b) {
        return Vector3::Dot(m_items[a].position - eye, forward) >
               Vector3::Dot(m_items[b].position - eye, forward);
    });

    // Fog uses the background colour, so things fading out match what was cleared behind them.
    const Color fog = camera.backgroundColor;
    for (Program* p : {&m_lit, &m_litSkinned, &m_unlit, &m_unlitSkinned}) {
        SetFrameUniforms(*p, viewProj, eye, fog, shadows);
    }
    // The map was fitted to the main camera, and the same one serves each camera of the frame.
    glActiveTexture(GL_TEXTURE0 + kUnitShadow);
    glBindTexture(GL_TEXTURE_2D, shadows ? m_shadowTexture : 0);

    // Set in full for each camera, since the shadow pass and the sprites change parts of this
    // state.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    DrawItems(m_opaque, false, m_stats.drawCalls);

    if (!shadows) {
        // Soft dark discs on the ground under the characters stand in for their shadows.
        m_sprites.clear();
        // Runs over the opaque items left after culling, so a character outside the view gets no
        // disc. The discs come after the opaque pass so that the ground's depth is already there
        // to test against.
        for (uint32_t i : m_opaque) {
            const DrawItem& item = m_items[i];
            if (!item.blob) {
                continue;
            }
            // Scaled from the wider horizontal extent: extents of 0.5 and 0.3 give 1.3. The lift
            // of 0.04 below keeps the disc from lying at the same depth as the ground and
            // flickering, and its colour is black at half opacity.
            const float size = 2.6f * std::max(item.worldBounds.extents.x, item.worldBounds.extents.z);
            const float sprite[8] = {
                item.position.x, item.position.y + 0.04f, item.position.z, size, 0, 0, 0, 0.5f};
            m_sprites.insert(m_sprites.end(), sprite, sprite + 8);
        }
        DrawSprites(m_sprites, viewProj, Vector3(1, 0, 0), Vector3(0, 0, 1), false);
    }

    // Drawn after the opaque items so that there is a colour to blend with, and without depth
    // writes so that one blended item does not hide another. The mask has to come back on, as the
    // next camera's depth clear depends on it.
    if (!m_blended.empty()) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        glDepthMask(GL_FALSE);
        DrawItems(m_blended, false, m_stats.drawCalls);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }

    // Particles are added to the picture, and sums do not depend on order, so they need no
    // sorting. The camera's right and up vectors turn the quads to face it.
    m_sprites.clear();
    for (const ParticleSystem* system : m_particleSystems) {
        for (const Particle& p : m_particles.ParticlesOf(*system)) {
            const Color c = ParticleSimulator::CurrentColor(p);
            const float sprite[8] = {
                p.position.x, p.position.y, p.position.z, ParticleSimulator::CurrentSize(p),
                c.r,          c.g,          c.b,          c.a};
            m_sprites.insert(m_sprites.end(), sprite, sprite + 8);
        }
    }
    m_stats.particles += static_cast<int>(m_sprites.size() / 8);
    DrawSprites(m_sprites, viewProj, t.Right(), t.Up(), true);
}

// Runs one frame: collect, simulate particles, draw the shadow map, draw each world camera into
// the scaled target, then copy it to the window. The counter goes up first because fade tracks and
// their clean-up are stamped with it.
void GlWorldRenderer::Render(GLuint windowFramebuffer, int drawableWidth, int drawableHeight) {
    ++m_frame;
    m_stats = RenderStats();
    m_instanceOffset = m_instanceCapacity + 1; // the first upload of the frame orphans the buffer
    RenderQuality quality = RenderQuality::ForLevel(Application::QualityLevel());
    // The override changes only the size; it does not switch shadows on for a level that has none.
    if (quality.shadowMap && m_shadowSizeOverride > 0) {
        quality.shadowMapSize = m_shadowSizeOverride;
    }

    Collect();
    m_particles.BeginFrame();
    // Particles are simulated once per frame here and not per camera, so several cameras show the
    // same state. Collect must have run, since it fills the list.
    for (ParticleSystem* system : m_particleSystems) {
        const Transform& t = system->transform();
        m_particles.Update(*system, t.Position(), t.Up());
    }
    m_particles.EndFrame();

    m_cameras.clear();
    for (Camera* camera : Camera::AllCameras()) {
        if (camera->IsWorldCamera()) {
            m_cameras.push_back(camera);
        }
    }
    // Lower depth draws first, so higher ones land on top; cameras of equal depth keep their
    // listed order.
    std::stable_sort(m_cameras.begin(), m_cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });

    // The scissor box and the write masks also limit glClear, so whatever was drawn before this
    // frame must not leave them set.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    const Camera* main = Camera::Main();
    // Without a usable shadow map (the device refused it) the soft discs stand in, as without one.
    const bool shadows =
        quality.shadowMap && main != nullptr && !m_items.empty() && RenderShadows(quality, *main);

    int width = 0;
    int height = 0;
    RenderQuality::ScaledSize(drawableWidth, drawableHeight, quality.resolutionScale, width, height);
    // Drawing goes straight to the window only when scaling changes neither side and no
    // multisampling is asked for.
    const bool direct = width == drawableWidth && height == drawableHeight && quality.msaaSamples == 0;
    // Comes after the shadow pass, which binds a framebuffer and viewport of its own.
    m_target.Begin(windowFramebuffer, width, height, quality.msaaSamples, direct);
    // With no world camera nothing else would clear the target, and old contents could show.
    if (m_cameras.empty()) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (const Camera* camera : m_cameras) {
        RenderCamera(*camera, m_target.Width(), m_target.Height(), shadows);
        ++m_stats.cameras;
    }
    m_target.End(drawableWidth, drawableHeight);
    // Leaves the window bound at full size with the world's depth test, culling and winding
    // undone, so what is drawn next starts from a known state.
    glBindFramebuffer(GL_FRAMEBUFFER, windowFramebuffer);
    glViewport(0, 0, drawableWidth, drawableHeight);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glActiveTexture(GL_TEXTURE0);

    // Read back from the target, as it may have lowered the sample count to what the driver
    // offers.
    m_stats.width = m_target.Width();
    m_stats.height = m_target.Height();
    m_stats.samples = m_target.Samples();
    m_stats.shadowMap = shadows;
}

} // namespace dv
