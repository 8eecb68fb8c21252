#include "data/DataComponents.h"

#include "data/LowDataMgr.h"
#include "data/UserDataMgr.h"
#include "platform/assets/ComponentRegistry.h"

void RegisterDataComponents() {
    // Neither manager has fields a scene sets: both fill themselves at run time.
    dv::ComponentRegistry::Register<LowDataMgr>("LowDataMgr");
    dv::ComponentRegistry::Register<UserDataMgr>("UserDataMgr");
}
