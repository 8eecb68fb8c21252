// Registers the world's components with the component registry, with the fields templates set.
//
//   BoxCollider        isTrigger, isStatic, center, size
//   SphereCollider     isTrigger, isStatic, center, radius
//   CapsuleCollider    isTrigger, isStatic, center, radius, height, direction (0 x, 1 y, 2 z)
//   Camera             fieldOfView, nearClipPlane, farClipPlane, orthographic, orthographicSize,
//                      isMainCamera, depth, backgroundColor, clearDepthOnly
//   MeshRenderer,      mesh, bounds, castShadows, materials (list), and for the first material:
//   SkinnedMeshRenderer  material (its name), shader, color, texture
//   VisibilityProbe    bounds
//   Animation          clips, defaultClip, playAutomatically, speed
//   ParticleSystem     duration, loop, playOnAwake, startDelay, emissionRate, startLifetime,
//                      startSpeed, startSize, startColor, maxParticles, simulationSpeed
//   CameraRig          distance, height, tilt, smoothing, smoothTime, heading, target
//
// The value forms are in FieldCodecs.h. Also registers the navigation components.
#pragma once

namespace dv {

void RegisterWorldComponents();

} // namespace dv
