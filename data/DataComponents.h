// Registers the components of the data library (the table and profile managers) with the
// component registry, so scenes may carry them. Called once at start-up by the launcher and tests.
#pragma once

void RegisterDataComponents();
