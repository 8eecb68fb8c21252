#include "tools/portraits/PortraitStudio.h"

#include "platform/assets/ProjectSettings.h"
#include "platform/assets/Resources.h"
#include "platform/assets/Template.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Mathf.h"
#include "platform/render/GlApi.h"
#include "platform/world/Animation.h"
#include "platform/world/Camera.h"
#include "platform/world/WorldComponents.h"
#include "tools/portraits/PortraitImage.h"

#include <cmath>

namespace portraits {

namespace {

// The framing. The models stand on y = 0 facing +z, about 1.85 m tall with a hat; the shot
// holds the head with the tallest hats (top hat, cone, chef's hat) and the shoulders down to
// the chest. The camera stands to the character's left front (−x, +z), a little above the eyes.
const dv::Vector3 kAim{0.0f, 1.68f, 0.15f};
constexpr float kYawDegrees = -35.0f;  // from straight in front, towards the character's left
constexpr float kPitchDegrees = 10.0f; // looking down a little
constexpr float kDistance = 3.0f;      // metres from the aimed-at point
constexpr float kFieldOfView = 20.0f;  // degrees; long enough that faces keep their shape

// A key light from the camera's side and above, so faces and hats are lit rather than the
// backs the city's evening sun lights from this angle.
const dv::Vector3 kSunDirection{-0.35f, 0.8f, 0.6f};

// The atlas's ink (#1B0F26) and outline width: 5 px on 96 px art there, 3.5 px on the 160 px
// icon here, so 7 px at the written size.
constexpr uint8_t kInk[3] = {0x1B, 0x0F, 0x26};
constexpr int kOutlineRadius = 7;

} // namespace

std::unique_ptr<PortraitStudio> PortraitStudio::Open(std::string* why) {
    std::unique_ptr<PortraitStudio> studio(new PortraitStudio());
    studio->m_gl = dv::EglOffscreen::Create(kRenderSize, kRenderSize, why);
    if (studio->m_gl == nullptr) {
        return nullptr;
    }
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    studio->m_framebuffer = static_cast<unsigned>(framebuffer);

    dv::EngineConfig config;
    config.seed = 1;
    config.fixedStep = 1.0 / 60.0;
    studio->m_engine = std::make_unique<dv::Engine>(config);
    dv::RegisterWorldComponents();
    dv::ProjectSettings::Load(); // layer names, which the models' colliders are put on
    dv::Screen::SetSize(kRenderSize, kRenderSize);
    // The finest level: full size, multisampled, shadow map (the chin and hat brims shade).
    dv::Application::SetQualityLevel(dv::Application::kQualityLevelCount - 1);

    const bool gles = studio->m_gl->Description().find("OpenGL ES") != std::string::npos;
    studio->m_renderer = dv::GlWorldRenderer::Create(gles);
    if (studio->m_renderer == nullptr) {
        if (why != nullptr) {
            *why = "the world renderer's programs do not build (see the log)";
        }
        return nullptr;
    }
    dv::WorldLighting& light = studio->m_renderer->Lighting();
    light.sunDirection = kSunDirection;
    // The studio's own light, kept apart from the city's: the committed icons were drawn in it.
    light.sunColor = dv::Color(0.86f, 0.74f, 0.60f);
    light.skyColor = dv::Color(0.42f, 0.47f, 0.60f);
    light.groundColor = dv::Color(0.20f, 0.18f, 0.16f);
    // Fog mixes towards the camera's background, which changes between the two pictures; at
    // this distance it would only dim the alpha a little, so it is pushed out of reach.
    light.fogDistance = 1.0e6f;

    dv::GameObject* cameraObject = dv::GameObject::Create("PortraitCamera");
    const float yaw = kYawDegrees * dv::Mathf::kDeg2Rad;
    const float pitch = kPitchDegrees * dv::Mathf::kDeg2Rad;
    const dv::Vector3 back{std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
    cameraObject->transform().SetPosition(kAim + back * kDistance);
    cameraObject->transform().LookAt(kAim);
    studio->m_camera = cameraObject->AddComponent<dv::Camera>();
    studio->m_camera->fieldOfView = kFieldOfView;
    studio->m_camera->nearClipPlane = 0.5f;
    studio->m_camera->farClipPlane = 20.0f;
    studio->m_camera->isMainCamera = true;
    return studio;
}

PortraitStudio::~PortraitStudio() {
    // The renderer's GL objects go while the context is still current; the engine's objects
    // hold no GL state.
    m_renderer.reset();
    m_engine.reset();
    m_gl.reset();
}

dv::Image PortraitStudio::RenderOver(float grey) {
    m_camera->backgroundColor = dv::Color(grey, grey, grey, 1.0f);
    m_renderer->Render(m_framebuffer, kRenderSize, kRenderSize);
    return m_gl->ReadPixels();
}

std::optional<dv::Image> PortraitStudio::Shoot(const std::string& modelPath, std::string* why) {
    const dv::Resource* resource = dv::Resources::Load(modelPath);
    if (resource == nullptr || resource->Kind() != dv::ResourceKind::Template) {
        if (why != nullptr) {
            *why = "no model template " + modelPath;
        }
        return std::nullopt;
    }
    dv::GameObject* model = dv::Instantiate(*resource);
    auto* animation = model != nullptr ? model->GetComponent<dv::Animation>() : nullptr;
    if (animation == nullptr || !animation->Play("idle")) {
        if (why != nullptr) {
            *why = modelPath + " has no idle clip";
        }
        if (model != nullptr) {
            m_engine->DestroyImmediate(model);
        }
        return std::nullopt;
    }
    // The same moment of the clip for every model, held still while the pictures are made.
    animation->Advance(kPoseSeconds);
    animation->speed = 0.0f;

    const dv::Image overBlack = RenderOver(0.0f);
    const dv::Image overWhite = RenderOver(1.0f);
    m_engine->DestroyImmediate(model);

    const dv::Image cut = AlphaFromBlackAndWhite(overBlack, overWhite);
    return AddOutline(HalveSize(cut), kOutlineRadius, kInk);
}

} // namespace portraits
