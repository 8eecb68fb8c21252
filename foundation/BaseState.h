// A state of a state machine (FSM.h): a component on the machine owner's object.
//
// A state is enabled only while it is the current state, so its per-frame hooks and its routines
// run only then. Entering and leaving go through callbacks: an override of `OnEnter` or `OnExit`
// may take its time (load a scene, play an animation) but must invoke the callback exactly once
// when it is done, at once or later, or the machine stays in its change and refuses every other.
//
// Subclasses that override `Awake` call `BaseState<PARENT>::Awake()` first.
#pragma once

#include "foundation/IBaseEvent.h"
#include "platform/core/Component.h"
#include "platform/core/Engine.h"

#include <functional>

// Invoked by a state when it has finished entering or leaving; may be empty.
using StateCallback = std::function<void()>;

template <class PARENT> class BaseState : public dv::Component {
public:
    // The machine's owner, given by `OnInitialize` when the state is added to the machine.
    PARENT* parent = nullptr;

    // A state starts switched off; the machine switches it on when it becomes current.
    void Awake() override { SetEnabled(false); }

    virtual void OnInitialize(PARENT* _parent) { parent = _parent; }
    virtual void OnEnter(StateCallback callback) {
        SetEnabled(true);
        if (callback) {
            callback();
        }
    }
    virtual void OnExit(StateCallback callback) {
        SetEnabled(false);
        if (callback) {
            callback();
        }
    }
    // Switches the state off and removes it from its object (at the end of the frame).
    virtual void OnRelease() {
        SetEnabled(false);
        dv::Destroy(this);
    }
    virtual void OnEvent(IBaseEvent& evt) { (void)evt; }
    virtual void Dev_OnGUI() {}
};
