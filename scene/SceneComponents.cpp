#include "scene/SceneComponents.h"

#include "platform/assets/ComponentRegistry.h"
#include "scene/GameState.h"
#include "scene/SceneManagerCustom.h"
#include "scene/StartState.h"

void RegisterSceneComponents() {
    // No fields a scene sets: the manager builds its machine and adds both states itself. The
    // states are registered so a saved or copied manager object can name them.
    dv::ComponentRegistry::Register<SceneManagerCustom>("SceneManagerCustom");
    dv::ComponentRegistry::Register<StartState>("StartState");
    dv::ComponentRegistry::Register<GameState>("GameState");
}
