/*
 * Creates the targets' shared world inside a static's initialiser, so the component types are
 * registered once, after the world exists and before any target uses it.
 */
#include "fuzz/FuzzWorld.h"

#include "app/duskvale/Launcher.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace dvfuzz {

dvtest::TestWorld& World() {
    static std::unique_ptr<dvtest::TestWorld> world = [] {
        auto made = std::make_unique<dvtest::TestWorld>();
        duskvale::RegisterAllComponents();
        return made;
    }();
    return *world;
}

void Fail(const char* what) {
    std::fprintf(stderr, "fuzz target property broken: %s\n", what);
    std::abort();
}

} // namespace dvfuzz
