// Counts the program's heap allocations while asked to. The markers' test program replaces the
// global operator new (AllocationCounter.cpp) to do it; nothing else changes.
#pragma once

namespace alloccount {

void Start(); // zeroes the count and starts counting
void Stop();
long Count();

} // namespace alloccount
