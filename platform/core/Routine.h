// Step-wise routines on C++20 coroutines.
//
//     dv::Routine Blink(Light* light) {
//         for (int i = 0; i < 3; ++i) {
//             light->SetOn(!light->On());
//             co_await dv::WaitForSeconds(0.5f);
//         }
//     }
//     component->StartRoutine(Blink(light), "Blink");
//
// Calling a routine function only makes the routine; nothing runs until it is started on a
// component (`Component::StartRoutine`) or on the program-wide task runner (`TaskRunner`).
// Starting runs the first step at once, up to its first wait. Waiting routines are resumed once a
// frame, after the per-frame hooks, in the order they were started. A routine can also
// `co_await` another routine, which then runs as part of it.
//
// Waits:
//   co_await NextFrame();                 resumes next frame
//   co_await WaitForSeconds(s);           game time; resumes on the first frame whose game time
//                                         has reached the start plus s (0 s: the next frame)
//   co_await WaitForSecondsRealtime(s);   the same on the real clock
//   co_await WaitUntil(condition);        checked once a frame, from the next frame on
//   co_await operation;                   a std::shared_ptr<AsyncOperation>; no wait if done
//   co_await OtherRoutine();              runs it to its end as part of this routine
//
// Results reach the caller through callbacks, never through the routine itself.
#pragma once

#include <atomic>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dv {

class Component;
struct RoutineTask;

// Something that finishes in the background (a scene load, a download). Routines poll it.
class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;
    bool IsDone() const { return m_done.load(std::memory_order_acquire); }
    float Progress() const { return m_progress.load(std::memory_order_relaxed); }
    // Background work priority, higher first; meaning is up to the operation's owner.
    int Priority() const { return m_priority; }
    void SetPriority(int priority) { m_priority = priority; }

    void SetProgress(float progress) { m_progress.store(progress, std::memory_order_relaxed); }
    void MarkDone() {
        m_progress.store(1.0f, std::memory_order_relaxed);
        m_done.store(true, std::memory_order_release);
    }

private:
    std::atomic<bool> m_done{false};
    std::atomic<float> m_progress{0.0f};
    int m_priority = 0;
};

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept : m_handle(other.m_handle) { other.m_handle = nullptr; }
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool IsValid() const { return static_cast<bool>(m_handle); }
    Handle Release() {
        Handle h = m_handle;
        m_handle = nullptr;
        return h;
    }

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle finished) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        std::coroutine_handle<> continuation; // the routine that awaits this one, if any
    };

    // Awaiting a routine runs it inside the awaiting one.
    struct SubAwaiter {
        Handle sub;
        ~SubAwaiter();
        bool await_ready() const noexcept { return !sub || sub.done(); }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) noexcept;
        void await_resume() const noexcept {}
    };
    SubAwaiter operator co_await() && { return SubAwaiter{Release()}; }

private:
    explicit Routine(Handle handle) : m_handle(handle) {}
    Handle m_handle;
};

// What a suspended routine waits for.
struct RoutineWait {
    enum class Kind : uint8_t { None, NextFrame, GameSeconds, RealSeconds, Until, Operation };
    Kind kind = Kind::None;
    uint64_t earliestFrame = 0; // never resumes before this frame
    double target = 0.0;        // clock time to reach, for the timed kinds
    std::function<bool()> until;
    std::shared_ptr<AsyncOperation> operation;
};

namespace detail {
// Records the wait of the routine that is running now. Called by the awaitables.
void SetCurrentWait(RoutineWait wait);
uint64_t CurrentFrame();
double CurrentGameTime();
double CurrentRealTime();
} // namespace detail

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<>) const;
    void await_resume() const noexcept {}
};

struct WaitForSeconds {
    explicit WaitForSeconds(double seconds) : seconds(seconds) {}
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<>) const;
    void await_resume() const noexcept {}
};

struct WaitForSecondsRealtime {
    explicit WaitForSecondsRealtime(double seconds) : seconds(seconds) {}
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<>) const;
    void await_resume() const noexcept {}
};

struct WaitUntil {
    explicit WaitUntil(std::function<bool()> condition) : condition(std::move(condition)) {}
    std::function<bool()> condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<>);
    void await_resume() const noexcept {}
};

struct WaitForOperation {
    explicit WaitForOperation(std::shared_ptr<AsyncOperation> operation) : operation(std::move(operation)) {}
    std::shared_ptr<AsyncOperation> operation;
    bool await_ready() const noexcept { return !operation || operation->IsDone(); }
    void await_suspend(std::coroutine_handle<>);
    void await_resume() const noexcept {}
};

template <class Op>
requires std::is_base_of_v<AsyncOperation, Op>
    WaitForOperation operator co_await(std::shared_ptr<Op> operation) {
    return WaitForOperation(std::move(operation));
}

// Names a started routine. Empty when the routine could not be started.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(uint64_t id) : m_id(id) {}
    uint64_t Id() const { return m_id; }
    explicit operator bool() const { return m_id != 0; }
    // Still waiting to be resumed (not finished and not stopped).
    bool IsRunning() const;
    bool operator==(const RoutineHandle&) const = default;

private:
    uint64_t m_id = 0;
};

// Runs and resumes every routine of the engine.
class RoutineScheduler {
public:
    RoutineScheduler();
    ~RoutineScheduler();

    RoutineHandle Start(Routine routine, Component* owner, std::string name);
    void Stop(const RoutineHandle& handle);
    void StopNamed(const Component* owner, const std::string& name);
    void StopAllOf(const Component* owner);
    void StopEverything();
    bool IsRunning(uint64_t id) const;
    size_t RunningCount() const;

    // The routine stage of the frame loop.
    void ResumeDue(uint64_t frame, double gameTime, double realTime);

private:
    void Resume(RoutineTask& task);
    void Finish(RoutineTask& task);
    bool IsDue(const RoutineTask& task, uint64_t frame, double gameTime, double realTime) const;
    void Compact();

    std::vector<std::unique_ptr<RoutineTask>> m_tasks; // in start order
    bool m_resuming = false;
    bool m_needsCompact = false;
};

// Routines that belong to no component ("started as a task"): they run until they end or are
// stopped, across scene loads.
namespace TaskRunner {
RoutineHandle Start(Routine routine, std::string name = {});
void Stop(const RoutineHandle& handle);
} // namespace TaskRunner

} // namespace dv
