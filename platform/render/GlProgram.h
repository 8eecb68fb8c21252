// A linked GPU program, compiled from GLSL that works both as desktop GLSL 3.30 core and as
// GLSL ES 3.00: the version line and the default precisions are put in front here, then the
// caller's defines, then the source. Sources must therefore avoid what only one of the two has
// (no `layout(binding)`, no implicit int-to-float conversions, no `texture2D`).
#pragma once

#include "platform/render/GlApi.h"

#include <string>
#include <string_view>

namespace dv {

class GlProgram {
public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    // False, after logging the compiler's message with `name`, when a stage does not compile or
    // the program does not link. `defines` is inserted as written ("#define SKINNED 1\n").
    bool Build(std::string_view name, std::string_view vertex, std::string_view fragment,
               std::string_view defines, bool gles);
    GLuint Id() const { return m_id; }
    bool Valid() const { return m_id != 0; }
    // -1 for a uniform the program does not use (GL ignores sets to -1).
    GLint Uniform(const char* name) const { return glGetUniformLocation(m_id, name); }
    void Use() const { glUseProgram(m_id); }

    // The text put before every source for the given kind of context.
    static std::string Preamble(bool gles);

private:
    GLuint m_id = 0;
};

} // namespace dv
