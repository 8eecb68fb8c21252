// Helpers for the tests of the match's world (civilians, rivals, item boxes, see-through
// buildings): a match registry without the rest of the match, leaders with their real models,
// stand-in crowds, the user's rank, and the real city.
#pragma once

#include "match/ChildModelInfo.h"
#include "match/GameInfo.h"
#include "match/MatchTypes.h"
#include "match/Unit.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Vector3.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace matchtest {

// Registers every component the game scene and the match's templates use.
void RegisterAll();

// Loads the committed "GameScene_1" (city, navigation mesh, spawners, camera) as the game does.
bool LoadCity();

// The match registry alone: a GameInfo that is never initialised and whose own update is off,
// so its flags, spawn positions and units are only what the test puts there.
GameInfo* MakeRegistry(bool ready, bool started);

// `count` spawn positions for GetCreatePos, on a line from `first` in steps of `step`.
void AddSpawnPositions(GameInfo& game, int count, const dv::Vector3& first, const dv::Vector3& step);

// A leader with its real model and agent, placed at `at` and active, appended to the registry's
// units. A Player-type leader is a plain Unit wearing "TT_zombie_M_01" (the user's costume
// lookup is not what these tests are about); a rival is an Npc.
Unit* AddLeader(GameInfo& game, eUnitType type, uint8_t team, const dv::Vector3& at);

// Stand-in crowd members: records with an object each, so only the crowd's size means anything.
class Crowds {
public:
    void Give(Unit& leader, int count);

private:
    std::vector<std::unique_ptr<ChildModelInfo>> m_records;
};

// Makes the user's rank `rank` through the saved experience (the shipped experience table).
void SetUserRank(uint32_t rank);

// Seeds the program-wide generator so that its next Range(0, 1000) is `value`.
void NextThousandDrawIs(int value);

} // namespace matchtest
