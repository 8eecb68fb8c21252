#include "tools/citygen/CityScene.h"

#include "platform/world/NavMeshData.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace citygen {

namespace {

using dv::OrderedJson;

// Numbers are written to the millimetre, so sums of rounded values print as short decimals.
double Clean(double v) {
    const double r = std::round(v * 1000.0) / 1000.0;
    return r == 0.0 ? 0.0 : r; // no "-0.0"
}

OrderedJson Vec(double x, double y, double z) {
    return OrderedJson::array({Clean(x), Clean(y), Clean(z)});
}

OrderedJson ColorOf(const Rgb& c) {
    return OrderedJson::array({Clean(c.r), Clean(c.g), Clean(c.b), 1.0});
}

// Mid-grey asphalt under light sidewalks, so streets read at a glance from the match camera;
// green parks and pale squares between them.
constexpr Rgb kAsphalt{0.34, 0.35, 0.39};
constexpr Rgb kPavement{0.64, 0.62, 0.58};
constexpr Rgb kLawn{0.36, 0.60, 0.30};
constexpr Rgb kPaving{0.74, 0.68, 0.56};
constexpr Rgb kCrown{0.24, 0.50, 0.24};
constexpr Rgb kWater{0.26, 0.52, 0.72};
constexpr Rgb kMarking{0.88, 0.87, 0.82};
// The sky, which is also the colour distant streets fade into.
constexpr double kSky[4] = {0.58, 0.64, 0.74, 1.0};

// Ground pieces stack by this much so each draws over the one below.
constexpr double kLift = 0.02;

OrderedJson Renderer(const char* mesh, const Rgb& color) {
    return OrderedJson{{"type", "MeshRenderer"}, {"mesh", mesh}, {"color", ColorOf(color)}};
}

// Paint on the asphalt: flat, casting no shadow, touching nothing.
OrderedJson Paint(const std::string& name, const Rect& r) {
    OrderedJson renderer = Renderer("Builtin/Plane", kMarking);
    renderer["castShadows"] = false;
    return OrderedJson{{"name", name},
                       {"position", Vec(r.CenterX(), kGroundY + kLift, r.CenterZ())},
                       {"scale", Vec(r.Width(), 1, r.Depth())},
                       {"components", OrderedJson::array({renderer})}};
}

// Road markings: a dashed line down the middle of every street between its crossings, and a
// zebra crossing over each street where a sidewalk meets it at a corner. The asphalt of a
// street is 14 wide (7 either side of its line); the sidewalks' bands run 7 to 10 from the
// crossing line.
OrderedJson Markings(const CityLayout& city) {
    constexpr double kAsphaltHalf = kCorridorHalf - kSidewalk;
    constexpr double kDash = 3.0;
    constexpr double kDashGap = 4.0;
    constexpr double kDashWidth = 0.3;
    constexpr double kStripe = 1.0;
    constexpr double kStripeGap = 1.2;
    OrderedJson marks = OrderedJson::array();
    int dashes = 0;
    int stripes = 0;
    // Dashes along a street from `from` to `to` (on its own axis) at `line` (across it).
    auto dashLine = [&](bool alongZ, double line, double from, double to) {
        for (double at = from + kDashGap * 0.5; at + kDash <= to - kDashGap * 0.5; at += kDash + kDashGap) {
            const Rect r = alongZ ? Rect{line - kDashWidth * 0.5, at, line + kDashWidth * 0.5, at + kDash}
                                  : Rect{at, line - kDashWidth * 0.5, at + kDash, line + kDashWidth * 0.5};
            marks.push_back(Paint("Dash_" + std::to_string(dashes++), r));
        }
    };
    // A crossing over a street whose line is `line`, in the band [b0, b1] along the street.
    auto zebra = [&](bool alongZ, double line, double b0, double b1) {
        const double width = 2.0 * kAsphaltHalf - 1.0;
        const int count = static_cast<int>((width + kStripeGap) / (kStripe + kStripeGap));
        const double first = line - 0.5 * (count * kStripe + (count - 1) * kStripeGap);
        for (int i = 0; i < count; ++i) {
            const double s0 = first + i * (kStripe + kStripeGap);
            const Rect r = alongZ ? Rect{s0, b0, s0 + kStripe, b1} : Rect{b0, s0, b1, s0 + kStripe};
            marks.push_back(Paint("Stripe_" + std::to_string(stripes++), r));
        }
    };
    const auto& xs = city.xLines;
    const auto& zs = city.zLines;
    for (size_t i = 0; i < xs.size(); ++i) {
        for (size_t j = 0; j < zs.size(); ++j) {
            const double x = xs[i];
            const double z = zs[j];
            // Over the street along z (line x), on either side of the cross street.
            if (j + 1 < zs.size()) {
                zebra(true, x, z + kAsphaltHalf + 0.5, z + kCorridorHalf - 0.5);
                dashLine(true, x, z + kCorridorHalf, zs[j + 1] - kCorridorHalf);
            }
            if (j > 0) {
                zebra(true, x, z - kCorridorHalf + 0.5, z - kAsphaltHalf - 0.5);
            }
            // Over the street along x (line z).
            if (i + 1 < xs.size()) {
                zebra(false, z, x + kAsphaltHalf + 0.5, x + kCorridorHalf - 0.5);
                dashLine(false, z, x + kCorridorHalf, xs[i + 1] - kCorridorHalf);
            }
            if (i > 0) {
                zebra(false, z, x - kCorridorHalf + 0.5, x - kAsphaltHalf - 0.5);
            }
        }
    }
    return OrderedJson{{"name", "Markings"}, {"children", marks}};
}

OrderedJson StaticBox() {
    return OrderedJson{{"type", "BoxCollider"}, {"isStatic", true}};
}

OrderedJson Plane(const std::string& name, const Rect& r, double y, const Rgb& color) {
    return OrderedJson{{"name", name},
                       {"position", Vec(r.CenterX(), y, r.CenterZ())},
                       {"scale", Vec(r.Width(), 1, r.Depth())},
                       {"components", OrderedJson::array({Renderer("Builtin/Plane", color)})}};
}

OrderedJson Box(const Solid& s, bool seeThrough) {
    OrderedJson components = OrderedJson::array({Renderer("Builtin/Cube", s.color), StaticBox()});
    if (seeThrough) {
        components.push_back(OrderedJson{{"type", "BuildAlphaObject"}});
    }
    return OrderedJson{
        {"name", s.name},
        {"position", Vec(s.footprint.CenterX(), kGroundY + 0.5 * s.height, s.footprint.CenterZ())},
        {"scale", Vec(s.footprint.Width(), s.height, s.footprint.Depth())},
        {"components", components}};
}

OrderedJson Tree(const Solid& trunk) {
    Solid shape = trunk;
    shape.name = "Trunk";
    OrderedJson trunkNode = Box(shape, false);
    trunkNode["position"] = Vec(0, 0.5 * trunk.height, 0);
    OrderedJson crown{{"name", "Crown"},
                      {"position", Vec(0, trunk.height + 1.3, 0)},
                      {"scale", Vec(3.2, 2.8, 3.2)},
                      {"components", OrderedJson::array({Renderer("Builtin/Cube", kCrown)})}};
    return OrderedJson{{"name", trunk.name},
                       {"position", Vec(trunk.footprint.CenterX(), kGroundY, trunk.footprint.CenterZ())},
                       {"children", OrderedJson::array({trunkNode, crown})}};
}

OrderedJson BlockNode(const Block& block) {
    OrderedJson children = OrderedJson::array();
    switch (block.kind) {
    case BlockKind::Buildings:
        for (const Solid& b : block.buildings) {
            children.push_back(Box(b, true));
        }
        break;
    case BlockKind::Park:
        children.push_back(Plane("Lawn", block.rect, kGroundY + 2 * kLift, kLawn));
        for (const Solid& t : block.props) {
            children.push_back(Tree(t));
        }
        break;
    case BlockKind::Square:
        children.push_back(Plane("Paving", block.rect, kGroundY + 2 * kLift, kPaving));
        for (const Solid& f : block.props) {
            OrderedJson fountain = Box(f, false);
            // The water's surface lies just under the basin's rim, in the basin's own units.
            fountain["children"] = OrderedJson::array(
                {OrderedJson{{"name", "Water"},
                             {"position", Vec(0, 0.45, 0)},
                             {"scale", Vec(0.85, 1, 0.85)},
                             {"components", OrderedJson::array({Renderer("Builtin/Plane", kWater)})}}});
            children.push_back(fountain);
        }
        break;
    }
    return OrderedJson{{"name", block.name}, {"children", children}};
}

// The outer 3 units of the ground plate are the ring road's outer sidewalk.
std::vector<Rect> RimStrips(const Rect& g) {
    return {{g.x0, g.z0, g.x1, g.z0 + kSidewalk},
            {g.x0, g.z1 - kSidewalk, g.x1, g.z1},
            {g.x0, g.z0 + kSidewalk, g.x0 + kSidewalk, g.z1 - kSidewalk},
            {g.x1 - kSidewalk, g.z0 + kSidewalk, g.x1, g.z1 - kSidewalk}};
}

OrderedJson SpawnerNode(const Route& route) {
    double cx = 0, cz = 0;
    for (const RoutePoint& p : route.points) {
        cx += p.x;
        cz += p.z;
    }
    cx = std::round(cx / static_cast<double>(route.points.size()));
    cz = std::round(cz / static_cast<double>(route.points.size()));
    OrderedJson roads = OrderedJson::array();
    for (size_t i = 0; i < route.points.size(); ++i) {
        const RoutePoint& p = route.points[i];
        char name[32];
        std::snprintf(name, sizeof name, "Road_%02zu", i);
        // Road points lie at ground height: civilians compare full 3D distances to them.
        roads.push_back(OrderedJson{
            {"name", name}, {"position", Vec(p.x - cx, 0, p.z - cz)}, {"rotation", Vec(0, p.yaw, 0)}});
    }
    return OrderedJson{
        {"name", route.name},
        {"position", Vec(cx, kGroundY, cz)},
        {"components", OrderedJson::array(
                           {OrderedJson{{"type", "EnemySpawner"}, {"CreateEnemyCount", kCreateEnemyCount}}})},
        {"children", roads}};
}

OrderedJson CameraNode(const CityLayout& city) {
    constexpr double kDistance = 22.0;
    constexpr double kTilt = 50.0;
    const double radians = kTilt * 3.14159265358979323846 / 180.0;
    // Posed where the rig will put it over the start, so the first frame already looks there.
    OrderedJson camera{
        {"name", "Main Camera"},
        {"components", OrderedJson::array({OrderedJson{
                           {"type", "Camera"},
                           {"fieldOfView", 60.0},
                           {"nearClipPlane", 0.3},
                           {"farClipPlane", 600.0},
                           {"isMainCamera", true},
                           {"backgroundColor", OrderedJson::array({kSky[0], kSky[1], kSky[2], kSky[3]})}}})}};
    OrderedJson rig{{"type", "CameraRig"},
                    {"distance", kDistance},
                    {"height", 0.0},
                    {"tilt", kTilt},
                    {"smoothing", false},
                    {"smoothTime", 0.3},
                    {"target", {{"ref", "StartPos_Player"}}}};
    OrderedJson proxy{{"name", "TransformProxy"},
                      {"position", Vec(city.startX, kGroundY + kDistance * std::sin(radians),
                                       city.startZ - kDistance * std::cos(radians))},
                      {"rotation", Vec(kTilt, 0, 0)},
                      {"components", OrderedJson::array({rig})},
                      {"children", OrderedJson::array({camera})}};
    return OrderedJson{{"name", "CameraManager"},
                       {"components", OrderedJson::array({OrderedJson{{"type", "CameraManager"}}})},
                       {"children", OrderedJson::array({proxy})}};
}

} // namespace

OrderedJson MakeScene(const CityLayout& city) {
    OrderedJson sidewalks = OrderedJson::array();
    for (const Block& block : city.blocks) {
        sidewalks.push_back(Plane("Sidewalk" + block.name.substr(5), block.rect.Expanded(kSidewalk),
                                  kGroundY + kLift, kPavement));
    }
    int rim = 0;
    for (const Rect& strip : RimStrips(city.ground)) {
        sidewalks.push_back(Plane("Rim_" + std::to_string(rim++), strip, kGroundY + kLift, kPavement));
    }
    OrderedJson blocks = OrderedJson::array();
    for (const Block& block : city.blocks) {
        blocks.push_back(BlockNode(block));
    }
    OrderedJson outskirts = OrderedJson::array();
    for (const Solid& b : city.outskirts) {
        outskirts.push_back(Box(b, true));
    }
    OrderedJson cityNode{
        {"name", "City"},
        {"children", OrderedJson::array({Plane("Ground", city.ground, kGroundY, kAsphalt), Markings(city),
                                         OrderedJson{{"name", "Sidewalks"}, {"children", sidewalks}},
                                         OrderedJson{{"name", "Blocks"}, {"children", blocks}},
                                         OrderedJson{{"name", "Outskirts"}, {"children", outskirts}}})}};

    OrderedJson spawners = OrderedJson::array();
    for (const Route& route : city.routes) {
        spawners.push_back(SpawnerNode(route));
    }

    OrderedJson scene;
    scene["name"] = "GameScene_1";
    scene["navMesh"] = "Nav/GameScene_1";
    scene["objects"] = OrderedJson::array({cityNode,
                                           OrderedJson{{"name", "StartPos_Player"},
                                                       {"position", Vec(city.startX, kGroundY, city.startZ)},
                                                       {"rotation", Vec(0, 180, 0)}},
                                           OrderedJson{{"name", "EnemySpawners"}, {"children", spawners}},
                                           CameraNode(city)});
    return scene;
}

dv::NavBakeInput MakeBakeInput(const CityLayout& city) {
    auto at = [](double x, double y, double z) {
        return dv::Vector3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    };
    dv::NavBakeInput input;
    input.settings.cellSize = 0.25f;
    input.settings.cellHeight = 0.2f;
    input.settings.agentRadius = 0.5f;

    const Rect& g = city.ground;
    input.boxes.push_back({at(g.x0, kGroundY - 1.0, g.z0), at(g.x1, kGroundY, g.z1), dv::NavArea::kStreet});
    // Solids reach a little below the ground so they surely cover it. The outskirts stand off
    // the plate and have nothing walkable to cover, so they stay out of the bake.
    auto addSolid = [&](const Solid& s) {
        input.boxes.push_back({at(s.footprint.x0, kGroundY - 0.5, s.footprint.z0),
                               at(s.footprint.x1, kGroundY + s.height, s.footprint.z1),
                               dv::NavArea::kNotWalkable});
    };
    auto addPaved = [&](const Rect& r) {
        input.areaVolumes.push_back(
            {at(r.x0, kGroundY - 0.5, r.z0), at(r.x1, kGroundY + 0.5, r.z1), dv::NavArea::kSquare});
    };
    for (const Block& block : city.blocks) {
        for (const Solid& b : block.buildings) {
            addSolid(b);
        }
        for (const Solid& p : block.props) {
            addSolid(p);
        }
        // Sidewalks round every block; parks and squares are paved or grassed the same way.
        addPaved(block.rect.Expanded(kSidewalk));
    }
    for (const Rect& strip : RimStrips(g)) {
        addPaved(strip);
    }
    return input;
}

} // namespace citygen
