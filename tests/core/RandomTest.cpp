// The seeded generator: pinned sequences (so a change of algorithm shows up here first), the
// range rules the game's draws depend on, and a coarse uniformity check on a fixed seed.

#include "platform/core/Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace dv {
namespace {

// Computed with an independent implementation of splitmix64 seeding and xoshiro128**, itself
// checked against the published reference outputs.
TEST(RandomGenerator, PinnedSequences) {
    struct Case {
        uint64_t seed;
        uint32_t expected[5];
    };
    // The seeds include both ends of the 64-bit range. Zero matters because xoshiro cannot leave
    // an all-zero state, so the seeding step has to turn it into a usable one.
    const Case cases[] = {
        {0, {0xdec9045du, 0x9a089d75u, 0xab77d362u, 0xc3e16405u, 0x5c95a8dau}},
        {12345, {0x89f4befdu, 0x94e95a78u, 0x7a8293bcu, 0xf0f3ccf8u, 0x4b9122d4u}},
        {UINT64_MAX, {0x1c78f79cu, 0x94a7662au, 0x211f3ea0u, 0x243a6ba3u, 0x03a7fd33u}},
    };
    for (const Case& c : cases) {
        RandomGenerator random(c.seed);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(random.NextU32(), c.expected[i]) << "seed " << c.seed << " draw " << i;
        }
    }

    // The eight values come from one generator in a row, so this pins how many raw numbers each
    // Range call consumes as well as how they are mapped. One extra draw would shift all that
    // follow.
    RandomGenerator ranges(42);
    const int expectedRanges[] = {-75, 81, -189, -39, -8, -24, 1, -44};
    for (int expected : expectedRanges) {
        EXPECT_EQ(ranges.Range(-190, 90), expected);
    }

    RandomGenerator values(7);
    const float expectedValues[] = {0.41935053f, 0.36189470f, 0.69681579f, 0.83562469f};
    for (float expected : expectedValues) {
        EXPECT_FLOAT_EQ(values.Value(), expected);
    }
}

TEST(RandomGenerator, SameSeedSameSequence) {
    RandomGenerator a(987654321);
    RandomGenerator b(987654321);
    // A seed only one higher, to show that neighbouring seeds do not give related sequences.
    RandomGenerator other(987654322);
    int differences = 0;
    for (int i = 0; i < 1000; ++i) {
        const uint32_t value = a.NextU32();
        ASSERT_EQ(value, b.NextU32()) << "draw " << i;
        differences += value != other.NextU32() ? 1 : 0;
    }
    // Two independent 32-bit values coincide about once in four billion draws, so nearly all 1000
    // should differ and 990 is a loose bound.
    EXPECT_GT(differences, 990);

    // Seed() restarts the sequence on a used generator.
    a.Seed(5);
    RandomGenerator fresh(5);
    for (int i = 0; i < 10; ++i) {
        // Integer and float draws alternate, so the two generators stay in step only if each kind
        // consumes the same amount on both.
        EXPECT_EQ(a.Range(0, 1000), fresh.Range(0, 1000));
        EXPECT_EQ(a.Range(-1.0f, 1.0f), fresh.Range(-1.0f, 1.0f));
    }
}

TEST(RandomGenerator, IntegerRangesExcludeTheUpperBoundAndReachBothEnds) {
    struct Case {
        int min, maxExclusive;
    };
    const Case cases[] = {{0, 2}, {5, 6}, {-190, 90}, {-66, 160}, {-70, 70}, {0, 1000}, {-3, 3}, {2, 8}};
    RandomGenerator random(31337);
    for (const Case& c : cases) {
        const int span = c.maxExclusive - c.min;
        std::vector<int> hits(static_cast<size_t>(span), 0);
        // Sixty draws per possible value make missing either end practically impossible. For {5,
        // 6} the span is 1, and front and back are the same counter.
        const int draws = span * 60;
        for (int i = 0; i < draws; ++i) {
            const int value = random.Range(c.min, c.maxExclusive);
            ASSERT_GE(value, c.min) << "[" << c.min << ", " << c.maxExclusive << ")";
            ASSERT_LT(value, c.maxExclusive) << "[" << c.min << ", " << c.maxExclusive << ")";
            // Shifts the range to start at zero: for {-190, 90}, -190 lands in slot 0 and 89 in
            // slot 279, the last.
            ++hits[static_cast<size_t>(value - c.min)];
        }
        EXPECT_GT(hits.front(), 0) << "never drew " << c.min;
        EXPECT_GT(hits.back(), 0) << "never drew " << c.maxExclusive - 1;
    }

    // Spans beyond INT_MAX and the widest ones.
    const Case wide[] = {{INT_MIN, INT_MAX}, {0, INT_MAX}, {-2, INT_MAX}, {INT_MIN, 0}};
    for (const Case& c : wide) {
        for (int i = 0; i < 2000; ++i) {
            // From INT_MIN to INT_MAX the span is 2^32 - 1, which no int can hold, so the
            // generator must work it out in a wider or unsigned type. One counter per value is out
            // of the question here, so only the bounds are checked.
            const int value = random.Range(c.min, c.maxExclusive);
            ASSERT_GE(value, c.min);
            ASSERT_LT(value, c.maxExclusive);
        }
    }
}

TEST(RandomGenerator, EmptyRangesReturnMinWithoutDrawing) {
    struct IntCase {
        int min, max;
    };
    // The last pair is reversed at the extremes, where max - min would overflow an int. The
    // emptiness test must therefore compare the bounds and not subtract them.
    const IntCase intCases[] = {{5, 5}, {5, 3}, {0, 0}, {INT_MAX, INT_MIN}};
    for (const IntCase& c : intCases) {
        RandomGenerator random(99);
        // The twin never sees the range call. If both give the same next number, that call
        // consumed nothing.
        RandomGenerator twin(99);
        EXPECT_EQ(random.Range(c.min, c.max), c.min);
        EXPECT_EQ(random.NextU32(), twin.NextU32()) << "the empty range advanced the generator";
    }
    struct FloatCase {
        float min, max;
    };
    // Every ordered comparison with NaN is false, so a check for max <= min would let it through.
    // It has to count as an empty range and return min.
    const FloatCase floatCases[] = {{2.5f, 2.5f}, {3.0f, -1.0f}, {0.0f, std::nanf("")}};
    for (const FloatCase& c : floatCases) {
        RandomGenerator random(99);
        RandomGenerator twin(99);
        EXPECT_EQ(random.Range(c.min, c.max), c.min);
        EXPECT_EQ(random.NextU32(), twin.NextU32()) << "the empty range advanced the generator";
    }
}

TEST(RandomGenerator, FloatRangesStayWithinTheirBounds) {
    struct Case {
        float min, max;
    };
    // The last two are the hard ones: the width of the ±3.4e38 range overflows a float, and near
    // 1000 floats lie about 0.00006 apart, so the final range holds only some seventeen values.
    const Case cases[] = {{0.0f, 1.0f},    {-1.0f, 1.0f},       {0.1f, 0.3f},
                          {-1e30f, 1e30f}, {-3.4e38f, 3.4e38f}, {1000.0f, 1000.001f}};
    RandomGenerator random(4242);
    for (const Case& c : cases) {
        // Each starts at the opposite bound, so the first draw already replaces it.
        float lowest = c.max;
        float highest = c.min;
        for (int i = 0; i < 20000; ++i) {
            const float value = random.Range(c.min, c.max);
            ASSERT_GE(value, c.min);
            // Unlike the integer form, the upper bound itself may be returned, since rounding can
            // land on it.
            ASSERT_LE(value, c.max);
            lowest = std::fmin(lowest, value);
            highest = std::fmax(highest, value);
        }
        // Spread over the range, not stuck in a corner of it.
        const float span = c.max - c.min;
        // For ±3.4e38 the span is infinite and the limits below would be meaningless. The bounds
        // of each draw were still checked above.
        if (std::isfinite(span)) {
            EXPECT_LE(lowest, c.min + span * 0.01f);
            EXPECT_GE(highest, c.max - span * 0.01f);
        }
    }
    for (int i = 0; i < 20000; ++i) {
        const float v = random.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
}

// Chi-square over ten buckets. With nine degrees of freedom a fair generator stays below 21.7
// 99% of the time; 40 leaves a wide margin and the seed is fixed, so this cannot flake.
TEST(RandomGenerator, DrawsAreRoughlyUniform) {
    RandomGenerator random(2718281828);
    constexpr int kBuckets = 10;
    constexpr int kDraws = 100000;
    int intCounts[kBuckets] = {};
    int floatCounts[kBuckets] = {};
    for (int i = 0; i < kDraws; ++i) {
        ++intCounts[random.Range(0, kBuckets)];
        const int bucket = static_cast<int>(random.Range(0.0f, 1.0f) * kBuckets);
        // A draw of exactly 1.0 gives bucket 10, one past the end, so it is counted in the last
        // bucket.
        ++floatCounts[bucket < kBuckets ? bucket : kBuckets - 1];
    }
    const double expected = static_cast<double>(kDraws) / kBuckets;
    double intChi = 0.0;
    double floatChi = 0.0;
    for (int b = 0; b < kBuckets; ++b) {
        // Each bucket expects 10000 draws. One that got 10100 adds 100 * 100 / 10000 = 1 to the
        // sum.
        intChi += (intCounts[b] - expected) * (intCounts[b] - expected) / expected;
        floatChi += (floatCounts[b] - expected) * (floatCounts[b] - expected) / expected;
    }
    EXPECT_LT(intChi, 40.0);
    EXPECT_LT(floatChi, 40.0);
}

// A span of 3 * 2^30 is where a plain "draw % span" shows: the lowest third of the range would
// come up half the time instead of a third.
TEST(RandomGenerator, WideRangesHaveNoModuloBias) {
    RandomGenerator random(161803);
    const int min = INT_MIN;
    const int maxExclusive = 1 << 30; // min + 3 * 2^30
    // The span is three blocks of 2^30 values, and this is where the first block ends.
    const int lowThirdEnd = INT_MIN + (1 << 30);
    constexpr int kDraws = 30000;
    int lowThird = 0;
    for (int i = 0; i < kDraws; ++i) {
        lowThird += random.Range(min, maxExclusive) < lowThirdEnd ? 1 : 0;
    }
    // With 30000 draws the share strays by about 0.003 from chance alone, so 0.02 is generous,
    // while the biased share of one half would miss by far.
    EXPECT_NEAR(static_cast<double>(lowThird) / kDraws, 1.0 / 3.0, 0.02);
}

TEST(RandomGenerator, PointsInDiscsAndSpheres) {
    RandomGenerator random(77);
    Vector3 sphereSum;
    Vector3 ballSum;
    Vector2 discSum;
    constexpr int kDraws = 5000;
    for (int i = 0; i < kDraws; ++i) {
        const Vector2 disc = random.InsideUnitCircle();
        ASSERT_LE(disc.SqrMagnitude(), 1.0f);
        const Vector3 surface = random.OnUnitSphere();
        // Points on the surface are scaled to length 1 in floats, so the length is compared with a
        // small tolerance, whereas the disc and the ball have a hard limit.
        ASSERT_NEAR(surface.Magnitude(), 1.0f, 1e-5f);
        const Vector3 ball = random.InsideUnitSphere();
        ASSERT_LE(ball.SqrMagnitude(), 1.0f);
        discSum += disc;
        sphereSum += surface;
        ballSum += ball;
    }
    // Centred on the origin: a lopsided sampler drifts far beyond these.
    EXPECT_LT((discSum / kDraws).Magnitude(), 0.05f);
    // The mean of 5000 fair unit vectors typically has a length near 1 / sqrt(5000), about 0.014,
    // well under the limit.
    EXPECT_LT((sphereSum / kDraws).Magnitude(), 0.05f);
    EXPECT_LT((ballSum / kDraws).Magnitude(), 0.05f);
}

TEST(RandomGlobal, InitStateReseedsTheProgramWideGenerator) {
    Random::InitState(123);
    RandomGenerator reference(123);
    for (int i = 0; i < 20; ++i) {
        // The three kinds of draw are mixed, so the static functions must all use one shared
        // generator in the same way as a local one, or the sequences part.
        EXPECT_EQ(Random::Range(-70, 70), reference.Range(-70, 70));
        EXPECT_EQ(Random::Range(0.0f, 5.0f), reference.Range(0.0f, 5.0f));
        EXPECT_EQ(Random::Value(), reference.Value());
    }
    EXPECT_EQ(Random::Global().NextU32(), reference.NextU32());
    EXPECT_EQ(&Random::Global(), &Random::Global());

    // The generator has been used by now, so this shows that the same seed restarts it from the
    // first number.
    Random::InitState(123);
    EXPECT_EQ(Random::Global().NextU32(), RandomGenerator(123).NextU32());
}

} // namespace
} // namespace dv
