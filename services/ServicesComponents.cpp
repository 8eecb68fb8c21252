#include "services/ServicesComponents.h"

#include "platform/assets/ComponentRegistry.h"

void RegisterServicesComponents() {}
