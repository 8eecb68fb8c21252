// The developer overlay: Dear ImGui drawn over the game, shown and hidden with F1.
//
// When shown it draws a "Duskvale" window with the frame time, the object and component counts
// and what the world renderer did last frame (draw calls, renderers drawn and culled,
// particles, size, MSAA, shadows), a quality-level slider, then a "Game" window in which every
// enabled component of the active objects gets its OnDevGUI call, in object creation order.
//
// ImGui itself is started the first time the overlay is shown, so a player who never presses
// F1 pays nothing for it. The font is the shipped Hangul-capable one when it is there, so the
// game's Korean texts read in the overlay too. While shown, mouse events over its windows go to
// the overlay and not to the game.
#pragma once

#include "platform/core/Ref.h"
#include "platform/render/GlWorldRenderer.h"

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_video.h>

#include <array>
#include <memory>
#include <vector>

namespace dv {

class Component;

class DevOverlay {
public:
    DevOverlay(SDL_Window* window, SDL_GLContext context, bool gles);
    ~DevOverlay();
    DevOverlay(const DevOverlay&) = delete;
    DevOverlay& operator=(const DevOverlay&) = delete;

    bool Visible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    void Toggle() { m_visible = !m_visible; }

    // Feeds an event to ImGui while shown. True when the overlay keeps it from the game (a
    // mouse event over one of its windows).
    bool ProcessEvent(const SDL_Event& event);
    // Notes the length of the frame just drawn, seconds (kept also while hidden).
    void AddFrameTime(float seconds);
    // Draws the overlay into the bound framebuffer when shown. False when ImGui could not start
    // (logged once; the overlay then stays hidden).
    bool Draw(const RenderStats& stats);

    // The frame time averaged over the last kFrameWindow frames, seconds.
    float AverageFrameTime() const;
    static constexpr size_t kFrameWindow = 120;

private:
    bool Start();

    SDL_Window* m_window;
    SDL_GLContext m_context;
    bool m_gles;
    bool m_visible = false;
    bool m_started = false;
    bool m_failed = false;
    std::array<float, kFrameWindow> m_frameTimes{};
    size_t m_frameCount = 0;
    std::vector<Ref<Component>> m_components; // scratch for the OnDevGUI pass
};

} // namespace dv
