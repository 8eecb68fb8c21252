// Registers the foundation's components with the component registry, so scenes and templates
// can name them. The launcher and the tests call it once at start-up.
#pragma once

void RegisterFoundationComponents();
