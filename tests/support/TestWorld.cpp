/*
 * Builds an engine on reset application state and advances it frame by frame until a game time or
 * a condition is reached. Screen size and data path are set before the engine is made. Teardown
 * drops the input, then the engine, then resets the application; the data folder goes afterwards.
 */
#include "tests/support/TestWorld.h"

#include "platform/assets/ProjectSettings.h"
#include "platform/core/Application.h"
#include "platform/core/Input.h"

#include <atomic>
#include <random>
#include <string>
#include <unistd.h>

namespace dvtest {

namespace {
std::filesystem::path MakeTempFolder() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    // The process id separates test programs running in parallel, and the counter separates calls
    // within one.
    auto base = std::filesystem::temp_directory_path() /
                ("duskvale-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                 std::to_string(rd() % 100000));
    std::filesystem::create_directories(base);
    return base;
}
} // namespace

TempDir::TempDir() : m_path(MakeTempFolder()) {}

TempDir::~TempDir() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

TestWorld::TestWorld(TestWorldOptions options) {
    dv::Log::SetConsoleEnabled(!options.quietConsole);
    dv::Application::ResetForTests();
    dv::Screen::SetSize(540, 960);
    dv::Application::SetDataPath(m_dataDir.Path());
    dv::EngineConfig config;
    config.seed = options.seed;
    config.fixedStep = options.frameTime;
    m_engine = std::make_unique<dv::Engine>(config);
    m_input = std::make_unique<dv::ScriptedInput>(*m_engine);
    // Layer names are program-wide project data: load them once for the whole test program.
    static const bool projectSettingsLoaded = dv::ProjectSettings::Load();
    (void)projectSettingsLoaded;
}

TestWorld::~TestWorld() {
    m_input.reset();
    m_engine.reset();
    dv::Application::ResetForTests();
}

void TestWorld::StepSeconds(double seconds) {
    // The tolerance absorbs rounding: 0.2 s at 1/60 s is 12 frames, and a sum just short of 0.2
    // must not cost a 13th.
    double end = m_engine->clock().GameTime() + seconds - 1e-9;
    while (m_engine->clock().GameTime() < end) {
        m_engine->Frame();
    }
}

// A condition that already holds still costs one frame; with `maxFrames` 0 it is not consulted.
bool TestWorld::StepUntil(const std::function<bool()>& condition, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        m_engine->Frame();
        if (condition()) {
            return true;
        }
    }
    return false;
}

} // namespace dvtest
