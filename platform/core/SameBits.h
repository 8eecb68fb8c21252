// Bit-for-bit equality of floats, vectors and rotations, where == would take -0 for 0 and find a
// NaN unlike itself. A kept value compared this way counts as unchanged only when everything
// worked out from it would come out as the same floats. Word by word, without a library call.
#pragma once

#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"

#include <bit>
#include <cstdint>

namespace dv {

inline uint32_t FloatBits(float v) {
    return std::bit_cast<uint32_t>(v);
}

inline bool SameBits(const Vector3& a, const Vector3& b) {
    return ((FloatBits(a.x) ^ FloatBits(b.x)) | (FloatBits(a.y) ^ FloatBits(b.y)) |
            (FloatBits(a.z) ^ FloatBits(b.z))) == 0;
}

inline bool SameBits(const Quaternion& a, const Quaternion& b) {
    return ((FloatBits(a.x) ^ FloatBits(b.x)) | (FloatBits(a.y) ^ FloatBits(b.y)) |
            (FloatBits(a.z) ^ FloatBits(b.z)) | (FloatBits(a.w) ^ FloatBits(b.w))) == 0;
}

} // namespace dv
