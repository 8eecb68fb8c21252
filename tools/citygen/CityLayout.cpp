#include "tools/citygen/CityLayout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

namespace citygen {

namespace {

// SplitMix64: tiny, fast and the same everywhere, which is all a layout needs.
class Rng {
public:
    explicit Rng(uint64_t seed) : m_state(seed) {}
    uint64_t Next() {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // [0, 1)
    double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }
    // [0, n)
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
    bool Chance(double p) { return Unit() < p; }
    template <class T> void Shuffle(std::vector<T>& v) {
        for (size_t i = v.size(); i > 1; --i) {
            std::swap(v[i - 1], v[static_cast<size_t>(Below(static_cast<int>(i)))]);
        }
    }

private:
    uint64_t m_state;
};

// Rounds to a multiple of `step` (0.5, 0.1, 0.01, ...) by dividing, so that the result is the
// double nearest the decimal and prints as it.
double RoundTo(double v, double step) {
    const double inverse = std::round(1.0 / step);
    return std::round(v * inverse) / inverse;
}

std::string Numbered(const char* prefix, int a) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s_%02d", prefix, a);
    return buf;
}

std::string Numbered(const char* prefix, int a, int b) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s_%d_%d", prefix, a, b);
    return buf;
}

// Street lines from `first` to `last`, `intervals` gaps of varied width, on whole units.
std::vector<double> MakeLines(Rng& rng, double first, double last, int intervals) {
    std::vector<double> weights;
    double total = 0;
    for (int i = 0; i < intervals; ++i) {
        weights.push_back(rng.Range(0.8, 1.2));
        total += weights.back();
    }
    std::vector<double> lines{first};
    double sum = 0;
    for (int i = 0; i < intervals - 1; ++i) {
        sum += weights[static_cast<size_t>(i)];
        lines.push_back(std::round(first + (last - first) * sum / total));
    }
    lines.push_back(last);
    return lines;
}

// Facades in warm and cool pastels, bright enough to stand apart from the street and from each
// other under the sun and in the shade.
constexpr std::array<Rgb, 7> kFacades{{
    {0.56, 0.52, 0.64}, // lilac
    {0.80, 0.56, 0.42}, // terracotta
    {0.46, 0.60, 0.70}, // steel blue
    {0.86, 0.78, 0.58}, // sand
    {0.56, 0.68, 0.52}, // sage
    {0.74, 0.40, 0.34}, // brick
    {0.52, 0.53, 0.58}, // concrete
}};

Rgb FacadeColor(Rng& rng) {
    Rgb c = kFacades[static_cast<size_t>(rng.Below(static_cast<int>(kFacades.size())))];
    const double jitter = rng.Range(-0.03, 0.03);
    c.r = RoundTo(c.r + jitter, 0.001);
    c.g = RoundTo(c.g + jitter, 0.001);
    c.b = RoundTo(c.b + jitter, 0.001);
    return c;
}

double BuildingHeight(Rng& rng) {
    // Mostly mid-rise, with the odd tower that the see-through camera has to look past.
    return RoundTo(rng.Chance(0.15) ? rng.Range(34.0, 54.0) : rng.Range(7.0, 28.0), 0.5);
}

void FillWithBuildings(Rng& rng, Block& block, int parts) {
    const Rect& r = block.rect;
    std::vector<Rect> lots;
    if (parts == 1) {
        lots.push_back(r);
    } else if (parts == 2) {
        const double f = rng.Range(0.4, 0.6);
        if (r.Width() >= r.Depth()) {
            const double cut = RoundTo(r.x0 + r.Width() * f, 0.5);
            lots.push_back({r.x0, r.z0, cut, r.z1});
            lots.push_back({cut, r.z0, r.x1, r.z1});
        } else {
            const double cut = RoundTo(r.z0 + r.Depth() * f, 0.5);
            lots.push_back({r.x0, r.z0, r.x1, cut});
            lots.push_back({r.x0, cut, r.x1, r.z1});
        }
    } else {
        const double cx = RoundTo(r.x0 + r.Width() * rng.Range(0.4, 0.6), 0.5);
        const double cz = RoundTo(r.z0 + r.Depth() * rng.Range(0.4, 0.6), 0.5);
        lots.push_back({r.x0, r.z0, cx, cz});
        lots.push_back({cx, r.z0, r.x1, cz});
        lots.push_back({r.x0, cz, cx, r.z1});
        lots.push_back({cx, cz, r.x1, r.z1});
    }
    int n = 0;
    for (const Rect& lot : lots) {
        Solid b;
        b.name = "Building" + block.name.substr(5) + "_" + std::to_string(n++);
        b.footprint = lot;
        b.height = BuildingHeight(rng);
        b.color = FacadeColor(rng);
        block.buildings.push_back(std::move(b));
    }
}

void PlantPark(Rng& rng, Block& block) {
    const Rect inner = block.rect.Expanded(-4.0);
    const int columns = std::max(1, static_cast<int>(inner.Width() / 9.0));
    const int rows = std::max(1, static_cast<int>(inner.Depth() / 9.0));
    int n = 0;
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            if (rng.Chance(0.35)) {
                continue; // clearings
            }
            const double x = inner.x0 + inner.Width() * (i + 0.5) / columns + rng.Range(-2.0, 2.0);
            const double z = inner.z0 + inner.Depth() * (j + 0.5) / rows + rng.Range(-2.0, 2.0);
            Solid trunk;
            trunk.name = "Tree_" + std::to_string(n++);
            trunk.footprint = {RoundTo(x, 0.1) - 0.4, RoundTo(z, 0.1) - 0.4, RoundTo(x, 0.1) + 0.4,
                               RoundTo(z, 0.1) + 0.4};
            trunk.height = 2.6;
            trunk.color = {0.42, 0.30, 0.20};
            block.props.push_back(std::move(trunk));
        }
    }
}

void BuildSquare(Block& block) {
    Solid fountain;
    fountain.name = "Fountain";
    const double cx = RoundTo(block.rect.CenterX(), 0.5);
    const double cz = RoundTo(block.rect.CenterZ(), 0.5);
    fountain.footprint = {cx - 3.5, cz - 3.5, cx + 3.5, cz + 3.5};
    fountain.height = 1.0;
    fountain.color = {0.62, 0.64, 0.68};
    block.props.push_back(std::move(fountain));
}

// Lots along one side of the ring road, `along` the x axis or the z axis.
void AddOutskirtRow(Rng& rng, std::vector<Solid>& out, bool alongX, double from, double to, double c0,
                    double c1) {
    double at = from;
    while (at < to - 0.5) {
        double len = RoundTo(rng.Range(18.0, 36.0), 0.5);
        if (to - (at + len) < 14.0) {
            len = to - at; // no sliver at the end of the row
        }
        Solid b;
        b.name = Numbered("Outskirt", static_cast<int>(out.size()));
        b.footprint = alongX ? Rect{at, c0, at + len, c1} : Rect{c0, at, c1, at + len};
        b.height = RoundTo(rng.Range(12.0, 50.0), 0.5);
        b.color = FacadeColor(rng);
        out.push_back(std::move(b));
        at += len;
    }
}

struct Corner {
    int a, b; // x line index, z line index
};

// A loop round the blocks between x lines a0..a1 and z lines b0..b1, with an entry point on a
// street leading into it.
Route MakeRoute(Rng& rng, const CityLayout& city, std::string name, int a0, int b0, int a1, int b1) {
    std::vector<Corner> loop;
    for (int a = a0; a < a1; ++a) {
        loop.push_back({a, b0});
    }
    for (int b = b0; b < b1; ++b) {
        loop.push_back({a1, b});
    }
    for (int a = a1; a > a0; --a) {
        loop.push_back({a, b1});
    }
    for (int b = b1; b > b0; --b) {
        loop.push_back({a0, b});
    }
    if (rng.Chance(0.5)) {
        std::reverse(loop.begin(), loop.end());
    }
    const int lastA = static_cast<int>(city.xLines.size()) - 1;
    const int lastB = static_cast<int>(city.zLines.size()) - 1;

    // Start at a corner that has a street leading away from the loop; the entry point lies
    // halfway along that street to the next crossing.
    struct Start {
        size_t index;
        Corner outside;
    };
    std::vector<Start> starts;
    for (size_t i = 0; i < loop.size(); ++i) {
        const Corner c = loop[i];
        const bool cornerA = c.a == a0 || c.a == a1;
        const bool cornerB = c.b == b0 || c.b == b1;
        if (!cornerA || !cornerB) {
            continue;
        }
        const int outA = c.a == a0 ? c.a - 1 : c.a + 1;
        const int outB = c.b == b0 ? c.b - 1 : c.b + 1;
        if (outA >= 0 && outA <= lastA) {
            starts.push_back({i, {outA, c.b}});
        }
        if (outB >= 0 && outB <= lastB) {
            starts.push_back({i, {c.a, outB}});
        }
    }
    const Start start = starts[static_cast<size_t>(rng.Below(static_cast<int>(starts.size())))];
    std::rotate(loop.begin(), loop.begin() + static_cast<long>(start.index), loop.end());

    auto at = [&](Corner c) {
        return std::pair<double, double>{city.xLines[static_cast<size_t>(c.a)],
                                         city.zLines[static_cast<size_t>(c.b)]};
    };
    Route route;
    route.name = std::move(name);
    const auto [sx, sz] = at(loop.front());
    const auto [ox, oz] = at(start.outside);
    route.points.push_back({RoundTo(0.5 * (sx + ox), 0.5), RoundTo(0.5 * (sz + oz), 0.5), 0});
    for (size_t i = 0; i < loop.size(); ++i) {
        const auto [x0, z0] = at(loop[i]);
        const auto [x1, z1] = at(loop[(i + 1) % loop.size()]);
        route.points.push_back({x0, z0, 0});
        route.points.push_back({RoundTo(0.5 * (x0 + x1), 0.5), RoundTo(0.5 * (z0 + z1), 0.5), 0});
    }
    // Each point faces the one walked to next; the last closes the loop at point 1.
    for (size_t i = 0; i < route.points.size(); ++i) {
        const RoutePoint& next = route.points[i + 1 < route.points.size() ? i + 1 : 1];
        RoutePoint& p = route.points[i];
        double yaw = std::atan2(next.x - p.x, next.z - p.z) * 180.0 / 3.14159265358979323846;
        yaw = RoundTo(yaw, 0.01);
        p.yaw = yaw < 0 ? yaw + 360.0 : yaw;
        if (p.yaw >= 360.0) {
            p.yaw -= 360.0;
        }
    }
    return route;
}

} // namespace

CityLayout MakeCityLayout(uint64_t seed) {
    Rng rng(seed);
    CityLayout city;
    city.seed = seed;
    city.xLines = MakeLines(rng, kFirstX, kLastX, 5);
    city.zLines = MakeLines(rng, kFirstZ, kLastZ, 4);
    city.ground = Rect{kFirstX, kFirstZ, kLastX, kLastZ}.Expanded(kCorridorHalf);

    const int columns = static_cast<int>(city.xLines.size()) - 1;
    const int rows = static_cast<int>(city.zLines.size()) - 1;
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            Block block;
            block.name = Numbered("Block", i, j);
            block.rect =
                Rect{city.xLines[static_cast<size_t>(i)], city.zLines[static_cast<size_t>(j)],
                     city.xLines[static_cast<size_t>(i + 1)], city.zLines[static_cast<size_t>(j + 1)]}
                    .Expanded(-kCorridorHalf);
            city.blocks.push_back(std::move(block));
        }
    }

    // Two parks, two squares, five blocks with one big building each (the widest footprints),
    // and the rest cut into two or four buildings.
    std::vector<size_t> order(city.blocks.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    rng.Shuffle(order);
    for (size_t k = 0; k < order.size(); ++k) {
        Block& block = city.blocks[order[k]];
        if (k < 2) {
            block.kind = BlockKind::Park;
            PlantPark(rng, block);
        } else if (k < 4) {
            block.kind = BlockKind::Square;
            BuildSquare(block);
        } else {
            FillWithBuildings(rng, block, k < 9 ? 1 : (rng.Chance(0.5) ? 2 : 4));
        }
    }

    const Rect& g = city.ground;
    constexpr double kBand = 24.0;
    AddOutskirtRow(rng, city.outskirts, true, g.x0 - kBand, g.x1 + kBand, g.z0 - kBand, g.z0);
    AddOutskirtRow(rng, city.outskirts, true, g.x0 - kBand, g.x1 + kBand, g.z1, g.z1 + kBand);
    AddOutskirtRow(rng, city.outskirts, false, g.z0, g.z1, g.x0 - kBand, g.x0);
    AddOutskirtRow(rng, city.outskirts, false, g.z0, g.z1, g.x1, g.x1 + kBand);

    // One loop round every block, then loops round pairs of blocks, until there are 24.
    int n = 1;
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            city.routes.push_back(MakeRoute(rng, city, Numbered("EnemySpawner", n++), i, j, i + 1, j + 1));
        }
    }
    while (static_cast<int>(city.routes.size()) < kSpawnerCount) {
        const bool wide = rng.Chance(0.5);
        const int i = rng.Below(wide ? columns - 1 : columns);
        const int j = rng.Below(wide ? rows : rows - 1);
        city.routes.push_back(MakeRoute(rng, city, Numbered("EnemySpawner", n++), i, j, i + (wide ? 2 : 1),
                                        j + (wide ? 1 : 2)));
    }

    // The user's leader starts mid-street near the middle of the city.
    city.startX = city.xLines[static_cast<size_t>(columns / 2)];
    city.startZ = RoundTo(
        0.5 * (city.zLines[static_cast<size_t>(rows / 2 - 1)] + city.zLines[static_cast<size_t>(rows / 2)]),
        0.5);
    return city;
}

} // namespace citygen
