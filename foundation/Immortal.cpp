#include "foundation/Immortal.h"

void Immortal<void>::SetImmortal() {
    const std::string name = gameObject().Name();
    // Hide this object from the lookup below, so only an earlier copy can answer to the name.
    gameObject().SetName(name + "dummy");
    if (dv::GameObject::Find(name) != nullptr) {
        dv::DestroyImmediate(&gameObject());
        return;
    }
    gameObject().SetName(name);
    gameObject().MarkSurvivesLoads();
}
