// The velocity sampler (NavAvoidance.h). Sample runs three passes: PrepareCircles (what no
// candidate changes, once per circle), BuildPattern (the candidate directions) and
// RefineAroundBest (the adaptive search, which scores four candidates at a time in
// ScoreCandidates).
#include "platform/world/NavAvoidance.h"

#include "platform/core/Lanes.h"
#include "platform/core/Mathf.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#elif defined(__ARM_NEON) && defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace dv {

namespace {

constexpr int kMaxDivs = 32;
constexpr int kMaxRings = 4;
constexpr int kLanes = 4; // candidates scored side by side

// Four candidates at a time.
using namespace lanes;
static_assert(kLanes == 4);

F4 Sqrt(F4 v) {
#if defined(__SSE__)
    return reinterpret_cast<F4>(_mm_sqrt_ps(reinterpret_cast<__m128>(v)));
#elif defined(__ARM_NEON) && defined(__aarch64__)
    return vsqrtq_f32(v);
#else
    return F4{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}
// a < b ? a : b and a > b ? a : b, lane by lane (so a NaN in either gives b).
F4 Min(F4 a, F4 b) {
#if defined(__SSE__)
    return reinterpret_cast<F4>(_mm_min_ps(reinterpret_cast<__m128>(a), reinterpret_cast<__m128>(b)));
#else
    return a < b ? a : b;
#endif
}
F4 Max(F4 a, F4 b) {
#if defined(__SSE__)
    return reinterpret_cast<F4>(_mm_max_ps(reinterpret_cast<__m128>(a), reinterpret_cast<__m128>(b)));
#else
    return a > b ? a : b;
#endif
}

// A circle with everything that does not depend on the candidate velocity worked out, each
// value already spread over the lanes.
struct Prepared {
    F4 sx, sz;   // from the agent to the circle
    F4 c;        // |s|² - (r + r_circle)²
    F4 dpx, dpz; // direction to the circle
    F4 npx, npz; // the side to pass on
    F4 velX, velZ;
};

// Cosine and sine of a full turn / divisions (and of half that), once per division count.
struct Turn {
    float cos = 1.0f, sin = 0.0f;
    float halfCos = 1.0f, halfSin = 0.0f; // of half the angle
};
const Turn& TurnFor(int divisions) {
    static const auto kTurns = [] {
        struct Table {
            Turn turn[kMaxDivs + 1];
        } table;
        for (int n = 1; n <= kMaxDivs; ++n) {
            const float angle = (1.0f / static_cast<float>(n)) * Mathf::kPi * 2;
            table.turn[n] = {std::cos(angle), std::sin(angle), std::cos(angle * 0.5f),
                             std::sin(angle * 0.5f)};
        }
        return table;
    }();
    return kTurns.turn[divisions];
}

// What scoring a candidate reads: the circles prepared once per agent, and the agent's own terms.
struct Scoring {
    Prepared circles[NavAvoidanceSampler::kMaxCircles];
    int count = 0;
    const NavAvoidanceParams* params = nullptr;
    float wantedX = 0.0f, wantedZ = 0.0f;
    float curX = 0.0f, curZ = 0.0f;
    float invHorizon = 0.0f;
    float invMaxSpeed = 0.0f;
};

// Works out, for each circle, everything that does not depend on the candidate velocity.
// Returns how many circles were taken (at most kMaxCircles).
int PrepareCircles(const float* position, float radius, const float* wanted,
                   const NavAvoidanceCircle* circles, int circleCount, Prepared* prepared) {
    const int count = std::clamp(circleCount, 0, NavAvoidanceSampler::kMaxCircles);
    for (int i = 0; i < count; ++i) {
        const NavAvoidanceCircle& circle = circles[i];
        Prepared& p = prepared[i];
        const float dx = circle.x - position[0];
        const float dy = circle.y - position[1];
        const float dz = circle.z - position[2];
        const float inv = 1.0f / std::sqrt(dx * dx + dy * dy + dz * dz);
        const float dpx = dx * inv;
        const float dpz = dz * inv;
        const float wantDiffX = circle.wantedX - wanted[0];
        const float wantDiffZ = circle.wantedZ - wanted[1];
        // Pass on the side the other is already heading away from.
        const float area = wantDiffX * dpz - dpx * wantDiffZ;
        const bool left = area < 0.01f;
        p.dpx = Splat(dpx);
        p.dpz = Splat(dpz);
        p.npx = Splat(left ? -dpz : dpz);
        p.npz = Splat(left ? dpx : -dpx);
        p.sx = Splat(dx);
        p.sz = Splat(dz);
        const float reach = radius + circle.radius;
        p.c = Splat((dx * dx + dz * dz) - reach * reach);
        p.velX = Splat(circle.velX);
        p.velZ = Splat(circle.velZ);
    }
    return count;
}

// Penalties of the first `n` candidates of vx, vz, which hold room for n rounded up to kLanes.
// A candidate faster than `limitSqr` allows is no candidate at all: its penalty is infinite, so
// it is never picked. Detour stops scoring a candidate once it cannot beat the best so far; such
// a candidate scores higher than that best here, so the first lowest one, which is picked, is the
// same. Likewise a block of candidates none of which can come below the best of the blocks
// before it is not scored but given infinite penalties: a penalty is its distance terms plus side
// and time-to-impact terms, the side term is never negative and the time term never less than
// for no impact at all (`leastToi`), and rounding keeps that order, so such a candidate could at
// best tie, and a tie goes to the earlier one. Branch-free lanes let the compiler score several
// candidates at once.
// `kPoints`, when above zero, is `n` known when compiling, so the blocks unroll.
template <int kPoints>
void ScoreCandidates(const Scoring& s, const float* vx, const float* vz, float limitSqr, int n,
                     float* penalty) {
    if constexpr (kPoints > 0) {
        n = kPoints;
    }
    const NavAvoidanceParams& params = *s.params;
    const float curX = s.curX;
    const float curZ = s.curZ;
    const bool prune = params.weightSide >= 0.0f && params.weightToi >= 0.0f && s.invHorizon > 0.0f &&
                       std::isfinite(s.invHorizon);
    const float leastToi = params.weightToi * (1.0f / (0.1f + params.horizTime * s.invHorizon));
    float best = FLT_MAX;
    for (int base = 0; base < n; base += kLanes) {
        const F4 x = Load(vx + base);
        const F4 z = Load(vz + base);
        const F4 ddx = s.wantedX - x;
        const F4 ddz = s.wantedZ - z;
        const F4 dcx = curX - x;
        const F4 dcz = curZ - z;
        const F4 vpen = params.weightDesVel * (Sqrt(ddx * ddx + ddz * ddz) * s.invMaxSpeed);
        const F4 vcpen = params.weightCurVel * (Sqrt(dcx * dcx + dcz * dcz) * s.invMaxSpeed);
        const F4 distance = vpen + vcpen;
        const I4 lane = I4{0, 1, 2, 3} + base;
        const I4 allowed = (x * x + z * z <= limitSqr) & (lane < n);
        if (prune && !AnyLane(allowed & (distance + leastToi < best))) {
            Store(penalty + base, Splat(HUGE_VALF));
            continue;
        }
        const F4 ax = x * 2 - curX;
        const F4 az = z * 2 - curZ;
        F4 tmin = Splat(params.horizTime);
        F4 side = Splat(0.0f);
        for (int i = 0; i < s.count; ++i) {
            const Prepared& p = s.circles[i];
            // Each side is taken to do half the dodging.
            const F4 rx = ax - p.velX;
            const F4 rz = az - p.velZ;
            const F4 along = (rx * p.dpx + rz * p.dpz) * 0.5f + 0.5f;
            const F4 across = (rx * p.npx + rz * p.npz) * 2;
            const F4 nearer = Min(along, across);
            // Clamped to 0 .. 1 (NaN stays NaN).
            side += Max(Splat(0.0f), Min(Splat(1.0f), nearer));
            const F4 a = rx * rx + rz * rz;
            const F4 b = rx * p.sx + rz * p.sz;
            const F4 d = b * b - a * p.c;
            const I4 hits = (a >= 0.0001f) & (d >= 0.0f); // moving, and on a course to meet
            // Lanes that do not hit may divide by zero or take the root of a negative: whatever
            // they get is never looked at.
            const F4 inv = 1.0f / a;
            const F4 rd = Sqrt(d);
            const F4 hitMin = (b - rd) * inv;
            const F4 hitMax = (b + rd) * inv;
            // Already overlapping: the deeper, the worse.
            const F4 t = ((hitMin < 0.0f) & (hitMax > 0.0f)) ? -hitMin * 0.5f : hitMin;
            // The earlier of t and tmin where it hits (t < tmin ? t : tmin), tmin elsewhere.
            tmin = Min((hits & (t >= 0.0f)) ? t : tmin, tmin);
        }
        const F4 spen = params.weightSide * (s.count > 0 ? side / static_cast<float>(s.count) : side);
        const F4 tpen = params.weightToi * (1.0f / (0.1f + tmin * s.invHorizon));
        const F4 result = allowed ? distance + spen + tpen : Splat(HUGE_VALF);
        Store(penalty + base, result);
        for (int k = 0; k < kLanes; ++k) {
            best = result[k] < best ? result[k] : best;
        }
    }
}

constexpr int kMaxPatternPoints = kMaxDivs * kMaxRings + 1;
// Room for the most points rounded up to whole blocks of lanes.
constexpr int kMaxPoints = kMaxPatternPoints + kLanes;

// The number of points of a pattern of `divs` directions per ring and `rings` rings.
constexpr int PatternPoints(int divs, int rings) {
    return 1 + rings * (1 + (divs - 1) / 2 * 2 + ((divs & 1) == 0 ? 1 : 0));
}

// The pattern sizes of the quality settings the game uses (NavWorld.cpp): the sampler is compiled
// for each with its loops unrolled, and for any other size with `divs` and `rings` read at run
// time (the shape 0 x 0). Each does the same float operations in the same order.
template <int kDivs, int kRings> struct PatternShape {
    static constexpr int kPoints = kDivs > 0 ? PatternPoints(kDivs, kRings) : 0;
};

// The sampling pattern: the origin, then rings of directions fanning out from the wanted one, as
// (x, z) pairs of unit scale. Returns the number of points.
template <int kDivs, int kRings> int BuildPattern(const float* wanted, int divs, int rings, float* pattern) {
    if constexpr (kDivs > 0) {
        divs = kDivs;
        rings = kRings;
    }
    const Turn& turn = TurnFor(divs);
    int points = 0;
    float dirX = wanted[0];
    float dirZ = wanted[1];
    const float length = std::sqrt(dirX * dirX + dirZ * dirZ);
    if (length != 0.0f) {
        const float inv = 1.0f / length;
        dirX *= inv;
        dirZ *= inv;
    }
    const float halfX = dirX * turn.halfCos - dirZ * turn.halfSin;
    const float halfZ = dirX * turn.halfSin + dirZ * turn.halfCos;
    pattern[points * 2 + 0] = 0.0f;
    pattern[points * 2 + 1] = 0.0f;
    ++points;
    // Each step turns the right-hand point one division clockwise and the left-hand one
    // counter-clockwise, the two side by side in the lanes (x, z of the right, then of the left):
    // x·cos + z·sin, z·cos + x·(−sin), x·cos + z·(−sin), z·cos + x·sin, the same products and sums
    // as written out for each point.
    const F4 cosines = Splat(turn.cos);
    const F4 sines = F4{turn.sin, -turn.sin, -turn.sin, turn.sin};
    for (int j = 0; j < rings; ++j) {
        const float r = static_cast<float>(rings - j) / static_cast<float>(rings);
        // Every other ring is turned by half a division, so the rings interleave.
        pattern[points * 2 + 0] = (j % 2 == 0 ? dirX : halfX) * r;
        pattern[points * 2 + 1] = (j % 2 == 0 ? dirZ : halfZ) * r;
        int right = points;
        int left = points;
        ++points;
        for (int i = 1; i < divs - 1; i += 2) {
            // The right and left points: the ring's first point twice, then the pair made last.
            const F4 pair = right == left ? F4{pattern[right * 2], pattern[right * 2 + 1], pattern[right * 2],
                                               pattern[right * 2 + 1]}
                                          : Load(pattern + right * 2);
            const F4 swapped = __builtin_shufflevector(pair, pair, 1, 0, 3, 2);
            Store(pattern + points * 2, pair * cosines + swapped * sines);
            right = points;
            left = points + 1;
            points += 2;
        }
        if ((divs & 1) == 0) {
            const float* lp = pattern + left * 2;
            pattern[points * 2 + 0] = lp[0] * turn.cos - lp[1] * turn.sin;
            pattern[points * 2 + 1] = lp[0] * turn.sin + lp[1] * turn.cos;
            ++points;
        }
    }
    return points;
}

// The adaptive search: the pattern is laid around the best velocity so far, `adaptiveDepth`
// times, each time with half the spread; the lowest penalty wins each round (the first of equals).
template <int kPoints>
void RefineAroundBest(const Scoring& scoring, const float* pattern, int points, float maxSpeed,
                      float* picked) {
    if constexpr (kPoints > 0) {
        points = kPoints;
    }
    const NavAvoidanceParams& params = *scoring.params;
    float spread = maxSpeed * (1.0f - params.velBias);
    float resX = scoring.wantedX * params.velBias;
    float resZ = scoring.wantedZ * params.velBias;
    const float limit = (maxSpeed + 0.001f) * (maxSpeed + 0.001f);
    float candX[kMaxPoints];
    float candZ[kMaxPoints];
    float penalty[kMaxPoints];
    const int padded = (points + kLanes - 1) / kLanes * kLanes;
    for (int k = 0; k < params.adaptiveDepth; ++k) {
        // Four points at a time, (x, z) pairs split into the x and z of the candidates. The
        // padding past the last point is never a candidate (ScoreCandidates masks it).
        const F4 spreads = Splat(spread);
        for (int base = 0; base < padded; base += kLanes) {
            const F4 first = Load(pattern + base * 2);
            const F4 second = Load(pattern + base * 2 + kLanes);
            Store(candX + base, resX + __builtin_shufflevector(first, second, 0, 2, 4, 6) * spreads);
            Store(candZ + base, resZ + __builtin_shufflevector(first, second, 1, 3, 5, 7) * spreads);
        }
        // Faster than wanted is never a candidate: ScoreCandidates gives it no finite penalty.
        ScoreCandidates<kPoints>(scoring, candX, candZ, limit, points, penalty);
        // The first lowest penalty below FLT_MAX (a NaN never is): the lowest, four lanes at a
        // time, then the first candidate that has it.
        F4 lowest = Splat(FLT_MAX);
        for (int base = 0; base < padded; base += kLanes) {
            lowest = Min(Load(penalty + base), lowest);
        }
        float best = FLT_MAX;
        for (int lane = 0; lane < kLanes; ++lane) {
            best = lowest[lane] < best ? lowest[lane] : best;
        }
        int bestAt = -1;
        if (best < FLT_MAX) {
            for (int base = 0; base < padded; base += kLanes) {
                const int bits = LaneBits(Load(penalty + base) == best);
                if (bits != 0) {
                    bestAt = base + __builtin_ctz(static_cast<unsigned>(bits));
                    break;
                }
            }
        }
        resX = bestAt >= 0 ? candX[bestAt] : 0.0f;
        resZ = bestAt >= 0 ? candZ[bestAt] : 0.0f;
        spread *= 0.5f;
    }
    picked[0] = resX;
    picked[1] = resZ;
}

} // namespace

void NavAvoidanceSampler::Sample(const float* position, float radius, float maxSpeed, const float* current,
                                 const float* wanted, const NavAvoidanceCircle* circles, int circleCount,
                                 const NavAvoidanceParams& params, float* picked) {
    Scoring scoring;
    scoring.count = PrepareCircles(position, radius, wanted, circles, circleCount, scoring.circles);
    scoring.params = &params;
    scoring.wantedX = wanted[0];
    scoring.wantedZ = wanted[1];
    scoring.curX = current[0];
    scoring.curZ = current[1];
    scoring.invHorizon = 1.0f / params.horizTime;
    scoring.invMaxSpeed = maxSpeed > 0 ? 1.0f / maxSpeed : FLT_MAX;

    const int divs = std::clamp(params.adaptiveDivs, 1, kMaxDivs);
    const int rings = std::clamp(params.adaptiveRings, 1, kMaxRings);
    float pattern[kMaxPoints * 2];
    auto run = [&]<int kDivs, int kRings>() {
        const int points = BuildPattern<kDivs, kRings>(wanted, divs, rings, pattern);
        // Zeros past the last point, which the candidates of the last block read.
        std::fill(pattern + points * 2, pattern + (points + kLanes - 1) / kLanes * kLanes * 2, 0.0f);
        RefineAroundBest<PatternShape<kDivs, kRings>::kPoints>(scoring, pattern, points, maxSpeed, picked);
    };
    if (divs == 5 && rings == 2) {
        run.operator()<5, 2>();
    } else if (divs == 7 && rings == 2) {
        run.operator()<7, 2>();
    } else if (divs == 7 && rings == 3) {
        run.operator()<7, 3>();
    } else {
        run.operator()<0, 0>();
    }
}

} // namespace dv
