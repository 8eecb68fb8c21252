// Turns a city plan into the game scene's JSON and the description of its walkable ground.
//
// The scene ("GameScene_1") holds, as root objects in this order:
//   City            Ground, Sidewalks, Blocks (buildings, parks, squares), Outskirts
//   StartPos_Player where the user's leader starts, facing -z
//   EnemySpawners   24 EnemySpawner objects; their children are the road points, in walking order
//   CameraManager   its child TransformProxy carries the camera rig, whose child is the main camera
// Buildings are one object each, a "Builtin/Cube" scaled to the building, with its renderer, its
// static box collider and the see-through component side by side, so that a ray that hits the
// collider finds the building. Ground pieces are "Builtin/Plane" (a unit square facing up)
// scaled to their size, each a little above the one it lies on so they never fight for depth.
#pragma once

#include "tools/citygen/CityLayout.h"

#include "platform/assets/Json.h"
#include "platform/world/NavMeshBaker.h"

namespace citygen {

dv::OrderedJson MakeScene(const CityLayout& city);
dv::NavBakeInput MakeBakeInput(const CityLayout& city);

} // namespace citygen
