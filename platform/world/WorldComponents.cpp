/*
 * Registers the world's component types with ComponentRegistry, each under a string name with its
 * fields, and gives SceneManager a handler that switches the navigation mesh with the scene. Types
 * that share a base go through a helper template, which registers the common fields once for all
 * of them; the others list their members directly. RegisterWorldComponents is the single entry
 * point and ends by calling the navigation and model loader registrations.
 */
#include "platform/world/WorldComponents.h"

#include "platform/assets/SceneManager.h"
#include "platform/world/NavMesh.h"

#include "platform/assets/ComponentRegistry.h"
#include "platform/world/Animation.h"
#include "platform/world/BoundsComponent.h"
#include "platform/world/Camera.h"
#include "platform/world/CameraRig.h"
#include "platform/world/Collider.h"
#include "platform/world/FieldCodecs.h"
#include "platform/world/ModelAsset.h"
#include "platform/world/NavComponents.h"
#include "platform/world/ParticleSystem.h"
#include "platform/world/Renderer.h"

namespace dv {

namespace {

// A base class's field seen as a field of T, which is what the registry's builder takes.
template <class T, class M, class B> M T::*Own(M B::*member) {
    // The conversion from a base's member pointer to a derived class's is implicit, but template
    // deduction won't make it: &T::isTrigger has the type of the class that declares isTrigger,
    // not of T. Here T is given by the caller and M and B are deduced, so the return does the
    // conversion. It compiles only while B is T itself or an accessible, unambiguous, non-virtual
    // base of it.
    return member;
}

template <class T> ComponentRegistry::Builder<T> RegisterCollider(const char* name) {
    auto builder = ComponentRegistry::Register<T>(name);
    builder.Field("isTrigger", Own<T>(&T::isTrigger))
        .Field("isStatic", Own<T>(&T::isStatic))
        .Field("center", Own<T>(&T::center));
    // The builder is handed back so that the caller can chain the fields its own shape adds.
    return builder;
}

// Returns nothing, unlike RegisterCollider, so both renderer types get exactly this set. The
// single-value properties from "material" on read only the first material: with two in the list,
// "color" gives that of materials()[0]. Each getter checks for an empty list before indexing it.
template <class T> void RegisterRenderer(const char* name) {
    ComponentRegistry::Register<T>(name)
        .Field("mesh", Own<T>(&T::mesh))
        .Field("bounds", Own<T>(&T::localBounds))
        .Field("castShadows", Own<T>(&T::castShadows))
        .template Property<std::vector<Material>>(
            "materials", [](const T& r) { return r.materials(); },
            [](T& r, const std::vector<Material>& m) { r.SetMaterials(m); })
        .template Property<std::string>(
            "material",
            [](const T& r) { return r.materials().empty() ? std::string() : r.materials()[0].Name(); },
            [](T& r, const std::string& v) { r.material()->SetName(v); })
        .template Property<std::string>(
            "shader",
            [](const T& r) {
                return r.materials().empty() ? Shader::Default()->Name() : r.materials()[0].shader()->Name();
            },
            [](T& r, const std::string& v) {
                // A name that Find doesn't know leaves the renderer untouched, as material() is
                // not even called.
                if (const Shader* s = Shader::Find(v)) {
                    r.material()->SetShader(s);
                }
            })
        .template Property<Color>(
            "color",
            [](const T& r) { return r.materials().empty() ? Color::white : r.materials()[0].color(); },
            [](T& r, const Color& c) { r.material()->SetColor(c); })
        .template Property<std::string>(
            "texture",
            [](const T& r) { return r.materials().empty() ? std::string() : r.materials()[0].mainTexture(); },
            [](T& r, const std::string& v) { r.material()->SetTexture("_MainTex", v); });
}

} // namespace

void RegisterWorldComponents() {
    // A scene brings its own navigation mesh; a scene without one leaves none loaded.
    SceneManager::SetActivationHandler("navigation", [](const SceneInfo& scene) {
        // Without the explicit unload, the mesh of the scene before would still be loaded in a
        // scene that names none.
        if (scene.navMesh.empty()) {
            NavMesh::Unload();
        } else {
            NavMesh::Load(scene.navMesh);
        }
    });

    // A shape's own members need no Own, since they are declared in the registered class; one
    // moved up to a base would.
    RegisterCollider<BoxCollider>("BoxCollider").Field("size", &BoxCollider::size);
    RegisterCollider<SphereCollider>("SphereCollider").Field("radius", &SphereCollider::radius);
    RegisterCollider<CapsuleCollider>("CapsuleCollider")
        .Field("radius", &CapsuleCollider::radius)
        .Field("height", &CapsuleCollider::height)
        .Field("direction", &CapsuleCollider::direction);

    ComponentRegistry::Register<Camera>("Camera")
        .Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("orthographic", &Camera::orthographic)
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("isMainCamera", &Camera::isMainCamera)
        .Field("depth", &Camera::depth)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("clearDepthOnly", &Camera::clearDepthOnly);

    RegisterRenderer<MeshRenderer>("MeshRenderer");
    RegisterRenderer<SkinnedMeshRenderer>("SkinnedMeshRenderer");
    // Shares the registered name "bounds" with the renderers. The string is independent of the
    // member's name, so renaming localBounds in C++ would not change it.
    ComponentRegistry::Register<VisibilityProbe>("VisibilityProbe")
        .Field("bounds", Own<VisibilityProbe>(&VisibilityProbe::localBounds));

    ComponentRegistry::Register<Animation>("Animation")
        .Field("clips", &Animation::clips)
        .Field("defaultClip", &Animation::defaultClip)
        .Field("playAutomatically", &Animation::playAutomatically)
        .Field("speed", &Animation::speed);

    ComponentRegistry::Register<ParticleSystem>("ParticleSystem")
        .Field("duration", &ParticleSystem::duration)
        .Field("loop", &ParticleSystem::loop)
        .Field("playOnAwake", &ParticleSystem::playOnAwake)
        .Field("startDelay", &ParticleSystem::startDelay)
        .Field("emissionRate", &ParticleSystem::emissionRate)
        .Field("startLifetime", &ParticleSystem::startLifetime)
        .Field("startSpeed", &ParticleSystem::startSpeed)
        .Field("startSize", &ParticleSystem::startSize)
        .Field("startColor", &ParticleSystem::startColor)
        .Field("maxParticles", &ParticleSystem::maxParticles)
        .Field("simulationSpeed", &ParticleSystem::simulationSpeed);

    ComponentRegistry::Register<CameraRig>("CameraRig")
        .Field("distance", &CameraRig::distance)
        .Field("height", &CameraRig::height)
        .Field("tilt", &CameraRig::tilt)
        .Field("smoothing", &CameraRig::smoothing)
        .Field("smoothTime", &CameraRig::smoothTime)
        .Field("heading", &CameraRig::heading)
        .Field("target", &CameraRig::target);

    RegisterNavigationComponents();
    RegisterModelLoader();
}

} // namespace dv
