#include "match/ModelColliderObj.h"

#include "match/ChildModelInfo.h"
#include "match/EnemyInfo.h"
#include "match/GameInfo.h"
#include "match/Unit.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/world/Collider.h"

namespace {

constexpr float kRendererPeriod = 0.3f;
constexpr float kAfterEncounter = 0.1f; // the toucher ignores contacts this long after an encounter

template <class List> void SwitchRenderers(const List& renderers, bool on) {
    for (auto* renderer : renderers) {
        if (renderer != nullptr) {
            renderer->SetEnabled(on);
        }
    }
}

} // namespace

ModelColliderObj* ModelColliderObj::Ensure(dv::GameObject& model) {
    if (auto* existing = model.GetComponent<ModelColliderObj>()) {
        return existing;
    }
    return model.AddComponent<ModelColliderObj>();
}

void ModelColliderObj::Init(eUnitType _UnitType, Unit* _Parent) {
    UnitType = _UnitType;
    Parent = _Parent;
    Hide = false;
    _EnemyInfo = nullptr;
    _ChildModelInfo = nullptr;
    cachedTransform = &transform();
}

void ModelColliderObj::Update() {
    UpdateDelay -= dv::Time::DeltaTime();
    if (UpdateDelay > 0.0f) {
        return;
    }
    UpdateDelay = kRendererPeriod;
    // Leaders' models carry neither record and are never switched.
    if (_ChildModelInfo != nullptr) {
        SwitchRenderers(_ChildModelInfo->MeshRenderer, !Hide);
        SwitchRenderers(_ChildModelInfo->Renderer, !Hide);
    } else if (_EnemyInfo != nullptr) {
        SwitchRenderers(_EnemyInfo->MeshRenderer, !Hide);
        SwitchRenderers(_EnemyInfo->Renderer, !Hide);
    }
}

void ModelColliderObj::OnTriggerEnter(dv::Collider& other) {
    // Civilians never start encounters; the crowd that touches them does.
    if (!Active || UnitType == eUnitType::Enemy) {
        return;
    }
    const float now = static_cast<float>(dv::Time::GameTime());
    if (Delay > now) {
        return;
    }
    Unit* parent = Parent.Get();
    if (parent == nullptr) {
        dv::Log::Warning("부모가없어?", &gameObject());
        return;
    }
    GameInfo* match = GameInfo::_GameInfo.Get();
    if (match == nullptr || !match->GameStart) {
        return;
    }
    if (match->Attack(UnitType, parent, this, &gameObject(), &other.gameObject())) {
        Delay = now + kAfterEncounter;
    }
}

void ModelColliderObj::OnBecameVisible() {
    Hide = false;
    if (_ChildModelInfo != nullptr) {
        _ChildModelInfo->CameraRangActive = true;
    }
}

void ModelColliderObj::OnBecameInvisible() {
    Hide = true;
    if (_ChildModelInfo != nullptr) {
        _ChildModelInfo->CameraRangActive = false;
    }
}
