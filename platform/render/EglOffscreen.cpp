/*
 * Makes a GL context without a window and gives it a framebuffer to draw into and read back.
 * Create opens a display, tries desktop GL and then GLES until one context can be made current,
 * loads the GL functions through it and attaches a colour renderbuffer. Handles are stored in the
 * object once they are usable, so the destructor can clean up after a failure at a later step.
 * Clear and ReadPixels bind the framebuffer themselves but expect the context to be current on the
 * calling thread.
 */
#include "platform/render/EglOffscreen.h"

#include "platform/render/GlFunctions.h"

#define EGL_NO_X11
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>

namespace dv {

namespace {

// The cast turns EGL's function pointer into the plain pointer that LoadGlFunctions expects from
// its lookup.
void* LookUp(const char* name) {
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

// Looks for a whole name in a space-separated list. A bare strstr would find "EGL_KHR_surfaceless"
// inside "EGL_KHR_surfaceless_context"; here the underscore after the hit rejects it. A null list
// counts as empty.
bool HasExtension(const char* list, const char* name) {
    if (list == nullptr) {
        return false;
    }
    const size_t length = std::strlen(name);
    // A rejected hit does not end the search, since the exact name may stand further on.
    for (const char* at = std::strstr(list, name); at != nullptr; at = std::strstr(at + length, name)) {
        // The test for the start of the list comes first, so at[-1] is never read in front of the
        // string.
        const bool startOk = at == list || at[-1] == ' ';
        const bool endOk = at[length] == ' ' || at[length] == '\0';
        if (startOk && endOk) {
            return true;
        }
    }
    return false;
}

// Returns a display that is already initialised, or EGL_NO_DISPLAY. A failure at any step of the
// surfaceless route falls through to the default display.
EGLDisplay OpenDisplay() {
    // Asking without a display gives the client extensions. EGL returns null when it does not
    // support that query, which HasExtension treats as "not there".
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay != nullptr) {
            EGLDisplay display =
                getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr) == EGL_TRUE) {
                return display;
            }
        }
    }
    EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr) == EGL_TRUE) {
        return display;
    }
    return EGL_NO_DISPLAY;
}

} // namespace

// After the object exists, each failing return destroys it, and the destructor releases whatever
// had been stored by then.
std::unique_ptr<EglOffscreen> EglOffscreen::Create(int width, int height, std::string* error) {
    // Fills in the reason if the caller wants one and returns null, so that a failing step is a
    // single return.
    auto fail = [&](const std::string& why) -> std::unique_ptr<EglOffscreen> {
        if (error != nullptr) {
            *error = why;
        }
        return nullptr;
    };
    if (width <= 0 || height <= 0) {
        return fail("offscreen size must be positive");
    }
    std::unique_ptr<EglOffscreen> offscreen(new EglOffscreen());
    EGLDisplay display = OpenDisplay();
    if (display == EGL_NO_DISPLAY) {
        return fail("no EGL display (neither Mesa's surfaceless platform nor a default display)");
    }
    offscreen->m_display = display;

    // Desktop GL 3.3 core first; OpenGL ES 3.0 where that is all there is.
    struct Attempt {
        // Bound before the context is made, because eglCreateContext makes a context for the API
        // that is bound at that moment.
        EGLenum api;
        // Has to match the API above, or the chosen config may not support the context.
        EGLint renderable;
        const EGLint* contextAttributes;
    };
    static const EGLint kCoreAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                             3,
                                             EGL_CONTEXT_MINOR_VERSION,
                                             3,
                                             EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                             EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                             EGL_NONE};
    static const EGLint kEsAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
    const Attempt attempts[] = {{EGL_OPENGL_API, EGL_OPENGL_BIT, kCoreAttributes},
                                {EGL_OPENGL_ES_API, EGL_OPENGL_ES3_BIT, kEsAttributes}};
    const char* displayExtensions = eglQueryString(display, EGL_EXTENSIONS);
    // With this extension a context can be current with no surface at all; without it a tiny
    // pbuffer stands in.
    const bool surfaceless = HasExtension(displayExtensions, "EGL_KHR_surfaceless_context");
    for (const Attempt& attempt : attempts) {
        if (eglBindAPI(attempt.api) != EGL_TRUE) {
            continue;
        }
        // The surface type is given even when it is 0, because leaving it out makes EGL ask for
        // window support, which a display without windows may not offer. A mask of 0 asks for
        // nothing.
        const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                           surfaceless ? 0 : EGL_PBUFFER_BIT,
                                           EGL_RENDERABLE_TYPE,
                                           attempt.renderable,
                                           EGL_RED_SIZE,
                                           8,
                                           EGL_GREEN_SIZE,
                                           8,
                                           EGL_BLUE_SIZE,
                                           8,
                                           EGL_ALPHA_SIZE,
                                           8,
                                           EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        // The call can succeed with no match, so the count has to be checked too.
        if (eglChooseConfig(display, configAttributes, &config, 1, &count) != EGL_TRUE || count < 1) {
            continue;
        }
        EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, attempt.contextAttributes);
        if (context == EGL_NO_CONTEXT) {
            continue;
        }
        EGLSurface surface = EGL_NO_SURFACE;
        if (!surfaceless) {
            // One pixel is enough: the surface serves only to make the context current, and
            // drawing goes to the framebuffer set up below.
            const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
            surface = eglCreatePbufferSurface(display, config, pbufferAttributes);
            if (surface == EGL_NO_SURFACE) {
                eglDestroyContext(display, context);
                continue;
            }
        }
        // A failed attempt frees its own surface and context here, because the object does not own
        // them until the lines after this block.
        if (eglMakeCurrent(display, surface, surface, context) != EGL_TRUE) {
            if (surface != EGL_NO_SURFACE) {
                eglDestroySurface(display, surface);
            }
            eglDestroyContext(display, context);
            continue;
        }
        offscreen->m_context = context;
        offscreen->m_surface = surface;
        break;
    }
    if (offscreen->m_context == nullptr) {
        return fail("EGL could make neither a GL 3.3 core nor a GLES 3.0 context");
    }

    std::string why;
    // Has to follow eglMakeCurrent: the strings and objects requested through the table below
    // belong to the current context.
    if (!LoadGlFunctions(&LookUp, &why)) {
        return fail("GL functions: " + why);
    }
    const GlFunctions& gl = Gl();
    // GetString can return null, and building a std::string from null is undefined, hence the "?"
    // below.
    const auto* version = reinterpret_cast<const char*>(gl.GetString(GL_VERSION));
    const auto* renderer = reinterpret_cast<const char*>(gl.GetString(GL_RENDERER));
    offscreen->m_description =
        std::string(version != nullptr ? version : "?") + ", " + (renderer != nullptr ? renderer : "?");

    offscreen->m_width = width;
    offscreen->m_height = height;
    gl.GenFramebuffers(1, &offscreen->m_framebuffer);
    gl.GenRenderbuffers(1, &offscreen->m_colour);
    gl.BindRenderbuffer(GL_RENDERBUFFER, offscreen->m_colour);
    // The storage call acts on the bound renderbuffer, so the bind above has to come first.
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    gl.BindFramebuffer(GL_FRAMEBUFFER, offscreen->m_framebuffer);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, offscreen->m_colour);
    if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        return fail("the offscreen framebuffer is incomplete");
    }
    // Where a pbuffer was used, the context's viewport starts at its 1x1 size, so it is set to the
    // real size here.
    gl.Viewport(0, 0, width, height);
    return offscreen;
}

// Works on a half-built object too. The GL names are deleted first, while the context is still
// there; names that are still 0 are ignored by GL.
EglOffscreen::~EglOffscreen() {
    if (m_context != nullptr && GlLoaded()) {
        const GlFunctions& gl = Gl();
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.DeleteFramebuffers(1, &m_framebuffer);
        gl.DeleteRenderbuffers(1, &m_colour);
    }
    if (m_display != nullptr) {
        // Releases the context first, since EGL puts off destroying a context or surface for as
        // long as it is current.
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (m_surface != nullptr) {
            eglDestroySurface(m_display, m_surface);
        }
        if (m_context != nullptr) {
            eglDestroyContext(m_display, m_context);
        }
        // The display is left initialised: EGL displays are shared per process, and terminating
        // it would pull the rug from under any other context of the process.
    }
}

void EglOffscreen::Clear(float r, float g, float b, float a) {
    const GlFunctions& gl = Gl();
    // Bound again in case the caller has drawn elsewhere since; it stays bound afterwards.
    gl.BindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    gl.ClearColor(r, g, b, a);
    gl.Clear(GL_COLOR_BUFFER_BIT);
}

Image EglOffscreen::ReadPixels() const {
    const GlFunctions& gl = Gl();
    Image image(m_width, m_height, PixelFormat::RGBA8);
    gl.BindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    // Four bytes per pixel make each row a multiple of 4, so this alignment adds no padding and
    // the rows fit the image exactly.
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.Finish();
    gl.ReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, image.Data());
    // GL's first row is the bottom one.
    const size_t rowBytes = static_cast<size_t>(m_width) * 4;
    std::vector<uint8_t> row(rowBytes);
    // Swaps rows in place through one spare row. With a height of 5 it swaps 0 with 4 and 1 with
    // 3, and the middle row stays where it is.
    for (int y = 0; y < m_height / 2; ++y) {
        uint8_t* top = image.At(0, y);
        uint8_t* bottom = image.At(0, m_height - 1 - y);
        std::memcpy(row.data(), top, rowBytes);
        std::memcpy(top, bottom, rowBytes);
        std::memcpy(bottom, row.data(), rowBytes);
    }
    image.MarkChanged();
    return image;
}

} // namespace dv
