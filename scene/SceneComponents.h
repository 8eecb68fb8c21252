// Registers the scene flow's components with the component registry, so "StartScene" can carry
// them. Called once at start-up by the launcher and the tests.
#pragma once

void RegisterSceneComponents();
