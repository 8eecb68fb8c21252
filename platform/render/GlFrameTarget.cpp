/*
 * Draws a frame into offscreen renderbuffers of its own size and sample count, then copies it to
 * the window's framebuffer. Begin has Allocate remake the buffers when the size or sample count
 * changes, and binds them; End resolves multisampling and stretches the result to the window. When
 * drawing directly, by request or because allocation failed, Begin binds the window and End does
 * nothing. Each End relies on the state its Begin stored.
 */
#include "platform/render/GlFrameTarget.h"

#include "platform/core/Log.h"

#include <algorithm>

namespace dv {

GlFrameTarget::~GlFrameTarget() {
    Release();
}

// May run twice in a row, since names of 0 are skipped. The sample count goes back to -1, which no
// clamped request equals, so the next offscreen Begin allocates again.
void GlFrameTarget::Release() {
    const GLuint fbos[] = {m_drawFbo, m_resolveFbo};
    const GLuint rbos[] = {m_drawColor, m_drawDepth, m_resolveColor};
    for (GLuint f : fbos) {
        if (f != 0) {
            glDeleteFramebuffers(1, &f);
        }
    }
    for (GLuint r : rbos) {
        if (r != 0) {
            glDeleteRenderbuffers(1, &r);
        }
    }
    m_drawFbo = m_resolveFbo = m_drawColor = m_drawDepth = m_resolveColor = 0;
    m_allocatedWidth = m_allocatedHeight = 0;
    m_allocatedSamples = -1;
}

bool GlFrameTarget::Allocate(int width, int height, int samples) {
    Release();
    auto makeBuffer = [&](GLenum format, int count) {
        GLuint rb = 0;
        glGenRenderbuffers(1, &rb);
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        if (count > 0) {
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, count, format, width, height);
        } else {
            glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
        }
        return rb;
    };
    glGenFramebuffers(1, &m_drawFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m_drawFbo);
    m_drawColor = makeBuffer(GL_RGBA8, samples);
    // All attachments of a framebuffer must have the same sample count, or it is incomplete.
    m_drawDepth = makeBuffer(GL_DEPTH24_STENCIL8, samples);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_drawColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_drawDepth);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok && samples > 0) {
        glGenFramebuffers(1, &m_resolveFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, m_resolveFbo);
        m_resolveColor = makeBuffer(GL_RGBA8, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_resolveColor);
        ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    if (!ok) {
        Log::Warning("renderer: cannot make a " + std::to_string(width) + "x" + std::to_string(height) +
                     " framebuffer with " + std::to_string(samples) +
                     " samples; drawing to the window directly");
        // Frees whatever part was made and forgets the size, so the next offscreen Begin tries
        // again.
        Release();
        return false;
    }
    m_allocatedWidth = width;
    m_allocatedHeight = height;
    m_allocatedSamples = samples;
    return true;
}

void GlFrameTarget::Begin(GLuint windowFramebuffer, int width, int height, int samples, bool direct) {
    m_window = windowFramebuffer;
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // Clamped before the comparison below: with a limit of 8, a request for 16 becomes 8 and
    // matches the buffers of the last frame instead of remaking them every time.
    samples = std::clamp(samples, 0, static_cast<int>(maxSamples));
    m_direct = direct;
    if (!m_direct &&
        (width != m_allocatedWidth || height != m_allocatedHeight || samples != m_allocatedSamples)) {
        m_direct = !Allocate(width, height, samples);
    }
    m_width = width;
    m_height = height;
    m_samples = m_direct ? 0 : samples;
    glBindFramebuffer(GL_FRAMEBUFFER, m_direct ? m_window : m_drawFbo);
    glViewport(0, 0, width, height);
}

void GlFrameTarget::End(int windowWidth, int windowHeight) {
    if (m_direct) {
        return;
    }
    GLuint source = m_drawFbo;
    if (m_samples > 0) {
        // A multisampled source can only be resolved at its own size; stretching is a second copy.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_drawFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_resolveFbo);
        glBlitFramebuffer(0, 0, m_width, m_height, 0, 0, m_width, m_height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        source = m_resolveFbo;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_window);
    // Equal sizes copy pixel for pixel; a stretch such as 1280x720 to 1920x1080 is filtered
    // linearly.
    glBlitFramebuffer(0, 0, m_width, m_height, 0, 0, windowWidth, windowHeight, GL_COLOR_BUFFER_BIT,
                      m_width == windowWidth && m_height == windowHeight ? GL_NEAREST : GL_LINEAR);
    // Whatever is drawn after this lands in the window, at the window's own size.
    glBindFramebuffer(GL_FRAMEBUFFER, m_window);
    glViewport(0, 0, windowWidth, windowHeight);
}

} // namespace dv
