#include "match/ModelColliderObj.h"

#include "match/ChildModelInfo.h"
#include "match/EnemyInfo.h"
#include "match/GameInfo.h"
#include "match/Unit.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/world/Collider.h"
#include "platform/world/Physics.h"

#include <algorithm>

namespace {

constexpr float kAfterEncounter = 0.1f; // the toucher ignores contacts this long after an encounter

template <class List> void SwitchAll(const List& renderers, bool on) {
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

void ModelColliderObj::Start() {
    m_started = true;
    if (ModelColliderObjMgr* manager = m_manager.Get()) {
        manager->Started(*this);
    }
}

void ModelColliderObj::OnEnable() {
    if (ModelColliderObjMgr* manager = ModelColliderObjMgr::instance()) { // none while the application quits
        manager->Join(*this);
    }
}

void ModelColliderObj::OnDisable() {
    if (ModelColliderObjMgr* manager = m_manager.Get()) {
        manager->Leave(*this);
    }
}

float ModelColliderObj::UpdateDelay() const {
    const ModelColliderObjMgr* manager = m_manager.Get();
    return manager != nullptr ? manager->UpdateDelay(*this) : m_updateDelay;
}

void ModelColliderObj::SwitchRenderers() {
    // Leaders' models carry neither record and are never switched.
    if (_ChildModelInfo != nullptr) {
        SwitchAll(_ChildModelInfo->MeshRenderer, !Hide);
        SwitchAll(_ChildModelInfo->Renderer, !Hide);
    } else if (_EnemyInfo != nullptr) {
        SwitchAll(_EnemyInfo->MeshRenderer, !Hide);
        SwitchAll(_EnemyInfo->Renderer, !Hide);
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

// ---- the manager -------------------------------------------------------------------------------

void ModelColliderObjMgr::Init() {
    Immortal<ModelColliderObjMgr>::Init();
    if (!IsAlive() || m_stage != 0) {
        return;
    }
    // The physics step delivers its contacts in the same stage, and encounters switch models on:
    // the world systems are set up first, so that the pass number moves after those contacts.
    (void)dv::PhysicsWorld::Current();
    dv::Ref<ModelColliderObjMgr> self(this);
    m_stage = dv::Engine::Get().AddStage(dv::FrameStage::Triggers, "model count-downs", [self] {
        if (ModelColliderObjMgr* manager = self.Get()) {
            ++manager->m_pass;
        }
    });
}

void ModelColliderObjMgr::OnDestroy() {
    if (m_stage != 0) {
        if (dv::Engine* engine = dv::Engine::TryGet()) {
            engine->RemoveStage(m_stage);
        }
        m_stage = 0;
    }
    for (const Entry& entry : m_models) {
        if (entry.model != nullptr) {
            entry.model->m_updateDelay = entry.delay;
            entry.model->m_manager = nullptr;
            entry.model->m_slot = -1;
        }
    }
    m_models.clear();
    m_holes = 0;
}

void ModelColliderObjMgr::Join(ModelColliderObj& model) {
    if (model.m_manager.Get() == this && model.m_slot >= 0) {
        return;
    }
    model.m_manager = this;
    model.m_slot = static_cast<int>(m_models.size());
    m_models.push_back(Entry{&model, model.m_updateDelay, model.m_started, m_pass});
}

void ModelColliderObjMgr::Leave(ModelColliderObj& model) {
    const int slot = model.m_slot;
    if (slot >= 0 && static_cast<size_t>(slot) < m_models.size() &&
        m_models[static_cast<size_t>(slot)].model == &model) {
        Entry& entry = m_models[static_cast<size_t>(slot)];
        model.m_updateDelay = entry.delay; // held until it is switched on again
        entry.model = nullptr;
        ++m_holes;
    }
    model.m_manager = nullptr;
    model.m_slot = -1;
}

void ModelColliderObjMgr::Started(ModelColliderObj& model) {
    const int slot = model.m_slot;
    if (slot >= 0 && static_cast<size_t>(slot) < m_models.size() &&
        m_models[static_cast<size_t>(slot)].model == &model) {
        m_models[static_cast<size_t>(slot)].started = true;
    }
}

float ModelColliderObjMgr::UpdateDelay(const ModelColliderObj& model) const {
    const int slot = model.m_slot;
    if (slot >= 0 && static_cast<size_t>(slot) < m_models.size() &&
        m_models[static_cast<size_t>(slot)].model == &model) {
        return m_models[static_cast<size_t>(slot)].delay;
    }
    return model.m_updateDelay;
}

void ModelColliderObjMgr::Update() {
    const float dt = dv::Time::DeltaTime();
    // Models switched on during this update wait for the next one (as do those switched on
    // earlier in this frame's updates: their pass number is this one).
    const size_t count = m_models.size();
    for (size_t i = 0; i < count; ++i) {
        Entry& entry = m_models[i];
        if (entry.model == nullptr || !entry.started || entry.liveSince == m_pass) {
            continue;
        }
        entry.delay -= dt;
        if (!(entry.delay > 0.0f)) {
            entry.delay = ModelColliderObj::kRendererPeriod;
            // Switching renderers switches no model on or off, so the list stays as it is.
            entry.model->SwitchRenderers();
        }
    }
    if (m_holes > 0) {
        std::erase_if(m_models, [](const Entry& entry) { return entry.model == nullptr; });
        for (size_t i = 0; i < m_models.size(); ++i) {
            m_models[i].model->m_slot = static_cast<int>(i);
        }
        m_holes = 0;
    }
}
