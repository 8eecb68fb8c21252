/*
 * Compiles a vertex and a fragment stage, links them, and stores the program in the object only
 * once linking has succeeded. A Build that fails therefore leaves the earlier program, if there
 * was one, in place and usable. InfoLog serves both stages and programs because the caller passes
 * the matching pair of GL getters. The GL context must be current for Build and also when a built
 * object is destroyed.
 */
#include "platform/render/GlProgram.h"

#include "platform/core/Log.h"

#include <vector>

namespace dv {

namespace {

// The driver's message about a shader (glGetShaderiv, glGetShaderInfoLog) or a program
// (glGetProgramiv, glGetProgramInfoLog).
std::string InfoLog(GLuint object, decltype(&glGetShaderiv) getParameter,
                    decltype(&glGetShaderInfoLog) getLog) {
    GLint length = 0;
    getParameter(object, GL_INFO_LOG_LENGTH, &length);
    // At least one zeroed char, so an empty log comes back as an empty string and not as a read
    // past the buffer.
    std::vector<char> message(static_cast<size_t>(length > 1 ? length : 1));
    getLog(object, length, nullptr, message.data());
    return message.data();
}

GLuint CompileStage(GLenum stage, const std::string& source, std::string_view name) {
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        Log::Error("shader " + std::string(name) + (stage == GL_VERTEX_SHADER ? " (vertex)" : " (fragment)") +
                   " does not compile: " + InfoLog(shader, glGetShaderiv, glGetShaderInfoLog));
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

GlProgram::~GlProgram() {
    if (m_id != 0) {
        glDeleteProgram(m_id);
    }
}

std::string GlProgram::Preamble(bool gles) {
    // Precision statements are accepted (and ignored) by desktop GLSL 3.30, so both get them.
    std::string text = gles ? "#version 300 es\n" : "#version 330 core\n";
    text += "precision highp float;\nprecision highp int;\nprecision highp sampler2D;\n"
            "precision highp sampler2DShadow;\n";
    return text;
}

bool GlProgram::Build(std::string_view name, std::string_view vertex, std::string_view fragment,
                      std::string_view defines, bool gles) {
    // GLSL wants the version line before any other code, so the preamble goes ahead of the
    // defines.
    const std::string head = Preamble(gles) + std::string(defines);
    GLuint vs = CompileStage(GL_VERTEX_SHADER, head + std::string(vertex), name);
    GLuint fs = vs != 0 ? CompileStage(GL_FRAGMENT_SHADER, head + std::string(fragment), name) : 0;
    if (vs == 0 || fs == 0) {
        if (vs != 0) {
            glDeleteShader(vs);
        }
        return false;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // While attached, a shader is only marked for deletion; GL frees it together with the program,
    // so no stage needs tracking after this point.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        Log::Error("shader " + std::string(name) +
                   " does not link: " + InfoLog(program, glGetProgramiv, glGetProgramInfoLog));
        glDeleteProgram(program);
        return false;
    }
    if (m_id != 0) {
        glDeleteProgram(m_id);
    }
    m_id = program;
    return true;
}

} // namespace dv
