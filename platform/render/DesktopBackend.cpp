/*
 * Opens the window, builds the renderers on its GL context and joins the engine's frame through
 * two stages, one for events and one for drawing. An event is offered to the overlay, then to the
 * window, and what is left goes to the input. The pause state is settled after the queue has been
 * drained, not event by event. The stages hold a plain pointer to the backend, so they have to be
 * removed before it dies, and the GL objects have to go before the window.
 */
#include "platform/render/DesktopBackend.h"

#include "platform/core/Application.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/io/UrlOpener.h"
#include "platform/render/DevOverlay.h"
#include "platform/render/Gl2DRenderer.h"
#include "platform/render/GlFunctions.h"
#include "platform/render/Screenshot.h"

#include <SDL2/SDL.h>

namespace dv {

namespace {
// Gives SDL's lookup the plain function signature LoadGlFunctions is called with. SDL needs a GL
// context for it, so Start uses it after the window is open.
void* LookupGl(const char* name) {
    return SDL_GL_GetProcAddress(name);
}
} // namespace

DesktopBackend::DesktopBackend(Engine& engine) : m_engine(engine) {}

// The window comes first because the renderers need its context. An early return destroys the
// half-built backend; its destructor copes because the stage ids are still 0 and unset pointers
// are null.
std::unique_ptr<DesktopBackend> DesktopBackend::Start(Engine& engine, const DesktopOptions& options) {
    std::unique_ptr<DesktopBackend> backend(new DesktopBackend(engine));
    backend->m_options = options;
    backend->m_window = SdlWindow::Open(options.window);
    if (!backend->m_window) {
        return nullptr;
    }
    SdlWindow& window = *backend->m_window;
    Log::Info("window: " + std::to_string(window.Width()) + "x" + std::to_string(window.Height()) +
              " (drawable " + std::to_string(window.DrawableWidth()) + "x" +
              std::to_string(window.DrawableHeight()) + "), " + window.Describe() +
              (window.IsOffscreen() ? ", offscreen" : ""));
    backend->m_world = GlWorldRenderer::Create(window.IsGles());
    if (!backend->m_world) {
        Log::Error("renderer: the world renderer could not start");
        return nullptr;
    }
    std::string error;
    // A failure here is not fatal: m_ui stays null and RenderFrame skips the UI pass, while the
    // world and the overlay still draw.
    if (LoadGlFunctions(&LookupGl, &error)) {
        backend->m_ui = Gl2DRenderer::Create();
    } else {
        Log::Warning("renderer: the UI pass is off: " + error);
    }
    backend->m_overlay = std::make_unique<DevOverlay>(window.Handle(), window.Context(), window.IsGles());
    // Input and Screen need their sizes before the first frame, without waiting for a resize
    // event.
    backend->SyncSizes();

    // The stages capture the object's address, not the unique_ptr, so handing the pointer to the
    // caller does not disturb them.
    DesktopBackend* self = backend.get();
    backend->m_eventsStage =
        engine.AddStage(FrameStage::Events, "sdl-events", [self] { self->PollEvents(); });
    backend->m_renderStage =
        engine.AddStage(FrameStage::Render, "gl-render", [self] { self->RenderFrame(); });
    // Addresses the game opens (UrlOpener has checked their scheme) go to the system's browser or
    // store app; SDL hands them over as one argument, never through a shell.
    UrlOpener::SetHandler([](const std::string& url) { return SDL_OpenURL(url.c_str()) == 0; });
    return backend;
}

DesktopBackend::~DesktopBackend() {
    UrlOpener::SetHandler({});
    if (m_eventsStage != 0) {
        m_engine.RemoveStage(m_eventsStage);
    }
    if (m_renderStage != 0) {
        m_engine.RemoveStage(m_renderStage);
    }
    // GL objects go while the context is still there.
    m_overlay.reset();
    m_ui.reset();
    m_world.reset();
    m_window.reset();
}

// Keeps the pointer, not a copy: the batch must stay alive while it is set, and it is drawn again
// each frame until replaced.
void DesktopBackend::SetUiBatch(const Batch2D* batch, std::optional<Rect2D> view) {
    m_uiBatch = batch;
    m_uiView = view;
}

// The input gets both sizes because they can differ: on a high-density display a 1280x720 window
// may have a 2560x1440 drawable.
void DesktopBackend::SyncSizes() {
    m_input.SetSizes(m_window->Width(), m_window->Height(), m_window->DrawableWidth(),
                     m_window->DrawableHeight());
    Screen::SetSize(m_window->DrawableWidth(), m_window->DrawableHeight());
}

void DesktopBackend::HandleEvent(const SDL_Event& event) {
    // The overlay holds back mouse events alone, so quit, window and key events get past this
    // return.
    if (m_overlay->ProcessEvent(event)) {
        return;
    }
    m_window->HandleEvent(event);
    switch (event.type) {
    case SDL_QUIT:
        Application::RequestQuit();
        return;
    case SDL_APP_WILLENTERBACKGROUND:
        m_systemBackground = true;
        return;
    case SDL_APP_DIDENTERFOREGROUND:
        m_systemBackground = false;
        return;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            Application::RequestQuit();
        } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            SyncSizes();
        }
        return;
    case SDL_KEYDOWN:
        // Key repeats are ignored, otherwise holding F11 would flip the mode over and over. Both
        // shortcuts still reach the game's input below.
        if (event.key.repeat == 0 && event.key.keysym.sym == SDLK_F11) {
            m_window->SetFullscreen(!m_window->IsFullscreen());
            SyncSizes();
        } else if (event.key.repeat == 0 && event.key.keysym.sym == SDLK_F1) {
            m_overlay->Toggle();
        }
        break;
    default:
        break;
    }
    m_input.Handle(event, m_engine.input());
}

// Acts on changes alone. As it runs after the drain, losing and regaining focus within one drain
// causes no pause at all.
void DesktopBackend::UpdatePause() {
    const bool paused = m_window->IsInBackground() || m_systemBackground;
    if (paused == m_paused) {
        return;
    }
    m_paused = paused;
    if (paused) {
        // The key-up may go to another window while this one is unfocused, so held input is let go
        // here, before the engine hears of the pause.
        m_engine.input().ReleaseAll();
        m_input.Reset();
    }
    m_engine.NotifyPause(paused);
}

void DesktopBackend::PollEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        HandleEvent(event);
    }
    UpdatePause();
}

void DesktopBackend::WaitInBackground(int milliseconds) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, milliseconds) != 0) {
        HandleEvent(event);
    }
    // Drains the rest of the queue and, even after a timeout, runs UpdatePause, which is what can
    // end the pause.
    PollEvents();
}

void DesktopBackend::RenderFrame() {
    const int width = m_window->DrawableWidth();
    const int height = m_window->DrawableHeight();
    m_world->Render(0, width, height);
    if (m_uiBatch != nullptr && m_ui) {
        // For a 1920x1080 drawable this gives about 2275.6 units, so the view runs from -1137.8 to
        // 1137.8 across and from -640 to 640 down the other axis.
        const float uiWidth = 1280.0f * static_cast<float>(width) / static_cast<float>(height);
        const Rect2D view = m_uiView.value_or(Rect2D{-uiWidth * 0.5f, -640.0f, uiWidth, 1280.0f});
        m_ui->Draw(*m_uiBatch, view, width, height);
    }
    m_overlay->Draw(m_world->Stats());
    if (!m_options.screenshot.empty() && !m_screenshotDone &&
        m_engine.clock().FrameCount() >= m_options.screenshotFrame) {
        // Set before saving, so a failed save is not tried again on the next frame. The frame test
        // uses >= so that a skipped frame number still yields a picture.
        m_screenshotDone = true;
        m_screenshotFailed = !SaveScreenshot(m_options.screenshot, width, height);
    }
    // The swap comes after the screenshot because the back buffer's contents are undefined once it
    // has been swapped.
    m_window->Swap();

    // Read after the swap, so the measured time includes any wait for vertical sync. The first
    // frame has no predecessor, which the 0 in m_lastRenderTicks marks.
    const uint64_t now = SDL_GetPerformanceCounter();
    if (m_lastRenderTicks != 0) {
        m_overlay->AddFrameTime(static_cast<float>(static_cast<double>(now - m_lastRenderTicks) /
                                                   static_cast<double>(SDL_GetPerformanceFrequency())));
    }
    m_lastRenderTicks = now;
}

} // namespace dv
