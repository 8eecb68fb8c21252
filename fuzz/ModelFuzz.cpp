// Models (glTF and GLB): the loader, then every mesh as the renderer takes it, clips baked.
#include "platform/render/ModelMeshData.h"
#include "platform/world/ModelAsset.h"

#include "platform/core/Log.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (dv::Log::SetConsoleEnabled(false), true);
    (void)quiet;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    auto model = dv::ModelAsset::Parse(bytes, "Mesh/Fuzz");
    if (model == nullptr) {
        return 0;
    }
    for (const dv::ModelMesh& mesh : model->meshes) {
        dv::MeshDataFromModel(*model, mesh, "Mesh/Fuzz");
    }
    return 0;
}
