/*
 * Converts between world space, camera space and screen pixels, and picks the main camera from the
 * enabled ones. The view matrices come from the object's position and rotation, the projection
 * from the lens fields and the screen's aspect. WorldToScreenPoint and ScreenToWorldPoint are
 * inverses for points in front of the camera, and ScreenPointToRay builds on the latter. Nothing
 * is cached, so a change of pose, lens or screen size shows in the next call.
 */
#include "platform/world/Camera.h"

#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Transform.h"
#include "platform/world/WorldSystems.h"

#include <cmath>

namespace dv {

namespace {

// Below this a depth is treated as this, keeping a point in the camera plane finite on screen.
constexpr float kMinDepth = 1e-6f;

// Keeps the sign, so a point just behind the camera stays behind: -1e-7 becomes -1e-6. Zero counts
// as in front.
float SafeDepth(float z) {
    if (std::fabs(z) >= kMinDepth) {
        return z;
    }
    return z < 0.0f ? -kMinDepth : kMinDepth;
}

} // namespace

Camera* Camera::Main() {
    if (Engine::TryGet() == nullptr) {
        return nullptr;
    }
    Camera* first = nullptr;
    for (Camera* camera : AllCameras()) {
        if (!camera->IsWorldCamera()) {
            continue;
        }
        if (camera->isMainCamera) {
            return camera;
        }
        // Remembered as the fallback while the search goes on for a flagged camera.
        if (first == nullptr) {
            first = camera;
        }
    }
    return first;
}

const std::vector<Camera*>& Camera::AllCameras() {
    return WorldSystems::Get().Cameras();
}

int Camera::PixelWidth() const {
    return Screen::Width();
}
int Camera::PixelHeight() const {
    return Screen::Height();
}

float Camera::Aspect() const {
    const int w = PixelWidth();
    const int h = PixelHeight();
    // A screen without area gives 1, which keeps the divisions by the aspect finite.
    return (w > 0 && h > 0) ? static_cast<float>(w) / static_cast<float>(h) : 1.0f;
}

Matrix4x4 Camera::WorldToCameraMatrix() const {
    const Transform& t = transform();
    // The inverse of CameraToWorldMatrix: the position is taken off first, then the rotation
    // undone.
    return Matrix4x4::Rotate(Quaternion::Inverse(t.Rotation())) * Matrix4x4::Translate(-t.Position());
}

Matrix4x4 Camera::CameraToWorldMatrix() const {
    const Transform& t = transform();
    return Matrix4x4::TRS(t.Position(), t.Rotation(), Vector3::one);
}

Matrix4x4 Camera::ProjectionMatrix() const {
    if (orthographic) {
        const float halfHeight = orthographicSize;
        const float halfWidth = orthographicSize * Aspect();
        return Matrix4x4::Ortho(-halfWidth, halfWidth, -halfHeight, halfHeight, nearClipPlane, farClipPlane);
    }
    return Matrix4x4::Perspective(fieldOfView, Aspect(), nearClipPlane, farClipPlane);
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    const Vector3 view = WorldToCameraMatrix().MultiplyPoint3x4(world);
    float ndcX = 0.0f;
    float ndcY = 0.0f;
    if (orthographic) {
        ndcX = view.x / (orthographicSize * Aspect());
        ndcY = view.y / orthographicSize;
    } else {
        // Points behind the camera come out mirrored, with a negative z to tell them apart.
        const float f = 1.0f / std::tan(fieldOfView * 0.5f * Mathf::kDeg2Rad);
        const float z = SafeDepth(view.z);
        ndcX = view.x * f / Aspect() / z;
        ndcY = view.y * f / z;
    }
    // With a 90 degree field of view on an 800 by 400 screen, view point (1, 0, 2) has ndc x 1 / 2
    // / 2 = 0.25 and lands on pixel (500, 200). The z returned is the true depth, not the one
    // SafeDepth adjusted.
    return {(ndcX + 1.0f) * 0.5f * static_cast<float>(PixelWidth()),
            (ndcY + 1.0f) * 0.5f * static_cast<float>(PixelHeight()), view.z};
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    const float w = static_cast<float>(PixelWidth() > 0 ? PixelWidth() : 1);
    const float h = static_cast<float>(PixelHeight() > 0 ? PixelHeight() : 1);
    const float ndcX = screen.x / w * 2.0f - 1.0f;
    const float ndcY = screen.y / h * 2.0f - 1.0f;
    Vector3 view;
    if (orthographic) {
        view = {ndcX * orthographicSize * Aspect(), ndcY * orthographicSize, screen.z};
    } else {
        const float tanHalf = std::tan(fieldOfView * 0.5f * Mathf::kDeg2Rad);
        // The visible half-height grows with depth as tanHalf * z. Pixel x 500 of 800 at depth 2,
        // with a 90 degree view and aspect 2, goes back to view x 0.25 * 1 * 2 * 2 = 1.
        view = {ndcX * tanHalf * Aspect() * screen.z, ndcY * tanHalf * screen.z, screen.z};
    }
    return CameraToWorldMatrix().MultiplyPoint3x4(view);
}

Ray Camera::ScreenPointToRay(const Vector3& screen) const {
    const Vector3 nearPoint = ScreenToWorldPoint({screen.x, screen.y, nearClipPlane});
    if (orthographic) {
        // Orthographic rays are parallel and differ only in origin; perspective rays fan out from
        // the camera's position.
        return Ray(nearPoint, transform().Forward());
    }
    return Ray(nearPoint, nearPoint - transform().Position());
}

void Camera::OnEnable() {
    WorldSystems::Get().AddCamera(*this);
    m_listed = true;
}

void Camera::OnDisable() {
    // The flag makes a repeated disable harmless, and the list is left alone once the engine is
    // gone.
    if (m_listed) {
        m_listed = false;
        if (Engine::TryGet() != nullptr) {
            WorldSystems::Get().RemoveCamera(*this);
        }
    }
}

} // namespace dv
