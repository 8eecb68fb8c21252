#include "services/ServicesComponents.h"

#include "platform/assets/ComponentRegistry.h"
#include "services/SoundMgr.h"

void RegisterServicesComponents() {
    // The sound manager makes its sources itself; a scene may carry it with no fields set.
    dv::ComponentRegistry::Register<SoundMgr>("SoundMgr");
}
