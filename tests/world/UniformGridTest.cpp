// The uniform grids against testing every item: the nearest-neighbour search of PointGrid and
// the pair and overlap questions of BoxGrid, with clusters, far-flung items and cells spanned.
#include "platform/world/UniformGrid.h"

#include "platform/core/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Point {
    float x, z;
};

// A dense cluster, a sparse spread, and, with `farOut`, a few points very far away.
std::vector<Point> MakePoints(int count, bool farOut) {
    std::vector<Point> points;
    for (int i = 0; i < count; ++i) {
        const float spread = i % 2 == 0 ? 4.0f : 60.0f;
        points.push_back({dv::Random::Range(-spread, spread), dv::Random::Range(-spread, spread)});
    }
    if (farOut) {
        points.push_back({5000.0f, -3000.0f});
        points.push_back({-40000.0f, 100.0f});
    }
    return points;
}

TEST(UniformGridTest, PointSearchFindsTheNearestWithinRangeLikeTestingEveryPoint) {
    struct Case {
        const char* name;
        float cell;
        int count;
        bool farOut;
        size_t nearest; // how many nearest to keep
        float range;
    };
    const Case cases[] = {
        {"crowd, four nearest", 1.5f, 800, false, 4, 5.4f},
        {"tiny cells", 0.25f, 300, false, 8, 3.0f},
        {"cells wider than the range", 16.0f, 500, false, 4, 2.0f},
        {"far-flung points grow the cells", 1.0f, 400, true, 6, 10.0f},
    };
    dv::Random::InitState(3);
    dv::PointGrid grid;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Point> points = MakePoints(c.count, c.farOut);
        grid.Begin(c.cell);
        for (size_t i = 0; i < points.size(); ++i) {
            grid.Add(points[i].x, points[i].z, static_cast<uint32_t>(i));
        }
        grid.Add(NAN, 0.0f, 99999); // left out
        grid.Finish();
        ASSERT_EQ(grid.Size(), points.size());
        for (size_t q = 0; q < points.size(); q += 3) {
            const Point& p = points[q];
            auto distanceSqr = [&](size_t j) {
                const float dx = points[j].x - p.x;
                const float dz = points[j].z - p.z;
                return dx * dx + dz * dz;
            };
            auto before = [&](size_t a, size_t b) {
                return distanceSqr(a) < distanceSqr(b) || (distanceSqr(a) == distanceSqr(b) && a < b);
            };
            std::vector<size_t> expected;
            for (size_t j = 0; j < points.size(); ++j) {
                if (j != q && distanceSqr(j) <= c.range * c.range) {
                    expected.push_back(j);
                }
            }
            std::sort(expected.begin(), expected.end(), before);
            expected.resize(std::min(expected.size(), c.nearest));

            std::vector<size_t> kept;
            std::set<size_t> seen;
            grid.Search(
                p.x, p.z, c.range,
                [&](const dv::PointGrid::Item& item) {
                    EXPECT_TRUE(seen.insert(item.id).second) << "reported twice: " << item.id;
                    if (item.id == q || distanceSqr(item.id) > c.range * c.range) {
                        return;
                    }
                    kept.insert(std::upper_bound(kept.begin(), kept.end(), item.id, before), item.id);
                    if (kept.size() > c.nearest) {
                        kept.pop_back();
                    }
                },
                [&] {
                    return kept.size() == c.nearest ? distanceSqr(kept.back())
                                                    : std::numeric_limits<float>::infinity();
                });
            EXPECT_EQ(kept, expected) << "query " << q;
        }
    }
}

struct Box {
    float minX, minZ, maxX, maxZ;
    bool Overlaps(const Box& o) const {
        return minX <= o.maxX && o.minX <= maxX && minZ <= o.maxZ && o.minZ <= maxZ;
    }
};

std::vector<Box> MakeBoxes(int count, float smallest, float largest) {
    std::vector<Box> boxes;
    for (int i = 0; i < count; ++i) {
        const float x = dv::Random::Range(-20.0f, 20.0f);
        const float z = dv::Random::Range(-20.0f, 20.0f);
        const float w = dv::Random::Range(smallest, largest);
        const float d = dv::Random::Range(smallest, largest);
        boxes.push_back({x, z, x + w, z + d});
    }
    boxes.push_back({99999.0f, 99999.0f, 99999.5f, 99999.5f}); // far out, sharing edge cells
    boxes.push_back({99999.2f, 99999.2f, 100000.0f, 100000.0f});
    boxes.push_back({-1e30f, 0.0f, -1e30f, 0.5f});
    return boxes;
}

using Pairs = std::set<std::pair<uint32_t, uint32_t>>;

// Pairs whose boxes share a cell, as the grid must give them: any two that overlap are among them.
Pairs OverlappingPairs(const std::vector<Box>& boxes) {
    Pairs pairs;
    for (uint32_t i = 0; i < boxes.size(); ++i) {
        for (uint32_t j = i + 1; j < boxes.size(); ++j) {
            if (boxes[i].Overlaps(boxes[j])) {
                pairs.emplace(i, j);
            }
        }
    }
    return pairs;
}

TEST(UniformGridTest, BoxGridReportsEveryOverlappingPairOnce) {
    dv::Random::InitState(5);
    struct Case {
        const char* name;
        float cell;
        float smallest, largest;
        bool byCentre;        // items no wider than a cell, entered once at their centre
        bool atPoint = false; // ... through AddAt rather than a rect of one cell
    };
    const Case cases[] = {
        {"boxes over several cells", 1.0f, 0.2f, 3.0f, false},
        {"boxes within a cell, by centre", 2.0f, 0.2f, 2.0f, true},
        {"boxes within a cell, at their centre point", 2.0f, 0.2f, 2.0f, true, true},
        {"boxes much bigger than the cells", 0.5f, 2.0f, 6.0f, false},
    };
    dv::BoxGrid grid;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Box> boxes = MakeBoxes(700, c.smallest, c.largest);
        grid.Begin(c.cell);
        for (uint32_t i = 0; i < boxes.size(); ++i) {
            const Box& b = boxes[i];
            if (c.byCentre) {
                const float x = (b.minX + b.maxX) * 0.5f;
                const float z = (b.minZ + b.maxZ) * 0.5f;
                if (c.atPoint) {
                    grid.AddAt(i, x, z);
                } else {
                    grid.Add(i, grid.CellsOf(x, z, x, z));
                }
            } else {
                grid.Add(i, grid.CellsOf(b.minX, b.minZ, b.maxX, b.maxZ));
            }
        }
        grid.Finish();
        Pairs found;
        std::vector<std::pair<uint32_t, uint32_t>> reported;
        auto collect = [&](uint32_t a, uint32_t b) {
            EXPECT_LT(a, b) << "the entry added first comes first";
            reported.emplace_back(a, b);
            if (boxes[a].Overlaps(boxes[b])) {
                found.emplace(a, b);
            }
        };
        if (c.byCentre) {
            grid.ForEachNearPair(collect);
        } else {
            grid.ForEachPair(collect);
        }
        EXPECT_EQ(found, OverlappingPairs(boxes));
        EXPECT_EQ(Pairs(reported.begin(), reported.end()).size(), reported.size()) << "a pair reported twice";

        if (!c.byCentre) {
            // A box asking the grid meets each box it overlaps exactly once.
            for (int q = 0; q < 40; ++q) {
                const Box& probe = boxes[static_cast<size_t>(q)];
                std::vector<uint32_t> met;
                grid.ForEachTouching(grid.CellsOf(probe.minX, probe.minZ, probe.maxX, probe.maxZ),
                                     [&](uint32_t id) { met.push_back(id); });
                std::set<uint32_t> metOverlapping;
                for (uint32_t id : met) {
                    if (boxes[id].Overlaps(probe)) {
                        metOverlapping.insert(id);
                    }
                }
                std::set<uint32_t> expected;
                for (uint32_t j = 0; j < boxes.size(); ++j) {
                    if (boxes[j].Overlaps(probe)) {
                        expected.insert(j);
                    }
                }
                EXPECT_EQ(metOverlapping, expected);
                EXPECT_EQ(std::set<uint32_t>(met.begin(), met.end()).size(), met.size()) << "met twice";
            }
        }
    }
}

// Boxes in groups, as collision layers: pairs and questions give exactly the overlapping boxes
// whose groups meet, never a pair that does not meet, and a bucket of boxes of other groups does
// not hide a box that meets. A group of boxes that meets nothing of its own kind (a crowd's
// members) stands next to one that meets itself.
TEST(UniformGridTest, BoxGridPairsOnlyGroupsThatMeet) {
    dv::Random::InitState(9);
    // Group i meets the groups of bit i of kMeets[j]: 0 meets 1 and 3, 1 meets 0, 2 meets itself
    // and 3, 3 meets 0 and 2.
    constexpr uint32_t kMeets[4] = {0b1010u, 0b0001u, 0b1100u, 0b0101u};
    struct Case {
        const char* name;
        float cell;
        float smallest, largest;
        bool byCentre;
    };
    const Case cases[] = {
        {"boxes over several cells", 1.0f, 0.2f, 3.0f, false},
        {"boxes within a cell, by centre", 2.0f, 0.2f, 2.0f, true},
    };
    dv::BoxGrid grid;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Box> boxes = MakeBoxes(900, c.smallest, c.largest);
        std::vector<int> group(boxes.size());
        grid.Begin(c.cell);
        for (uint32_t i = 0; i < boxes.size(); ++i) {
            const Box& b = boxes[i];
            group[i] = dv::Random::Range(0, 4);
            const uint32_t bit = 1u << group[i];
            const uint32_t meets = kMeets[group[i]];
            if (c.byCentre) {
                const float x = (b.minX + b.maxX) * 0.5f;
                const float z = (b.minZ + b.maxZ) * 0.5f;
                grid.Add(i, grid.CellsOf(x, z, x, z), bit, meets);
            } else {
                grid.Add(i, grid.CellsOf(b.minX, b.minZ, b.maxX, b.maxZ), bit, meets);
            }
        }
        grid.Finish();
        auto meet = [&](uint32_t a, uint32_t b) { return (kMeets[group[a]] & (1u << group[b])) != 0; };
        Pairs expected;
        for (const auto& pair : OverlappingPairs(boxes)) {
            if (meet(pair.first, pair.second)) {
                expected.insert(pair);
            }
        }
        ASSERT_FALSE(expected.empty());
        Pairs found;
        size_t reported = 0;
        auto collect = [&](uint32_t a, uint32_t b) {
            ++reported;
            EXPECT_TRUE(meet(a, b)) << a << " and " << b << " do not meet";
            if (boxes[a].Overlaps(boxes[b])) {
                found.emplace(a, b);
            }
        };
        if (c.byCentre) {
            grid.ForEachNearPair(collect);
        } else {
            grid.ForEachPair(collect);
        }
        EXPECT_EQ(found, expected);
        EXPECT_GE(reported, found.size());

        if (!c.byCentre) {
            for (int q = 0; q < 40; ++q) {
                const Box& probe = boxes[static_cast<size_t>(q)];
                const uint32_t meets = kMeets[q % 4];
                std::set<uint32_t> met;
                grid.ForEachTouching(grid.CellsOf(probe.minX, probe.minZ, probe.maxX, probe.maxZ), meets,
                                     [&](uint32_t id) {
                                         EXPECT_NE(meets & (1u << group[id]), 0u) << "met " << id;
                                         if (boxes[id].Overlaps(probe)) {
                                             met.insert(id);
                                         }
                                     });
                std::set<uint32_t> wanted;
                for (uint32_t j = 0; j < boxes.size(); ++j) {
                    if (boxes[j].Overlaps(probe) && (meets & (1u << group[j])) != 0) {
                        wanted.insert(j);
                    }
                }
                EXPECT_EQ(met, wanted) << "query " << q;
            }
        }
    }
}

// Everything a grid tells, in the order it tells it: visits of searches around some points, and
// the pairs of a box grid.
struct Answers {
    std::vector<uint32_t> visits;
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    bool operator==(const Answers&) const = default;
};

// The grids keep their arrays from one rebuild to the next (a world of steady size allocates
// nothing): what they held before must never show in what they answer after a rebuild.
TEST(UniformGridTest, RebuildsGiveTheSameAnswersInAddOrderWhateverTheGridsHeldBefore) {
    // Enough items that many share a cell.
    dv::Random::InitState(11);
    const std::vector<Point> points = MakePoints(6000, true);
    const std::vector<Box> boxes = MakeBoxes(5000, 0.2f, 3.0f);
    auto answers = [&](dv::PointGrid& points2, dv::BoxGrid& grid) {
        Answers out;
        points2.Begin(1.0f);
        for (uint32_t i = 0; i < points.size(); ++i) {
            points2.Add(points[i].x, points[i].z, i);
        }
        points2.Finish();
        EXPECT_EQ(points2.Size(), points.size());
        // The grid's cells start at the lowest coordinates of its points.
        float minX = points[0].x, minZ = points[0].z;
        for (const Point& p : points) {
            minX = std::min(minX, p.x);
            minZ = std::min(minZ, p.z);
        }
        const float inv = 1.0f / points2.CellSize();
        auto cellOf = [&](uint32_t id) {
            return std::make_pair(static_cast<int>((points[id].x - minX) * inv),
                                  static_cast<int>((points[id].z - minZ) * inv));
        };
        for (size_t q = 0; q < 60; ++q) {
            const Point& p = points[q * 97];
            std::vector<uint32_t> visits;
            points2.Search(
                p.x, p.z, 3.0f, [&](const dv::PointGrid::Item& item) { visits.push_back(item.id); },
                [] { return std::numeric_limits<float>::infinity(); });
            // A cell's points are visited together: each such run must keep the add order.
            for (size_t k = 1; k < visits.size(); ++k) {
                if (cellOf(visits[k - 1]) == cellOf(visits[k])) {
                    EXPECT_LT(visits[k - 1], visits[k]) << "a cell holds its points in add order";
                }
            }
            out.visits.insert(out.visits.end(), visits.begin(), visits.end());
        }
        grid.Begin(1.0f);
        for (uint32_t i = 0; i < boxes.size(); ++i) {
            const Box& b = boxes[i];
            grid.Add(i, grid.CellsOf(b.minX, b.minZ, b.maxX, b.maxZ));
        }
        grid.Finish();
        grid.ForEachPair([&](uint32_t a, uint32_t b) { out.pairs.emplace_back(a, b); });
        for (size_t q = 0; q < 60; ++q) {
            const Box& b = boxes[q * 83];
            std::vector<uint32_t> met;
            const dv::BoxGrid::CellRect cell = grid.CellsOf(b.minX, b.minZ, b.minX, b.minZ);
            grid.ForEachTouching(cell, [&](uint32_t id) { met.push_back(id); });
            EXPECT_TRUE(std::is_sorted(met.begin(), met.end())) << "a cell holds its boxes in add order";
        }
        return out;
    };
    dv::PointGrid freshPoints;
    dv::BoxGrid freshBoxes;
    const Answers fresh = answers(freshPoints, freshBoxes);
    EXPECT_FALSE(fresh.visits.empty());
    EXPECT_FALSE(fresh.pairs.empty());

    // Grids that held something else first: more items, in other cells, of other sizes.
    struct Before {
        const char* name;
        float cell;
        int count;
    };
    const Before befores[] = {{"more items in finer cells", 0.25f, 9000}, {"a few in wide cells", 8.0f, 50}};
    for (const Before& before : befores) {
        SCOPED_TRACE(before.name);
        dv::PointGrid reusedPoints;
        dv::BoxGrid reusedBoxes;
        reusedPoints.Begin(before.cell);
        for (const Point& p : MakePoints(before.count, false)) {
            reusedPoints.Add(p.x + 7.0f, p.z - 3.0f, 12345);
        }
        reusedPoints.Finish();
        reusedBoxes.Begin(before.cell);
        for (const Box& b : MakeBoxes(before.count, 0.5f, 4.0f)) {
            reusedBoxes.Add(54321, reusedBoxes.CellsOf(b.minX, b.minZ, b.maxX, b.maxZ));
        }
        reusedBoxes.Finish();
        EXPECT_TRUE(answers(reusedPoints, reusedBoxes) == fresh);
    }
}

// A point grid rebuilt with as many points as before starts from the order it sorted them into
// last time. Rebuilt in turn from each of these sets, of one size, it must answer as a grid that
// never held anything: the same items, in the same order, cell by cell.
TEST(UniformGridTest, PointGridRebuiltWithAsManyPointsAnswersAsAFreshOne) {
    dv::Random::InitState(5);
    const std::vector<Point> start = MakePoints(500, false);
    using Change = std::vector<Point> (*)(const std::vector<Point>&);
    struct Case {
        const char* name;
        Change change;
    };
    const Case cases[] = {
        {"each point nudged, a few into the next cell",
         [](const std::vector<Point>& points) {
             std::vector<Point> out = points;
             for (Point& p : out) {
                 p.x += dv::Random::Range(-0.3f, 0.3f);
                 p.z += dv::Random::Range(-0.3f, 0.3f);
             }
             return out;
         }},
        {"a few points cross the whole set",
         [](const std::vector<Point>& points) {
             std::vector<Point> out = points;
             for (size_t i = 0; i < out.size(); i += 97) {
                 out[i] = {-out[i].x, -out[i].z};
             }
             return out;
         }},
        {"the points change places in the list",
         [](const std::vector<Point>& points) { return std::vector<Point>(points.rbegin(), points.rend()); }},
        {"many on one spot, in cells shared by many",
         [](const std::vector<Point>& points) {
             std::vector<Point> out = points;
             for (size_t i = 0; i < out.size(); i += 2) {
                 out[i] = {0.5f, 0.5f};
             }
             return out;
         }},
        {"spread out, so the cells grow",
         [](const std::vector<Point>& points) {
             std::vector<Point> out = points;
             for (Point& p : out) {
                 p = {p.x * 40.0f, p.z * 40.0f};
             }
             return out;
         }},
        {"back where they began", [](const std::vector<Point>&) { return std::vector<Point>(); }},
    };
    auto build = [](dv::PointGrid& grid, const std::vector<Point>& points) {
        grid.Begin(1.0f);
        for (uint32_t i = 0; i < points.size(); ++i) {
            grid.Add(points[i].x, points[i].z, i);
        }
        grid.Finish();
    };
    auto visits = [](const dv::PointGrid& grid, const std::vector<Point>& points) {
        std::vector<uint32_t> out;
        for (size_t q = 0; q < points.size(); q += 7) {
            grid.Search(
                points[q].x, points[q].z, 4.0f,
                [&](const dv::PointGrid::Item& item) { out.push_back(item.id); },
                [] { return std::numeric_limits<float>::infinity(); });
            out.push_back(0xffffffffu);
        }
        return out;
    };
    auto expectAsFresh = [&](const dv::PointGrid& reused, const std::vector<Point>& points) {
        dv::PointGrid fresh;
        build(fresh, points);
        ASSERT_EQ(reused.Size(), fresh.Size());
        EXPECT_EQ(reused.CellSize(), fresh.CellSize());
        const std::vector<uint32_t> expected = visits(fresh, points);
        EXPECT_EQ(visits(reused, points), expected);
    };
    // One grid through every change in turn, and each change alone from a grid that has just
    // been built (a grid whose insertion ran out of moves skips it for a while after).
    dv::PointGrid reused;
    build(reused, start);
    std::vector<Point> points = start;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Point> before = points;
        points = c.change(points);
        if (points.empty()) {
            points = start;
        }
        build(reused, points);
        expectAsFresh(reused, points);
        dv::PointGrid alone;
        build(alone, before);
        build(alone, points);
        expectAsFresh(alone, points);
    }
    // After a build that reorders too much for insertion, nudged builds skip it and then try it
    // again; every one of them answers as a fresh grid.
    dv::PointGrid rested;
    build(rested, start);
    points = std::vector<Point>(start.rbegin(), start.rend());
    build(rested, points);
    expectAsFresh(rested, points);
    for (int b = 0; b < 40; ++b) {
        SCOPED_TRACE("nudged build " + std::to_string(b));
        points = cases[0].change(points);
        build(rested, points);
        expectAsFresh(rested, points);
    }
}

} // namespace
