// Geometry shared by the toolkit's files (not for game code): matrices into UI camera units,
// their 2D part, and rectangles.
#pragma once

#include "platform/core/Matrix4x4.h"
#include "platform/core/Transform.h"
#include "platform/render/Batch2D.h"

#include <algorithm>

namespace dv::uigeom {

// The 2D part of a matrix: what it does to points with z = 0, dropping the depth (the UI camera
// is orthographic, so depth does not move a point on screen).
inline Transform2D To2D(const Matrix4x4& m) {
    return {m(0, 0), m(1, 0), m(0, 1), m(1, 1), m(0, 3), m(1, 3)};
}

// Axis-aligned bounds of a rectangle's four corners under `m` (x and y).
inline Rect2D Bounds(const Matrix4x4& m, const Rect2D& r) {
    const Vector3 corners[4] = {
        m.MultiplyPoint3x4({r.x, r.y, 0.0f}), m.MultiplyPoint3x4({r.Right(), r.y, 0.0f}),
        m.MultiplyPoint3x4({r.x, r.Top(), 0.0f}), m.MultiplyPoint3x4({r.Right(), r.Top(), 0.0f})};
    float x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
    for (const Vector3& c : corners) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

inline Rect2D Intersect(const Rect2D& a, const Rect2D& b) {
    const float x0 = std::max(a.x, b.x);
    const float y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.Right(), b.Right());
    const float y1 = std::min(a.Top(), b.Top());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// The smallest rectangle holding both.
inline Rect2D Union(const Rect2D& a, const Rect2D& b) {
    const float x0 = std::min(a.x, b.x);
    const float y0 = std::min(a.y, b.y);
    const float x1 = std::max(a.Right(), b.Right());
    const float y1 = std::max(a.Top(), b.Top());
    return {x0, y0, x1 - x0, y1 - y0};
}

inline bool Contains(const Rect2D& r, float x, float y) {
    return x >= r.x && x <= r.Right() && y >= r.y && y <= r.Top();
}

// From `t`'s local space into the space of `frame` (camera units when `frame` is a UI camera's
// transform); world space when `frame` is null.
inline Matrix4x4 LocalTo(const Transform* frame, const Transform& t) {
    return frame != nullptr ? frame->WorldToLocalMatrix() * t.LocalToWorldMatrix() : t.LocalToWorldMatrix();
}

} // namespace dv::uigeom
