// The scene flow's manager: owns the scene state machine and carries the state components (and
// the scene-loading routine) on its own object, which survives scene loads.
//
// "StartScene" carries it. Its creation builds the machine and enters START at once:
//     StartState   profile, daily gift, title          --GO_GAME-->
//     GameState    loads "GameScene_1", makes "GameInfo"
#pragma once

#include "foundation/FSM.h"
#include "foundation/Immortal.h"
#include "platform/core/GameObject.h"
#include "platform/core/Routine.h"
#include "scene/SceneFlowTypes.h"
#include "scene/SceneStateBase.h"

#include <functional>
#include <memory>
#include <string>

class SceneManagerCustom;
using SceneFSM = FSM<_ACTION, _STATE, SceneManagerCustom>;

class SceneManagerCustom : public Immortal<SceneManagerCustom> {
public:
    // The scene state machine, made by Init_FSM.
    std::unique_ptr<SceneFSM> FSM;

    // Base registration, then Init_FSM (once: a duplicate stops after the base).
    void Init() override;
    // The manager when one exists (registered, or in the loaded scene), without making one: a
    // title opened on its own (a layout looked at alone) must not start the whole game.
    static SceneManagerCustom* Existing();
    void Init_FSM();
    void InitFSM_ForClient();

    _STATE CurrState() const;
    SceneStateBase* CurrentStateBase() const;
    // The state component of type T on this manager's object.
    template <class T> T* GetState() const { return gameObject().GetComponent<T>(); }

    // Asks the machine for `NewAction`. `_callback` is not used: the change reports nothing.
    void ActionEvent(_ACTION NewAction, std::function<void()> _callback = {});

    // Loads `scenename` in the background (see SceneStateBase::LoadLevelAsync). Asking for the
    // scene that is loaded now reloads nothing: a warning, then the callback after one frame and
    // half a second.
    dv::Routine LoadLevelScene(std::string scenename, std::function<void()> callback);

    void OnDestroy() override;
};
