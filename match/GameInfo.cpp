// Index:
//   lifecycle        Init, StartReady, GameReadyDone, StartGame, GameEnd, ResetGame, RestartGame
//   per frame        Update: drag steering, timer, effect expiry, spawn-position sampling
//   crowds           CreatePlayer .. GetPlayerCount, the member pools
//   encounters       Attack
#include "match/GameInfo.h"

#include "data/LowDataMgr.h"
#include "data/UserDataMgr.h"
#include "foundation/ResourceMgr.h"
#include "match/CameraManager.h"
#include "match/EnemySpawnerMgr.h"
#include "match/ItemBoxMgr.h"
#include "match/ModelColliderObj.h"
#include "match/Npc.h"
#include "match/Player.h"
#include "match/Unit.h"
#include "platform/assets/Template.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/ui/UICamera.h"
#include "platform/world/Animation.h"
#include "platform/world/Camera.h"
#include "platform/world/CameraRig.h"
#include "platform/world/NavMesh.h"
#include "services/SoundMgr.h"
#include "ui/TitlePanel.h"
#include "ui/UIMgr.h"
#include "ui/markers/ChildCountUI.h"
#include "ui/markers/GetChildUI.h"
#include "ui/markers/ItemPosUI.h"
#include "ui/markers/MainCheckUI.h"

#include <algorithm>
#include <string_view>

// Set in Init and cleared in OnDestroy. The civilians' creation routine polls it to learn when a
// match exists.
dv::Ref<GameInfo> GameInfo::_GameInfo;
uint32_t GameInfo::LoadMapLevel = 1;

namespace {

constexpr int kRivalCount = 7;
constexpr int kUserPoolSize = 60;
constexpr int kRivalPoolSize = 30;
constexpr size_t kWantedSpawnPositions = 100;
constexpr int kSampleTriesPerFrame = 10;
constexpr float kFeedbackRange = 40.0f; // recruitments farther from the user's leader show nothing
constexpr float kStartDistance = 10.0f; // rivals start farther than this from the user's leader
constexpr float kHandOutShield = 0.2f;  // a member handed out ignores contacts this long
constexpr int kAbsorbReward = 10;       // members gained by absorbing a leader
// More names than the seven rivals need; AskNames stops at whichever runs out first, the rivals or
// the names.
constexpr uint32_t kNameCount = 9;
const dv::Vector3 kParked(99999.0f, 99999.0f, 99999.0f);
constexpr std::string_view kCloneSuffix = "(Clone)";

// Formation slots of the first 14 bonus members: (right, forward) steps from the leader.
constexpr float kFormation[14][2] = {{1, 0},  {-1, 0},  {2, 0}, {-2, 0}, {0, -1}, {1, -1}, {-1, -1},
                                     {2, -1}, {-2, -1}, {0, 1}, {1, 1},  {-1, 1}, {2, 1},  {-2, 1}};

// Pools are keyed by model name and ReturnToPool rebuilds the key from the object's name, so a
// copy of a copy must still match: "F_police(Clone)(Clone)" becomes "F_police".
std::string WithoutClone(std::string name) {
    for (size_t at = name.find(kCloneSuffix); at != std::string::npos; at = name.find(kCloneSuffix)) {
        name.erase(at, kCloneSuffix.size());
    }
    return name;
}

uint32_t UserExp() {
    return UserDataMgr::instance()->MyUserDataInfo.Exp;
}

uint32_t UserRank() {
    return LowDataMgr::instance()->GetRank(UserExp());
}

void PlayAnimation(dv::GameObject* model, std::string_view state) {
    if (model != nullptr) {
        if (auto* animation = model->GetComponent<dv::Animation>()) {
            animation->Play(state);
        }
    }
}

// The random part of a rival's bonus crowd, [low, high), by the user's rank.
void BonusRange(uint32_t rank, int& low, int& high) {
    // The upper bound is exclusive, so ranks up to 2 always draw 0 and their rivals start with
    // exactly the user's own bonus.
    if (rank <= 2) {
        low = 0, high = 1;
    } else if (rank <= 5) {
        low = -1, high = 3;
    } else if (rank <= 10) {
        low = -3, high = 8;
    } else if (rank <= 15) {
        low = -5, high = 12;
    } else if (rank <= 20) {
        low = -6, high = 16;
    } else {
        low = -6, high = 25;
    }
}

// The exclusive upper bound of a rival's lucky recruitment, by the user's rank.
int LuckyRecruitBound(uint32_t rank) {
    // The draw starts at 1, so a bound of 2 can only give 1: up to rank 4 luck adds nothing. From
    // rank 20 the bound of 7 gives 1 to 6.
    if (rank <= 4) {
        return 2;
    }
    if (rank <= 7) {
        return 3;
    }
    if (rank <= 10) {
        return 4;
    }
    if (rank <= 14) {
        return 5;
    }
    if (rank <= 19) {
        return 6;
    }
    return 7;
}

// Gives null when the template or its marker component is missing. Init stores the null as well,
// so a marker's index still matches its leader's index in CreateUnits, and users of the lists test
// each entry.
template <class T> T* MakeMarker(const char* path, dv::Transform* uiCamera) {
    dv::GameObject* copy = ResourceMgr::Instantiate<dv::GameObject>(path);
    if (copy == nullptr) {
        dv::Log::Error(std::string("GameInfo: no marker template \"") + path + "\"");
        return nullptr;
    }
    T* marker = copy->GetComponent<T>();
    if (marker == nullptr) {
        dv::Log::Error(std::string("GameInfo: the template \"") + path + "\" carries no marker", copy);
    }
    if (uiCamera != nullptr) {
        copy->transform().SetParent(uiCamera, false);
    }
    copy->transform().SetLocalScale(dv::Vector3::one);
    // Hidden also means free: AddChild picks a popup by its inactive state.
    copy->SetActive(false);
    return marker;
}

void MakeEffects(std::vector<std::unique_ptr<EffectInfo>>& pool, const char* path, int count) {
    pool.clear();
    pool.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto record = std::make_unique<EffectInfo>();
        // The record is kept even without an object, so the pool has its full size and code that
        // uses an effect tests EffectObj instead.
        record->EffectObj = ResourceMgr::Instantiate<dv::GameObject>(path);
        if (!record->EffectObj) {
            if (i == 0) {
                dv::Log::Error(std::string("GameInfo: no effect template \"") + path +
                               "\"; its effects stay unseen");
            }
        } else {
            record->EffectObj->SetActive(false);
        }
        pool.push_back(std::move(record));
    }
}

} // namespace

// ---- lifecycle ---------------------------------------------------------------------------------

void GameInfo::Init() {
    // Published before anything is created, because the civilians' routine started below reads it.
    _GameInfo = this;
    // Either branch adds an entry, which is what lets StartReady and ResetGame read StartPoss[0]
    // without a check.
    if (dv::GameObject* start = dv::GameObject::Find("StartPos_Player")) {
        StartPoss.push_back(start->transform().Position());
    } else {
        dv::Log::Error(
            "GameInfo: the scene has no \"StartPos_Player\"; the user's leader starts at the origin", this);
        StartPoss.push_back(dv::Vector3::zero);
    }
    // Sampling runs only below 100 entries and adds at most 10 a frame, so the list can reach 109
    // (99 + 10) and stays within the 110 reserved.
    CreatePos.reserve(kWantedSpawnPositions + kSampleTriesPerFrame);

    // The user's leader must be made first: index 0 of CreateUnits is read as the user, and the
    // loops over rivals start at index 1.
    CreatePlayer();
    CreateNpc();
    CreateEnemy();

    dv::Transform* uiCamera = nullptr;
    if (UIMgr* ui = UIMgr::instance()) {
        if (dv::GameObject* camera = ui->UICameraObject()) {
            uiCamera = &camera->transform();
        }
    }
    // StartGame pairs markers with leaders by index, and ten cover the eight leaders.
    for (int i = 0; i < 10; ++i) {
        ChildCountUIs.push_back(MakeMarker<ChildCountUI>("UI/ChildCountUI", uiCamera));
    }
    for (int i = 0; i < 10; ++i) {
        MainCheckUIs.push_back(MakeMarker<MainCheckUI>("UI/MainCheckUI", uiCamera));
    }
    for (int i = 0; i < 20; ++i) {
        GetChildUIs.push_back(MakeMarker<GetChildUI>("UI/GetChildUI", uiCamera));
    }
    for (int i = 0; i < 10; ++i) {
        ItemPosUIs.push_back(MakeMarker<ItemPosUI>("UI/ItemPosUI", uiCamera));
    }

    MakeEffects(Effects, "Effect/CloudExplosionGreenSkull", 40);
    MakeEffects(FastMoveEffects, "Effect/PowerOrbGreen", 10);
    MakeEffects(ShieldEffects, "Effect/MagicZoneGreen", 10);

    StartRoutine(StartReady(), "StartReady");
}

// Brings the match to its ready state in stages that build on each other: the leaders need their
// models before the pools can copy them, and the sampled positions must exist before rivals are
// placed. Each wait gives up the frame, so Update goes on sampling meanwhile.
dv::Routine GameInfo::StartReady() {
    auto allReady = [this] {
        return std::all_of(CreateUnits.begin(), CreateUnits.end(),
                           [](const dv::Ref<Unit>& unit) { return unit && unit->InitDone; });
    };
    while (!allReady()) {
        co_await dv::NextFrame();
    }
    for (const dv::Ref<Unit>& leader : CreateUnits) {
        FillPool(leader.Get());
    }
    // The civilians' routine waits for only 50 positions, so their hand-out may begin while this
    // wait is still going on.
    while (CreatePos.size() < kWantedSpawnPositions) {
        co_await dv::NextFrame();
    }
    ItemBoxMgr::instance()->Setup();

    // The user is placed before the rivals because GetCreatePos(true) measures its distance from
    // where the user stands now.
    if (Player* user = UserPlayer()) {
        user->SetPosition(StartPoss[0]);
        user->transform().SetRotation(dv::Quaternion::Euler(0.0f, 180.0f, 0.0f));
    }
    for (size_t i = 1; i < CreateUnits.size(); ++i) {
        if (Unit* rival = CreateUnits[i].Get()) {
            rival->SetPosition(GetCreatePos(true));
        }
    }
    // Cleared before asking, so that an answer given during the call itself is not wiped out and
    // then waited for.
    m_namesArrived = false;
    AskNames(false);
    while (!m_namesArrived) {
        co_await dv::NextFrame();
    }
    GameReadyDone();
}

void GameInfo::AskNames(bool updateCounters) {
    // If StartReady asks as number 1 and a reset asks as number 2, answer 1 is dropped when it
    // comes. Answer 2 sets m_namesArrived, which also releases a StartReady that is still waiting.
    const uint64_t request = ++m_namesRequest;
    // The callback holds a reference it can test, not a bare this, since the answer may come after
    // the match object is gone.
    dv::Ref<GameInfo> self(this);
    LowDataMgr::instance()->GetRandomNames(
        kNameCount, [self, request, updateCounters](std::vector<std::string> names) {
            GameInfo* match = self.Get();
            // A later request (a reset during the wait) supersedes this one.
            if (match == nullptr || request != match->m_namesRequest) {
                return;
            }
            // Rivals begin at index 1 and names at 0, so leader 1 takes names[0] and leader 7
            // takes names[6]. Rivals beyond a short answer keep the name they had.
            for (size_t i = 1; i < match->CreateUnits.size() && i - 1 < names.size(); ++i) {
                if (Unit* rival = match->CreateUnits[i].Get()) {
                    rival->PlayerName = names[i - 1];
                }
            }
            if (updateCounters) {
                for (const auto& counter : match->ChildCountUIs) {
                    if (counter) {
                        counter->NameUpdate();
                    }
                }
            }
            match->m_namesArrived = true;
        });
}

// Reached from StartReady on the first match and from RestartGame on later ones. It leaves
// GameStart alone, so neither steering nor the timer runs until StartGame. The crowds must be
// empty on entry, because CreateAddUnit adds to them.
void GameInfo::GameReadyDone() {
    GameReady = true;
    if (TitlePanel* title = TitlePanel::_TitlePanel.Get()) {
        title->Close();
    }
    Player* user = UserPlayer();
    if (user != nullptr) {
        if (CameraManager* cameras = CameraManager::instance()) {
            if (dv::CameraRig* rig = cameras->CameraRig.Get()) {
                rig->JumpTo(&user->gameObject(), true);
            }
            cameras->Follow(&user->transform(), true);
        }
        PlayAnimation(user->Model.Get(), "idle");
    }
    // The bonus members are placed around each leader's current position and rotation, so this has
    // to follow the placing of the leaders.
    CreateAddUnit();
    UIMgr::Open("InGameReadyPanel");
}

void GameInfo::StartGame() {
    UserDataMgr* profile = UserDataMgr::instance();
    // The pools hold copies of the leaders' models, so a changed costume can leave one pool
    // without a wearer and one leader without a pool.
    if (profile->ChangeCostume) {
        profile->ChangeCostume = false;
        // Pools of models that no leader wears any more are freed, then every leader's model gets
        // a pool if it has none.
        for (auto pool = ModelPools.begin(); pool != ModelPools.end();) {
            const bool used =
                std::any_of(CreateUnits.begin(), CreateUnits.end(), [&](const dv::Ref<Unit>& unit) {
                    return unit && unit->ModelName == pool->first;
                });
            if (used) {
                ++pool;
                continue;
            }
            for (ChildModelInfo* member : pool->second) {
                if (member->Trn) {
                    dv::Destroy(&member->Trn->gameObject());
                }
                // The record goes last, since the destroy above still reads its Trn. The pool's
                // own pointers dangle from here until the whole entry is erased after the loop.
                std::erase_if(m_records, [member](const std::unique_ptr<ChildModelInfo>& r) {
                    return r.get() == member;
                });
            }
            pool = ModelPools.erase(pool);
        }
        for (const dv::Ref<Unit>& leader : CreateUnits) {
            // FillPool appends, so calling it for a model that already has a pool would put
            // another 30 or 60 members on top.
            if (leader && ModelPools.find(leader->ModelName) == ModelPools.end()) {
                FillPool(leader.Get());
            }
        }
    }

    PlayTime = kMatchSeconds;
    GameStart = true;

    profile->MyUserDataInfo.PlayCount += 1;
    profile->SaveLocalData();

    for (size_t i = 0; i < CreateUnits.size(); ++i) {
        Unit* leader = CreateUnits[i].Get();
        if (leader == nullptr) {
            continue;
        }
        leader->SetActive();
        // An entry can be null when its template was missing; that leader then goes without this
        // marker.
        if (i < ChildCountUIs.size() && ChildCountUIs[i]) {
            ChildCountUIs[i]->Init(leader);
        }
        if (i < MainCheckUIs.size() && MainCheckUIs[i]) {
            MainCheckUIs[i]->Init(leader);
        }
    }

    UIMgr::Open("InGameHudPanel");

    if (CameraManager* cameras = CameraManager::instance()) {
        if (dv::CameraRig* rig = cameras->CameraRig.Get()) {
            rig->distance = 22.0f;
            rig->height = 0.0f;
            rig->tilt = 50.0f;
        }
    }
    if (Player* user = UserPlayer()) {
        PlayAnimation(user->Model.Get(), "run");
        for (ChildModelInfo* member : user->ChildModelNavs) {
            if (member->Trn) {
                PlayAnimation(&member->Trn->gameObject(), "run");
            }
        }
    }
    profile->IngameStart();
}

// Ends the match for both outcomes: Update calls it with false when the time is up, Attack with
// true when the user's leader is absorbed. Setting every leader inactive makes Attack refuse
// contacts from then on.
void GameInfo::GameEnd(bool Fail) {
    GameReady = false;
    GameStart = false;
    for (const dv::Ref<Unit>& leader : CreateUnits) {
        if (leader) {
            leader->Active = false;
        }
    }
    if (UIMgr::GetUI("InGameHudPanel") != nullptr) {
        UIMgr::Close(std::string_view("InGameHudPanel"));
    }
    UIMgr::Open(Fail ? "FailPanel" : "ResultPanel");
}

void GameInfo::ResetGame() {
    // The user goes back to the start first, as the rivals' new positions are chosen by their
    // distance from it.
    if (Player* user = UserPlayer()) {
        user->SetPosition(StartPoss[0]);
        user->Active = false;
        user->gameObject().SetActive(true);
        user->transform().SetRotation(dv::Quaternion::Euler(0.0f, 180.0f, 0.0f));
        user->Reset();
    }
    for (size_t i = 1; i < CreateUnits.size(); ++i) {
        if (Unit* rival = CreateUnits[i].Get()) {
            rival->Active = false;
            // A rival that was absorbed had its object switched off in Attack, so it has to be
            // switched on again for the next match.
            rival->gameObject().SetActive(true);
            rival->SetPosition(GetCreatePos(true));
            rival->Reset();
        }
    }
    for (const dv::Ref<Unit>& leader : CreateUnits) {
        if (!leader) {
            continue;
        }
        // ReturnToPool files a member in its pool but does not touch the crowd list. The list is
        // therefore emptied after the loop, and until then the member stands in both.
        for (ChildModelInfo* member : leader->ChildModelNavs) {
            ReturnToPool(member, true);
        }
        leader->ChildModelNavs.clear();
    }
    EnemySpawnerMgr::instance()->ResetEnemy();
    // Nothing waits for this answer: RestartGame goes straight on to the ready state, and the
    // counters are refreshed when the names come.
    AskNames(true);
    // The recruitment clouds in Effects are left out because ExpireEffects ends them by time.
    for (auto* pool : {&FastMoveEffects, &ShieldEffects}) {
        for (auto& record : *pool) {
            record->Active = false;
            if (dv::GameObject* effect = record->EffectObj.Get()) {
                // Detached first, so a pooled effect no longer hangs under whatever object it was
                // following.
                effect->transform().SetParent(nullptr);
                effect->SetActive(false);
            }
        }
    }
    ItemBoxMgr::instance()->Reset();
    UserDataMgr::instance()->IngameReset();
}

void GameInfo::RestartGame() {
    ResetGame();
    GameReadyDone();
}

void GameInfo::OnDestroy() {
    // When a newer match object has already put itself here, the old one must not clear that
    // entry.
    if (_GameInfo.Get() == this) {
        _GameInfo = nullptr;
    }
}

// ---- per frame ---------------------------------------------------------------------------------

void GameInfo::Update() {
    if (GameStart) {
        SteerFromTouch();
    }
    if (GameStart) {
        PlayTime -= dv::Time::DeltaTime();
        if (PlayTime <= 0.0f) {
            // GameEnd clears GameStart, so the end comes once.
            GameEnd(false);
        }
    }
    // Outside the GameStart test, so a cloud shown just before the end of a match still
    // disappears.
    ExpireEffects();
    // GetCreatePos removes what it hands out, so the list is topped up again: from 100 positions
    // seven rivals leave 93, and the next frames fill the gap.
    if (CreatePos.size() < kWantedSpawnPositions) {
        SampleSpawnPositions();
    }
}

// Turns a drag into a heading for the user's leader. StartTouchPos is the anchor that the drag is
// measured from, and (0, 0) stands for no anchor yet.
void GameInfo::SteerFromTouch() {
    Player* user = UserPlayer();
    if (user == nullptr) {
        return;
    }
    // Lifting the finger drops the anchor and the UI claim but not MoveTargetLook, so the last
    // heading stays in force.
    if (dv::Input::TouchCount() == 0) {
        StartTouchPos = dv::Vector2(0.0f, 0.0f);
        m_touchOnUI = false;
        return;
    }
    // The finger's own position: the same point the UI toolkit records as its last touch, read
    // here so that it does not matter whether the UI camera has handled this frame's touch yet.
    const dv::Vector2 touch = dv::Input::GetTouch(0).position;
    if (StartTouchPos == dv::Vector2(0.0f, 0.0f)) {
        // A touch that comes down on a touch area (an item button) belongs to the UI: it neither
        // anchors a drag nor touches the heading until the finger lifts.
        if (m_touchOnUI) {
            return;
        }
        if (dv::UICamera::Raycast(touch) != nullptr) {
            m_touchOnUI = true;
            return;
        }
        StartTouchPos = touch;
    }
    // Screen x becomes world x and screen y becomes world z, so dragging up the screen steers
    // toward +z.
    const dv::Vector2 d = touch - StartTouchPos;
    const dv::Vector3 v(d.x, 0.0f, d.y);
    // A short drag turns the leader almost fully toward it; a long one blends in more of the
    // current heading (the forward weight grows with the square of the drag length).
    const float k = v.SqrMagnitude() * 0.005f;
    // A drag of 20 gives k = 2 and a forward weight of 4, so the drag dominates 20 to 4. A drag of
    // 100 gives k = 50 and weight 50, only 2 to 1. At k = 10, a drag of about 45, the weight falls
    // from nearly 20 to 10.
    const float w = k < 10.0f ? 2.0f * k : k;
    user->MoveTargetLook = (v + user->transform().Forward() * w).Normalized();
    user->TargetPosUpdateDelay = 0.0f;
}

void GameInfo::ExpireEffects() {
    const float now = static_cast<float>(dv::Time::GameTime());
    for (auto& record : Effects) {
        // Active is cleared even when the record has no object, which frees the slot for AddChild
        // either way.
        if (record->Active && record->EndTime < now) {
            record->Active = false;
            if (dv::GameObject* effect = record->EffectObj.Get()) {
                effect->SetActive(false);
            }
        }
    }
}

// Tries ten random points a frame and keeps those that land on the navigation mesh; a miss is
// simply dropped. Filling the list of 100 therefore takes at least ten frames, more when many
// points miss.
void GameInfo::SampleSpawnPositions() {
    for (int i = 0; i < kSampleTriesPerFrame; ++i) {
        const int x = dv::Random::Range(-190, 90);
        const int z = dv::Random::Range(-66, 160);
        dv::NavMeshHit hit;
        if (dv::NavMesh::SamplePosition(dv::Vector3(static_cast<float>(x), -3.0f, static_cast<float>(z)), hit,
                                        10.0f, 9)) {
            CreatePos.push_back(hit.position);
        }
    }
}

// ---- crowds ------------------------------------------------------------------------------------

void GameInfo::CreatePlayer() {
    if (Unit* unit = CreateUnit(eUnitType::Player, 0)) {
        CreateUnits.push_back(unit);
        // Kept already cast, so UserPlayer needs no cast at each call.
        m_player = dynamic_cast<Player*>(unit);
    }
}

void GameInfo::CreateNpc() {
    // Rivals take team ids 1 to 7 after the user's 0. The id decides who counts as an opponent in
    // Attack and which layer the crowd members are put on.
    for (int t = 1; t <= kRivalCount; ++t) {
        if (Unit* unit = CreateUnit(eUnitType::Npc, static_cast<uint8_t>(t))) {
            CreateUnits.push_back(unit);
        }
    }
}

void GameInfo::CreateEnemy() {
    EnemySpawnerMgr::instance()->StartSpawn();
}

Unit* GameInfo::CreateUnit(eUnitType type, uint8_t TeamId) {
    Unit* unit = nullptr;
    dv::GameObject* go = dv::GameObject::Create("unit");
    switch (type) {
    case eUnitType::Player:
        unit = go->AddComponent<Player>();
        break;
    case eUnitType::Npc:
        unit = go->AddComponent<Npc>();
        break;
    default:
        dv::Log::Error("GameInfo: leaders are Player or Npc; no unit made for this type", go);
        // The object was made before the type was looked at, so it has to be removed again here.
        dv::Destroy(go);
        return nullptr;
    }
    unit->Init({type, TeamId});
    return unit;
}

Player* GameInfo::UserPlayer() const {
    return m_player.Get();
}

// Hands out a sampled position and removes it from the list, so the same entry never serves two
// callers. With the distance check on, entries near the user are passed over but stay in the list:
// with candidates 6 and 14 units away, the second is taken and the first is left for a later call.
dv::Vector3 GameInfo::GetCreatePos(bool PlayerDisCheck) {
    if (!CreatePos.empty()) {
        if (!PlayerDisCheck) {
            const dv::Vector3 position = CreatePos.front();
            CreatePos.erase(CreatePos.begin());
            return position;
        }
        const Unit* user = CreateUnits.empty() ? nullptr : CreateUnits[0].Get();
        const dv::Vector3 userPosition = user != nullptr ? user->transform().Position() : dv::Vector3::zero;
        for (auto it = CreatePos.begin(); it != CreatePos.end(); ++it) {
            if (dv::Vector3::Distance(*it, userPosition) > kStartDistance) {
                const dv::Vector3 position = *it;
                CreatePos.erase(it);
                return position;
            }
        }
    }
    // Reached when the list is empty or every entry lies within 10 units of the user. The point is
    // a random whole-number one, from -70 to 69 on both axes.
    const int x = dv::Random::Range(-70, 70);
    const int z = dv::Random::Range(-70, 70);
    return dv::Vector3(static_cast<float>(x), 0.0f, static_cast<float>(z));
}

// Wraps a finished copy in a record that m_records owns. The returned pointer stays valid as that
// list grows, because the list holds unique_ptrs. The agent is looked up on the copy here, so it
// must already have been added.
ChildModelInfo* GameInfo::MakeRecord(dv::GameObject* copy) {
    auto record = std::make_unique<ChildModelInfo>();
    record->Trn = &copy->transform();
    record->Nav = copy->GetComponent<dv::NavMeshAgent>();
    copy->GetComponentsInChildren(record->MeshRenderer, true);
    copy->GetComponentsInChildren(record->Renderer, true);
    record->ColliderObj = ModelColliderObj::Ensure(*copy);
    m_records.push_back(std::move(record));
    return m_records.back().get();
}

void GameInfo::FillPool(Unit* leader) {
    if (leader == nullptr) {
        return;
    }
    // Looking up the name makes the pool when there is none. Leaders with the same model share
    // one: in StartReady a user and a rival wearing the same model fill it with 60 + 30 = 90
    // members.
    std::vector<ChildModelInfo*>& pool = ModelPools[leader->ModelName];
    const int count = leader->UnitType == eUnitType::Player ? kUserPoolSize : kRivalPoolSize;
    pool.reserve(pool.size() + static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        CreateModelInfo(leader);
    }
}

void GameInfo::CreateModelInfo(Unit* parent) {
    if (parent == nullptr || !parent->Model) {
        dv::Log::Error("GameInfo: a crowd member needs a leader with a model", this);
        return;
    }
    dv::GameObject* copy = dv::Instantiate(*parent->Model);
    if (copy == nullptr) {
        return;
    }
    // The pool key is later taken from this name, so the suffix that copying adds must go.
    copy->SetName(WithoutClone(copy->Name()));
    // The agent is added switched off, so it never tries to stand where the copy was made.
    auto agent = std::make_unique<dv::NavMeshAgent>();
    agent->SetEnabled(false);
    agent->radius = 0.5f;
    agent->height = 1.0f;
    agent->autoRepath = false;
    agent->avoidancePriority = 10;
    agent->obstacleAvoidanceType = dv::ObstacleAvoidanceType::LowQuality;
    if (dv::NavMeshAgent* added = static_cast<dv::NavMeshAgent*>(copy->AddComponent(std::move(agent)))) {
        added->SetEnabled(false);
    }
    // Comes after the agent is added, or the record's Nav would find none.
    ChildModelInfo* record = MakeRecord(copy);
    copy->transform().SetPosition(kParked);
    // Layer 0 is kept while the member is pooled; GetModel moves it to its team's layer.
    copy->SetLayer(0);
    ModelPools[parent->ModelName].push_back(record);
}

// Takes a member out of the named pool and sets it up for parent, but does not add it to the
// crowd; callers push it to ChildModelNavs themselves. Null means that none could be had.
ChildModelInfo* GameInfo::GetModel(const std::string& name, Unit* parent) {
    std::vector<ChildModelInfo*>& pool = ModelPools[name];
    if (pool.empty()) {
        // CreateModelInfo copies the parent's model and files it under the parent's model name, so
        // a parent of another model would fill a different pool and leave this one empty.
        if (parent == nullptr || parent->ModelName != name) {
            dv::Log::Error("GameInfo: no crowd member of the model \"" + name + "\" to hand out", this);
            return nullptr;
        }
        dv::Log::Warning("GameInfo: the pool of \"" + name + "\" was empty; making a member", this);
        CreateModelInfo(parent);
        // CreateModelInfo reports nothing back, so a pool that is still empty is the sign that it
        // failed.
        if (pool.empty()) {
            return nullptr;
        }
    }
    if (pool.size() == 1 && pool.front()->Trn) {
        // A pool never gives out its last member: it makes one copy of it first.
        dv::GameObject* copy = dv::Instantiate(pool.front()->Trn->gameObject());
        if (copy != nullptr) {
            copy->SetName(WithoutClone(copy->Name()));
            copy->transform().SetPosition(kParked);
            ChildModelInfo* record = MakeRecord(copy);
            if (record->Nav) {
                record->Nav->SetEnabled(false);
            }
            copy->SetActive(false);
            pool.push_back(record);
        }
    }
    // The longest-waiting member goes out first. With a single member A, the copy B has been
    // queued behind it, so A leaves and B remains as the pattern for further copies.
    ChildModelInfo* member = pool.front();
    pool.erase(pool.begin());
    dv::GameObject* object = member->Trn ? &member->Trn->gameObject() : nullptr;
    if (object == nullptr) {
        dv::Log::Error("GameInfo: a pooled crowd member of \"" + name + "\" has lost its model", this);
        return nullptr;
    }
    object->SetActive(true);
    // The contact component keeps its values from the last use, perhaps under another leader, so
    // its owner, kind and record are all written anew before it is switched on.
    ModelColliderObj* collider = member->ColliderObj;
    collider->Parent = parent;
    collider->Hide = false;
    collider->UnitType = eUnitType::Child;
    collider->_EnemyInfo = nullptr;
    collider->_ChildModelInfo = member;
    collider->cachedTransform = &object->transform();
    // Attack tests Delay on both sides of a contact: a member handed out at 12.0 s can neither
    // take nor be taken until 12.2 s. This keeps newcomers, who appear in the middle of a clash,
    // from being swapped back at once.
    collider->Delay = static_cast<float>(dv::Time::GameTime()) + kHandOutShield;
    collider->SetEnabled(true);
    collider->Active = true;
    object->SetLayer(kTeamLayerBase + (parent != nullptr ? parent->TeamId : 0));
    return member;
}

// Files a member under its model's pool again; taking it off the crowd list is the caller's job.
// With park the object stays active but is moved far away, as ResetGame does for whole crowds.
// Without it the object is switched off where it stands, as Attack does for a single taken member.
void GameInfo::ReturnToPool(ChildModelInfo* member, bool park) {
    dv::Transform* trn = member->Trn.Get();
    if (trn == nullptr) {
        return;
    }
    dv::GameObject& object = trn->gameObject();
    if (!park) {
        object.SetActive(false);
    }
    // The agent goes off before the member is moved, so it never tries to stand at the parking
    // place.
    if (member->Nav) {
        member->Nav->SetEnabled(false);
    }
    if (member->ColliderObj != nullptr) {
        member->ColliderObj->SetEnabled(false);
        member->ColliderObj->Active = false;
    }
    if (park) {
        trn->SetPosition(kParked);
    }
    object.SetLayer(0);
    ModelPools[WithoutClone(object.Name())].push_back(member);
}

// Gives feedback only: a popup showing count and a cloud at Target. The crowd itself grows in
// GrowCrowd. Target must still stand where the contact happened, since its position decides both
// the range test and the place of the cloud.
void GameInfo::AddChild(Unit* ParentUnit, dv::GameObject* Target, uint32_t count) {
    (void)ParentUnit;
    const Unit* user = CreateUnits.empty() ? nullptr : CreateUnits[0].Get();
    if (Target == nullptr || user == nullptr) {
        return;
    }
    const dv::Vector3 at = Target->transform().Position();
    if (dv::Vector3::Distance(at, user->transform().Position()) > kFeedbackRange) {
        return;
    }
    // Takes the first hidden popup; when all are showing, this recruitment gets none. The cloud
    // below is found independently in the same way.
    for (const auto& popup : GetChildUIs) {
        if (popup && !popup->gameObject().ActiveSelf()) {
            popup->Init(nullptr, Target, count);
            break;
        }
    }
    for (auto& record : Effects) {
        if (record->Active) {
            continue;
        }
        record->Active = true;
        if (dv::GameObject* effect = record->EffectObj.Get()) {
            effect->SetActive(true);
            effect->transform().SetLocalScale(dv::Vector3::one);
            dv::Vector3 position = at;
            if (dv::Camera* camera = dv::Camera::Main()) {
                // Toward the camera, so the cloud is not swallowed by the crowd.
                position += (camera->transform().Position() - at).Normalized() * 3.0f;
            }
            effect->transform().SetPosition(position);
        }
        // One second of game time, after which ExpireEffects frees the record.
        record->EndTime = static_cast<float>(dv::Time::GameTime()) + 1.0f;
        break;
    }
}

// Gives every leader its starting crowd. The user gets exactly the bonus for the experience
// reached; a rival gets that bonus plus a random part that widens with the user's rank, so rivals
// scale with the user.
void GameInfo::CreateAddUnit() {
    const uint32_t exp = UserExp();
    const uint32_t rank = LowDataMgr::instance()->GetRank(exp);
    const int addUnit = static_cast<int>(LowDataMgr::instance()->GetAddUnit(exp));
    for (const dv::Ref<Unit>& ref : CreateUnits) {
        Unit* leader = ref.Get();
        if (leader == nullptr) {
            continue;
        }
        int n = addUnit;
        if (leader->UnitType != eUnitType::Player) {
            int low = 0;
            int high = 1;
            BonusRange(rank, low, high);
            n += dv::Random::Range(low, high);
            // At rank 7 the random part runs from -3 to 7. With a bonus of 2, a draw of -3 gives
            // -1, which is drawn again as 0 to 7, so a rival's count never goes below zero.
            if (n < 0) {
                n = dv::Random::Range(0, high);
            }
        }
        dv::Transform& lt = leader->transform();
        const dv::Vector3 origin = lt.Position();
        const dv::Vector3 right = lt.Right();
        const dv::Vector3 forward = lt.Forward();
        const dv::Quaternion rotation = lt.Rotation();
        for (int j = 0; j < n; ++j) {
            ChildModelInfo* member = GetModel(leader->ModelName, leader);
            if (member == nullptr) {
                // Only this leader's crowd stays short; the leaders after it still get theirs.
                break;
            }
            leader->ChildModelNavs.push_back(member);
            if (member->Nav) {
                // Off while the member is moved and on again once it is placed, so the agent
                // starts from the new spot.
                member->Nav->SetEnabled(false);
            }
            dv::Vector3 offset;
            // The fixed slots fill from the leader outward. For a leader at (10, 0, 5) facing +z,
            // member 0 stands at (11, 0, 5) and member 5, slot (1, -1), at (11, 0, 4). From the
            // fifteenth on, members are scattered at random up to 6.1 units along both axes.
            if (j < 14) {
                offset = right * kFormation[j][0] + forward * kFormation[j][1];
            } else {
                const float u = dv::Random::Range(-6.1f, 6.1f);
                const float v = dv::Random::Range(-6.1f, 6.1f);
                offset = forward * u + right * v;
            }
            dv::Transform& trn = *member->Trn;
            trn.SetPosition(origin + offset);
            if (leader->UnitType == eUnitType::Player) {
                PlayAnimation(&trn.gameObject(), "idle");
            }
            trn.SetLocalScale(dv::Vector3::one * Unit::ModelSize);
            trn.SetRotation(rotation);
            if (member->Nav) {
                member->Nav->SetEnabled(true);
            }
        }
    }
}

// Searches by team id rather than indexing CreateUnits, so it also copes with an unknown id by
// giving null.
Unit* GameInfo::GetPlayer(uint8_t TeamId) {
    for (const dv::Ref<Unit>& unit : CreateUnits) {
        if (unit && unit->TeamId == TeamId) {
            return unit.Get();
        }
    }
    return nullptr;
}

uint32_t GameInfo::GetPlayerCount(uint8_t TeamId) {
    const Unit* unit = GetPlayer(TeamId);
    // Counts members without the leader, and an unknown team gives 0 just like an empty crowd.
    return unit != nullptr ? static_cast<uint32_t>(unit->ChildModelNavs.size()) : 0;
}

// Adds up to count members to P's crowd at the place of the contact. The place is passed in
// because the touched model may already have been parked or switched off. When GetModel has
// nothing to give, the growth ends early and the members added so far stay.
void GameInfo::GrowCrowd(Unit* P, uint32_t count, const dv::Vector3& at, const dv::Vector3& forward) {
    const dv::Quaternion rotation = P->transform().Rotation();
    for (uint32_t i = 0; i < count; ++i) {
        ChildModelInfo* member = GetModel(P->ModelName, P);
        if (member == nullptr) {
            return;
        }
        P->ChildModelNavs.push_back(member);
        if (member->Nav) {
            member->Nav->SetEnabled(false);
        }
        // A random step of 0.2 to 1 unit ahead of the touched model's spot, so that several
        // newcomers do not all start on one point.
        const float u = dv::Random::Range(0.2f, 1.0f);
        dv::Transform& trn = *member->Trn;
        trn.SetPosition(at + forward * u);
        trn.SetLocalScale(dv::Vector3::one * Unit::ModelSize);
        trn.SetRotation(rotation);
        if (member->Nav) {
            member->Nav->SetEnabled(true);
        }
    }
}

// ---- encounters --------------------------------------------------------------------------------

bool GameInfo::Attack(eUnitType UnitType, Unit* parent, ModelColliderObj* MyModelColliderObj,
                      dv::GameObject* Col_1, dv::GameObject* Col_2) {
    (void)UnitType;
    (void)Col_1;
    ModelColliderObj* A = MyModelColliderObj;
    Unit* P = parent;
    const float now = static_cast<float>(dv::Time::GameTime());
    // Gates: any of them and nothing happens.
    if (A == nullptr || P == nullptr || Col_2 == nullptr || A->Delay > now || !A->Active) {
        return false;
    }
    ModelColliderObj* B = Col_2->GetComponent<ModelColliderObj>();
    if (B == nullptr || !B->Active || B->Delay > now) {
        return false;
    }
    // Civilians have no leader, as their component is set up with a null parent. The tests below
    // therefore look at Q only when there is one, and the cases that need a Q refuse null
    // themselves.
    Unit* Q = B->Parent.Get();
    if (!P->Active || (Q != nullptr && !Q->Active)) {
        return false;
    }
    if (Q != nullptr && P->TeamId == Q->TeamId) {
        return false;
    }
    // Where the touched model stood, before anything moves.
    const dv::Vector3 at = Col_2->transform().Position();
    const dv::Vector3 forward = Col_2->transform().Forward();

    switch (B->UnitType) {
    case eUnitType::Enemy:
        // The feedback must come first: EnemyDieSpawn parks the civilian far outside the city, and
        // from there AddChild would find it out of range and show nothing.
        AddChild(P, Col_2, 1);
        if (!EnemySpawnerMgr::instance()->EnemyDieSpawn(Col_2)) {
            dv::Log::Warning("왜들어오는거야?", Col_2);
            return false;
        }
        ++P->RecruitCount;
        break;
    case eUnitType::Child: {
        // Only a strictly larger crowd takes a member, and never from a shielded one.
        if (Q == nullptr || P->ChildModelNavs.size() <= Q->ChildModelNavs.size() || Q->Invincibility) {
            // At 5 against 5 nothing happens. At 6 against 5, Q drops to 4 and P grows to 7, or
            // further on a lucky draw.
            return false;
        }
        AddChild(P, Col_2, 1);
        auto found =
            std::find_if(Q->ChildModelNavs.begin(), Q->ChildModelNavs.end(),
                         [Col_2](ChildModelInfo* m) { return m->Trn && &m->Trn->gameObject() == Col_2; });
        if (found == Q->ChildModelNavs.end()) {
            dv::Log::Warning("왜들어오는거야?", Col_2);
            return false;
        }
        ChildModelInfo* member = *found;
        Q->ChildModelNavs.erase(found);
        // The member goes back to the pool of its own model, not over to P. GrowCrowd below puts a
        // member from P's pool in its place, so the newcomer wears P's model.
        ReturnToPool(member, false);
        ++P->TakeCount;
        break;
    }
    case eUnitType::Player:
    case eUnitType::Npc: {
        // A leader whose crowd is gone is absorbed by any crowd of at least one member.
        if (Q == nullptr || P->ChildModelNavs.empty() || !Q->ChildModelNavs.empty() || Q->Invincibility) {
            return false;
        }
        P->KillCount += 1;
        // Absorbing the user's leader ends the match at once, so P gets no reward members in this
        // case.
        if (B->UnitType == eUnitType::Player) {
            GameEnd(true);
            return true;
        }
        Col_2->SetLayer(0);
        // Both flags are gates at the top of this method, so another contact with the same leader
        // is refused and cannot pay the reward twice.
        B->Active = false;
        Q->Active = false;
        Q->gameObject().SetActive(false);
        B->SetEnabled(false);
        // The reward of 10 replaces the growth at the end of the method, which the return below
        // skips.
        GrowCrowd(P, kAbsorbReward, at, forward);
        AddChild(P, Col_2, kAbsorbReward);
        return true;
    }
    }

    // Growth after a civilian or a member was taken.
    uint32_t count = 1;
    // The user always gains one member. A rival draws from 0 to 999 and is lucky from 801 up, 199
    // cases in 1000 or about one in five. At user rank 12 the bound is 5, so a lucky rival gains 1
    // to 4.
    if (P->UnitType == eUnitType::Player) {
        SoundMgr::instance()->PlayerSound_GetChild();
    } else if (dv::Random::Range(0, 1000) >= 801) {
        // A rival's lucky recruitment, likelier to bring more the higher the user's rank.
        count = static_cast<uint32_t>(dv::Random::Range(1, LuckyRecruitBound(UserRank())));
    }
    GrowCrowd(P, count, at, forward);
    return true;
}
