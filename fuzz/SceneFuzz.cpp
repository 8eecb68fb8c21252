// Scenes as the scene loader builds them: the object trees with every registered component
// type and its fields, nested templates from the shipped resources, references resolved. The
// creation hooks are not run (they start the game itself); the trees are destroyed again.
#include "fuzz/FuzzWorld.h"

#include "platform/assets/Json.h"
#include "platform/assets/Template.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dvtest::TestWorld& world = dvfuzz::World();
    auto scene = dv::ParseJson(dvfuzz::Text(data, size), "scene Fuzz");
    if (!scene || !scene->is_object()) {
        return 0;
    }
    dv::TreeBuilder builder("scene Fuzz");
    builder.SetSceneMode(true);
    std::vector<dv::GameObject*> roots;
    if (auto objects = scene->find("objects"); objects != scene->end() && objects->is_array()) {
        for (const dv::Json& node : *objects) {
            if (dv::GameObject* root = builder.Build(node, "GameObject")) {
                roots.push_back(root);
            }
        }
    }
    builder.ResolveReferences(roots);
    builder.ReportProblems();
    world.engine().DestroyNonSurvivors();
    world.log().Clear();
    return 0;
}
