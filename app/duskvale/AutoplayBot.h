// The autoplay bot: plays the user's side through the same input path a finger uses.
//
// After every frame the bot looks at the screen and the match and queues what a finger does next
// on the engine's scripted input source: it taps the buttons of the screens (the ready screen's
// start, the end panels' continue, the small panels' close and OK buttons, the item buttons of
// the match HUD) by finding each button's touch area and touching its screen position, and in a
// match it holds a finger down and drags it like a floating joystick toward where it wants the
// leader to run. It never calls a game operation: it reads the game's public state (the match
// registry, the open panels, the leaders, civilians and item boxes) to decide, and acts only by
// touching the screen.
//
// What it steers toward, re-decided every 0.1 s of game time:
//   - away from every rival crowd that could take members from its own (or absorb its leader,
//     while its crowd is empty), choosing among sixteen headings the one that leaves the threats
//     farthest behind and still has open street ahead;
//   - otherwise to the best of: smaller rival crowds (their members, then their leader), item
//     boxes while an item slot is free, and the nearest free civilians, favouring clusters and
//     shunning civilians near bigger crowds; the way there follows a path over the navigation
//     mesh, so the leader turns at the crossings instead of running into buildings;
//   - a short random run when the leader has been stuck for a second.
// It taps the shield when a bigger crowd is about to touch its own, and the speed item when it
// flees, when it closes in on a smaller crowd or when it has held the item for a while.
//
// Like a person it has better and worse matches: each match draws a form between 0 and 1 that
// sets how often it looks again (every 0.1 s at its best, 0.4 s at its worst), how early it sees
// a bigger crowd coming, how often its attention lapses for a few seconds (it keeps gathering
// and forgets to run) and how often it looks away from the game altogether for a while (the
// finger comes off and the leader runs on along its heading). So it wins some matches and loses
// some.
//
// The bot has its own random generator, seeded from the run's seed, so it never takes numbers
// from the game's generator: a run repeats exactly for the same seed and fixed frame time.
#pragma once

#include "platform/core/Random.h"
#include "platform/core/ScriptedInput.h"
#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"
#include "platform/world/NavPath.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dv {
class Engine;
class GameObject;
} // namespace dv

class Unit;

namespace duskvale {

// Where a finger lands to press `button`: the centre of its touch area, or another point of the
// area when something in front covers the centre. Nothing when the button is inactive, has no
// enabled touch area, lies off screen or is covered everywhere. Screen pixels, bottom-left origin.
std::optional<dv::Vector2> TapPoint(const dv::GameObject& button);

// The button named `buttonName` anywhere under the open panel `panelPath`, when the panel is
// showing and the button is active; nullptr otherwise.
dv::GameObject* FindPanelButton(const std::string& panelPath, const std::string& buttonName);

struct BotStats {
    int taps = 0;      // buttons tapped
    int itemTaps = 0;  // of them, item buttons
    int presses = 0;   // times the steering finger came down
    int decisions = 0; // steering decisions made
};

class AutoplayBot {
public:
    AutoplayBot(dv::Engine& engine, uint64_t seed);
    ~AutoplayBot();
    AutoplayBot(const AutoplayBot&) = delete;
    AutoplayBot& operator=(const AutoplayBot&) = delete;

    // Looks at the game after a frame and queues the input of the next frames.
    void AfterFrame();

    const BotStats& Stats() const { return m_stats; }
    // The heading the bot steers toward (unit length on the ground plane), zero when none.
    dv::Vector3 Heading() const { return m_heading; }

private:
    // What one leader looks like to the bot at a decision.
    struct Crowd {
        const Unit* unit = nullptr;
        dv::Vector3 position;
        int size = 0;
        float radius = 0.0f; // the crowd's rough extent around its leader
        bool shielded = false;
    };
    enum class Finger : uint8_t { Up, Down, Lifting };

    void LookAtScreens();
    bool TapButton(const std::string& panel, const std::string& button, double visibleFor);
    void QueueTap(dv::Vector2 at);
    void PlayMatch();
    void Decide(const Unit& me);
    void SeeCrowds(const Unit& me);
    bool Flee(const Crowd& self);
    bool ChooseTarget(const Crowd& self, dv::Vector3& target, float& bestScore);
    void SteerAlongPath(const dv::Vector3& from, const dv::Vector3& to);
    void ChooseItems(const Crowd& self, bool fleeing, bool chasing);
    void MoveFinger();
    void LiftFinger();
    dv::Vector2 Anchor() const;
    void NewForm();

    dv::Engine& m_engine;
    dv::ScriptedInput m_input;
    dv::RandomGenerator m_random;
    BotStats m_stats;

    // The screens: when each panel's button was first seen this showing (game time).
    std::map<std::string, double> m_seenSince;
    uint64_t m_busyUntilFrame = 0; // a tap or a lift is under way until this frame
    double m_nextTapTime = 0.0;    // no screen tap before this game time

    // The steering finger.
    Finger m_finger = Finger::Up;
    dv::Vector2 m_anchor;
    dv::Vector2 m_fingerAt;
    std::optional<dv::Vector2> m_pendingTap; // an item button to tap once the finger is up

    // The match as last seen.
    bool m_wasRunning = false;
    double m_nextDecision = 0.0;
    dv::Vector3 m_heading;
    std::vector<Crowd> m_rivals;
    dv::NavPath m_path;
    dv::Vector3 m_lastPosition;
    double m_lastMoveTime = 0.0;
    double m_wanderUntil = 0.0;
    dv::Vector3 m_wanderHeading;
    double m_itemHeldSince[2] = {-1.0, -1.0}; // per slot, game time the item came; -1 empty

    // This match's form (see the file comment).
    float m_form = 1.0f;
    double m_decisionPeriod = 0.1;
    float m_dangerMargin = 9.0f;
    double m_lapseUntil = 0.0; // not looking out for threats until then
    double m_nextLapseCheck = 0.0;
    double m_idleUntil = 0.0; // looking away from the game until then
    double m_nextIdleCheck = 0.0;
};

} // namespace duskvale
