// Registers the platform services' components (sound, social services, reminders) with the
// component registry, so a scene can carry them. Called once at start-up by the launcher and the
// tests.
#pragma once

void RegisterServicesComponents();
