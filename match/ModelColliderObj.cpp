#include "match/ModelColliderObj.h"

#include "match/ChildModelInfo.h"
#include "match/EnemyInfo.h"
#include "match/GameInfo.h"
#include "match/Unit.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Lanes.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/world/Collider.h"
#include "platform/world/Physics.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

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
    for (size_t i = 0; i < m_models.size(); ++i) {
        if (ModelColliderObj* model = m_models[i]) {
            model->m_updateDelay = m_delays[i];
            model->m_manager = nullptr;
            model->m_slot = -1;
        }
    }
    m_models.clear();
    m_delays.clear();
    m_counted.clear();
    m_liveSince.clear();
    m_holes = 0;
}

void ModelColliderObjMgr::Join(ModelColliderObj& model) {
    if (model.m_manager.Get() == this && model.m_slot >= 0) {
        return;
    }
    model.m_manager = this;
    model.m_slot = static_cast<int>(m_models.size());
    m_models.push_back(&model);
    m_delays.push_back(model.m_updateDelay);
    m_counted.push_back(model.m_started ? -1 : 0);
    m_liveSince.push_back(m_pass);
}

void ModelColliderObjMgr::Leave(ModelColliderObj& model) {
    const int slot = model.m_slot;
    if (slot >= 0 && static_cast<size_t>(slot) < m_models.size() &&
        m_models[static_cast<size_t>(slot)] == &model) {
        const auto at = static_cast<size_t>(slot);
        model.m_updateDelay = m_delays[at]; // held until it is switched on again
        m_models[at] = nullptr;
        m_counted[at] = 0;
        ++m_holes;
    }
    model.m_manager = nullptr;
    model.m_slot = -1;
}

void ModelColliderObjMgr::Started(ModelColliderObj& model) {
    const int slot = model.m_slot;
    if (slot >= 0 && static_cast<size_t>(slot) < m_models.size() &&
        m_models[static_cast<size_t>(slot)] == &model) {
        m_counted[static_cast<size_t>(slot)] = -1;
    }
}

float ModelColliderObjMgr::UpdateDelay(const ModelColliderObj& model) const {
    const int slot = model.m_slot;
    if (slot >= 0 && static_cast<size_t>(slot) < m_models.size() &&
        m_models[static_cast<size_t>(slot)] == &model) {
        return m_delays[static_cast<size_t>(slot)];
    }
    return model.m_updateDelay;
}

namespace {

// Four count-downs side by side, and which of them a comparison holds for.
using dv::lanes::AnyLane;
using dv::lanes::F4;
using dv::lanes::I4;
using dv::lanes::Load;

} // namespace

void ModelColliderObjMgr::Update() {
    const float dt = dv::Time::DeltaTime();
    // Models switched on during this update wait for the next one (as do those switched on
    // earlier in this frame's updates: their pass number is this one). They are the last ones.
    size_t count = m_models.size();
    while (count > 0 && m_liveSince[count - 1] == m_pass) {
        --count;
    }
    // Switching renderers switches no model on or off and reads no count-down, so the list stays
    // as it is and the models whose count-downs ran out in a block of four may be switched after
    // the block: in list order, as one by one.
    const auto runOut = [this](size_t i) {
        m_delays[i] = ModelColliderObj::kRendererPeriod;
        m_models[i]->SwitchRenderers();
    };
    const F4 step = {dt, dt, dt, dt};
    const F4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const I4 counted = Load(&m_counted[i]);
        if (!AnyLane(counted)) {
            continue;
        }
        const F4 before = Load(&m_delays[i]);
        const F4 after = before - step;
        // The new count-down where it runs, the old one elsewhere (the same floats, by their bits).
        const I4 kept = (std::bit_cast<I4>(after) & counted) | (std::bit_cast<I4>(before) & ~counted);
        std::memcpy(&m_delays[i], &kept, sizeof kept);
        const I4 out = counted & ~(after > zero);
        if (AnyLane(out)) {
            for (size_t k = 0; k < 4; ++k) {
                if (out[k] != 0) {
                    runOut(i + k);
                }
            }
        }
    }
    for (; i < count; ++i) {
        if (m_counted[i] == 0) {
            continue;
        }
        m_delays[i] -= dt;
        if (!(m_delays[i] > 0.0f)) {
            runOut(i);
        }
    }
    if (m_holes > 0) {
        size_t kept = 0;
        for (size_t k = 0; k < m_models.size(); ++k) {
            if (m_models[k] == nullptr) {
                continue;
            }
            m_models[kept] = m_models[k];
            m_delays[kept] = m_delays[k];
            m_counted[kept] = m_counted[k];
            m_liveSince[kept] = m_liveSince[k];
            m_models[kept]->m_slot = static_cast<int>(kept);
            ++kept;
        }
        m_models.resize(kept);
        m_delays.resize(kept);
        m_counted.resize(kept);
        m_liveSince.resize(kept);
        m_holes = 0;
    }
}
