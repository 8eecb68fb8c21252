// Registers the match's components with the component registry, so the game scene can carry
// them. Called once at start-up by the launcher and the tests, after the world's registration.
#pragma once

void RegisterMatchComponents();
