// citygen: builds the city of the game scene and bakes its navigation mesh.
//
//     citygen [--seed N] [--out RESOURCES_DIR]
//
// Writes <out>/Scenes/GameScene_1.scene and <out>/Nav/GameScene_1.navmesh (out defaults to the
// repository's resources/). The same seed gives the same bytes. Each file is written beside its
// target and renamed over it, so a failed run leaves the previous files as they were; the mesh is
// loaded back before anything is replaced. Exit status: 0 done, 1 failed (reason printed),
// 2 wrong arguments.
#include "tools/citygen/CityLayout.h"
#include "tools/citygen/CityScene.h"

#include "platform/world/NavMeshBaker.h"
#include "platform/world/NavMeshData.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace {

namespace fs = std::filesystem;

int Usage() {
    std::fprintf(stderr, "usage: citygen [--seed N] [--out RESOURCES_DIR]\n");
    return 2;
}

bool WriteTemporary(const fs::path& target, const std::string& bytes, fs::path& temporary) {
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    temporary = target;
    temporary += ".tmp";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        fs::remove(temporary, ec);
        std::fprintf(stderr, "citygen: cannot write %s\n", temporary.string().c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    uint64_t seed = 1;
    fs::path out = DV_RESOURCES_DIR;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (i + 1 >= argc) {
            return Usage();
        }
        const std::string_view value = argv[++i];
        if (arg == "--seed") {
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seed);
            if (ec != std::errc() || end != value.data() + value.size()) {
                return Usage();
            }
        } else if (arg == "--out") {
            out = fs::path(value);
        } else {
            return Usage();
        }
    }

    const citygen::CityLayout city = citygen::MakeCityLayout(seed);
    const std::string scene = citygen::MakeScene(city).dump(1) + "\n";

    const dv::NavBakeResult baked = dv::NavMeshBaker::Bake(citygen::MakeBakeInput(city));
    if (!baked.ok) {
        std::fprintf(stderr, "citygen: the bake failed: %s\n", baked.error.c_str());
        return 1;
    }
    std::string error;
    if (!dv::NavMeshData::FromBytes(baked.bytes, error)) {
        std::fprintf(stderr, "citygen: the baked mesh does not load back: %s\n", error.c_str());
        return 1;
    }

    const fs::path scenePath = out / "Scenes" / "GameScene_1.scene";
    const fs::path meshPath = out / "Nav" / "GameScene_1.navmesh";
    fs::path sceneTemporary, meshTemporary;
    if (!WriteTemporary(scenePath, scene, sceneTemporary) ||
        !WriteTemporary(meshPath, baked.bytes, meshTemporary)) {
        std::error_code ignored;
        fs::remove(sceneTemporary, ignored);
        return 1;
    }
    std::error_code ec;
    fs::rename(meshTemporary, meshPath, ec);
    if (!ec) {
        fs::rename(sceneTemporary, scenePath, ec);
    }
    if (ec) {
        std::error_code ignored;
        fs::remove(sceneTemporary, ignored);
        fs::remove(meshTemporary, ignored);
        std::fprintf(stderr, "citygen: cannot replace the files in %s: %s\n", out.string().c_str(),
                     ec.message().c_str());
        return 1;
    }

    size_t buildings = city.outskirts.size();
    for (const citygen::Block& block : city.blocks) {
        buildings += block.buildings.size();
    }
    std::printf("citygen: seed %llu, %zu blocks, %zu buildings, %zu spawners, %d polygons\n",
                static_cast<unsigned long long>(seed), city.blocks.size(), buildings, city.routes.size(),
                baked.polygonCount);
    std::printf("citygen: wrote %s (%zu bytes) and %s (%zu bytes)\n", scenePath.string().c_str(),
                scene.size(), meshPath.string().c_str(), baked.bytes.size());
    return 0;
}
