// The test harness: an engine that runs N frames at a fixed frame time with scripted input, a
// seeded random, a temporary data folder and captured log lines.
//
//     dvtest::TestWorld world;                 // 1/60 s frames, seed 1
//     auto* go = dv::GameObject::Create("Civilian");
//     world.StepSeconds(0.2);
//     EXPECT_TRUE(world.log().Has(dv::LogLevel::Warning, "..."));
#pragma once

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/ScriptedInput.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace dvtest {

// A fresh, empty folder under the system's temp folder, removed by the destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

struct TestWorldOptions {
    uint64_t seed = 1;
    double frameTime = 1.0 / 60.0;
    bool quietConsole = true; // keep log lines out of the test output (they are still captured)
};

class TestWorld {
public:
    explicit TestWorld(TestWorldOptions options = {});
    ~TestWorld();
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    dv::Engine& engine() { return *m_engine; }
    dv::LogCapture& log() { return m_log; }
    dv::ScriptedInput& input() { return *m_input; }
    const std::filesystem::path& DataDir() const { return m_dataDir.Path(); }

    void Step(int frames = 1) { m_engine->RunFrames(frames); }
    // Runs frames until at least `seconds` of game time have passed.
    void StepSeconds(double seconds);
    // Runs frames until `condition` holds (checked after each frame); false if it never did
    // within `maxFrames`.
    bool StepUntil(const std::function<bool()>& condition, int maxFrames = 600);

private:
    dv::LogCapture m_log;
    TempDir m_dataDir; // removed after the engine is gone
    std::unique_ptr<dv::Engine> m_engine;
    std::unique_ptr<dv::ScriptedInput> m_input;
};

} // namespace dvtest
