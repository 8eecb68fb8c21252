// A finite-state machine whose states are components (BaseState.h) on the owner's object.
//
//     FSM<_ACTION, _STATE, SceneManagerCustom> fsm(this);
//     fsm.AddState(_STATE::START, startState);
//     fsm.AddState(_STATE::GAME, gameState);
//     fsm.RegistEvent(_STATE::START, _ACTION::GO_GAME, _STATE::GAME);
//     fsm.Enable(_STATE::START);                      // enters START, leaves nothing
//     ...
//     fsm.ChangeState(_ACTION::GO_GAME);              // START exits, then GAME enters
//
// A change runs through callbacks: the current state exits, `Current_State` moves to the target,
// the target enters, and only when its enter callback has run does the machine accept the next
// change. Until then (`IsEntering()`) every `ChangeState` is refused with a warning; this guards
// against changes started from inside exit and enter handlers, not against threads.
//
// EVENT and STATE are enumerations of different types (both forms of ChangeState exist). Their
// values print through EnumText.h: numbers, unless the enumeration gives its names there.
//
// The machine holds its states by handle. A state object that is missing (never added, or
// destroyed behind the machine's back) is skipped with a warning where it would have exited or
// entered, and the change carries on, so the machine never ends up stuck in a change.
//
// Not copyable: the callbacks handed to the states point back at this machine. If the machine
// goes away while a state still holds a callback, the callback does nothing.
#pragma once

#include "foundation/BaseState.h"
#include "foundation/EnumText.h"
#include "foundation/IEventHandler.h"
#include "platform/core/Log.h"
#include "platform/core/Ref.h"

#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

// The failure text of a declaration whose key is taken, in the log lines of RegistEvent and
// AddState. Fixed wording: tests and log readers match it.
inline constexpr const char* kDuplicateKeyFailure = "An item with the same key has already been added.";

template <class EVENT, class STATE, class PARENT> class FSM : public IEventHandler {
    static_assert(!std::is_same_v<EVENT, STATE>, "EVENT and STATE must be different types");

public:
    using State = BaseState<PARENT>;

    explicit FSM(PARENT* parent) : mParent(parent) { Initialize(); }
    FSM(const FSM&) = delete;
    FSM& operator=(const FSM&) = delete;
    ~FSM() override { *m_alive = false; }

    // The current state key; the zero value of STATE until set.
    STATE Current_State{};

    void Initialize() {
        TransitionMap.clear();
        StateMap.clear();
    }

    // A key that is already present is refused with the error
    // "ArgumentException: An item with the same key has already been added. Key: {state}" and the
    // state is then not initialised.
    void AddState(STATE _state, State* _stateinterface) {
        if (StateMap.find(_state) != StateMap.end()) {
            dv::Log::Error("ArgumentException: " + std::string(kDuplicateKeyFailure) +
                           " Key: " + ToEnumText(_state));
            return;
        }
        StateMap.emplace(_state, dv::Ref<State>(_stateinterface));
        if (_stateinterface != nullptr) {
            _stateinterface->OnInitialize(mParent);
        }
    }

    // Declares `_state` --`_event`--> `_targetstate`. A second declaration of the same pair is an
    // error (logged, with a break into the debugger asked for) and the first one stays.
    void RegistEvent(STATE _state, EVENT _event, STATE _targetstate) {
        auto& events = TransitionMap[_state];
        if (!events.emplace(_event, _targetstate).second) {
            dv::Log::Error("FiniteStateMap Add Error : " + ToEnumText(_event) +
                           "\nException : " + kDuplicateKeyFailure);
            dv::Log::BreakIntoDebugger("FiniteStateMap Add Error");
        }
    }

    // Change by event. True when the change has started (it completes when the states have run
    // their callbacks).
    bool ChangeState(EVENT _event) {
        if (isEntering) {
            dv::Log::Warning("Current : " + ToEnumText(Current_State) + ", Target : " + ToEnumText(_event) +
                             " State Map Error.");
            dv::Log::Warning("current state is already entering!");
            return false;
        }
        const STATE* target = FindTarget(Current_State, _event);
        if (target == nullptr) {
            dv::Log::Warning("Current : " + ToEnumText(Current_State) + ", Target : " + ToEnumText(_event) +
                             " State Map Error.");
            return false;
        }
        if (*target == Current_State) {
            return false;
        }
        const STATE fallback = *target;
        BeginChange([this, _event, fallback] {
            // Looked up again: an exit handler may have moved Current_State meanwhile.
            const STATE* again = FindTarget(Current_State, _event);
            return again != nullptr ? *again : fallback;
        });
        return true;
    }

    // Change straight to a state that was added. False, without a message, for the current state
    // or a state never added.
    bool ChangeState(STATE _state) {
        if (isEntering) {
            dv::Log::Warning("Current : " + ToEnumText(Current_State));
            dv::Log::Warning("current state is already entering!");
            return false;
        }
        if (_state == Current_State || !HasState(_state)) {
            return false;
        }
        BeginChange([_state] { return _state; });
        return true;
    }

    // Whether `_event` leads from the current state to another state.
    bool CheckEvent(EVENT _event) const {
        const STATE* target = FindTarget(Current_State, _event);
        return target != nullptr && *target != Current_State;
    }

    // The first event, in event order, that leads from `_BaseState` to `_TargetState`; the zero
    // value of EVENT when none does.
    EVENT GetEvent(STATE _BaseState, STATE _TargetState) const {
        auto it = TransitionMap.find(_BaseState);
        if (it != TransitionMap.end()) {
            for (const auto& [event, target] : it->second) {
                if (target == _TargetState) {
                    return event;
                }
            }
        }
        return EVENT{};
    }

    bool HasState(STATE state) const { return StateMap.find(state) != StateMap.end(); }

    // The current state object; null when none was added under Current_State or it is gone.
    State* Current() const { return StateOf(Current_State); }

    bool IsEnable() const { return EnableFlag; }
    bool IsEntering() const { return isEntering; }
    PARENT* Parent() const { return mParent; }

    // Starts the machine in `state` (entering it, leaving nothing) or, when it runs already,
    // changes to it as ChangeState(state) does.
    void Enable(STATE state) {
        if (EnableFlag) {
            ChangeState(state);
        } else {
            Current_State = state;
            Enable(true);
        }
    }

    // Runs (enters the current state) or pauses (exits it). Does not touch IsEntering().
    void Enable(bool flag) {
        if (flag == EnableFlag) {
            return;
        }
        EnableFlag = flag;
        if (!flag) {
            if (State* current = Current()) {
                current->OnExit(nullptr);
            }
        } else if (State* current = Current()) {
            current->OnEnter(nullptr);
        }
    }

    // Exits the current state, then releases every state. The machine is empty afterwards:
    // every change is refused and nothing is delivered.
    void Release() {
        if (State* current = Current()) {
            current->OnExit(Guarded([this] { ReleaseCb(); }));
        } else {
            ReleaseCb();
        }
    }

    void ReleaseCb() {
        std::vector<dv::Ref<State>> states;
        states.reserve(StateMap.size());
        for (const auto& entry : StateMap) {
            states.push_back(entry.second);
        }
        for (auto& state : states) {
            if (state) {
                state->OnRelease();
            }
        }
        StateMap.clear();
        TransitionMap.clear();
    }

    void OnGUI_Dev() {
        if (State* current = Current()) {
            current->Dev_OnGUI();
        }
    }

    // IEventHandler. Events go to the current state.
    bool IsEnabled() const override { return isEnabled; }
    void IsEnabled(bool value) override { isEnabled = value; }
    void OnEvent(IBaseEvent& evt) override {
        if (State* current = Current()) {
            current->OnEvent(evt);
        }
    }

protected:
    PARENT* mParent = nullptr;
    bool isEntering = false;
    std::map<STATE, std::map<EVENT, STATE>> TransitionMap;
    std::map<STATE, dv::Ref<State>> StateMap;
    bool EnableFlag = false;
    bool isEnabled = false;

private:
    const STATE* FindTarget(STATE from, EVENT event) const {
        auto it = TransitionMap.find(from);
        if (it == TransitionMap.end()) {
            return nullptr;
        }
        auto target = it->second.find(event);
        return target != it->second.end() ? &target->second : nullptr;
    }

    State* StateOf(STATE key) const {
        auto it = StateMap.find(key);
        return it != StateMap.end() ? it->second.Get() : nullptr;
    }

    // A callback that does nothing once this machine is gone.
    template <class F> StateCallback Guarded(F body) {
        return [alive = m_alive, body]() mutable {
            if (*alive) {
                body();
            }
        };
    }

    // Exit the current state, move to the target the exit callback picks, enter it, and leave
    // the change when its enter callback runs.
    template <class PickTarget> void BeginChange(PickTarget pickTarget) {
        isEntering = true;
        StateCallback afterExit = Guarded([this, pickTarget] {
            Current_State = pickTarget();
            StateCallback afterEnter = Guarded([this] { isEntering = false; });
            if (State* next = Current()) {
                next->OnEnter(afterEnter);
            } else {
                WarnMissing(Current_State);
                afterEnter();
            }
        });
        if (State* current = Current()) {
            current->OnExit(afterExit);
        } else {
            WarnMissing(Current_State);
            afterExit();
        }
    }

    static void WarnMissing(STATE key) {
        dv::Log::Warning("FSM : state " + ToEnumText(key) + " has no state object; it is skipped.");
    }

    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
