/*
 * Opens an SDL window with an OpenGL context and tracks its size, focus and full-screen state.
 * Open starts SDL video, fits the requested size to the display, creates the window and then the
 * context, trying OpenGL core before OpenGL ES. The destructor undoes whichever of these steps
 * were reached, which is what cleans up after a failure halfway. Afterwards HandleEvent keeps the
 * cached sizes and flags current from the window's events, and Swap shows each finished frame.
 */
#include "platform/render/SdlWindow.h"

#include "platform/core/Log.h"
#include "platform/render/GlApi.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

namespace dv {

namespace {

// SDL's video subsystem is started for the window and stopped with it, so tests can open one
// window after another (offscreen, or on a display) in one process.
bool StartVideo(bool offscreen) {
    // The launcher handles SIGINT and SIGTERM itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The driver is picked while the video subsystem starts, so the hint must be set before that.
    if (offscreen) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    }
    // SDL counts subsystem starts, and the destructor's SDL_QuitSubSystem is the matching stop. On
    // failure no SdlWindow has been made yet, so no stop follows.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::Error(std::string("window: SDL video could not start: ") + SDL_GetError());
        return false;
    }
    return true;
}

// The attributes are SDL's global state and are read when the context is created. Each try
// therefore sets profile and version again; otherwise the ES try would still ask for 3.3 core.
SDL_GLContext CreateContext(SDL_Window* window, bool gles) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
    return SDL_GL_CreateContext(window);
}

} // namespace

// Never enlarges. A 540 x 960 request in a usable area of 1366 x 720 gets the scale min(1, 2.53,
// 0.75) = 0.75 and becomes 405 x 720. Rounding down keeps the result inside the area, and each
// side stays at least 1.
void SdlWindow::FitToDisplay(int& width, int& height, int usableWidth, int usableHeight) {
    width = std::max(1, width);
    height = std::max(1, height);
    if (usableWidth <= 0 || usableHeight <= 0) {
        return;
    }
    const double scale =
        std::min({1.0, static_cast<double>(usableWidth) / width, static_cast<double>(usableHeight) / height});
    width = std::max(1, static_cast<int>(std::floor(width * scale)));
    height = std::max(1, static_cast<int>(std::floor(height * scale)));
}

std::unique_ptr<SdlWindow> SdlWindow::Open(const WindowOptions& options) {
    if (!StartVideo(options.offscreen)) {
        return nullptr;
    }
    // The object is made right after video has started, so that each failed return below runs the
    // destructor and stops video again.
    std::unique_ptr<SdlWindow> window(new SdlWindow());
    window->m_offscreen = options.offscreen;

    int width = options.width;
    int height = options.height;
    SDL_Rect usable{};
    if (!options.offscreen && SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        // Leave room for the title bar and the panel; the window manager would clip it otherwise.
        FitToDisplay(width, height, usable.w, usable.h - 48);
    } else {
        // With a usable area of 0 the size isn't shrunk, only raised to at least 1 x 1.
        FitToDisplay(width, height, 0, 0);
    }

    // These attributes must be set before SDL_CreateWindow, because on some platforms the window's
    // pixel format is fixed there.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    // Multisampling happens in the renderer's own framebuffer, where the quality level sets it.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen && !options.offscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    window->m_window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        width, height, flags);
    if (window->m_window == nullptr) {
        Log::Error(std::string("window: cannot open a window: ") + SDL_GetError());
        return nullptr; // the destructor stops SDL video again
    }
    window->m_fullscreen = (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;

    window->m_context = CreateContext(window->m_window, false);
    if (window->m_context == nullptr) {
        // Copied now because the second try can overwrite SDL's error text, and the log line below
        // reports both errors.
        const std::string coreError = SDL_GetError();
        window->m_context = CreateContext(window->m_window, true);
        window->m_gles = window->m_context != nullptr;
        if (window->m_context == nullptr) {
            Log::Error("window: no OpenGL 3.3 core context (" + coreError +
                       ") and no OpenGL ES 3.0 context (" + SDL_GetError() + ")");
            return nullptr;
        }
    }
    // The swap interval applies to the current context, so this comes first.
    SDL_GL_MakeCurrent(window->m_window, window->m_context);
    // Offscreen there is no display to wait for, so swaps are never held back to a refresh.
    SDL_GL_SetSwapInterval(options.vsync && !options.offscreen ? 1 : 0);
    window->RefreshSizes();
    return window;
}

// Runs in reverse order of creation: the context belongs to the window, and the window needs the
// video subsystem. The null checks cover an Open that stopped partway.
SdlWindow::~SdlWindow() {
    if (m_context != nullptr) {
        SDL_GL_DeleteContext(m_context);
    }
    if (m_window != nullptr) {
        SDL_DestroyWindow(m_window);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// Points and pixels are read together, so that a scale worked out from the two stays consistent.
void SdlWindow::RefreshSizes() {
    SDL_GetWindowSize(m_window, &m_width, &m_height);
    SDL_GL_GetDrawableSize(m_window, &m_drawableWidth, &m_drawableHeight);
    if (m_drawableWidth <= 0 || m_drawableHeight <= 0) {
        // Some drivers report 0 while minimised; keep the point size then.
        m_drawableWidth = std::max(1, m_width);
        m_drawableHeight = std::max(1, m_height);
    }
}

void SdlWindow::HandleEvent(const SDL_Event& event) {
    // Events of other types, or for another window id, leave the state as it is.
    if (event.type != SDL_WINDOWEVENT || event.window.windowID != SDL_GetWindowID(m_window)) {
        return;
    }
    switch (event.window.event) {
    // One resize can send both events; handling it twice only reads the same sizes again.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
        RefreshSizes();
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        m_minimized = true;
        break;
    // Maximising also ends the minimised state. Sizes are read again because they may have fallen
    // back to the point size while minimised.
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        m_minimized = false;
        RefreshSizes();
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        m_focused = true;
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        m_focused = false;
        break;
    default:
        break;
    }
}

// Does nothing offscreen or when the mode is already the wanted one. If SDL refuses the switch,
// m_fullscreen keeps its value, so IsFullscreen still tells the real mode and a later call can try
// again.
void SdlWindow::SetFullscreen(bool fullscreen) {
    if (fullscreen == m_fullscreen || m_offscreen) {
        return;
    }
    if (SDL_SetWindowFullscreen(m_window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Warning(std::string("window: cannot switch full screen: ") + SDL_GetError());
        return;
    }
    m_fullscreen = fullscreen;
    // Reads the new sizes at once instead of waiting for the resize event.
    RefreshSizes();
}

// The context must be current, as Open leaves it.
void SdlWindow::Swap() {
    SDL_GL_SwapWindow(m_window);
}

// glGetString gives null when no context is current or on an error, and a std::string must not be
// built from null, hence the "?".
std::string SdlWindow::Describe() const {
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return std::string(renderer != nullptr ? renderer : "?") + " | " + (version != nullptr ? version : "?");
}

} // namespace dv
