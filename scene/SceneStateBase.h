// The base of the two scene states: a state of SceneManagerCustom's machine that stands for one
// scene, and can load it.
#pragma once

#include "foundation/BaseState.h"

#include <functional>
#include <string>

class SceneManagerCustom;

class SceneStateBase : public BaseState<SceneManagerCustom> {
public:
    // The scene this state stands for ("StartScene", "GameScene_1").
    std::string SceneName;

    // Loads `scenename` in the background, replacing the loaded scenes, then runs `callback`
    // (may be empty). The routine runs on the SceneManagerCustom instance, not on this state,
    // so that it keeps going while states are switched and scenes replaced.
    void LoadLevelAsync(const std::string& scenename, std::function<void()> callback = {});

    virtual void CameraSetting() {}
};
