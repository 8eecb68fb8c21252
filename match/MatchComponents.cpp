#include "match/MatchComponents.h"

#include "match/BuildAlphaObject.h"
#include "match/BuildAlphaObjectMgr.h"
#include "match/CameraManager.h"
#include "match/EnemySpawner.h"
#include "match/EnemySpawnerMgr.h"
#include "match/EventScene_Camera.h"
#include "match/EventScene_Run.h"
#include "match/GameInfo.h"
#include "match/ItemBoxMgr.h"
#include "match/ModelColliderObj.h"
#include "match/Npc.h"
#include "match/Player.h"
#include "platform/assets/ComponentRegistry.h"

void RegisterMatchComponents() {
    // None of these has fields a scene sets: the manager finds its rig and camera itself, and the
    // scripted scene's pieces carry their moves in code.
    dv::ComponentRegistry::Register<CameraManager>("CameraManager");
    dv::ComponentRegistry::Register<EventScene_Camera>("EventScene_Camera");
    dv::ComponentRegistry::Register<EventScene_Run>("EventScene_Run");

    // The city's civilians, item boxes and see-through buildings. A spawner's road points are its
    // children, so only its capacity is scene data; a scene may give the box manager a first
    // delay before any box comes out.
    dv::ComponentRegistry::Register<EnemySpawner>("EnemySpawner")
        .Field("CreateEnemyCount", &EnemySpawner::CreateEnemyCount);
    dv::ComponentRegistry::Register<EnemySpawnerMgr>("EnemySpawnerMgr");
    dv::ComponentRegistry::Register<ItemBoxMgr>("ItemBoxMgr")
        .Field("StartReadyDelay", &ItemBoxMgr::StartReadyDelay);
    dv::ComponentRegistry::Register<BuildAlphaObject>("BuildAlphaObject");
    dv::ComponentRegistry::Register<BuildAlphaObjectMgr>("BuildAlphaObjectMgr");
    dv::ComponentRegistry::Register<Npc>("Npc");

    // The match driver and the user's leader are made by code; the contact component is listed so
    // that copies of a model (crowd members are copies of their leader's model) carry it along.
    dv::ComponentRegistry::Register<GameInfo>("GameInfo");
    dv::ComponentRegistry::Register<Player>("Player");
    dv::ComponentRegistry::Register<ModelColliderObj>("ModelColliderObj");
}
