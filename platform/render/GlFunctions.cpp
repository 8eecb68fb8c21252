/*
 * Fills one process-wide table of GL entry points through the caller's lookup and checks that the
 * context is new enough. The work happens on a local copy that replaces the shared table only at
 * the end, so a failed load leaves Gl() and GlLoaded() as they were.
 */
#include "platform/render/GlFunctions.h"

#include <cstdio>
#include <cstring>

namespace dv {

namespace {

GlFunctions g_gl;
bool g_loaded = false;

} // namespace

bool LoadGlFunctions(GlProcLookup lookup, std::string* error) {
    GlFunctions table;
    auto fail = [&](const std::string& why) {
        if (error != nullptr) {
            *error = why;
        }
        return false;
    };
    if (lookup == nullptr) {
        return fail("no function lookup given");
    }
// The return sits inside the macro so that the first missing name ends LoadGlFunctions itself.
// GetString is therefore known to be set when the version is read below.
#define DV_GL_LOAD(type, name)                                                                               \
    table.name = reinterpret_cast<type>(lookup("gl" #name));                                                 \
    if (table.name == nullptr) {                                                                             \
        return fail("gl" #name " is missing");                                                               \
    }
    DV_GL_FUNCTIONS(DV_GL_LOAD)
#undef DV_GL_LOAD

    const auto* version = reinterpret_cast<const char*>(table.GetString(GL_VERSION));
    if (version == nullptr) {
        return fail("no current GL context");
    }
    table.isEs = std::strncmp(version, "OpenGL ES", 9) == 0;
    int major = 0;
    int minor = 0;
    const char* numbers = version;
    // Skips leading words: "OpenGL ES 3.2" is read from "3.2", giving major 3 and minor 2.
    while (*numbers != '\0' && (*numbers < '0' || *numbers > '9')) {
        ++numbers;
    }
    if (std::sscanf(numbers, "%d.%d", &major, &minor) != 2) {
        return fail(std::string("unreadable GL version \"") + version + "\"");
    }
    const bool recentEnough = table.isEs ? major >= 3 : (major > 3 || (major == 3 && minor >= 3));
    if (!recentEnough) {
        return fail(std::string("GL 3.3 or GLES 3.0 needed, the context has \"") + version + "\"");
    }
    g_gl = table;
    g_loaded = true;
    return true;
}

const GlFunctions& Gl() {
    return g_gl;
}

bool GlLoaded() {
    return g_loaded;
}

} // namespace dv
