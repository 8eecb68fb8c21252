/*
 * Draws two ImGui windows over the finished frame, one with engine figures and one filled by the
 * game's own components. Draw does the work once per frame and starts ImGui on the first visible
 * frame; until then ProcessEvent lets events pass untouched. Frame times arrive separately through
 * AddFrameTime and go into a ring that the average and the graph both read. Visibility, the
 * started flag and the failed flag together decide what each call does.
 */
#include "platform/render/DevOverlay.h"

#include "platform/assets/Resources.h"
#include "platform/core/Application.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/world/NavWorld.h"
#include "platform/world/Physics.h"

#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>

namespace dv {

DevOverlay::DevOverlay(SDL_Window* window, SDL_GLContext context, bool gles)
    : m_window(window), m_context(context), m_gles(gles) {}

// A failed Start has already destroyed its own context, so there is something to shut down only
// when m_started is set. The backends go before the context they are attached to.
DevOverlay::~DevOverlay() {
    if (m_started) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
}

// Can be called each frame: after the first attempt, good or bad, it returns the remembered
// outcome at once.
bool DevOverlay::Start() {
    if (m_started || m_failed) {
        return m_started;
    }
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr; // the overlay's layout is not worth a file in the user's folder
    if (auto font = Resources::FileFor("Fonts/NanumGothic")) {
        // Korean needs its glyph ranges; ImGui keeps the path only while it builds the atlas.
        io.Fonts->AddFontFromFileTTF(font->string().c_str(), 16.0f, nullptr,
                                     io.Fonts->GetGlyphRangesKorean());
    } else {
        io.Fonts->AddFontDefault();
    }
    // The GLSL version line has to suit the kind of context the window got, ES 3.0 or desktop 3.3
    // core.
    if (!ImGui_ImplSDL2_InitForOpenGL(m_window, m_context) ||
        !ImGui_ImplOpenGL3_Init(m_gles ? "#version 300 es" : "#version 330 core")) {
        Log::Error("developer overlay: ImGui could not start; the overlay stays off");
        ImGui::DestroyContext();
        // Remembers the failure, so pressing F1 again neither retries nor logs a second time.
        m_failed = true;
        m_visible = false;
        return false;
    }
    ImGui::StyleColorsDark();
    ImGui::GetStyle().Alpha = 0.92f;
    m_started = true;
    return true;
}

// Between the F1 press and the first Draw the overlay is visible but not started, and events still
// go to the game.
bool DevOverlay::ProcessEvent(const SDL_Event& event) {
    if (!m_visible || !m_started) {
        return false;
    }
    ImGui_ImplSDL2_ProcessEvent(&event);
    const bool mouse = event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP ||
                       event.type == SDL_MOUSEMOTION || event.type == SDL_MOUSEWHEEL;
    // Keys are fed to ImGui but never held back, so typing in the overlay also reaches the game.
    return mouse && ImGui::GetIO().WantCaptureMouse;
}

void DevOverlay::AddFrameTime(float seconds) {
    // m_frameCount keeps counting and the remainder picks the slot: with 120 slots, the 121st time
    // overwrites slot 0.
    m_frameTimes[m_frameCount % kFrameWindow] = seconds;
    ++m_frameCount;
}

float DevOverlay::AverageFrameTime() const {
    // Until the ring is full only the filled slots count: after 30 frames the sum is divided by
    // 30, not 120. The order of the slots does not matter for a sum.
    const size_t n = std::min(m_frameCount, kFrameWindow);
    if (n == 0) {
        return 0.0f;
    }
    float sum = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        sum += m_frameTimes[i];
    }
    return sum / static_cast<float>(n);
}

// Being hidden counts as success; false is kept for ImGui failing to start.
bool DevOverlay::Draw(const RenderStats& stats) {
    if (!m_visible) {
        return true;
    }
    if (!Start()) {
        return false;
    }
    // Both backends go before ImGui::NewFrame, which relies on the display size and input they
    // supply.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();

    Engine& engine = Engine::Get();
    ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.75f);
    // Begin returns false when the window is collapsed, which skips the text, but End has to be
    // called either way.
    if (ImGui::Begin("Duskvale", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        const float frame = AverageFrameTime();
        // An average of 0.02 s shows as 20.00 ms and 50.0 fps; with no frames noted yet the rate
        // is 0 instead of a division by zero.
        ImGui::Text("frame %.2f ms (%.1f fps)", frame * 1000.0f, frame > 0.0f ? 1.0f / frame : 0.0f);
        // The offset is the oldest slot, so the graph runs from old to new: after 130 frames it
        // starts at slot 10. The scale is fixed, with 0.05 s at full height, so the graph does not
        // rescale as times change.
        ImGui::PlotLines("##frames", m_frameTimes.data(), static_cast<int>(kFrameWindow),
                         static_cast<int>(m_frameCount % kFrameWindow), nullptr, 0.0f, 0.05f,
                         ImVec2(220, 40));
        ImGui::Text("frame #%llu  game time %.1f s",
                    static_cast<unsigned long long>(engine.clock().FrameCount()), engine.clock().GameTime());
        ImGui::Separator();
        ImGui::Text("objects %zu  components %zu", engine.ObjectCount(), engine.ComponentCount());
        ImGui::Text("renderers %d  drawn %d  culled %d", stats.renderers, stats.drawn, stats.culled);
        ImGui::Text("draw calls %d (shadows %d)  particles %d", stats.drawCalls, stats.shadowDrawCalls,
                    stats.particles);
        ImGui::Text("world %dx%d  MSAA %d  %s", stats.width, stats.height, stats.samples,
                    stats.shadowMap ? "shadow map" : "blob shadows");
        const NavWorld::StepTimes& nav = NavWorld::LastStepTimes();
        ImGui::Text("agents %zu: %.0f us (placement %.0f, grid %.0f, avoidance and movement %.0f, objects %.0f)",
                    NavWorld::AgentCount(), nav.placement + nav.grid + nav.agents + nav.objects, nav.placement,
                    nav.grid, nav.agents, nav.objects);
        const PhysicsWorld& physics = PhysicsWorld::Current();
        const PhysicsWorld::StepTimes& contacts = physics.LastStepTimes();
        ImGui::Text("colliders %zu, contacts %zu: %.0f us (shapes %.0f, grids %.0f, pairs %.0f, delivery %.0f)",
                    physics.ColliderCount(), physics.ContactCount(),
                    contacts.shapes + contacts.grids + contacts.pairs + contacts.delivery, contacts.shapes,
                    contacts.grids, contacts.pairs, contacts.delivery);
        // The slider edits a local copy, and the level is set only when the user moves it.
        int level = Application::QualityLevel();
        if (ImGui::SliderInt("quality", &level, 0, Application::kQualityLevelCount - 1)) {
            Application::SetQualityLevel(level);
        }
    }
    ImGui::End();

    // The hooks may create or destroy objects: collect first, call while still alive.
    m_components.clear();
    engine.ForEachObject([this](GameObject& go) {
        if (!go.ActiveInHierarchy()) {
            return;
        }
        for (const auto& c : go.Components()) {
            // The list holds Refs rather than raw pointers, so that an entry destroyed during the
            // pass can be noticed below.
            if (c && c->Enabled() && c->IsAlive()) {
                m_components.emplace_back(c.get());
            }
        }
    });
    ImGui::SetNextWindowPos(ImVec2(8, 220), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(320, 300), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Game")) {
        for (const Ref<Component>& c : m_components) {
            // Checked again because an earlier hook in this same pass may have destroyed or
            // disabled this component.
            if (Component* component = c.Get(); component != nullptr && component->Enabled()) {
                // ImGui tells widgets apart by label; the instance id keeps two components with
                // equally named widgets from sharing state.
                ImGui::PushID(component->GetInstanceID());
                component->OnDevGUI();
                ImGui::PopID();
            }
        }
    }
    ImGui::End();

    ImGui::Render();
    // Goes into whichever framebuffer is bound, so the caller draws the game first.
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    return true;
}

} // namespace dv
