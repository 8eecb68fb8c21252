/*
 * Runs coroutines as tasks, one step at a time, on the thread that calls the scheduler. Start
 * takes over the coroutine frame, files the task and runs its first step. Awaiting one of the wait
 * types stores a RoutineWait in the task that g_current points to, and ResumeDue later compares it
 * with the frame number and clocks to decide whether to call Resume. Nested routines hand control
 * to each other directly while the task's current handle follows the innermost one. Every ending
 * goes through Finish, which destroys the frame but leaves the entry for Compact to remove.
 */
#include "platform/core/Routine.h"

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

#include <algorithm>
#include <exception>
#include <unordered_map>

namespace dv {

// Owned by the scheduler's m_tasks through unique_ptr, so its address stays fixed while that
// vector grows; g_current and g_byId rely on this.
struct RoutineTask {
    uint64_t id = 0;
    std::string name;
    Component* owner = nullptr; // null for tasks of the program-wide runner
    // Tells whether the owner is still alive; the raw pointer may be dereferenced only while this
    // is non-empty.
    Ref<Component> ownerRef;
    Routine::Handle root;
    std::coroutine_handle<> current; // the innermost routine, the one to resume
    RoutineWait wait;
    bool running = false;
    // Set when a stop arrives during the task's own step; Resume acts on it once the step returns.
    bool stopRequested = false;
    bool finished = false;
};

namespace {
RoutineTask* g_current = nullptr;
// Process-wide, so a handle kept from an earlier engine (tests make one per case) never names
// a routine of a later one.
uint64_t g_nextRoutineId = 1;
// Finish removes the entry before Compact can delete the task, so a pointer found here is valid.
std::unordered_map<uint64_t, RoutineTask*> g_byId; // the scheduler is one per engine

// Waits within this much of their target count as reached, so a 0.5 s wait at a fixed 1/60 s
// frame resumes on frame 30 even though thirty float steps do not add up to 0.5 exactly.
constexpr double kTimeEpsilon = 1e-6;
} // namespace

// ---- Routine ---------------------------------------------------------------------------------

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (m_handle) {
            m_handle.destroy();
        }
        m_handle = other.m_handle;
        other.m_handle = nullptr;
    }
    return *this;
}

Routine::~Routine() {
    if (m_handle) {
        m_handle.destroy();
    }
}

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle finished) noexcept {
    // The awaiting routine becomes the innermost again before control passes to it; otherwise the
    // next Resume would resume a routine that has already ended. A root has no continuation, so
    // the no-op handle lets resume() return to the scheduler with root.done() true.
    std::coroutine_handle<> next = finished.promise().continuation;
    if (next) {
        if (g_current != nullptr) {
            g_current->current = next;
        }
        return next;
    }
    return std::noop_coroutine();
}

// The exception goes no further than the log. The routine then reaches its final suspend as usual,
// so a routine awaiting it carries on as after a normal end.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("routine ended by an exception: ") + e.what());
    } catch (...) {
        Log::Error("routine ended by an unknown exception");
    }
}

// The awaiter lives in the awaiting routine's frame, so destroying a root in the middle of an
// await also destroys the whole chain of routines below it.
Routine::SubAwaiter::~SubAwaiter() {
    if (sub) {
        sub.destroy();
    }
}

std::coroutine_handle<> Routine::SubAwaiter::await_suspend(std::coroutine_handle<> parent) noexcept {
    // The continuation must be set before the sub-routine starts, because it may run to its end
    // without suspending and would then need it at once. Returning the handle starts it within the
    // same step.
    sub.promise().continuation = parent;
    if (g_current != nullptr) {
        g_current->current = sub;
    }
    return sub;
}

// ---- waits -----------------------------------------------------------------------------------

namespace detail {

void SetCurrentWait(RoutineWait wait) {
    if (g_current == nullptr) {
        Log::Error("a routine waited outside the scheduler; start it with StartRoutine or TaskRunner");
        return;
    }
    g_current->wait = std::move(wait);
}

uint64_t CurrentFrame() {
    return Engine::Get().clock().FrameCount();
}
double CurrentGameTime() {
    return Engine::Get().clock().GameTime();
}
double CurrentRealTime() {
    return Engine::Get().clock().RealTime();
}

} // namespace detail

namespace {
// A wait of `kind` that resumes on the next frame at the earliest.
RoutineWait FromNextFrame(RoutineWait::Kind kind) {
    RoutineWait wait;
    wait.kind = kind;
    wait.earliestFrame = detail::CurrentFrame() + 1;
    return wait;
}
} // namespace

void NextFrame::await_suspend(std::coroutine_handle<>) const {
    detail::SetCurrentWait(FromNextFrame(RoutineWait::Kind::NextFrame));
}

// Awaited in frame 100 at game time 2.0 with 0.5 seconds, this stores earliest frame 101 and
// target 2.5. With 0 seconds the target is already met, and only the earliest frame holds the
// routine back.
void WaitForSeconds::await_suspend(std::coroutine_handle<>) const {
    RoutineWait wait = FromNextFrame(RoutineWait::Kind::GameSeconds);
    wait.target = detail::CurrentGameTime() + seconds;
    detail::SetCurrentWait(std::move(wait));
}

void WaitForSecondsRealtime::await_suspend(std::coroutine_handle<>) const {
    RoutineWait wait = FromNextFrame(RoutineWait::Kind::RealSeconds);
    wait.target = detail::CurrentRealTime() + seconds;
    detail::SetCurrentWait(std::move(wait));
}

void WaitUntil::await_suspend(std::coroutine_handle<>) {
    RoutineWait wait = FromNextFrame(RoutineWait::Kind::Until);
    // The condition moves into the task's wait, where IsDue calls it; it is not tested at the
    // moment of awaiting.
    wait.until = std::move(condition);
    detail::SetCurrentWait(std::move(wait));
}

void WaitForOperation::await_suspend(std::coroutine_handle<>) {
    RoutineWait wait = FromNextFrame(RoutineWait::Kind::Operation);
    wait.operation = std::move(operation);
    detail::SetCurrentWait(std::move(wait));
}

bool RoutineHandle::IsRunning() const {
    // TryGet lets a handle be asked when there is no engine; the answer is then false.
    Engine* engine = Engine::TryGet();
    return m_id != 0 && engine != nullptr && engine->routines().IsRunning(m_id);
}

// ---- scheduler -------------------------------------------------------------------------------

RoutineScheduler::RoutineScheduler() = default;

RoutineScheduler::~RoutineScheduler() {
    // Release took the frames away from their Routine objects and a coroutine handle frees nothing
    // by itself, so they must be destroyed here.
    StopEverything();
}

RoutineHandle RoutineScheduler::Start(Routine routine, Component* owner, std::string name) {
    if (!routine.IsValid()) {
        Log::Warning("StartRoutine was given an empty routine", owner);
        return {};
    }
    auto task = std::make_unique<RoutineTask>();
    task->id = g_nextRoutineId++;
    task->name = std::move(name);
    task->owner = owner;
    task->ownerRef = owner;
    task->root = routine.Release();
    task->current = task->root;
    RoutineTask* raw = task.get();
    // The task is filed and counted before its first step, so that step can already stop it by
    // name or owner. A routine that ends in this step still yields a non-empty handle, but
    // IsRunning is false for it.
    m_tasks.push_back(std::move(task));
    g_byId[raw->id] = raw;
    if (owner != nullptr) {
        ++owner->m_routineCount;
    }
    RoutineHandle handle(raw->id);
    Resume(*raw);
    return handle;
}

void RoutineScheduler::Resume(RoutineTask& task) {
    // A step may start another routine, which nests a second Resume inside this one. Restoring the
    // previous task makes later waits of the outer step land on the outer task.
    RoutineTask* previous = g_current;
    g_current = &task;
    task.running = true;
    // Cleared before the step so that Kind::None afterwards means that no wait was recorded.
    task.wait = RoutineWait{};
    task.current.resume();
    task.running = false;
    g_current = previous;
    if (task.root.done() || task.stopRequested) {
        Finish(task);
    } else if (task.wait.kind == RoutineWait::Kind::None) {
        // Suspended on an awaitable of its own kind: treat it as a wait for the next frame.
        task.wait = FromNextFrame(RoutineWait::Kind::NextFrame);
    }
}

void RoutineScheduler::Finish(RoutineTask& task) {
    if (task.finished) {
        return;
    }
    // A coroutine must not be destroyed while it is executing, so the stop is only noted and
    // Resume calls Finish again after the step.
    if (task.running) {
        task.stopRequested = true; // destroyed once its current step returns
        return;
    }
    // Marked before the frame is destroyed: destructors of the routine's locals may call back into
    // the scheduler, and a second Finish then returns at once.
    task.finished = true;
    g_byId.erase(task.id);
    if (task.owner != nullptr && task.ownerRef) {
        --task.owner->m_routineCount;
    }
    task.wait = RoutineWait{};
    if (task.root) {
        task.root.destroy();
        task.root = nullptr;
    }
    m_needsCompact = true; // the entry goes at the end of the next routine stage
}

void RoutineScheduler::Stop(const RoutineHandle& handle) {
    // An empty handle has id 0, which is never given out, so it finds nothing, just like the
    // handle of an ended routine.
    auto it = g_byId.find(handle.Id());
    if (it != g_byId.end()) {
        Finish(*it->second);
    }
}

void RoutineScheduler::StopNamed(const Component* owner, const std::string& name) {
    if (owner == nullptr || owner->m_routineCount == 0) {
        return;
    }
    // Goes by index because destroying a frame can run code that starts routines and so
    // reallocates m_tasks.
    for (size_t i = 0; i < m_tasks.size(); ++i) {
        RoutineTask* task = m_tasks[i].get();
        if (task != nullptr && !task->finished && task->owner == owner && task->name == name) {
            Finish(*task);
        }
    }
}

void RoutineScheduler::StopAllOf(const Component* owner) {
    if (owner == nullptr || owner->m_routineCount == 0) {
        return;
    }
    for (size_t i = 0; i < m_tasks.size(); ++i) {
        RoutineTask* task = m_tasks[i].get();
        if (task != nullptr && !task->finished && task->owner == owner) {
            Finish(*task);
        }
    }
}

void RoutineScheduler::StopEverything() {
    for (size_t i = 0; i < m_tasks.size(); ++i) {
        if (m_tasks[i] && !m_tasks[i]->finished) {
            m_tasks[i]->running = false;
            Finish(*m_tasks[i]);
        }
    }
    Compact();
}

bool RoutineScheduler::IsRunning(uint64_t id) const {
    return g_byId.count(id) != 0;
}

size_t RoutineScheduler::RunningCount() const {
    return g_byId.size();
}

bool RoutineScheduler::IsDue(const RoutineTask& task, uint64_t frame, double gameTime,
                             double realTime) const {
    const RoutineWait& wait = task.wait;
    if (frame < wait.earliestFrame) {
        return false;
    }
    switch (wait.kind) {
    case RoutineWait::Kind::None:
    case RoutineWait::Kind::NextFrame:
        return true;
    case RoutineWait::Kind::GameSeconds:
        return gameTime + kTimeEpsilon >= wait.target;
    case RoutineWait::Kind::RealSeconds:
        return realTime + kTimeEpsilon >= wait.target;
    case RoutineWait::Kind::Until:
        // A missing condition or operation counts as due, so the routine is not left waiting
        // forever.
        return !wait.until || wait.until();
    case RoutineWait::Kind::Operation:
        return !wait.operation || wait.operation->IsDone();
    }
    return true;
}

void RoutineScheduler::ResumeDue(uint64_t frame, double gameTime, double realTime) {
    // Holds off Compact during the pass, since removing entries would shift the indices the loop
    // is using.
    m_resuming = true;
    // Routines started during this pass were given their first step already and wait at least
    // until the next frame, so stopping at the size seen now loses nothing.
    const size_t count = m_tasks.size();
    for (size_t i = 0; i < count; ++i) {
        RoutineTask* task = m_tasks[i].get();
        if (task == nullptr || task->finished) {
            continue;
        }
        if (task->owner != nullptr && !task->ownerRef) {
            Finish(*task); // the owner died without telling us (should not happen; be safe)
            continue;
        }
        if (IsDue(*task, frame, gameTime, realTime)) {
            Resume(*task);
        }
    }
    m_resuming = false;
    if (m_needsCompact) {
        Compact();
    }
}

void RoutineScheduler::Compact() {
    if (m_resuming) {
        return;
    }
    // remove_if keeps the remaining tasks in their relative order, which preserves resuming in
    // start order.
    m_tasks.erase(std::remove_if(m_tasks.begin(), m_tasks.end(),
                                 [](const std::unique_ptr<RoutineTask>& t) { return !t || t->finished; }),
                  m_tasks.end());
    m_needsCompact = false;
}

namespace TaskRunner {

RoutineHandle Start(Routine routine, std::string name) {
    // With no owner, the task skips the owner check in ResumeDue and the per-component count.
    return Engine::Get().routines().Start(std::move(routine), nullptr, std::move(name));
}

void Stop(const RoutineHandle& handle) {
    Engine::Get().routines().Stop(handle);
}

} // namespace TaskRunner

} // namespace dv
