/*
 * Passes a state's load request to the manager's routine and returns before the scene is there.
 */
#include "scene/SceneStateBase.h"

#include "platform/core/Log.h"
#include "scene/SceneManagerCustom.h"

void SceneStateBase::LoadLevelAsync(const std::string& scenename, std::function<void()> callback) {
    SceneManagerCustom* manager = SceneManagerCustom::instance();
    // The request ends here: nothing is queued for later and `callback` is never run.
    if (manager == nullptr) {
        dv::Log::Warning("SceneStateBase.LoadLevelAsync: no scene manager (quitting); " + scenename +
                             " is not loaded",
                         this);
        return;
    }
    manager->StartRoutine(manager->LoadLevelScene(scenename, std::move(callback)), "LoadLevelScene");
}
