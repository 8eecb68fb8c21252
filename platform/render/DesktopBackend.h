// The desktop presentation: the SDL window, its input, the world renderer, the UI pass, the
// developer overlay and screenshots, plugged into the engine's frame.
//
//   FrameStage::Events   SDL events: touches, mouse and keys into the engine's input; resizes
//                        into dv::Screen (drawable pixels); F11 full screen, F1 the overlay;
//                        focus loss or minimising is the application's pause (the held touches
//                        and keys are released), getting it back the resume; closing asks to quit
//   FrameStage::Render   world (GlWorldRenderer), the UI batch if one is given (Gl2DRenderer),
//                        the overlay, the screenshot if this is its frame, then the swap
//
// While the application is paused the launcher stops running frames and waits for events
// instead (`WaitInBackground`), as a phone does with an app in the background.
#pragma once

#include "platform/render/Batch2D.h"
#include "platform/render/GlWorldRenderer.h"
#include "platform/render/SdlInput.h"
#include "platform/render/SdlWindow.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace dv {

class Engine;
class DevOverlay;
class Gl2DRenderer;

struct DesktopOptions {
    WindowOptions window;
    std::filesystem::path screenshot; // empty: none
    uint64_t screenshotFrame = 1;     // the engine frame (1 is the first) whose picture is saved
};

class DesktopBackend {
public:
    // Opens the window and builds the renderers. nullptr (logged) when there is no usable GL.
    static std::unique_ptr<DesktopBackend> Start(Engine& engine, const DesktopOptions& options);
    ~DesktopBackend();
    DesktopBackend(const DesktopBackend&) = delete;
    DesktopBackend& operator=(const DesktopBackend&) = delete;

    // Paused (minimised, unfocused, or sent to the background by the system).
    bool InBackground() const { return m_paused; }
    // Waits up to `milliseconds` for an event and handles what came; call instead of a frame
    // while InBackground().
    void WaitInBackground(int milliseconds = 100);

    // The UI of the frame, drawn over the world; nullptr for none. `view` is the rectangle of
    // batch units that fills the screen; without it, the UI layer's: 1280 units high with the
    // origin at the centre and square units.
    void SetUiBatch(const Batch2D* batch, std::optional<Rect2D> view = std::nullopt);

    bool ScreenshotDone() const { return m_screenshotDone; }
    bool ScreenshotFailed() const { return m_screenshotFailed; }

    SdlWindow& Window() { return *m_window; }
    GlWorldRenderer& World() { return *m_world; }
    DevOverlay& Overlay() { return *m_overlay; }
    const RenderStats& Stats() const { return m_world->Stats(); }

private:
    explicit DesktopBackend(Engine& engine);
    void PollEvents();
    void HandleEvent(const SDL_Event& event);
    void RenderFrame();
    void SyncSizes();
    void UpdatePause();

    Engine& m_engine;
    DesktopOptions m_options;
    std::unique_ptr<SdlWindow> m_window;
    std::unique_ptr<GlWorldRenderer> m_world;
    std::unique_ptr<Gl2DRenderer> m_ui;
    std::unique_ptr<DevOverlay> m_overlay;
    SdlInput m_input;
    const Batch2D* m_uiBatch = nullptr;
    std::optional<Rect2D> m_uiView;
    bool m_paused = false;
    bool m_systemBackground = false; // the system said the app went to the background
    bool m_screenshotDone = false;
    bool m_screenshotFailed = false;
    uint64_t m_lastRenderTicks = 0;
    int m_eventsStage = 0;
    int m_renderStage = 0;
};

} // namespace dv
