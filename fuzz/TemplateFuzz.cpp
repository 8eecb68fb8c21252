// Templates (prefabs): loaded, copied into the scene as the game copies them (creation hooks
// included), and the copy copied again as a live object; then destroyed.
#include "fuzz/FuzzWorld.h"

#include "platform/assets/Json.h"
#include "platform/assets/Template.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dvtest::TestWorld& world = dvfuzz::World();
    auto root = dv::ParseJson(dvfuzz::Text(data, size), "template Fuzz");
    if (!root || !root->is_object()) {
        return 0;
    }
    const dv::Template tpl("UI/Fuzz", std::move(*root), dv::ResourceKind::Template);
    if (dv::GameObject* copy = dv::Instantiate(tpl)) {
        dv::Instantiate(*copy);
    }
    world.Step(1);
    world.engine().DestroyNonSurvivors();
    world.log().Clear();
    return 0;
}
