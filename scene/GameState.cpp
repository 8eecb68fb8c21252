/*
 * Entering only requests the scene and returns; the match driver is made later, when the notice of
 * a loaded scene brings the same name.
 */
#include "scene/GameState.h"

#include "match/GameInfo.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

void GameState::OnEnter(StateCallback callback) {
    // Any other level leaves SceneName as it was, and that name is loaded.
    if (GameInfo::LoadMapLevel == 1) {
        SceneName = "GameScene_1";
    }
    SceneStateBase::OnEnter(std::move(callback));
    LoadLevelAsync(SceneName);
}

void GameState::OnSceneLoaded(const std::string& sceneName) {
    if (SceneName.empty() || sceneName != SceneName) {
        return;
    }
    dv::GameObject* go = dv::GameObject::Create("GameInfo");
    GameInfo* info = go->AddComponent<GameInfo>();
    info->Init();
}
