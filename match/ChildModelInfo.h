// One crowd member: a copy of its leader's model with a navigation agent of its own.
//
// Members are made while a match is prepared and are never destroyed during play: they move
// between the pool of their model (GameInfo::ModelPools, keyed by the model name, which is also
// the member's object name) and a leader's crowd (Unit::ChildModelNavs). A pooled member has its
// agent disabled, lies on layer 0 and is parked at (99999, 99999, 99999), or is hidden.
//
// GameInfo owns the records; pools, crowds and contact components hold plain pointers to them.
#pragma once

#include "platform/core/Ref.h"
#include "platform/core/Transform.h"
#include "platform/world/NavMeshAgent.h"
#include "platform/world/Renderer.h"

#include <vector>

class ModelColliderObj;

struct ChildModelInfo {
    dv::Ref<dv::NavMeshAgent> Nav; // the member's agent; disabled while pooled
    dv::Ref<dv::Transform> Trn;    // the member's transform; its object is the member
    // Every renderer of the member and its children, switched off while it is out of view.
    std::vector<dv::SkinnedMeshRenderer*> Renderer;
    std::vector<dv::MeshRenderer*> MeshRenderer;
    ModelColliderObj* ColliderObj = nullptr; // on the member's own object
    bool CameraRangActive = false;           // inside some camera's view (kept by ModelColliderObj)
    float RangUpdateDelay = 0.0f;            // seconds until an off-screen member is next separated
};
