#include "match/MatchComponents.h"

#include "match/CameraManager.h"
#include "match/EventScene_Camera.h"
#include "match/EventScene_Run.h"
#include "platform/assets/ComponentRegistry.h"

void RegisterMatchComponents() {
    // None of these has fields a scene sets: the manager finds its rig and camera itself, and the
    // scripted scene's pieces carry their moves in code.
    dv::ComponentRegistry::Register<CameraManager>("CameraManager");
    dv::ComponentRegistry::Register<EventScene_Camera>("EventScene_Camera");
    dv::ComponentRegistry::Register<EventScene_Run>("EventScene_Run");
}
