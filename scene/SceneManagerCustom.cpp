#include "scene/SceneManagerCustom.h"

#include "platform/assets/SceneManager.h"
#include "platform/core/Log.h"
#include "scene/GameState.h"
#include "scene/StartState.h"

void SceneManagerCustom::Init() {
    Immortal<SceneManagerCustom>::Init();
    if (!IsAlive()) {
        return; // a duplicate from a scene loaded again: the first manager stays in charge
    }
    // instance() runs Init again on a manager it finds in the scene; the machine is made once.
    if (FSM) {
        return;
    }
    Init_FSM();
}

SceneManagerCustom* SceneManagerCustom::Existing() {
    if (dv::Engine::Get().FindObjectOfType<SceneManagerCustom>() == nullptr) {
        return nullptr;
    }
    return instance();
}

void SceneManagerCustom::Init_FSM() {
    FSM = std::make_unique<SceneFSM>(this);
    InitFSM_ForClient();
}

void SceneManagerCustom::InitFSM_ForClient() {
    auto* start = gameObject().AddComponent<StartState>();
    FSM->AddState(_STATE::START, start);
    auto* game = gameObject().AddComponent<GameState>();
    FSM->AddState(_STATE::GAME, game);
    FSM->RegistEvent(_STATE::START, _ACTION::GO_GAME, _STATE::GAME);
    FSM->Enable(_STATE::START);
}

_STATE SceneManagerCustom::CurrState() const {
    return FSM ? FSM->Current_State : _STATE::START;
}

SceneStateBase* SceneManagerCustom::CurrentStateBase() const {
    return FSM ? static_cast<SceneStateBase*>(FSM->Current()) : nullptr;
}

void SceneManagerCustom::ActionEvent(_ACTION NewAction, std::function<void()> _callback) {
    (void)_callback;
    if (!FSM) {
        dv::Log::Warning("SceneManagerCustom.ActionEvent: the scene state machine is not made yet", this);
        return;
    }
    FSM->ChangeState(NewAction);
}

dv::Routine SceneManagerCustom::LoadLevelScene(std::string scenename, std::function<void()> callback) {
    if (dv::SceneManager::ActiveSceneName() == scenename) {
        dv::Log::Warning("LoadLevel() : 같은 씬(" + scenename + ")을 로드하려고 합니다.", this);
        co_await dv::NextFrame();
        co_await dv::WaitForSeconds(0.5);
        if (callback) {
            callback();
        }
        co_return;
    }
    co_await dv::WaitForSeconds(0.2);
    // The load runs beside the title's animation: keep the frame loop ahead of it.
    dv::SceneManager::SetBackgroundLoadingPriority(dv::ThreadPriority::Low);
    std::shared_ptr<dv::SceneLoadOperation> load = dv::SceneManager::LoadSceneAsync(scenename);
    if (!load) {
        co_return; // the scene manager has said why
    }
    co_await load;
    if (!load->Succeeded()) {
        dv::Log::Error(
            "SceneManagerCustom: the scene " + scenename + " did not load; the start-up stops here", this);
        co_return;
    }
    co_await dv::WaitForSeconds(0.5);
    if (callback) {
        callback();
    }
}

void SceneManagerCustom::OnDestroy() {
    // The states live on this object and go with it; the machine must not reach them after.
    FSM.reset();
}
