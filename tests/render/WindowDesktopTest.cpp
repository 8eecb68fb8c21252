// The desktop backend in the engine's frame: window events as pause, resume and quit, sizes
// into dv::Screen, and the developer overlay over the picture. Runs with SDL's offscreen driver;
// window events are pushed into SDL's queue as the window system would send them.
#include "platform/core/Application.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/render/DesktopBackend.h"
#include "platform/render/DevOverlay.h"
#include "platform/render/Screenshot.h"
#include "platform/world/Camera.h"
#include "tests/support/TestWorld.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Keeps the pause callbacks in the order they came, so a test can compare the whole sequence and
// notice a call that is missing or doubled, which a single flag would hide.
class PauseProbe final : public dv::Component {
public:
    std::vector<bool> pauses;
    int devGuiCalls = 0;
    void OnApplicationPause(bool paused) override { pauses.push_back(paused); }
    void OnDevGUI() override { ++devGuiCalls; }
};

// m_world is declared before m_backend, so the backend is destroyed first, while the engine it was
// started on still exists. Keep that order. The probe is a plain pointer to a component of an
// object made through GameObject::Create, and the fixture does not delete it.
class WindowDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        dv::DesktopOptions options;
        options.window.width = 108;
        options.window.height = 192;
        options.window.offscreen = true;
        m_backend = dv::DesktopBackend::Start(m_world.engine(), options);
        if (!m_backend) {
            // A skip in SetUp keeps the test body from running, so the tests use m_backend and
            // m_probe without checking them for null.
            GTEST_SKIP() << "no OpenGL context could be made (SDL offscreen driver through EGL)";
        }
        m_probe = dv::GameObject::Create("Probe")->AddComponent<PauseProbe>();
    }

    void PushWindowEvent(Uint8 kind) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = kind;
        e.window.windowID = SDL_GetWindowID(m_backend->Window().Handle());
        SDL_PushEvent(&e);
    }
    void PushKey(SDL_Keycode key, bool down) {
        SDL_Event e{};
        // Just the key symbol is filled in. The rest of the event stays zero, so its repeat flag
        // says this is a fresh press and not a held key repeating.
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = key;
        SDL_PushEvent(&e);
    }

    dvtest::TestWorld m_world;
    std::unique_ptr<dv::DesktopBackend> m_backend;
    PauseProbe* m_probe = nullptr;
};

TEST_F(WindowDesktop, ScreenIsTheDrawableSize) {
    m_world.Step();
    EXPECT_EQ(dv::Screen::Width(), 108);
    EXPECT_EQ(dv::Screen::Height(), 192);
}

TEST_F(WindowDesktop, FocusLossAndMinimisingPauseAndReleaseHeldInput) {
    struct Case {
        Uint8 away;
        Uint8 back;
    };
    for (const Case c : {Case{SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED},
                         Case{SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED}}) {
        SCOPED_TRACE(static_cast<int>(c.away));
        // Both cases share one backend and one probe. Without the clear, the second case would
        // find the first one's {true, false} in front of its own.
        m_probe->pauses.clear();
        // The touch goes straight into the engine's input for the coming frame, while the key
        // takes the way through SDL's queue. One step delivers both.
        m_world.input().TouchDown(m_world.input().NextFrame(), 0, {10, 10});
        PushKey(SDLK_w, true);
        m_world.Step();
        // These must hold before going on: the checks for dropped input below would prove nothing
        // if nothing had been held.
        ASSERT_EQ(dv::Input::TouchCount(), 1);
        ASSERT_TRUE(dv::Input::GetKey(dv::Key::W));

        PushWindowEvent(c.away);
        m_world.Step();
        EXPECT_TRUE(dv::Application::IsPaused());
        EXPECT_TRUE(m_backend->InBackground());
        // The pause shows after the first step, and the release of touches and keys is checked one
        // step later. This second step while away must not add another pause call either.
        m_world.Step();
        EXPECT_EQ(dv::Input::TouchCount(), 0) << "held touches are dropped while away";
        EXPECT_FALSE(dv::Input::GetKey(dv::Key::W));

        PushWindowEvent(c.back);
        // The return is picked up by the waiting call itself: no step of the world lies between
        // the pushed event and the checks that follow.
        m_backend->WaitInBackground(10);
        EXPECT_FALSE(m_backend->InBackground());
        EXPECT_FALSE(dv::Application::IsPaused());
        EXPECT_EQ(m_probe->pauses, (std::vector<bool>{true, false}));
        // The key was let go for the game while away, but its release event is still owed. Sending
        // it here lets the next case start with W up.
        PushKey(SDLK_w, false);
        m_world.Step();
    }
}

TEST_F(WindowDesktop, ClosingTheWindowAsksToQuit) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    m_world.Step();
    EXPECT_TRUE(dv::Application::QuitRequested());
}

TEST_F(WindowDesktop, F1ShowsTheOverlayOverTheGameAndCallsTheDevHooks) {
    auto* camera = dv::GameObject::Create("Camera")->AddComponent<dv::Camera>();
    // With a black background and nothing else to draw, what the overlay adds is easy to tell from
    // the plain picture.
    camera->backgroundColor = dv::Color(0, 0, 0);
    m_world.Step();
    const dv::Image plain = dv::ReadFramebuffer(108, 192);
    EXPECT_EQ(m_probe->devGuiCalls, 0);

    PushKey(SDLK_F1, true);
    m_world.Step();
    ASSERT_TRUE(m_backend->Overlay().Visible());
    EXPECT_TRUE(dv::Input::GetKey(dv::Key::F1)) << "the game sees the key too";
    m_world.Step(); // ReadFramebuffer reads the frame drawn last; draw one more to compare
    EXPECT_GE(m_probe->devGuiCalls, 1);
    // The window was drawn before the swap; compare the frame just drawn with the plain one.
    int changed = 0;
    const dv::Image withOverlay = dv::ReadFramebuffer(108, 192);
    // Looks at a corner of 100 by 60 pixels. A pixel that differs in red, blue or both counts
    // once, so changed can reach 6000 at most.
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 100; ++x) {
            changed +=
                withOverlay.At(x, y)[0] != plain.At(x, y)[0] || withOverlay.At(x, y)[2] != plain.At(x, y)[2];
        }
    }
    EXPECT_GT(changed, 100) << "the overlay's window covers the top-left corner";

    // Release and press arrive within one step, so F1 is held both before and after it. The
    // overlay must therefore toggle on the press event; comparing the held state between frames
    // would show no change.
    PushKey(SDLK_F1, false);
    PushKey(SDLK_F1, true);
    m_world.Step();
    EXPECT_FALSE(m_backend->Overlay().Visible());
}

TEST(WindowSize, FitsTheDisplayKeepingThePhoneShape) {
    struct Case {
        int width, height, usableWidth, usableHeight, fitWidth, fitHeight;
    };
    // The smaller of the two ratios sets the scale, and it never enlarges. For a usable height of
    // 720, 720 / 960 = 0.75 and 540 * 0.75 = 405. For a width of 300, 960 * 300 / 540 = 533.3, cut
    // to 533. A usable size of zero leaves the window as asked instead of shrinking it to nothing.
    const Case cases[] = {
        {540, 960, 1920, 1032, 540, 960}, // fits as it is
        {540, 960, 1366, 720, 405, 720},  // a short laptop screen: shrunk to its height
        {540, 960, 300, 2000, 300, 533},  // a narrow one: to its width
        {540, 960, 0, 0, 540, 960},       // nothing known about the display
    };
    for (const Case& c : cases) {
        int w = c.width;
        int h = c.height;
        dv::SdlWindow::FitToDisplay(w, h, c.usableWidth, c.usableHeight);
        EXPECT_EQ(w, c.fitWidth) << c.usableWidth << "x" << c.usableHeight;
        EXPECT_EQ(h, c.fitHeight) << c.usableWidth << "x" << c.usableHeight;
    }
}

} // namespace
