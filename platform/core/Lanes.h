// Four floats (or four 32-bit masks) side by side, in GCC / Clang vector types: SSE on x86-64,
// NEON on ARM, plain code elsewhere. The engine's and the game's per-frame loops that work four
// items at a time share these. A comparison of two F4 gives an I4 with every bit of a lane set
// where it holds and none where it does not; the mask tests below read such masks.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace dv::lanes {

using F4 = float __attribute__((vector_size(16)));
using I4 = int32_t __attribute__((vector_size(16)));

inline F4 Splat(float v) {
    return F4{v, v, v, v};
}

// Four values from memory that need not be aligned.
inline F4 Load(const float* p) {
    F4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline I4 Load(const int32_t* p) {
    I4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void Store(float* p, F4 v) {
    std::memcpy(p, &v, sizeof v);
}

// Bit k set for each lane k of `mask` that is set.
inline int LaneBits(I4 mask) {
#if defined(__SSE__)
    return _mm_movemask_ps(reinterpret_cast<__m128>(mask));
#else
    return (mask[0] != 0 ? 1 : 0) | (mask[1] != 0 ? 2 : 0) | (mask[2] != 0 ? 4 : 0) | (mask[3] != 0 ? 8 : 0);
#endif
}

inline bool AnyLane(I4 mask) {
    return LaneBits(mask) != 0;
}

inline bool AllLanes(I4 mask) {
    return LaneBits(mask) == 0xf;
}

} // namespace dv::lanes
