// The desktop window and its OpenGL context, on SDL2.
//
// The window is shaped like a phone held upright: 540 x 960 points unless asked otherwise,
// shrunk (keeping its shape) to fit the display's usable area, resizable and high-DPI aware, so
// the drawable size in pixels may be larger than the size in points. `offscreen` opens it with
// SDL's offscreen video driver, which runs Mesa through EGL without any display: screenshots,
// tests and benchmarks use it.
//
// The context is OpenGL 3.3 core where the driver has it and OpenGL ES 3.0 otherwise; the
// shaders are written for both (GlProgram.h). Only one window exists at a time.
#pragma once

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_video.h>

#include <memory>
#include <string>

namespace dv {

struct WindowOptions {
    int width = 540;  // points; the phone's portrait shape
    int height = 960; // points
    bool fullscreen = false;
    bool offscreen = false; // SDL's offscreen driver: nothing is shown, the size is exact
    bool vsync = true;      // ignored offscreen
    std::string title = "Duskvale";
};

class SdlWindow {
public:
    // nullptr, after logging why, when SDL, the window or the context cannot be made.
    static std::unique_ptr<SdlWindow> Open(const WindowOptions& options);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Keeps the sizes, focus and minimised state up to date; call with every polled event.
    void HandleEvent(const SDL_Event& event);

    void SetFullscreen(bool fullscreen);
    bool IsFullscreen() const { return m_fullscreen; }
    // Minimised or without the keyboard focus: the application counts as paused.
    bool IsInBackground() const { return m_minimized || !m_focused; }
    bool IsOffscreen() const { return m_offscreen; }
    bool IsGles() const { return m_gles; }

    int Width() const { return m_width; } // points
    int Height() const { return m_height; }
    int DrawableWidth() const { return m_drawableWidth; } // pixels
    int DrawableHeight() const { return m_drawableHeight; }

    void Swap();
    SDL_Window* Handle() const { return m_window; }
    SDL_GLContext Context() const { return m_context; }
    // "OpenGL renderer string | version string", for the log.
    std::string Describe() const;

    // The window size to ask for: the requested one, shrunk to fit `usableWidth` x
    // `usableHeight` with its shape kept (no shrinking when either usable side is 0).
    static void FitToDisplay(int& width, int& height, int usableWidth, int usableHeight);

private:
    SdlWindow() = default;
    void RefreshSizes();

    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    bool m_offscreen = false;
    bool m_gles = false;
    bool m_fullscreen = false;
    bool m_minimized = false;
    bool m_focused = true;
    int m_width = 0;
    int m_height = 0;
    int m_drawableWidth = 0;
    int m_drawableHeight = 0;
};

} // namespace dv
