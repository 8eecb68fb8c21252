// navbake: bakes a navigation mesh from a JSON description of the walkable ground.
//
//     navbake <description.json> <output.navmesh>
//
// The description's format is in README.md next to this file. The output is checked by loading
// it back before it replaces the old file, so a failed bake never leaves a broken mesh behind.
#include "platform/assets/Resources.h"
#include "platform/world/NavMeshBaker.h"
#include "platform/world/NavMeshData.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "navbake: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: navbake <description.json> <output.navmesh>\n");
        return 2;
    }
    const std::filesystem::path inputPath = argv[1];
    const std::filesystem::path outputPath = argv[2];

    const std::optional<std::string> text = dv::Resources::ReadFile(inputPath);
    if (!text) {
        return Fail("cannot read " + inputPath.string());
    }

    std::string error;
    const std::optional<dv::NavBakeInput> input = dv::NavMeshBaker::ParseDescription(*text, error);
    if (!input) {
        return Fail(inputPath.string() + ": " + error);
    }
    const dv::NavBakeResult result = dv::NavMeshBaker::Bake(*input);
    if (!result.ok) {
        return Fail(inputPath.string() + ": " + result.error);
    }
    if (!dv::NavMeshData::FromBytes(result.bytes, error)) {
        return Fail("the baked mesh does not load back: " + error);
    }

    // Written beside the target, then renamed over it: readers see the old file or the new one.
    std::filesystem::path temporary = outputPath;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(result.bytes.data(), static_cast<std::streamsize>(result.bytes.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return Fail("cannot write " + temporary.string());
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, outputPath, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return Fail("cannot replace " + outputPath.string());
    }
    std::printf("navbake: wrote %s (%d polygons, %zu bytes)\n", outputPath.string().c_str(),
                result.polygonCount, result.bytes.size());
    return 0;
}
