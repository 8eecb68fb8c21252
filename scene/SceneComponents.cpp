#include "scene/SceneComponents.h"

#include "platform/assets/ComponentRegistry.h"

void RegisterSceneComponents() {}
