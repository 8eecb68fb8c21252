// Index:
//   creation          Init, LoadModel, SetData, ChangeModel, SetActive, Reset
//   paths             CalculatePath, ClearPath, MoveToPath, LookAt, GetYRotation, SetPosition
//   items             UseItem, StartItem, EndItem
//   crowd             ChildUnitUpdate (follow step, separation step)
//   per frame         Update
#include "match/Unit.h"

#include "foundation/ResourceMgr.h"
#include "match/CameraManager.h"
#include "match/GameInfo.h"
#include "match/ModelColliderObj.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Mathf.h"
#include "platform/core/SameBits.h"
#include "platform/core/Time.h"
#include "platform/world/Camera.h"
#include "platform/world/NavMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

float Unit::ModelSize = 1.0f;

namespace {

constexpr float kItemSeconds = 5.0f;
constexpr float kFastMoveBonus = 4.0f;
constexpr float kFollowPeriod = 0.005f;
constexpr float kSeparationPeriod = 0.003f;
constexpr float kOffScreenSeparationPeriod = 0.1f;
constexpr float kSeparationRange = 40.0f; // members farther from the leader neither push nor are pushed
constexpr float kSeparation = 1.3f;       // members end at least this far apart
constexpr int kWalkableMask = 9;          // streets and squares (areas 0 and 3)
constexpr int kWallMask = 1;              // area 0: the edges the path keeps clear of

eItemType ToItemType(uint32_t type) {
    return static_cast<eItemType>(type);
}

} // namespace

// ---- creation ----------------------------------------------------------------------------------

void Unit::Init(const std::vector<std::any>& args) {
    if (!args.empty()) {
        if (const auto* type = std::any_cast<eUnitType>(&args[0])) {
            UnitType = *type;
        }
    }
    if (args.size() > 1) {
        if (const auto* team = std::any_cast<uint8_t>(&args[1])) {
            TeamId = *team;
        } else if (const auto* teamInt = std::any_cast<int>(&args[1])) {
            TeamId = static_cast<uint8_t>(*teamInt);
        }
    }
    PlayerName = "Player";
    movePath = dv::NavPath{};
    cachedTransform = &transform();
    LoadModel();
    SetData();
    InitDone = true;
}

void Unit::LoadModel() {
    const std::string path = "Model/" + ModelName;
    dv::GameObject* copy = ResourceMgr::Instantiate<dv::GameObject>(path);
    if (copy == nullptr) {
        dv::Log::Error("Unit: no model template \"" + path + "\"; the leader stays without a model", this);
        return;
    }
    Model = copy;
    copy->transform().SetParent(&transform(), false);
    copy->transform().SetLocalPosition(dv::Vector3::zero);
    copy->transform().SetLocalScale(dv::Vector3::one * ModelSize);
    copy->transform().SetLocalRotation(dv::Quaternion::identity);
    copy->SetLayer(kTeamLayerBase + TeamId);
    ModelColliderObj* collider = ModelColliderObj::Ensure(*copy);
    collider->Init(UnitType, this);
    collider->SetEnabled(true);
    collider->Active = true;
}

void Unit::SetData() {
    // Added switched off: the unit stands wherever it was made until SetPosition places it, and
    // SetPosition switches the agent on there.
    auto made = std::make_unique<dv::NavMeshAgent>();
    made->SetEnabled(false);
    auto* agent = static_cast<dv::NavMeshAgent*>(gameObject().AddComponent(std::move(made)));
    if (agent == nullptr) {
        return;
    }
    agent->radius = 0.6f;
    agent->height = 1.0f;
    agent->obstacleAvoidanceType = dv::ObstacleAvoidanceType::LowQuality;
    agent->avoidancePriority = 1;
    navAgent = agent;
}

void Unit::ChangeModel(const std::string& name) {
    if (Model) {
        dv::DestroyImmediate(Model.Get());
        Model = nullptr;
    }
    ModelName = name;
    LoadModel();
}

void Unit::SetActive() {
    Active = true;
    Reset();
    if (Model) {
        if (auto* collider = Model->GetComponent<ModelColliderObj>()) {
            collider->SetEnabled(true);
            collider->Active = true;
            collider->Delay = 0.0f;
        }
        Model->SetLayer(kTeamLayerBase + TeamId);
    }
}

void Unit::Reset() {
    KillCount = 0;
    Invincibility = false;
    AddMoveSpeed = 0.0f;
    UseItemInfos.clear();
    if (Model) {
        if (auto* collider = Model->GetComponent<ModelColliderObj>()) {
            collider->Active = false;
        }
    }
    // The records themselves go back with the match reset of the effect pools.
    for (auto& [type, list] : UseEffectDic) {
        list.clear();
    }
    if (FastMoveEffect) {
        FastMoveEffect->SetActive(false);
    }
}

// ---- paths -------------------------------------------------------------------------------------

bool Unit::CalculatePath(const dv::Vector3& TargetPos, bool end) {
    (void)end;
    if (std::isnan(TargetPos.x)) {
        return false;
    }
    TargetMovePos = TargetPos;
    ClearPath();

    const dv::Vector3 from = transform().Position();
    dv::Vector3 destination = TargetPos;
    dv::NavMeshHit hit;
    if (dv::NavMesh::SamplePosition(TargetPos, hit, dv::Vector3::Distance(from, TargetPos), kWalkableMask)) {
        destination = hit.position;
    }

    dv::NavMeshAgent* agent = navAgent.Get();
    if (agent == nullptr || !agent->IsActiveAndEnabled()) {
        dv::Log::Warning("navAgent 없거나 꺼져있따", this);
    }
    const bool found = agent != nullptr && agent->CalculatePath(destination, movePath);

    std::vector<dv::Vector3>& corners = movePath.corners;
    const int n = static_cast<int>(corners.size());
    // Inner corners that hug a wall are pushed one unit off it, so the leader does not scrape
    // along building fronts.
    for (int i = 1; i <= n - 2; ++i) {
        dv::NavMeshHit edge;
        if (dv::NavMesh::FindClosestEdge(corners[i], edge, kWallMask) &&
            (corners[i] - edge.position).SqrMagnitude() < 1.0f) {
            corners[i] += edge.normal * 1.0f;
        }
    }
    // Runs of close corners collapse onto their first one.
    for (int j = 1; j <= n - 2; ++j) {
        if ((corners[j] - corners[j + 1]).SqrMagnitude() < 2.0f) {
            corners[j + 1] = corners[j];
        }
    }
    return found;
}

void Unit::ClearPath() {
    movePath.ClearCorners();
    movePathIndex = 1;
}

bool Unit::MoveToPath(float movespeed, float NextUpdateDelay) {
    (void)NextUpdateDelay;
    const std::vector<dv::Vector3>& corners = movePath.corners;
    const int n = static_cast<int>(corners.size());
    if (movePathIndex < 0 || movePathIndex >= n) {
        return false;
    }
    targetPos = corners[movePathIndex];
    targetPos.y = 0.0f;
    const dv::Vector3 position = transform().Position();
    const dv::Vector3 dir(targetPos.x - position.x, 0.0f, targetPos.z - position.z);
    const float dt = dv::Time::DeltaTime();
    const dv::Vector3 velocity = dir.Normalized() * ((_MoveSpeed + AddMoveSpeed) * movespeed);
    if (dv::NavMeshAgent* agent = navAgent.Get()) {
        agent->SetVelocity(velocity);
    }
    LookAt(targetPos, dt * 30.0f * movespeed);

    const float reach = velocity.Magnitude() * dt;
    if (dir.Magnitude() > reach) {
        return true;
    }
    // The corner is reached; corners that also lie within this frame's reach are skipped with it.
    int c = 1;
    while (movePathIndex + c < n && dv::Vector3::Distance(corners[movePathIndex + c], position) <= reach) {
        ++c;
    }
    movePathIndex += c;
    return true;
}

void Unit::LookAt(const dv::Vector3& target, float delta) {
    transform().SetRotation(GetYRotation(target, transform(), delta));
}

dv::Quaternion Unit::GetYRotation(const dv::Vector3& Dest, const dv::Transform& Start, float delta) {
    dv::Quaternion r = Start.Rotation();
    const dv::Vector3 from = Start.Position();
    if (Dest != from) {
        const dv::Quaternion look = dv::Quaternion::LookRotation(Dest - from);
        r = dv::Quaternion::Lerp(r, look, dv::Mathf::Clamp01(delta));
    }
    return YawRotation(r);
}

dv::Quaternion Unit::YawRotation(const dv::Quaternion& rotation) {
    // Quaternion::Euler(0, rotation.eulerAngles().y, 0) with the same arithmetic, working out only
    // the yaw (not the pitch and roll it drops) and leaving out the sines and cosines of zero.
    const dv::Quaternion q = dv::Quaternion::Normalize(rotation);
    const float r02 = 2.0f * (q.x * q.z + q.w * q.y);
    const float r22 = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
    const float cosPitch = std::sqrt(r02 * r02 + r22 * r22);
    constexpr float kGimbalCos = 1e-3f; // as eulerAngles: below it the whole turn is the yaw
    float yawRadians;
    if (cosPitch < kGimbalCos) {
        const float r00 = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
        const float r20 = 2.0f * (q.x * q.z - q.w * q.y);
        yawRadians = std::atan2(-r20, r00);
    } else {
        yawRadians = std::atan2(r02, r22);
    }
    const float yaw = dv::Mathf::Repeat(yawRadians * dv::Mathf::kRad2Deg, 360.0f);
    const float hy = yaw * dv::Mathf::kDeg2Rad * 0.5f;
    const float sy = std::sin(hy);
    const float cy = std::cos(hy);
    // Euler's product with the x and z half angles at zero; the zero terms stay, as they decide
    // the signs of zero components.
    const float sx = 0.0f;
    const float cx = 1.0f;
    const float sz = 0.0f;
    const float cz = 1.0f;
    return {cy * sx * cz + sy * cx * sz, sy * cx * cz - cy * sx * sz, cy * cx * sz - sy * sx * cz,
            cy * cx * cz + sy * sx * sz};
}

void Unit::SetPosition(const dv::Vector3& newPos) {
    dv::NavMeshAgent* agent = navAgent.Get();
    if (agent != nullptr) {
        agent->SetEnabled(false);
    }
    transform().SetPosition(newPos);
    if (agent != nullptr) {
        agent->SetEnabled(true);
    }
}

// ---- items -------------------------------------------------------------------------------------

void Unit::UseItem(uint32_t type) {
    ++UseItemCount;
    const eItemType itemType = ToItemType(type);
    for (UseItemInfo& info : UseItemInfos) {
        if (info.ItemType == itemType) {
            // A second box of a running item extends it; the bonus is not given twice.
            info.EndTime += kItemSeconds;
            return;
        }
    }
    UseItemInfos.push_back(UseItemInfo{static_cast<float>(dv::Time::GameTime()) + kItemSeconds, itemType});
    StartItem(type);
}

EffectInfo* Unit::TakeEffect(std::vector<std::unique_ptr<EffectInfo>>& pool, const dv::Vector3& localPosition,
                             const dv::Vector3& localScale) {
    for (auto& record : pool) {
        if (record->Active) {
            continue;
        }
        record->Active = true;
        if (dv::GameObject* effect = record->EffectObj.Get()) {
            effect->SetActive(true);
            effect->transform().SetParent(&transform(), false);
            effect->transform().SetLocalPosition(localPosition);
            effect->transform().SetLocalScale(localScale);
        }
        return record.get();
    }
    return nullptr;
}

void Unit::StartItem(uint32_t type) {
    GameInfo* match = GameInfo::_GameInfo.Get();
    switch (ToItemType(type)) {
    case eItemType::FastMove: {
        AddMoveSpeed += kFastMoveBonus;
        std::vector<EffectInfo*>& shown = UseEffectDic[eItemType::FastMove];
        // An exhausted pool only drops the visual; the speed still applies.
        if (match != nullptr) {
            if (EffectInfo* record =
                    TakeEffect(match->FastMoveEffects, {0.0f, 2.0f, 0.0f}, dv::Vector3::one)) {
                shown.push_back(record);
            }
        }
        if (UnitType == eUnitType::Player) {
            if (FastMoveEffect) {
                FastMoveEffect->SetActive(true);
            } else if (dv::Camera* camera = dv::Camera::Main()) {
                // Made once, on the first speed item of the run, and then shown and hidden.
                if (dv::GameObject* effect =
                        ResourceMgr::Instantiate<dv::GameObject>("Effect/MagicChargeBlue")) {
                    dv::Transform& cameraTransform = camera->transform();
                    effect->transform().SetParent(&cameraTransform, false);
                    effect->transform().SetLocalPosition(dv::Vector3::zero);
                    effect->transform().Translate(cameraTransform.Forward() * 2.0f);
                    effect->transform().SetLocalScale(dv::Vector3::one);
                    FastMoveEffect = effect;
                }
            }
        }
        break;
    }
    case eItemType::Shield: {
        Invincibility = true;
        std::vector<EffectInfo*>& shown = UseEffectDic[eItemType::Shield];
        if (match != nullptr) {
            if (EffectInfo* record =
                    TakeEffect(match->ShieldEffects, dv::Vector3::zero, dv::Vector3(0.7f, 0.7f, 0.7f))) {
                shown.push_back(record);
            }
        }
        break;
    }
    default:
        break;
    }
}

void Unit::EndItem(uint32_t type) {
    const eItemType itemType = ToItemType(type);
    switch (itemType) {
    case eItemType::FastMove:
        AddMoveSpeed -= kFastMoveBonus;
        if (FastMoveEffect) {
            FastMoveEffect->SetActive(false);
        }
        break;
    case eItemType::Shield:
        Invincibility = false;
        break;
    default:
        return;
    }
    auto found = UseEffectDic.find(itemType);
    if (found == UseEffectDic.end()) {
        return;
    }
    for (EffectInfo* record : found->second) {
        record->Active = false;
        if (dv::GameObject* effect = record->EffectObj.Get()) {
            effect->transform().SetParent(nullptr);
            effect->SetActive(false);
        }
    }
    found->second.clear();
}

// ---- crowd -------------------------------------------------------------------------------------

void Unit::ChildUnitUpdate() {
    const float dt = dv::Time::DeltaTime();
    ChildMoveUpdateDelay -= dt;
    if (ChildMoveUpdateDelay <= 0.0f) {
        ChildMoveUpdateDelay = kFollowPeriod;
        FollowStep(dt);
    }
    ChildPosUpdateDelay -= dt;
    if (ChildPosUpdateDelay <= 0.0f && UnitType == eUnitType::Player) {
        ChildPosUpdateDelay = kSeparationPeriod;
        SeparationStep(dt);
    }
}

void Unit::FollowStep(float deltaTime) {
    const dv::Vector3 leader = transform().Position();
    const dv::Quaternion rotation = transform().Rotation();
    // Members run straight at the leader at exactly its current speed, never faster.
    const float step = (_MoveSpeed + AddMoveSpeed) * deltaTime;
    for (ChildModelInfo* member : ChildModelNavs) {
        dv::Transform* trn = member->Trn.Get();
        if (trn == nullptr) {
            continue;
        }
        const dv::Vector3 position = trn->Position();
        const dv::Vector3 next = position + (leader - position).Normalized() * step;
        // While the leader runs straight on, a member already has its rotation (members stand on
        // their own, so their rotation is their local one): writing it again would only throw away
        // the member's kept local matrix.
        if (trn->Parent() == nullptr && dv::SameBits(trn->LocalRotation(), rotation)) {
            trn->SetPosition(next);
        } else {
            trn->SetPositionAndRotation(next, rotation);
        }
    }
}

void Unit::SeparationStep(float deltaTime) {
    const dv::Vector3 leader = transform().Position();
    m_separation.clear();
    for (ChildModelInfo* member : ChildModelNavs) {
        dv::Transform* trn = member->Trn.Get();
        if (trn == nullptr) {
            continue;
        }
        if (!member->CameraRangActive) {
            // Off-screen members take part only every 0.1 s each.
            member->RangUpdateDelay -= deltaTime;
            if (member->RangUpdateDelay > 0.0f) {
                continue;
            }
            member->RangUpdateDelay = kOffScreenSeparationPeriod;
        }
        const dv::Vector3 position = trn->Position();
        m_separation.push_back(ChildCenterUpdateInfo{trn, dv::Vector3::Distance(position, leader), position});
    }
    std::sort(m_separation.begin(), m_separation.end(),
              [](const ChildCenterUpdateInfo& a, const ChildCenterUpdateInfo& b) { return a.Dis < b.Dis; });
    // Only the prefix within range takes part; the list is sorted by distance.
    size_t inRange = 0;
    while (inRange < m_separation.size() && m_separation[inRange].Dis <= kSeparationRange) {
        ++inRange;
    }
    // Nothing moves a member between the gathering above and the write below, so the positions
    // gathered are still the members' own.
    m_points.resize(inRange);
    for (size_t k = 0; k < inRange; ++k) {
        m_points[k] = m_separation[k].Position;
    }
    m_pushApart.PushApart(m_points, kSeparation);
    for (size_t k = 0; k < inRange; ++k) {
        if (m_points[k] != m_separation[k].Position) {
            m_separation[k].Trn->SetPosition(m_points[k]);
        }
    }
}

// ---- per frame ---------------------------------------------------------------------------------

void Unit::Update() {
    if (!Active) {
        return;
    }
    if (MoveUpdate) {
        MoveToPath(1.0f);
    }
    if (GameInfo::_GameInfo && UnitType == eUnitType::Player) {
        if (CameraManager* cameras = CameraManager::instance()) {
            if (dv::CameraRig* rig = cameras->CameraRig.Get()) {
                const float crowd = static_cast<float>(std::min<size_t>(ChildModelNavs.size(), 200));
                rig->distance = crowd * 0.08f + 22.0f;
            }
        }
    }
    ChildUnitUpdate();
    const float now = static_cast<float>(dv::Time::GameTime());
    for (size_t i = 0; i < UseItemInfos.size(); ++i) {
        if (UseItemInfos[i].EndTime <= now) {
            // At most one item ends per frame.
            const eItemType type = UseItemInfos[i].ItemType;
            UseItemInfos.erase(UseItemInfos.begin() + static_cast<std::ptrdiff_t>(i));
            EndItem(static_cast<uint32_t>(type));
            break;
        }
    }
}
