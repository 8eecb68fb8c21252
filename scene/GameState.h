// The game scene's state: loads "GameScene_1" and, once it is there, makes the match driver.
#pragma once

#include "scene/SceneStateBase.h"

class GameState : public SceneStateBase {
public:
    // Picks the scene from GameInfo::LoadMapLevel, enters, and starts loading it (no callback).
    void OnEnter(StateCallback callback) override;

    // The scene named SceneName has loaded: a new object "GameInfo" with a GameInfo component,
    // and its Init. Any other scene is left alone.
    void OnSceneLoaded(const std::string& sceneName) override;
};
