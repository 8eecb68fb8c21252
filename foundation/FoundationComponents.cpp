/*
 * Binds two component types to their registry names and exposes EventService::DebugMode as a field
 * under its own name.
 */
#include "foundation/FoundationComponents.h"

#include "foundation/EventService.h"
#include "foundation/Immortal.h"
#include "platform/assets/ComponentRegistry.h"

void RegisterFoundationComponents() {
    dv::ComponentRegistry::Register<Immortal<>>("Immortal");
    dv::ComponentRegistry::Register<EventService>("EventService")
        .Field("DebugMode", &EventService::DebugMode);
}
