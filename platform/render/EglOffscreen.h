// An OpenGL context with no window: EGL on Mesa's surfaceless platform (or the default display),
// drawing into a framebuffer of its own. Tests render with it, and so can screenshots of a
// headless run.
//
//     std::string why;
//     auto gl = EglOffscreen::Create(256, 128, &why);   // nullptr and `why` when there is no GL
//     ... Gl2DRenderer::Create(), Draw(batch, view, 256, 128) ...
//     Image shot = gl->ReadPixels();
//
// Create() makes the context current on the calling thread, loads the GL function table
// (GlFunctions.h) and binds the framebuffer (RGBA8 colour, no depth) at the given size.
#pragma once

#include "platform/render/Image.h"

#include <memory>
#include <string>

namespace dv {

class EglOffscreen {
public:
    ~EglOffscreen();
    EglOffscreen(const EglOffscreen&) = delete;
    EglOffscreen& operator=(const EglOffscreen&) = delete;

    static std::unique_ptr<EglOffscreen> Create(int width, int height, std::string* error = nullptr);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // "OpenGL 4.5 (Core Profile) Mesa ..., llvmpipe ..." or the like.
    const std::string& Description() const { return m_description; }

    void Clear(float r, float g, float b, float a);
    // The framebuffer as an RGBA8 picture, top row first.
    Image ReadPixels() const;

private:
    EglOffscreen() = default;

    void* m_display = nullptr;
    void* m_context = nullptr;
    void* m_surface = nullptr;
    unsigned m_framebuffer = 0;
    unsigned m_colour = 0;
    int m_width = 0;
    int m_height = 0;
    std::string m_description;
};

} // namespace dv
