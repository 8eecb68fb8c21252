// The whole match on the real city, as the game runs it: "GameScene_1" loaded, the tables and
// the profile ready, a GameInfo made and initialised the way the game state does it, and helpers
// to reach the ready screen, start a match and put models where a test wants them.
#pragma once

#include "match/ChildModelInfo.h"
#include "match/GameInfo.h"
#include "match/Player.h"
#include "match/Unit.h"
#include "platform/core/Vector3.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>

namespace matchcore {

class MatchFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes "GameInfo" and calls Init; with `ready`, steps until the ready screen is due.
    GameInfo* MakeMatch(bool ready = true);
    // The ready screen's start button.
    void Start();

    Player& User() const;
    Unit& Rival(int team) const;
    // Moves a leader and its crowd (members in a tight cluster around it) to `at` at once.
    void Place(Unit& leader, const dv::Vector3& at);
    // Members handed out or taken in the last 0.2 s ignore contacts; this lets that pass.
    void LetHandOutsSettle();
    // Sizes a leader's crowd to exactly `count` members from its pool.
    void SetCrowd(Unit& leader, int count);
    // Every pooled member of every pool, and every member in a crowd.
    size_t PooledCount() const;
    size_t CrowdCount() const;
    // True once a panel with this path is on screen.
    bool PanelOpen(const std::string& path) const;

    dvtest::TestWorld world;
    GameInfo* game = nullptr;
};

} // namespace matchcore
