// modelgen: builds the game's character models, the item box and the effect templates from
// code and writes them into resources/.
//
//   modelgen [--out DIR]     DIR defaults to the source tree's resources/
//
//   Mesh/<Name>.gltf       the meshes, skeletons and clips (glTF 2.0, buffers embedded)
//   Model/<Name>.prefab    the templates that put a model in the world
//   Effect/<Name>.prefab   the effect templates (particle systems, ring and orb meshes)
//
// The same code always writes the same bytes. README.md describes the templates.
#include "Characters.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#ifndef DV_RESOURCES_DIR
#define DV_RESOURCES_DIR "resources"
#endif

namespace modelgen {

namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

constexpr const char* kLit = "Duskvale/Lit";
constexpr const char* kAlpha = "Custom/CustomAlphaShader_Object";

float R3(float v) {
    const float r = std::round(v * 1000.0f) / 1000.0f;
    return r == 0.0f ? 0.0f : r;
}
Json Vec(const Vector3& v) {
    return Json::array({R3(v.x), R3(v.y), R3(v.z)});
}
Json Rgba(const Color& c) {
    return Json::array({R3(c.r), R3(c.g), R3(c.b), R3(c.a)});
}
Json BoundsJson(const Vector3& center, const Vector3& size) {
    return {{"center", Vec(center)}, {"size", Vec(size)}};
}

bool WriteText(const fs::path& file, const std::string& text) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "modelgen: cannot write %s\n", file.string().c_str());
        return false;
    }
    return true;
}

Json Materials(const ModelBuilder& m, const char* shader) {
    Json list = Json::array();
    for (const SubMesh& s : m.subMeshes) {
        list.push_back({{"name", s.material}, {"shader", shader}, {"color", Rgba(s.materialColor)}});
    }
    return list;
}

Json ClipList(const ModelBuilder& m) {
    Json list = Json::array();
    for (const Clip& c : m.clips) {
        list.push_back({{"name", c.name}, {"length", R3(c.Length())}, {"loop", true}});
    }
    return list;
}

// The root's animation: every clip of the model, idle first to play.
Json AnimationComponent(const ModelBuilder& m) {
    return {
        {"type", "Animation"}, {"clips", ClipList(m)}, {"defaultClip", "idle"}, {"playAutomatically", true}};
}

// The child that carries the skinned renderer, so that game code can switch it off on its own.
Json BodyChild(const std::string& name, const ModelBuilder& m, const Json& bounds) {
    return {{"name", m.meshNode},
            {"components", Json::array({{{"type", "SkinnedMeshRenderer"},
                                         {"mesh", "Mesh/" + name + "#" + m.meshNode},
                                         {"bounds", bounds},
                                         {"castShadows", true},
                                         {"materials", Materials(m, kLit)}}})}};
}

// A character's template: the root carries what the game looks for on the model itself (its
// animation, its trigger and the visibility probe that culling never switches off); the skinned
// renderer sits on the child "Body".
Json CharacterTemplate(const std::string& name, const ModelBuilder& m) {
    Vector3 lo, hi;
    m.Extent(lo, hi);
    // Room for the poses: arms reach forward and legs swing out in the clips.
    const float reach = 0.45f;
    const Vector3 rendererMin{std::fmin(lo.x, -reach), 0.0f, std::fmin(lo.z, -reach)};
    const Vector3 rendererMax{std::fmax(hi.x, reach), hi.y + 0.05f, std::fmax(hi.z, reach + 0.2f)};
    const Json bounds = BoundsJson((rendererMin + rendererMax) * 0.5f, rendererMax - rendererMin);
    const float height = 1.8f;
    Json root;
    root["name"] = name;
    root["components"] = Json::array({
        AnimationComponent(m),
        {{"type", "CapsuleCollider"},
         {"isTrigger", true},
         {"center", Vec({0.0f, height * 0.5f, 0.0f})},
         {"radius", 0.35f},
         {"height", height},
         {"direction", 1}},
        {{"type", "VisibilityProbe"}, {"bounds", bounds}},
    });
    root["children"] = Json::array({BodyChild(name, m, bounds)});
    return root;
}

Json RandomBoxTemplate(const ModelBuilder& m) {
    const Json bounds = BoundsJson({0.0f, 0.65f, 0.0f}, {1.4f, 1.4f, 1.4f});
    Json root;
    root["name"] = "Random_box";
    root["components"] = Json::array({
        AnimationComponent(m),
        // A static trigger: the pick-up itself is a distance check, the trigger only marks the box.
        {{"type", "BoxCollider"},
         {"isTrigger", true},
         {"isStatic", true},
         {"center", Vec({0.0f, 0.55f, 0.0f})},
         {"size", Vec({0.9f, 0.9f, 0.9f})}},
        {{"type", "VisibilityProbe"}, {"bounds", bounds}},
    });
    root["children"] = Json::array({BodyChild("Random_box", m, bounds)});
    return root;
}

struct Particles {
    float duration = 1.0f;
    bool loop = false;
    float startDelay = 0.0f;
    float emissionRate = 10.0f;
    float startLifetime = 1.0f;
    float startSpeed = 1.0f;
    float startSize = 1.0f;
    Color color;
    int maxParticles = 100;
};

Json ParticleComponent(const Particles& p) {
    return {{"type", "ParticleSystem"},
            {"duration", R3(p.duration)},
            {"loop", p.loop},
            {"playOnAwake", true},
            {"startDelay", R3(p.startDelay)},
            {"emissionRate", R3(p.emissionRate)},
            {"startLifetime", R3(p.startLifetime)},
            {"startSpeed", R3(p.startSpeed)},
            {"startSize", R3(p.startSize)},
            {"startColor", Rgba(p.color)},
            {"maxParticles", p.maxParticles},
            {"simulationSpeed", 1.0f}};
}

Json ParticleChild(const std::string& name, const Vector3& position, const Particles& p) {
    return {{"name", name}, {"position", Vec(position)}, {"components", Json::array({ParticleComponent(p)})}};
}

// A glowing mesh part of an effect, alpha-blended, never casting shadows.
Json GlowChild(const std::string& name, const std::string& mesh, const Vector3& position,
               const Vector3& scale, const Color& color) {
    return {{"name", name},
            {"position", Vec(position)},
            {"scale", Vec(scale)},
            {"components",
             Json::array({{{"type", "MeshRenderer"},
                           {"mesh", mesh},
                           {"castShadows", false},
                           {"materials",
                            Json::array({{{"name", name}, {"shader", kAlpha}, {"color", Rgba(color)}}})}}})}};
}

Json EffectTemplate(const std::string& name, const Particles& main, Json children) {
    Json root;
    root["name"] = name;
    root["components"] = Json::array({ParticleComponent(main)});
    root["children"] = std::move(children);
    return root;
}

// Every effect template; each file is named after its root.
std::vector<Json> Effects() {
    const std::string ring = "Mesh/FX_Ring#Ring";
    const std::string orb = "Mesh/FX_Orb#Orb";
    std::vector<Json> out;

    // Recruit burst, shown for one second: a puff of green cloud, a pale skull rising out of it
    // and dark green sparks. Particles add up, so the cloud is kept dim enough that a burst over
    // the bright street stays green instead of piling up to white.
    {
        Particles cloud{0.25f, false, 0.0f, 96.0f, 0.9f, 2.2f, 0.9f, {0.16f, 0.42f, 0.12f, 0.5f}, 24};
        Particles skull{0.1f, false, 0.05f, 10.0f, 0.9f, 1.4f, 1.3f, {0.45f, 0.7f, 0.35f, 0.7f}, 1};
        Particles sparks{0.2f, false, 0.0f, 150.0f, 0.6f, 4.5f, 0.15f, {0.1f, 0.5f, 0.1f, 1.0f}, 30};
        out.push_back(EffectTemplate("CloudExplosionGreenSkull", cloud,
                                     Json::array({ParticleChild("Skull", {0.0f, 0.4f, 0.0f}, skull),
                                                  ParticleChild("Sparks", Vector3::zero, sparks)})));
    }
    // Speed item, over the unit's head while it lasts: a green orb with motes streaming off it.
    {
        Particles motes{1.0f, true, 0.0f, 30.0f, 0.8f, 0.8f, 0.25f, {0.5f, 1.0f, 0.4f, 0.9f}, 40};
        Particles halo{1.0f, true, 0.0f, 6.0f, 0.6f, 0.0f, 1.2f, {0.3f, 0.9f, 0.3f, 0.35f}, 6};
        out.push_back(EffectTemplate("PowerOrbGreen", motes,
                                     Json::array({GlowChild("Orb", orb, Vector3::zero, {0.35f, 0.35f, 0.35f},
                                                            {0.45f, 1.0f, 0.45f, 0.6f}),
                                                  ParticleChild("Halo", Vector3::zero, halo)})));
    }
    // Shield item, around the unit's feet: a green ring on the ground with sparks rising from it.
    {
        Particles rise{1.0f, true, 0.0f, 40.0f, 1.2f, 1.5f, 0.2f, {0.4f, 1.0f, 0.5f, 0.9f}, 60};
        out.push_back(EffectTemplate("MagicZoneGreen", rise,
                                     Json::array({GlowChild("Ring", ring, {0.0f, 0.05f, 0.0f},
                                                            {2.0f, 1.0f, 2.0f}, {0.3f, 1.0f, 0.4f, 0.8f}),
                                                  GlowChild("InnerRing", ring, {0.0f, 0.06f, 0.0f},
                                                            {1.4f, 1.0f, 1.4f}, {0.6f, 1.0f, 0.6f, 0.5f})})));
    }
    // The user's speed rush, in front of the camera: blue streaks and a soft glow.
    {
        Particles streaks{1.0f, true, 0.0f, 60.0f, 0.4f, 7.0f, 0.08f, {0.45f, 0.75f, 1.0f, 0.85f}, 40};
        Particles glow{1.0f, true, 0.0f, 4.0f, 0.5f, 0.0f, 1.6f, {0.1f, 0.3f, 0.7f, 0.18f}, 4};
        out.push_back(EffectTemplate("MagicChargeBlue", streaks,
                                     Json::array({ParticleChild("Glow", Vector3::zero, glow)})));
    }
    // The ring under an item box: a bright cyan ring and slow sparkles.
    {
        Particles sparkle{1.0f, true, 0.0f, 12.0f, 1.5f, 0.6f, 0.12f, {0.7f, 0.95f, 1.0f, 1.0f}, 24};
        out.push_back(
            EffectTemplate("magic_ring_01", sparkle,
                           Json::array({GlowChild("Ring", ring, {0.0f, 0.02f, 0.0f}, {1.1f, 1.0f, 1.1f},
                                                  {0.4f, 0.9f, 1.0f, 0.85f})})));
    }
    // Pick-up aura on the unit for five seconds (shown at scale 3): a blue ring and a column of
    // rising light.
    {
        Particles column{1.0f, true, 0.0f, 25.0f, 1.0f, 1.2f, 0.12f, {0.4f, 0.7f, 1.0f, 0.9f}, 30};
        Particles flash{0.2f, false, 0.0f, 40.0f, 0.5f, 2.0f, 0.2f, {0.8f, 0.9f, 1.0f, 1.0f}, 8};
        out.push_back(EffectTemplate("MagicBuffBlue", column,
                                     Json::array({GlowChild("Ring", ring, {0.0f, 0.02f, 0.0f},
                                                            {0.5f, 1.0f, 0.5f}, {0.3f, 0.6f, 1.0f, 0.8f}),
                                                  ParticleChild("Flash", {0.0f, 0.3f, 0.0f}, flash)})));
    }
    return out;
}

} // namespace

int Run(const fs::path& out) {
    bool ok = true;
    size_t bytes = 0;
    auto write = [&](const fs::path& file, const std::string& text) {
        ok = WriteText(out / file, text) && ok;
        bytes += text.size();
    };
    for (const CharacterStyle& style : AllCharacters()) {
        const ModelBuilder m = BuildCharacter(style);
        write(fs::path("Mesh") / (style.name + ".gltf"), m.WriteGltf(style.name));
        write(fs::path("Model") / (style.name + ".prefab"), CharacterTemplate(style.name, m).dump(2) + "\n");
        std::printf("%-16s %4zu triangles\n", style.name.c_str(), m.TriangleCount());
    }
    const ModelBuilder box = BuildRandomBox();
    write("Mesh/Random_box.gltf", box.WriteGltf("Random_box"));
    write("Model/Random_box.prefab", RandomBoxTemplate(box).dump(2) + "\n");
    std::printf("%-16s %4zu triangles\n", "Random_box", box.TriangleCount());
    write("Mesh/FX_Ring.gltf", BuildEffectRing().WriteGltf("FX_Ring"));
    write("Mesh/FX_Orb.gltf", BuildEffectOrb().WriteGltf("FX_Orb"));
    for (const Json& effect : Effects()) {
        write(fs::path("Effect") / (effect["name"].get<std::string>() + ".prefab"), effect.dump(2) + "\n");
    }
    std::printf("modelgen: %zu KB written to %s\n", bytes / 1024, out.string().c_str());
    return ok ? 0 : 1;
}

} // namespace modelgen

int main(int argc, char** argv) {
    std::filesystem::path out = DV_RESOURCES_DIR;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else {
            std::fprintf(stderr, "usage: modelgen [--out DIR]\n");
            return 2;
        }
    }
    return modelgen::Run(out);
}
