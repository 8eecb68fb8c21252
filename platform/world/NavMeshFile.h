// The .navmesh file, written by the navbake tool (NavMeshBaker) and read by NavMeshData.
//
//   header, 48 bytes:
//     char[4]  magic          "DVNM"
//     uint32   version        kNavMeshFileVersion; other versions are refused, never guessed at
//     uint32   tileCount      1 .. kNavMeshMaxTiles
//     uint32   checksum       FNV-1a (32 bit) of every byte after the header
//     float[3] origin         world corner of the tile grid
//     float    tileWidth      size of a tile along x, world units
//     float    tileHeight     size of a tile along z, world units
//     uint32   maxTiles       tiles the mesh may hold (>= tileCount)
//     uint32   maxPolysPerTile
//     uint32   reserved       0
//   then, tileCount times:
//     uint32   size           bytes of tile data, a multiple of 4
//     bytes    tile data      Detour's tile layout as dtCreateNavMeshData makes it
//
// Everything is little-endian, as Detour's tile data is in the byte order of the machine that
// baked it; every platform we ship on is little-endian. This header is shared by the reader and
// the writer only; game code never sees the layout.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace dv::navfile {

static_assert(std::endian::native == std::endian::little, "the .navmesh layout is little-endian");

inline constexpr char kMagic[4] = {'D', 'V', 'N', 'M'};
inline constexpr uint32_t kNavMeshFileVersion = 1;
inline constexpr uint32_t kNavMeshMaxTiles = 4096;

struct Header {
    char magic[4];
    uint32_t version;
    uint32_t tileCount;
    uint32_t checksum;
    float origin[3];
    float tileWidth;
    float tileHeight;
    uint32_t maxTiles;
    uint32_t maxPolysPerTile;
    uint32_t reserved;
};
static_assert(sizeof(Header) == 48);

inline uint32_t Checksum(std::string_view bytes) {
    uint32_t hash = 2166136261u;
    for (const char c : bytes) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 16777619u;
    }
    return hash;
}

inline void AppendU32(std::string& out, uint32_t value) {
    char raw[4];
    std::memcpy(raw, &value, 4);
    out.append(raw, 4);
}

} // namespace dv::navfile
