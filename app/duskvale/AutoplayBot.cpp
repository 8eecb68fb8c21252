// Sections: finding and tapping buttons; the screens; the match (seeing, fleeing, choosing a
// target, following the path, items); the steering finger.
#include "app/duskvale/AutoplayBot.h"

#include "data/UserDataMgr.h"
#include "match/EnemyInfo.h"
#include "match/EnemySpawnerMgr.h"
#include "match/GameInfo.h"
#include "match/ItemBoxInfo.h"
#include "match/ItemBoxMgr.h"
#include "match/Unit.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Mathf.h"
#include "platform/core/Time.h"
#include "platform/ui/UIBoxCollider.h"
#include "platform/ui/UICamera.h"
#include "platform/world/NavMesh.h"
#include "ui/UIMgr.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace duskvale {

namespace {

// The finger.
constexpr float kDragRadius = 60.0f;         // pixels between the anchor and the held finger
// At 60 frames a second this is 25 pixels a frame, so the 60-pixel drag out from the anchor takes
// three moves.
constexpr float kFingerSpeed = 1500.0f;      // pixels per second a finger moves at most
constexpr double kBestDecisionPeriod = 0.1;  // seconds of game time between decisions, at best
constexpr double kWorstDecisionPeriod = 0.4; // ... and at worst
constexpr float kHeadingNoiseDegrees = 6.0f; // a hand is never exact

// Human pauses on the screens, seconds of game time after the button shows.
constexpr double kReadyPause = 0.6;
constexpr double kResultPause = 1.5;
constexpr double kSmallPanelPause = 0.5;
constexpr double kTapGap = 0.3; // between two taps on the screens

// The match.
constexpr int kWalkableMask = 9;        // streets (area 0) and sidewalks, parks, squares (area 3)
constexpr float kDangerMargin = 9.0f;   // units between two crowds' edges at which the bot runs, at best
constexpr double kLapseCheck = 10.0;    // seconds between chances of a lapse of attention
constexpr double kLapseSeconds = 4.0;   // how long a lapse lasts
constexpr double kIdleCheck = 5.0;      // seconds between chances of looking away from the game
constexpr float kShieldMargin = 3.5f;   // ... and at which it raises the shield
constexpr float kChaseRange = 40.0f;    // smaller crowds farther than this are left alone
constexpr float kBoxRange = 45.0f;      // item boxes farther than this are not worth the way
constexpr int kCivilianCandidates = 12; // nearest civilians scored each decision
constexpr float kClusterRadius = 8.0f;  // civilians this close to a candidate add to its worth
constexpr double kStuckSeconds = 1.0;   // standing this long while steering counts as stuck
constexpr double kWanderSeconds = 0.8;  // the random run that gets a stuck leader loose
constexpr double kItemPatience = 18.0;  // an item held this long is used anyway
constexpr float kFleeProbe = 10.0f;     // how far ahead a flight heading must be open
constexpr int kFleeHeadings = 16;

// The root makes the covered area grow roughly with the head count: 0 members give 1.0, 25 give
// 4.5 and 100 give 8.0. Negative sizes count as 0 because the root of a negative number would be
// NaN.
float CrowdRadius(int size) {
    return 1.0f + 0.7f * std::sqrt(static_cast<float>(std::max(size, 0)));
}

dv::Vector3 Flat(const dv::Vector3& v) {
    return {v.x, 0.0f, v.z};
}

// Height is dropped, so a slope or a raised model does not make two crowds look farther apart.
float FlatDistance(const dv::Vector3& a, const dv::Vector3& b) {
    return Flat(a - b).Magnitude();
}

// The root itself counts as under it, so a hit on the button or on a child's collider both pass.
bool IsUnder(const dv::Transform* t, const dv::Transform& root) {
    for (; t != nullptr; t = t->Parent()) {
        if (t == &root) {
            return true;
        }
    }
    return false;
}

// Starting at 1 gives 0 for a path with one corner or none, with no unsigned size() - 1 to wrap
// round.
float PathLength(const dv::NavPath& path) {
    float length = 0.0f;
    for (size_t i = 1; i < path.corners.size(); ++i) {
        length += dv::Vector3::Distance(path.corners[i - 1], path.corners[i]);
    }
    return length;
}

} // namespace

// ---- finding and tapping buttons ----

std::optional<dv::Vector2> TapPoint(const dv::GameObject& button) {
    if (!button.ActiveInHierarchy()) {
        return std::nullopt;
    }
    const dv::UIBoxCollider* box = button.GetComponent<dv::UIBoxCollider>();
    if (box == nullptr || !box->Enabled()) {
        return std::nullopt;
    }
    const dv::UICamera* camera = dv::UICamera::ForObject(button);
    if (camera == nullptr) {
        return std::nullopt;
    }
    const dv::Rect2D rect = camera->ScreenRect(*box);
    const float width = static_cast<float>(dv::Screen::Width());
    const float height = static_cast<float>(dv::Screen::Height());
    // The centre first, then a 5 x 5 grid over the area, inner points before the rim.
    static constexpr std::array<float, 5> kSpots{0.5f, 0.35f, 0.65f, 0.2f, 0.8f};
    // Rows change slowest: all five points at half height are tried before any at 0.35. For an
    // area starting at x = 100 and 200 wide, the x positions run 200, 170, 230, 140, 260.
    for (float fy : kSpots) {
        for (float fx : kSpots) {
            const dv::Vector2 at{rect.x + rect.width * fx, rect.y + rect.height * fy};
            // A button partly off screen can still be pressed on its visible part, so only this
            // point is given up.
            if (at.x < 0.0f || at.y < 0.0f || at.x >= width || at.y >= height) {
                continue;
            }
            const dv::GameObject* hit = dv::UICamera::Raycast(at);
            // The raycast returns what the touch would land on. If that is a panel in front, this
            // point would press the wrong thing, so the next one is tried.
            if (hit != nullptr && IsUnder(&hit->transform(), button.transform())) {
                return at;
            }
        }
    }
    return std::nullopt;
}

dv::GameObject* FindPanelButton(const std::string& panelPath, const std::string& buttonName) {
    dv::GameObject* panel = UIMgr::GetUI(panelPath);
    if (panel == nullptr || !panel->ActiveInHierarchy()) {
        return nullptr;
    }
    dv::GameObject* button = UIMgr::FindElement(panel, buttonName);
    return button != nullptr && button->ActiveInHierarchy() ? button : nullptr;
}

// The XOR gives the bot a different starting state from a generator seeded with the plain run
// seed, so the two don't draw the same sequence.
AutoplayBot::AutoplayBot(dv::Engine& engine, uint64_t seed)
    : m_engine(engine), m_input(engine), m_random(seed ^ 0xB07B07B07ULL) {}

AutoplayBot::~AutoplayBot() = default;

// The busy mark makes AfterFrame return early until the tap's frames are over, so no steering
// touch or second tap gets mixed into it. Item taps pass through here too and therefore count in
// both totals.
void AutoplayBot::QueueTap(dv::Vector2 at) {
    m_input.Tap(at);
    m_busyUntilFrame = m_input.NextFrame() + 2;
    ++m_stats.taps;
}

void AutoplayBot::AfterFrame() {
    const uint64_t frame = m_engine.clock().FrameCount();
    if (frame < m_busyUntilFrame) {
        return;
    }
    GameInfo* game = GameInfo::_GameInfo.Get();
    const bool running = game != nullptr && game->GameStart && UIMgr::GetUI("InGameHudPanel") != nullptr;
    if (running) {
        PlayMatch();
    } else {
        // Leaving a match costs one pass if the finger is up and two if it is down: the first
        // queues the touch up, the second turns Lifting into Up. Only then are the screens looked
        // at, so a tap never overlaps the held finger. Clearing m_wasRunning makes the next match
        // go through its setup again.
        if (m_wasRunning || m_finger != Finger::Up) {
            LiftFinger();
            m_wasRunning = false;
            return;
        }
        LookAtScreens();
    }
}

// ---- the screens ----

bool AutoplayBot::TapButton(const std::string& panel, const std::string& button, double visibleFor) {
    // The result says whether this button holds the bot's attention, not whether it was tapped:
    // true also while the pause runs. That keeps LookAtScreens from reaching for a panel behind
    // one that is still being waited on.
    const std::string key = panel + "/" + button;
    dv::GameObject* found = FindPanelButton(panel, button);
    if (found == nullptr) {
        // Forgetting the time makes the pause start afresh the next time the panel shows.
        m_seenSince.erase(key);
        return false;
    }
    const double now = dv::Time::GameTime();
    // try_emplace leaves an existing entry alone, so the first sighting is what counts. A result
    // button first seen at 100.0 s is tapped at 101.5 s at the earliest.
    auto [it, fresh] = m_seenSince.try_emplace(key, now);
    if (now - it->second < visibleFor || now < m_nextTapTime) {
        return true; // there, and waited for
    }
    const std::optional<dv::Vector2> at = TapPoint(*found);
    if (!at) {
        // Showing but covered everywhere: false lets the caller try the other panels, one of which
        // may be the cover. The first sighting is kept, so no new pause is due once the button is
        // free.
        return false;
    }
    QueueTap(*at);
    // If the tap does not close the panel, the button is timed from anew and tapped again after
    // another full pause.
    m_seenSince.erase(key);
    m_nextTapTime = now + kTapGap;
    return true;
}

void AutoplayBot::LookAtScreens() {
    // Front-most first: announcements and small panels cover the screens below them.
    if (TapButton("CostumeUnlockPanel", "OkButton", kSmallPanelPause) ||
        TapButton("FreeCharacterPanel", "CloseButton", kSmallPanelPause) ||
        TapButton("OptionPanel", "CloseButton", kSmallPanelPause) ||
        TapButton("PopupPanel", "OkButton", kSmallPanelPause) ||
        TapButton("ResultPanel", "ContinueButton", kResultPause) ||
        TapButton("FailPanel", "ContinueButton", kSmallPanelPause)) {
        return;
    }
    const GameInfo* game = GameInfo::_GameInfo.Get();
    if (game != nullptr && game->GameReady && !game->GameStart) {
        TapButton("InGameReadyPanel", "StartButton", kReadyPause);
    }
}

// ---- the match ----

void AutoplayBot::PlayMatch() {
    // AfterFrame has already checked that the game exists and is running, so the pointer is used
    // unchecked here. The first entry of CreateUnits is taken as the bot's own leader.
    GameInfo* game = GameInfo::_GameInfo.Get();
    const Unit* me = game->CreateUnits.empty() ? nullptr : game->CreateUnits.front().Get();
    if (me == nullptr) {
        return;
    }
    const double now = dv::Time::GameTime();
    // First pass of a match: what the last one left behind must go, or an old position and time
    // could make the leader look stuck at once. Setting the next decision to now gives a heading
    // before the finger first comes down.
    if (!m_wasRunning) {
        m_wasRunning = true;
        m_nextDecision = now;
        m_lastPosition = me->transform().Position();
        m_lastMoveTime = now;
        m_wanderUntil = 0.0;
        m_itemHeldSince[0] = m_itemHeldSince[1] = -1.0;
        NewForm();
    }
    if (m_finger == Finger::Lifting) {
        // The finger came up last frame: now the item button can be tapped.
        m_finger = Finger::Up;
        if (m_pendingTap) {
            QueueTap(*m_pendingTap);
            ++m_stats.itemTaps;
            m_pendingTap.reset();
            return;
        }
    }
    // Looking away: the finger comes off the screen and the leader runs on along its heading.
    if (now >= m_nextIdleCheck) {
        m_nextIdleCheck = now + kIdleCheck;
        const float away = 0.85f * std::pow(1.0f - m_form, 1.5f);
        m_idleUntil = m_random.Value() < away ? now + kIdleCheck : 0.0;
    }
    // Returning here skips both deciding and steering, so the heading goes stale. The decision is
    // overdue by the time the bot looks back, and it is made in that same pass.
    if (now < m_idleUntil) {
        if (m_finger == Finger::Down) {
            LiftFinger();
        }
        return;
    }
    if (now >= m_nextDecision) {
        // Counted from now and not from the planned time, so a long frame is followed by one
        // decision and not by a burst of them.
        m_nextDecision = now + m_decisionPeriod;
        Decide(*me);
        if (m_pendingTap) {
            // The steering finger must be up before the item tap. The tap stays in m_pendingTap
            // and goes out from the Lifting branch above on a later pass; with the finger already
            // up it goes out right away.
            if (m_finger == Finger::Down) {
                LiftFinger();
                return;
            }
            QueueTap(*m_pendingTap);
            ++m_stats.itemTaps;
            m_pendingTap.reset();
            return;
        }
    }
    // Runs on frames without a decision too, so the finger glides toward the heading instead of
    // jumping at each decision.
    MoveFinger();
}

// Rebuilds m_rivals from scratch. Flee, ChooseTarget and ChooseItems all read that list, so this
// has to run before them in each decision.
void AutoplayBot::SeeCrowds(const Unit& me) {
    m_rivals.clear();
    const GameInfo* game = GameInfo::_GameInfo.Get();
    for (const auto& ref : game->CreateUnits) {
        const Unit* unit = ref.Get();
        if (unit == nullptr || unit == &me || !unit->Active) {
            continue;
        }
        Crowd c;
        c.unit = unit;
        c.position = unit->transform().Position();
        c.size = static_cast<int>(unit->ChildModelNavs.size());
        c.radius = CrowdRadius(c.size);
        c.shielded = unit->Invincibility;
        m_rivals.push_back(c);
    }
}

// Sets m_heading by priority: a random run to get loose, then flight, then the best target. When
// none applies the old heading stays. A shielded crowd does not flee and goes on gathering.
void AutoplayBot::Decide(const Unit& me) {
    ++m_stats.decisions;
    const double now = dv::Time::GameTime();
    Crowd self;
    self.unit = &me;
    self.position = me.transform().Position();
    self.size = static_cast<int>(me.ChildModelNavs.size());
    self.radius = CrowdRadius(self.size);
    self.shielded = me.Invincibility;
    SeeCrowds(me);

    // Stuck: steering, yet hardly moved for a while.
    if (FlatDistance(self.position, m_lastPosition) > 0.6f) {
        m_lastPosition = self.position;
        m_lastMoveTime = now;
    } else if (now - m_lastMoveTime > kStuckSeconds && now >= m_wanderUntil) {
        const float angle = m_random.Range(0.0f, 360.0f) * dv::Mathf::kDeg2Rad;
        m_wanderHeading = {std::sin(angle), 0.0f, std::cos(angle)};
        m_wanderUntil = now + kWanderSeconds;
        m_lastMoveTime = now;
    }

    // Now and then attention lapses, more often in a poor match.
    if (now >= m_nextLapseCheck) {
        m_nextLapseCheck = now + kLapseCheck;
        // Form 1 never lapses; form 0.5 lapses at about 37% of the checks and form 0 at about 75%.
        if (m_random.Value() > 0.25f + 0.75f * m_form) {
            m_lapseUntil = now + kLapseSeconds;
        }
    }
    // A lapse switches off flight and items but not the choice of targets.
    const bool watching = now >= m_lapseUntil;
    bool fleeing = false;
    bool chasing = false;
    if (now < m_wanderUntil) {
        m_heading = m_wanderHeading;
    } else if (watching && !self.shielded && Flee(self)) {
        fleeing = true;
    } else {
        dv::Vector3 target;
        float score = 0.0f;
        if (ChooseTarget(self, target, score)) {
            SteerAlongPath(self.position, target);
            // ChooseTarget returns only a position, so the kind of target is worked out from it: a
            // smaller crowd within 1 unit of that spot means a chase. A box or civilian right
            // beside such a leader counts as one too.
            for (const Crowd& r : m_rivals) {
                chasing = chasing || (FlatDistance(r.position, target) < 1.0f && r.size < self.size);
            }
        }
    }
    // Turns the heading by up to 6 degrees either way and keeps its length. A random run is copied
    // afresh from m_wanderHeading each time, so there the noise does not add up.
    if (m_heading.SqrMagnitude() > 0.0f) {
        const float noise = m_random.Range(-kHeadingNoiseDegrees, kHeadingNoiseDegrees) * dv::Mathf::kDeg2Rad;
        const float c = std::cos(noise);
        const float s = std::sin(noise);
        m_heading = dv::Vector3(m_heading.x * c - m_heading.z * s, 0.0f, m_heading.x * s + m_heading.z * c);
    }
    if (watching) {
        ChooseItems(self, fleeing, chasing);
    }
}

void AutoplayBot::NewForm() {
    m_form = m_random.Value();
    m_decisionPeriod = kBestDecisionPeriod + (kWorstDecisionPeriod - kBestDecisionPeriod) * (1.0 - m_form);
    m_dangerMargin = kDangerMargin * (0.35f + 0.65f * m_form);
    m_lapseUntil = 0.0;
    m_nextLapseCheck = dv::Time::GameTime() + kLapseCheck;
    m_idleUntil = 0.0;
    m_nextIdleCheck = dv::Time::GameTime() + kIdleCheck;
}

// Returns false and leaves m_heading alone when no threat is within the margin, which hands the
// decision on to ChooseTarget.
bool AutoplayBot::Flee(const Crowd& self) {
    // Crowds that can hurt: bigger ones take members; with no members, any crowd absorbs.
    dv::Vector3 away = dv::Vector3::zero;
    bool danger = false;
    for (const Crowd& r : m_rivals) {
        // Crowds of equal size do not hurt each other, and two empty ones don't either: 5 against
        // 5 is no threat, 0 against 1 is.
        const bool hurts = self.size == 0 ? r.size > 0 : r.size > self.size;
        if (!hurts) {
            continue;
        }
        const float gap = FlatDistance(r.position, self.position) - r.radius - self.radius;
        if (gap < m_dangerMargin) {
            danger = true;
            const dv::Vector3 d = Flat(self.position - r.position);
            // Big and close threats push hardest. A crowd of 25 (radius 4.5) with a gap of 3.5
            // weighs 26 / 8 = 3.25. The gap goes negative when crowds overlap, so the floor of 1
            // keeps the divisor positive.
            away += d.Normalized() * (1.0f / std::max(gap + r.radius, 1.0f)) * static_cast<float>(r.size + 1);
        }
    }
    if (!danger) {
        return false;
    }
    // Of sixteen headings, the one with open street ahead that best leaves the threats behind.
    const dv::Vector3 awayDir = away.SqrMagnitude() > 0.0f ? away.Normalized() : m_heading;
    float best = -1e9f;
    dv::Vector3 bestHeading = awayDir;
    for (int i = 0; i < kFleeHeadings; ++i) {
        const float angle = static_cast<float>(i) * (360.0f / kFleeHeadings) * dv::Mathf::kDeg2Rad;
        const dv::Vector3 h{std::sin(angle), 0.0f, std::cos(angle)};
        const float along = dv::Vector3::Dot(h, awayDir);
        // Sideways is still allowed, since straight away may be blocked. If one heading points
        // exactly away, those up to 90 degrees from it stay and the ones at 112.5 degrees and
        // beyond drop out.
        if (along < -0.2f) {
            continue;
        }
        const dv::Vector3 probe = self.position + h * kFleeProbe;
        if (!dv::NavMesh::CalculatePath(self.position, probe, kWalkableMask, m_path) ||
            m_path.status != dv::NavPathStatus::Complete || m_path.corners.empty()) {
            continue;
        }
        const dv::Vector3 end = m_path.corners.back();
        // Open means the path ends near the probe point; straight means it is shorter than 13
        // units for the 10 covered, so a way round a building earns less.
        const float open = FlatDistance(end, probe) < 1.5f ? 1.0f : 0.0f;
        const float straight = PathLength(m_path) < kFleeProbe * 1.3f ? 1.0f : 0.0f;
        float nearest = 1e9f;
        for (const Crowd& r : m_rivals) {
            if (r.size > self.size || (self.size == 0 && r.size > 0)) {
                nearest = std::min(nearest, FlatDistance(end, r.position) - r.radius);
            }
        }
        // Distance from threats counts up to 30 units, for 4.5 points at most, against 2 for
        // direction. The last 0.3 favours headings within about 45 degrees of the present one, so
        // near ties don't make the leader zigzag.
        const float score = along * 2.0f + open * 1.5f + straight + std::min(nearest, 30.0f) * 0.15f +
                            (dv::Vector3::Dot(h, m_heading) > 0.7f ? 0.3f : 0.0f);
        if (score > best) {
            best = score;
            bestHeading = h;
        }
    }
    // If no heading passed the path test, this is still the plain direction away from the threats.
    m_heading = bestHeading;
    return true;
}

// Every kind of target is scored as worth / (distance + constant), so they compare directly. The
// constant keeps the score finite at distance 0. The target is written only when something scores
// above 0, and on a tie the earlier one stays.
bool AutoplayBot::ChooseTarget(const Crowd& self, dv::Vector3& target, float& bestScore) {
    bestScore = 0.0f;
    bool found = false;
    auto consider = [&](const dv::Vector3& at, float score) {
        if (score > bestScore) {
            bestScore = score;
            target = at;
            found = true;
        }
    };
    // This is Flee's own margin test applied to a place: going there would set off a flight on
    // arrival. With radii 3.1 and 4.5 and a margin of 9, spots within 16.6 units of the threat are
    // out.
    auto nearThreat = [&](const dv::Vector3& at) {
        for (const Crowd& r : m_rivals) {
            const bool hurts = self.size == 0 ? r.size > 0 : r.size > self.size;
            if (hurts && FlatDistance(at, r.position) < r.radius + self.radius + m_dangerMargin) {
                return true;
            }
        }
        return false;
    };

    // Smaller crowds: their members first; an empty one's leader is worth ten.
    for (const Crowd& r : m_rivals) {
        if (r.shielded || self.size == 0 || r.size >= self.size) {
            continue;
        }
        const float d = FlatDistance(r.position, self.position);
        if (d > kChaseRange) {
            continue;
        }
        // The cap stops a huge crowd from drawing the leader across the map: 8 members are worth
        // 10, and 12 or more are worth 14. At 14 units a crowd of 8 scores 10 / 20 = 0.5.
        const float worth = r.size == 0 ? 10.0f : std::min(static_cast<float>(r.size), 12.0f) + 2.0f;
        consider(r.position, worth / (d + 6.0f));
    }

    // Item boxes, while a slot is free.
    UserDataMgr* user = UserDataMgr::instance();
    ItemBoxMgr* boxes = ItemBoxMgr::instance();
    if (boxes != nullptr && user != nullptr && user->GetTotalItemCount() < 2) {
        for (const ItemBoxInfo& box : boxes->ItemBoxInfos) {
            const dv::GameObject* model = box.Model.Get();
            if (!box.Active || model == nullptr) {
                continue;
            }
            const dv::Vector3 at = model->transform().Position();
            const float d = FlatDistance(at, self.position);
            if (d < kBoxRange && !nearThreat(at)) {
                // A box 5 units away scores 0.3, more than a lone civilian can reach even at
                // distance 0 (0.25).
                consider(at, 3.0f / (d + 5.0f));
            }
        }
    }

    // Free civilians: the nearest few, worth more in a cluster, skipped near bigger crowds.
    EnemySpawnerMgr* spawners = EnemySpawnerMgr::instance();
    if (spawners != nullptr) {
        struct Candidate {
            float distance;
            dv::Vector3 at;
        };
        std::array<Candidate, kCivilianCandidates> nearest{};
        int count = 0;
        for (const EnemyInfo* civilian : spawners->TotlaSpawnEnemys) {
            const dv::Transform* t = civilian != nullptr && civilian->Active ? civilian->Trn.Get() : nullptr;
            if (t == nullptr) {
                continue;
            }
            const dv::Vector3 at = t->Position();
            const Candidate c{FlatDistance(at, self.position), at};
            // The count is tested first because back() holds a real candidate only once all twelve
            // places are filled. The sort after each insertion then keeps the farthest one there,
            // ready to be replaced.
            if (count < kCivilianCandidates) {
                nearest[static_cast<size_t>(count++)] = c;
            } else if (c.distance < nearest.back().distance) {
                nearest.back() = c;
            } else {
                continue;
            }
            std::sort(nearest.begin(), nearest.begin() + count,
                      [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
        }
        for (int i = 0; i < count; ++i) {
            const Candidate& c = nearest[static_cast<size_t>(i)];
            if (nearThreat(c.at)) {
                continue;
            }
            // Neighbours are counted among the kept candidates only. A civilian at 6 units with
            // three neighbours scores 2.05 / 10 = 0.205 and beats a lone one at 3 units with 1 / 7
            // = 0.143.
            int cluster = 0;
            for (int j = 0; j < count; ++j) {
                cluster +=
                    j != i && FlatDistance(nearest[static_cast<size_t>(j)].at, c.at) < kClusterRadius ? 1 : 0;
            }
            consider(c.at, (1.0f + 0.35f * static_cast<float>(cluster)) / (c.distance + 4.0f));
        }
    }
    return found;
}

// Without a usable path the leader is steered straight at the target. If every corner is
// underfoot, the last one is the aim.
void AutoplayBot::SteerAlongPath(const dv::Vector3& from, const dv::Vector3& to) {
    dv::Vector3 aim = to;
    if (dv::NavMesh::CalculatePath(from, to, kWalkableMask, m_path) && m_path.corners.size() >= 2) {
        // The first corner that lies a little ahead: steering at one underfoot makes the heading
        // swing.
        aim = m_path.corners.back();
        for (size_t i = 1; i < m_path.corners.size(); ++i) {
            if (FlatDistance(m_path.corners[i], from) > 1.5f) {
                aim = m_path.corners[i];
                break;
            }
        }
    }
    const dv::Vector3 d = Flat(aim - from);
    // Standing on the aim gives no direction, so the former heading is kept.
    if (d.SqrMagnitude() > 1e-4f) {
        m_heading = d.Normalized();
    }
}

// Only notes the tap in m_pendingTap; PlayMatch carries it out once the finger is up. At most one
// item is chosen per decision, the first slot before the second.
void AutoplayBot::ChooseItems(const Crowd& self, bool fleeing, bool chasing) {
    UserDataMgr* user = UserDataMgr::instance();
    if (user == nullptr) {
        return;
    }
    const double now = dv::Time::GameTime();
    // With no threat around this stays huge, so all the distance tests below fail.
    float closestThreat = 1e9f;
    for (const Crowd& r : m_rivals) {
        const bool hurts = self.size == 0 ? r.size > 0 : r.size > self.size;
        if (hurts) {
            closestThreat =
                std::min(closestThreat, FlatDistance(r.position, self.position) - r.radius - self.radius);
        }
    }
    static const char* const kButtons[2] = {"ItemButton_1", "ItemButton_2"};
    for (int slot = 0; slot < 2; ++slot) {
        const int32_t type = user->IngameItemSlot[static_cast<size_t>(slot)];
        if (type == UserDataMgr::kEmptySlot) {
            m_itemHeldSince[slot] = -1.0;
            continue;
        }
        // The wait is timed from the first decision that sees the item, which can be a little
        // after it was picked up.
        if (m_itemHeldSince[slot] < 0.0) {
            m_itemHeldSince[slot] = now;
        }
        const bool patienceGone = now - m_itemHeldSince[slot] > kItemPatience;
        bool use = false;
        // The shield is never spent without a threat: lost patience only widens the range from 3.5
        // to 15 units. Any other item goes on patience alone, or in flight once a threat is inside
        // 70% of the margin (6.3 of 9 units).
        if (type == static_cast<int32_t>(eItemType::Shield)) {
            use =
                !self.shielded && (closestThreat < kShieldMargin || (patienceGone && closestThreat < 15.0f));
        } else {
            use = (fleeing && closestThreat < m_dangerMargin * 0.7f) || chasing || patienceGone;
        }
        if (!use) {
            continue;
        }
        dv::GameObject* button = FindPanelButton("InGameHudPanel", kButtons[slot]);
        const std::optional<dv::Vector2> at = button != nullptr ? TapPoint(*button) : std::nullopt;
        // A covered button leaves the held time as it is, so the other slot gets its turn and this
        // one is tried again at the next decision.
        if (at) {
            m_pendingTap = *at;
            m_itemHeldSince[slot] = -1.0;
            return;
        }
    }
}

// ---- the steering finger ----

dv::Vector2 AutoplayBot::Anchor() const {
    // Low on the screen, where a thumb rests, away from the HUD's buttons.
    const float w = static_cast<float>(dv::Screen::Width());
    const float h = static_cast<float>(dv::Screen::Height());
    static constexpr std::array<std::array<float, 2>, 5> kSpots{
        {{0.5f, 0.3f}, {0.5f, 0.45f}, {0.3f, 0.35f}, {0.7f, 0.35f}, {0.5f, 0.6f}}};
    // A finger that lands on a UI element would press it instead of steering, so the first spot
    // with nothing under it is taken. If all five are covered, the first is used anyway.
    for (const auto& spot : kSpots) {
        const dv::Vector2 at{w * spot[0], h * spot[1]};
        if (dv::UICamera::Raycast(at) == nullptr) {
            return at;
        }
    }
    return {w * 0.5f, h * 0.3f};
}

void AutoplayBot::MoveFinger() {
    if (m_heading.SqrMagnitude() <= 0.0f) {
        return;
    }
    const uint64_t next = m_input.NextFrame();
    // The press and the first drag go out on separate passes, so the touch begins exactly at the
    // anchor that later moves are measured from.
    if (m_finger == Finger::Up) {
        m_anchor = Anchor();
        m_fingerAt = m_anchor;
        m_input.TouchDown(next, 0, m_anchor);
        m_finger = Finger::Down;
        ++m_stats.presses;
        return;
    }
    // Screen right is world +x, screen up is world +z, whatever way the camera looks.
    const dv::Vector2 goal = m_anchor + dv::Vector2(m_heading.x, m_heading.z) * kDragRadius;
    const dv::Vector2 delta = goal - m_fingerAt;
    // The floor on the frame time lets the finger move at least 12.5 pixels a call even when the
    // delta is zero. At 60 frames a second a full reversal, 120 pixels, takes five moves.
    const float step = kFingerSpeed * std::max(dv::Time::DeltaTime(), 1.0f / 120.0f);
    const float length = delta.Magnitude();
    if (length < 0.5f) {
        return; // held still: the game keeps steering from the held position
    }
    // The last step lands on the goal itself; a full step would overshoot and make the finger
    // swing back and forth.
    m_fingerAt = length <= step ? goal : m_fingerAt + delta * (step / length);
    m_input.TouchMove(next, 0, m_fingerAt);
}

// Called with the finger down, it queues the touch up and holds AfterFrame off until that has
// played. Called in any other state it only sets Up, which is how AfterFrame finishes a lift after
// a match.
void AutoplayBot::LiftFinger() {
    if (m_finger == Finger::Down) {
        m_input.TouchUp(m_input.NextFrame(), 0, m_fingerAt);
        m_finger = Finger::Lifting;
        m_busyUntilFrame = m_input.NextFrame() + 1;
        return;
    }
    m_finger = Finger::Up;
}

} // namespace duskvale
