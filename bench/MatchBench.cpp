// Whole matches and the heaviest frame of a match, measured on the real game.
//
//   MatchBench [--matches N] [--seed S] [--frames F]
//
// runs three measurements, each in a child process of its own (a fresh game, its own processors):
//
//   whole match  on processor 0 only (as under `taskset -c 0`): the autoplay bot plays N headless
//                matches (default 1) at a fixed 1/60 s; the ratio of game seconds to wall seconds,
//                over the matches themselves (start to end) and over the whole run (start-up and
//                the screens between matches included)
//   stress       on processors 0-3 (a phone has at least four): a match is played until every
//                civilian is out, then the user's crowd is grown to 1,000 members and every
//                rival's to 300, markers and culling on as in play (a seed whose match has lost a
//                leader by then is passed over for the next); F frames (default 600) at
//                1/60 s are timed, then F more with the frame profiler installed for the split
//                by subsystem; the cost is given as a share of a 16.7 ms frame
//   draws        the same stress scene drawn offscreen at quality 3 (540 x 960, the real match's
//                models, boxes, effects, markers and HUD): draw calls per frame, world and UI
//
// and ends with three lines in a fixed form, for comparing runs:
//
//   whole match simulated/wall: X
//   stress frame share of 16.7 ms: Y %
//   stress draw calls: Z
//
// `MatchBench --part whole|stress|draws` runs one part in this process (what the children do).
// `MatchBench --part memory --matches 50` (not part of the default run, it takes a while) plays
// that many headless matches and gives the peak resident size and how much the resident size
// grew between the end of the first match and the end of the last (with the heap in use beside
// it, to tell live data from the allocator's own keep).
// Build in Release: cmake --build build/rel --target MatchBench. The figures are noisy while the
// machine is busy; the processors named above must exist (fewer: the part says so and uses what
// there is). MATCHBENCH_FIRST_CPU=K shifts them by K (processor K, processors K to K+3), so that
// runs on one machine can keep out of each other's way.
#include "app/duskvale/AutoplayRun.h"
#include "app/duskvale/Launcher.h"
#include "match/EnemySpawner.h"
#include "match/EnemySpawnerMgr.h"
#include "match/GameInfo.h"
#include "match/Player.h"
#include "match/Unit.h"
#include "platform/assets/ProjectSettings.h"
#include "platform/assets/SceneManager.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Application.h"
#include "platform/core/Engine.h"
#include "platform/core/FrameProfiler.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/io/Settings.h"
#include "platform/io/SettingsStore.h"
#include "platform/render/DesktopBackend.h"
#include "platform/ui/UISystem.h"
#include "platform/world/NavMesh.h"
#include "platform/world/NavWorld.h"
#include "platform/world/Physics.h"
#include "platform/world/WorkerPool.h"

#include <malloc.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kFrameTime = 1.0 / 60.0;
constexpr double kBudgetMs = 16.7;
constexpr int kStressUserCrowd = 1000;
constexpr int kStressRivalCrowd = 300;
constexpr uint64_t kDefaultSeed = 7;

struct Settings {
    int matches = 1;
    uint64_t seed = kDefaultSeed;
    int frames = 600;
};

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// MATCHBENCH_FIRST_CPU: how far the processors named above are shifted (0 when unset).
int CpuShift() {
    const char* shift = std::getenv("MATCHBENCH_FIRST_CPU");
    return shift != nullptr ? std::max(0, std::atoi(shift)) : 0;
}

// Keeps this process on processors first .. last, shifted by CpuShift(); how many it got.
int PinTo(int first, int last) {
    first += CpuShift();
    last += CpuShift();
    const int available = static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
    cpu_set_t set;
    CPU_ZERO(&set);
    int count = 0;
    for (int cpu = first; cpu <= last && cpu < available; ++cpu) {
        CPU_SET(cpu, &set);
        ++count;
    }
    if (count == 0 || sched_setaffinity(0, sizeof set, &set) != 0) {
        std::printf("could not keep to processors %d-%d; running where the system puts us\n", first, last);
        return available;
    }
    if (count < last - first + 1) {
        std::printf("only %d of processors %d-%d exist; using those\n", count, first, last);
    }
    return count;
}

// ---- one game, set up as the launcher sets it up --------------------------------------------

class Game {
public:
    Game(uint64_t seed, bool offscreen) : m_launch(Clock::now()) {
        m_data = std::filesystem::temp_directory_path() /
                 ("matchbench-" + std::to_string(::getpid()) + "-" + std::to_string(seed));
        std::filesystem::remove_all(m_data);
        std::filesystem::create_directories(m_data);
        dv::Log::SetConsoleEnabled(false);
        dv::Application::SetDataPath(m_data);
        dv::EngineConfig config;
        config.seed = seed;
        config.fixedStep = kFrameTime;
        m_engine = std::make_unique<dv::Engine>(config);
        dv::AudioSystem::Start(true);
        dv::ProjectSettings::Load();
        duskvale::RegisterAllComponents();
        if (offscreen) {
            dv::DesktopOptions desktop;
            desktop.window.width = 540;
            desktop.window.height = 960;
            desktop.window.offscreen = true;
            m_backend = dv::DesktopBackend::Start(*m_engine, desktop);
            if (m_backend) {
                dv::UISystem::Get();
                dv::DesktopBackend* presenter = m_backend.get();
                m_engine->AddStage(dv::FrameStage::Visibility, "ui-batch", [presenter] {
                    presenter->SetUiBatch(dv::UISystem::FrameBatch(), dv::UISystem::FrameView());
                });
            }
        }
        m_store = dv::SettingsStore::OpenInMemory();
        dv::Settings::Use(m_store.get());
        duskvale::AutoplayRunOptions run;
        run.matches = 1000000; // the parts decide when to stop
        run.seed = seed;
        run.fixedDt = kFrameTime;
        run.printProgress = false;
        m_run = std::make_unique<duskvale::AutoplayRun>(*m_engine, run, m_launch);
        m_loaded = dv::SceneManager::LoadScene("StartScene");
    }

    ~Game() {
        // No quit notices: they would mark the whole program as quitting, and a next game made
        // in this process (another seed) could then make no managers.
        m_run.reset();
        dv::Settings::Use(nullptr);
        m_backend.reset();
        dv::AudioSystem::Stop();
        m_engine.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_data, ignored);
    }

    bool Loaded() const { return m_loaded; }
    dv::DesktopBackend* Backend() { return m_backend.get(); }
    const duskvale::AutoplayRun& Run() const { return *m_run; }

    // One frame and the bot's look at it.
    void Frame() {
        m_engine->Frame();
        m_run->AfterFrame();
    }

    // Frames until `done` holds; false when the run gave up or `limit` game seconds went by.
    template <class F> bool FramesUntil(F done, double limit) {
        const double until = dv::Time::GameTime() + limit;
        while (!done()) {
            if (m_run->GaveUp() || dv::Time::GameTime() > until) {
                return false;
            }
            Frame();
        }
        return true;
    }

private:
    Clock::time_point m_launch;
    std::filesystem::path m_data;
    std::unique_ptr<dv::Engine> m_engine;
    std::unique_ptr<dv::DesktopBackend> m_backend;
    std::unique_ptr<dv::SettingsStore> m_store;
    std::unique_ptr<duskvale::AutoplayRun> m_run;
    bool m_loaded = false;
};

bool MatchRunning() {
    const GameInfo* game = GameInfo::_GameInfo.Get();
    return game != nullptr && game->GameStart;
}

// Processor time this process has used, user and system, in seconds.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// ---- whole match ------------------------------------------------------------------------------

int WholeMatch(const Settings& s) {
    PinTo(0, 0);
    Game game(s.seed, false);
    if (!game.Loaded()) {
        std::printf("whole match: the start scene did not load\n");
        return 1;
    }
    double matchGame = 0.0;
    double matchWall = 0.0;
    double matchCpu = 0.0;
    for (int m = 0; m < s.matches; ++m) {
        if (!game.FramesUntil(MatchRunning, 600.0)) {
            std::printf("whole match: match %d did not start\n", m + 1);
            return 1;
        }
        const double startGame = dv::Time::GameTime();
        const auto startWall = Clock::now();
        const double startCpu = CpuSeconds();
        if (!game.FramesUntil([] { return !MatchRunning(); }, 200.0)) {
            std::printf("whole match: match %d did not end\n", m + 1);
            return 1;
        }
        const double g = dv::Time::GameTime() - startGame;
        const double w = Seconds(startWall);
        const double c = CpuSeconds() - startCpu;
        matchGame += g;
        matchWall += w;
        matchCpu += c;
        // Processor time as well: on a busy machine the wall clock also counts other programs' turns.
        std::printf("  match %d: %.1f game s in %.3f wall s (%.0fx), %.3f processor s (%.0fx)\n", m + 1, g, w,
                    g / w, c, c > 0.0 ? g / c : 0.0);
        std::fflush(stdout);
    }
    // Let the last end panel lead back to a ready screen, so the run's figure covers whole
    // matches with their screens.
    const size_t done = static_cast<size_t>(s.matches);
    game.FramesUntil([&] { return game.Run().Recorder().Matches().size() >= done; }, 60.0);
    const duskvale::RunReport report = game.Run().Report();
    const double run = report.wallSeconds > 0.0 ? report.simulatedSeconds / report.wallSeconds : 0.0;
    std::printf(
        "  matches only: %.1f game s in %.2f wall s; whole run with start-up: %.1f game s in %.2f wall s "
        "(%.0fx)\n",
        matchGame, matchWall, report.simulatedSeconds, report.wallSeconds, run);
    for (const duskvale::MatchRecord& m : report.matches) {
        std::printf("  %s\n", duskvale::ProgressLine(m, s.matches).c_str());
    }
    std::printf("  matches only, per processor second: %.1f\n", matchCpu > 0.0 ? matchGame / matchCpu : 0.0);
    std::printf("result whole %.1f\n", matchWall > 0.0 ? matchGame / matchWall : 0.0);
    return 0;
}

// ---- memory over many matches ----------------------------------------------------------------

// A field of /proc/self/status in megabytes ("VmRSS", "VmHWM"); 0 when it cannot be read.
double StatusMegabytes(const char* field) {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) {
        return 0.0;
    }
    char line[256];
    double kilobytes = 0.0;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            kilobytes = std::atof(line + length + 1);
            break;
        }
    }
    std::fclose(status);
    return kilobytes / 1024.0;
}

// What the program's allocations hold now, apart from what the allocator keeps for reuse: tells
// live data that grows from pages the allocator has not given back.
double HeapInUseMegabytes() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

int Memory(const Settings& s) {
    Game game(s.seed, false);
    if (!game.Loaded()) {
        std::printf("memory: the start scene did not load\n");
        return 1;
    }
    double afterFirst = 0.0;
    for (int m = 1; m <= s.matches; ++m) {
        const size_t wanted = static_cast<size_t>(m);
        if (!game.FramesUntil([&] { return game.Run().Recorder().Matches().size() >= wanted; }, 400.0)) {
            std::printf("memory: match %d did not finish\n", m);
            return 1;
        }
        const double rss = StatusMegabytes("VmRSS");
        if (m == 1) {
            afterFirst = rss;
        }
        if (m == 1 || m % 10 == 0 || m == s.matches) {
            std::printf("  after match %d: resident %.1f MB (peak %.1f MB), heap in use %.2f MB; %s\n", m,
                        rss, StatusMegabytes("VmHWM"), HeapInUseMegabytes(),
                        duskvale::ProgressLine(game.Run().Recorder().Matches().back(), s.matches).c_str());
            std::fflush(stdout);
        }
    }
    const double last = StatusMegabytes("VmRSS");
    const double growth = afterFirst > 0.0 ? (last - afterFirst) / afterFirst * 100.0 : 0.0;
    std::printf(
        "  peak resident %.1f MB over %d matches; resident after the first %.1f MB, after the last %.1f MB "
        "(growth %.2f %%)\n",
        StatusMegabytes("VmHWM"), s.matches, afterFirst, last, growth);
    std::printf("result memory %.1f MB peak, %.2f %% growth\n", StatusMegabytes("VmHWM"), growth);
    return 0;
}

// ---- the stress scene -------------------------------------------------------------------------

size_t CiviliansOnStreet(size_t& capacity) {
    size_t out = 0;
    capacity = 0;
    if (EnemySpawnerMgr* mgr = EnemySpawnerMgr::instance()) {
        for (const auto& ref : mgr->EnemySpawners) {
            if (const EnemySpawner* spawner = ref.Get()) {
                out += spawner->SpawnEnemys.size();
                capacity += spawner->SpawnEnemys.size() + spawner->CreateEnemyReadys.size();
            }
        }
    }
    return out;
}

// Where a new member of a crowd of `target` round `centre` stands: a random point of the disc the
// crowd covers, on the walkable ground. Points that fall on buildings are drawn again; only when
// every draw misses does the member stand at the centre. (Members that share one point stay
// together for good, since nothing can tell them which way to part, so a scene that put every
// miss on the centre held hundreds of them on one spot, which no real crowd does.)
dv::Vector3 PlaceMember(dv::RandomGenerator& random, const dv::Vector3& centre, int target) {
    constexpr int kTries = 16;
    const float spread = 0.9f * std::sqrt(static_cast<float>(target));
    for (int t = 0; t < kTries; ++t) {
        const float angle = random.Range(0.0f, 6.2831853f);
        const float r = spread * std::sqrt(random.Value());
        const dv::Vector3 at = centre + dv::Vector3(std::cos(angle) * r, 0.0f, std::sin(angle) * r);
        dv::NavMeshHit hit;
        if (dv::NavMesh::SamplePosition(at, hit, 6.0f, 9)) {
            return hit.position;
        }
    }
    return centre;
}

// Grows every crowd to its stress size the way recruitment does: members from the leader's pool
// (made when it runs dry), placed round the leader on the walkable ground.
void GrowCrowds(GameInfo& game) {
    dv::RandomGenerator random(99);
    for (size_t i = 0; i < game.CreateUnits.size(); ++i) {
        Unit* unit = game.CreateUnits[i].Get();
        if (unit == nullptr || !unit->Active) {
            continue;
        }
        const int target = i == 0 ? kStressUserCrowd : kStressRivalCrowd;
        const dv::Vector3 centre = unit->transform().Position();
        while (static_cast<int>(unit->ChildModelNavs.size()) < target) {
            ChildModelInfo* member = game.GetModel(unit->ModelName, unit);
            if (member == nullptr) {
                break;
            }
            unit->ChildModelNavs.push_back(member);
            const dv::Vector3 at = PlaceMember(random, centre, target);
            if (member->Nav) {
                member->Nav->SetEnabled(false);
            }
            member->Trn->SetPosition(at);
            member->Trn->SetLocalScale(dv::Vector3::one * Unit::ModelSize);
            member->Trn->SetRotation(unit->transform().Rotation());
            if (member->Nav) {
                member->Nav->SetEnabled(true);
            }
        }
    }
}

// Plays a match until every civilian is out, then grows the crowds. False (said why) on failure.
bool MakeStressScene(Game& game) {
    if (!game.Loaded() || !game.FramesUntil(MatchRunning, 600.0)) {
        std::printf("  no match started\n");
        return false;
    }
    size_t capacity = 0;
    game.FramesUntil(
        [&] {
            const size_t out = CiviliansOnStreet(capacity);
            return capacity > 0 && out >= capacity;
        },
        80.0);
    const size_t out = CiviliansOnStreet(capacity);
    GameInfo* info = GameInfo::_GameInfo.Get();
    if (info == nullptr || !info->GameStart) {
        std::printf("  the match ended before the scene was ready\n");
        return false;
    }
    for (const auto& ref : info->CreateUnits) {
        if (const Unit* unit = ref.Get(); unit == nullptr || !unit->Active) {
            std::printf("  a leader was absorbed before the scene was ready\n");
            return false;
        }
    }
    GrowCrowds(*info);
    // The match clock is held up so the measured frames stay inside the match.
    info->PlayTime = GameInfo::kMatchSeconds;
    for (int i = 0; i < 5; ++i) {
        game.Frame(); // settle: new members find their places, pools and markers warm up
    }
    std::printf("  scene: %zu of %zu civilians out; crowds", out, capacity);
    for (const auto& ref : info->CreateUnits) {
        if (const Unit* unit = ref.Get()) {
            std::printf(" %zu", unit->ChildModelNavs.size());
        }
    }
    std::printf("\n");
    return true;
}

// Sorts the time of hooks, stages and sections into the subsystems of a match.
class SplitProfiler final : public dv::FrameProfiler {
public:
    void Hook(const dv::Component& component, double seconds) override {
        const double own = std::max(0.0, seconds - m_nested);
        m_nested = 0.0;
        m_time[Category(component)] += own;
    }
    void Stage(std::string_view name, double seconds) override {
        const double own = std::max(0.0, seconds - m_nested);
        m_nested = 0.0;
        m_time[StageCategory(name)] += own;
    }
    void Routines(double seconds) override {
        const double own = std::max(0.0, seconds - m_nested);
        m_nested = 0.0;
        // What is still resumed in a running match is the spawners' spawn steps.
        m_time["spawners"] += own;
    }
    void Section(const char* name, double seconds) override {
        m_time[name] += seconds;
        m_nested += seconds;
    }
    const std::map<std::string, double>& Times() const { return m_time; }

private:
    static std::string Category(const dv::Component& c) {
        // A leader's update is its path and its crowd's steps; the rivals' decision tick is
        // timed apart as the section "AI" inside it.
        if (dynamic_cast<const Unit*>(&c) != nullptr) {
            return "crowd steps";
        }
        const std::string type = dv::Object::TypeNameOf(typeid(c));
        static const std::array<std::pair<const char*, const char*>, 12> kByType{{
            {"EnemySpawner", "spawners"},
            {"EnemySpawnerMgr", "spawners"},
            {"ModelColliderObj", "contacts"},
            {"ChildCountUI", "markers"},
            {"MainCheckUI", "markers"},
            {"GetChildUI", "markers"},
            {"ItemPosUI", "markers"},
            {"GetItemUI", "markers"},
            {"GameInfo", "match driver"},
            {"ItemBoxMgr", "item boxes"},
            {"BuildAlphaObject", "see-through buildings"},
            {"BuildAlphaObjectMgr", "see-through buildings"},
        }};
        for (const auto& [name, category] : kByType) {
            if (type == name) {
                return category;
            }
        }
        if (type.starts_with("UI") || type.ends_with("Panel") || type.starts_with("Tween")) {
            return "UI";
        }
        return "other (" + type + ")";
    }
    static std::string StageCategory(std::string_view name) {
        if (name == "navigation agents") {
            return "nav";
        }
        if (name == "physics") {
            return "contacts";
        }
        if (name == "ui tweens" || name == "ui batch" || name == "ui-batch") {
            return "UI";
        }
        if (name == "visibility") {
            return "visibility (culling)";
        }
        if (name == "animation and effects") {
            return "animation and effects";
        }
        return "other (" + std::string(name) + ")";
    }

    std::map<std::string, double> m_time;
    double m_nested = 0.0;
};

// The stress scene needs all eight leaders in play when the last civilian comes out; a match in
// which the bot or a rival has absorbed one by then is set aside for the next seed.
constexpr int kStressSeedTries = 8;

std::unique_ptr<Game> StressGame(uint64_t seed, bool offscreen) {
    for (int attempt = 0; attempt < kStressSeedTries; ++attempt, ++seed) {
        auto game = std::make_unique<Game>(seed, offscreen);
        if (offscreen && game->Backend() == nullptr) {
            std::printf("  no OpenGL context could be made offscreen\n");
            return nullptr;
        }
        dv::Application::SetQualityLevel(3);
        std::printf("  seed %llu:\n", static_cast<unsigned long long>(seed));
        if (MakeStressScene(*game)) {
            return game;
        }
    }
    std::printf("  no stress scene after %d seeds\n", kStressSeedTries);
    return nullptr;
}

int Stress(const Settings& s) {
    PinTo(0, 3);
    dv::WorkerPool::SetSharedThreadCount(0);
    std::printf("  worker threads: %d\n", dv::WorkerPool::Shared().ThreadCount());
    std::unique_ptr<Game> scene = StressGame(s.seed, false);
    if (!scene) {
        return 1;
    }
    Game& game = *scene;
    const auto start = Clock::now();
    for (int i = 0; i < s.frames; ++i) {
        game.Frame();
    }
    const double frameMs = Seconds(start) * 1000.0 / s.frames;

    SplitProfiler profiler;
    dv::FrameProfiler::Install(&profiler);
    const auto profiledStart = Clock::now();
    for (int i = 0; i < s.frames; ++i) {
        game.Frame();
    }
    const double profiledMs = Seconds(profiledStart) * 1000.0 / s.frames;
    dv::FrameProfiler::Install(nullptr);

    std::printf("  frame: %.3f ms (%.1f %% of %.1f ms) over %d frames; %.3f ms with the profiler\n", frameMs,
                frameMs / kBudgetMs * 100.0, kBudgetMs, s.frames, profiledMs);
    std::vector<std::pair<double, std::string>> split;
    double accounted = 0.0;
    for (const auto& [name, seconds] : profiler.Times()) {
        const double ms = seconds * 1000.0 / s.frames;
        accounted += ms;
        split.emplace_back(ms, name);
    }
    std::sort(split.rbegin(), split.rend());
    std::printf("  split (ms per frame, profiled run; share of the 16.7 ms budget):\n");
    for (const auto& [ms, name] : split) {
        if (ms >= 0.001) {
            std::printf("    %-28s %7.3f ms  %5.2f %%\n", name.c_str(), ms, ms / kBudgetMs * 100.0);
        }
    }
    std::printf("    %-28s %7.3f ms\n", "(frame loop, unaccounted)", std::max(0.0, profiledMs - accounted));
    const dv::NavWorld::StepTimes& nav = dv::NavWorld::LastStepTimes();
    std::printf("  last nav step: %zu agents, %.0f us; last contact step: %zu colliders, %zu contacts\n",
                dv::NavWorld::AgentCount(), nav.placement + nav.grid + nav.agents + nav.objects,
                dv::PhysicsWorld::Current().ColliderCount(), dv::PhysicsWorld::Current().ContactCount());
    std::printf("result stress %.2f\n", frameMs / kBudgetMs * 100.0);
    return 0;
}

int Draws(const Settings& s) {
    PinTo(0, 3);
    std::unique_ptr<Game> scene = StressGame(s.seed, true);
    if (!scene) {
        return 1;
    }
    Game& game = *scene;
    dv::Application::SetQualityLevel(3);
    constexpr int kFrames = 30;
    int worldMax = 0;
    int uiMax = 0;
    long worldSum = 0;
    long uiSum = 0;
    int shadowMax = 0;
    for (int i = 0; i < kFrames; ++i) {
        game.Frame();
        const dv::RenderStats& stats = game.Backend()->Stats();
        const dv::Batch2D* batch = dv::UISystem::FrameBatch();
        const int ui = batch != nullptr ? static_cast<int>(batch->Commands().size()) : 0;
        worldMax = std::max(worldMax, stats.drawCalls);
        shadowMax = std::max(shadowMax, stats.shadowDrawCalls);
        uiMax = std::max(uiMax, ui);
        worldSum += stats.drawCalls;
        uiSum += ui;
    }
    const dv::RenderStats& stats = game.Backend()->Stats();
    std::printf("  quality %d: world %dx%d, MSAA %d, %s; %d renderers, %d drawn, %d culled, %d particles\n",
                dv::Application::QualityLevel(), stats.width, stats.height, stats.samples,
                stats.shadowMap ? "shadow map" : "blob shadows", stats.renderers, stats.drawn, stats.culled,
                stats.particles);
    std::printf(
        "  draw calls per frame over %d frames: world avg %.1f (max %d, shadows max %d), UI avg %.1f (max "
        "%d)\n",
        kFrames, static_cast<double>(worldSum) / kFrames, worldMax, shadowMax,
        static_cast<double>(uiSum) / kFrames, uiMax);
    std::printf("result draws %d\n", worldMax + uiMax);
    return 0;
}

// ---- the parent: each part in a child process -------------------------------------------------

struct PartResult {
    bool ok = false;
    std::string value;
};

PartResult RunPart(const char* part, const Settings& s) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        std::printf("cannot find this program to run the %s part\n", part);
        return {};
    }
    self[n] = '\0';
    const std::string matches = std::to_string(s.matches);
    const std::string seed = std::to_string(s.seed);
    const std::string frames = std::to_string(s.frames);
    std::vector<const char*> argv{self,     "--part",     part,       "--matches",    matches.c_str(),
                                  "--seed", seed.c_str(), "--frames", frames.c_str(), nullptr};
    int out[2];
    if (pipe(out) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, self, &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        std::printf("cannot start the %s part: %s\n", part, std::strerror(spawned));
        return {};
    }
    PartResult result;
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<size_t>(got));
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    size_t begin = 0;
    const std::string tag = std::string("result ") + part + " ";
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(begin, end - begin);
        if (line.starts_with(tag)) {
            result.value = line.substr(tag.size());
        } else {
            std::printf("%s\n", line.c_str());
        }
        begin = end + 1;
    }
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !result.value.empty();
    if (!result.ok) {
        std::printf("the %s part failed\n", part);
    }
    std::fflush(stdout);
    return result;
}

std::optional<uint64_t> Number(const char* text) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || text[0] == '-') {
        return std::nullopt;
    }
    return value;
}

} // namespace

int main(int argc, char** argv) {
    Settings s;
    std::string part;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        const uint64_t none = ~uint64_t{0};
        const uint64_t value = hasValue ? Number(argv[i + 1]).value_or(none) : none;
        const bool isNumber = value != none;
        if (arg == "--part" && hasValue) {
            part = argv[++i];
        } else if (arg == "--matches" && isNumber && value >= 1 && value <= 1000) {
            s.matches = static_cast<int>(value);
            ++i;
        } else if (arg == "--seed" && isNumber) {
            s.seed = value == 0 ? kDefaultSeed : value;
            ++i;
        } else if (arg == "--frames" && isNumber && value >= 1 && value <= 100000) {
            s.frames = static_cast<int>(value);
            ++i;
        } else {
            std::fprintf(stderr, "usage: MatchBench [--matches N] [--seed S] [--frames F] [--part "
                                 "whole|stress|draws|memory]\n");
            return 2;
        }
    }
    if (part == "whole") {
        return WholeMatch(s);
    }
    if (part == "stress") {
        return Stress(s);
    }
    if (part == "draws") {
        return Draws(s);
    }
    if (part == "memory") {
        return Memory(s);
    }
    if (!part.empty()) {
        std::fprintf(stderr, "MatchBench: no part \"%s\" (whole, stress, draws, memory)\n", part.c_str());
        return 2;
    }

    std::printf("whole match: %d headless autoplay match(es) at 1/60 s on processor %d, seed %llu\n",
                s.matches, CpuShift(), static_cast<unsigned long long>(s.seed));
    std::fflush(stdout);
    const PartResult whole = RunPart("whole", s);
    std::printf("stress: user's crowd %d, rivals %d each, every civilian out, on processors %d-%d\n",
                kStressUserCrowd, kStressRivalCrowd, CpuShift(), CpuShift() + 3);
    std::fflush(stdout);
    const PartResult stress = RunPart("stress", s);
    std::printf("draws: the stress scene drawn offscreen at quality 3, 540x960\n");
    std::fflush(stdout);
    const PartResult draws = RunPart("draws", s);

    std::printf("whole match simulated/wall: %s\n", whole.ok ? whole.value.c_str() : "failed");
    std::printf("stress frame share of 16.7 ms: %s %%\n", stress.ok ? stress.value.c_str() : "failed");
    std::printf("stress draw calls: %s\n", draws.ok ? draws.value.c_str() : "failed");
    return whole.ok && stress.ok && draws.ok ? 0 : 1;
}
