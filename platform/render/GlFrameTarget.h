// Where the world is drawn before it reaches the window: an off-window framebuffer at the
// quality level's resolution scale, multisampled when the level asks for it, then resolved and
// stretched onto the window's framebuffer. At full scale without multisampling the world goes
// straight to the window and this costs nothing.
#pragma once

#include "platform/render/GlApi.h"

namespace dv {

class GlFrameTarget {
public:
    GlFrameTarget() = default;
    ~GlFrameTarget();
    GlFrameTarget(const GlFrameTarget&) = delete;
    GlFrameTarget& operator=(const GlFrameTarget&) = delete;

    // Binds the framebuffer to draw the world into, `width` x `height` pixels with `samples`
    // samples (clamped to what the driver has), and sets the viewport. `direct` draws into
    // `windowFramebuffer` itself.
    void Begin(GLuint windowFramebuffer, int width, int height, int samples, bool direct);
    // Copies the world onto `windowFramebuffer` (windowWidth x windowHeight) and leaves it bound.
    void End(int windowWidth, int windowHeight);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Samples() const { return m_samples; }

private:
    void Release();
    bool Allocate(int width, int height, int samples);

    GLuint m_window = 0;
    bool m_direct = true;
    int m_width = 0;
    int m_height = 0;
    int m_samples = 0;
    int m_allocatedWidth = 0;
    int m_allocatedHeight = 0;
    int m_allocatedSamples = -1;
    GLuint m_drawFbo = 0; // multisampled, or the single-sample one itself
    GLuint m_drawColor = 0;
    GLuint m_drawDepth = 0;
    GLuint m_resolveFbo = 0; // single-sample, only with multisampling
    GLuint m_resolveColor = 0;
};

} // namespace dv
