// The plan of the city: street lines, blocks and what stands on them, civilian routes.
//
// Everything is in world units on the ground plane (x right, z forward); heights are y. The plan
// is pure data made from a seed by MakeCityLayout; CityScene.cpp turns it into the scene file
// and the navigation bake. Same seed, same plan, on every machine: the generator draws from its
// own SplitMix64 stream, never from the standard library's distributions.
//
// Streets run along fixed x lines and fixed z lines. Around each line lies a corridor 20 wide:
// 14 of asphalt (area 0) with a 3-unit sidewalk (area 3) on either side. Civilians walk lanes up
// to 6 units either side of their route, which runs along the line itself, so every lane stays
// on the asphalt and the sidewalks. Between the corridors lie the blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace citygen {

inline constexpr double kGroundY = -3.4;      // top of the walkable ground
inline constexpr double kCorridorHalf = 10.0; // street line to block edge
inline constexpr double kSidewalk = 3.0;      // sidewalk strip along each block
inline constexpr int kSpawnerCount = 24;      // civilian spawners
inline constexpr int kCreateEnemyCount = 20;  // each spawner's capacity as the scene writes it

// Street lines. The outer lines are the city's ring road; the match samples spawn points between
// them (x in [-190, 90), z in [-66, 160)).
inline constexpr double kFirstX = -190.0;
inline constexpr double kLastX = 90.0;
inline constexpr double kFirstZ = -66.0;
inline constexpr double kLastZ = 160.0;

struct Rect {
    double x0 = 0, z0 = 0, x1 = 0, z1 = 0;
    double Width() const { return x1 - x0; }
    double Depth() const { return z1 - z0; }
    double CenterX() const { return 0.5 * (x0 + x1); }
    double CenterZ() const { return 0.5 * (z0 + z1); }
    Rect Expanded(double by) const { return {x0 - by, z0 - by, x1 + by, z1 + by}; }
};

struct Rgb {
    double r = 1, g = 1, b = 1;
};

// A solid box standing on the ground: buildings, tree trunks, fountains.
struct Solid {
    std::string name;
    Rect footprint;
    double height = 0;
    Rgb color;
};

enum class BlockKind : uint8_t { Buildings, Park, Square };

struct Block {
    std::string name; // "Block_<column>_<row>"
    Rect rect;        // the block inside the sidewalks
    BlockKind kind = BlockKind::Buildings;
    std::vector<Solid> buildings; // Buildings: they tile the block
    std::vector<Solid> props;     // Park: tree trunks; Square: the fountain
};

struct RoutePoint {
    double x = 0, z = 0;
    double yaw = 0; // degrees; faces the point walked to next
};

// One civilian spawner: point 0 is where its civilians enter, points 1 to last form a loop
// round one or two blocks (the walk goes last -> 1).
struct Route {
    std::string name;
    std::vector<RoutePoint> points;
};

struct CityLayout {
    uint64_t seed = 0;
    std::vector<double> xLines; // ascending, first kFirstX, last kLastX
    std::vector<double> zLines; // ascending, first kFirstZ, last kLastZ
    Rect ground;                // the walkable plate: the ring road's outer edge
    std::vector<Block> blocks;
    std::vector<Solid> outskirts; // the wall of buildings round the ring road, off the plate
    std::vector<Route> routes;
    double startX = 0, startZ = 0; // "StartPos_Player"
};

CityLayout MakeCityLayout(uint64_t seed);

} // namespace citygen
