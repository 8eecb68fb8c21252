// Where a frame's time goes, for benchmarks.
//
// With a profiler installed, the engine reports how long each per-frame and after-per-frame hook
// call took (with its component), each stage callback (with its name) and the resumption of the
// routines due; game code may time sections of its own with a Scope:
//
//     void Unit::ChildUnitUpdate() {
//         dv::FrameProfiler::Scope profile("crowd steps");
//         ...
//
// A section inside a hook is reported on its own and is also part of that hook's time; a
// profiler that wants exclusive figures subtracts what it was told about in between. With no
// profiler installed (every normal run) each report costs one test of a null pointer. Main
// thread only.
#pragma once

#include <chrono>
#include <string_view>

namespace dv {

class Component;

class FrameProfiler {
public:
    virtual ~FrameProfiler() = default;

    virtual void Hook(const Component& component, double seconds) = 0;
    virtual void Stage(std::string_view name, double seconds) = 0;
    virtual void Routines(double seconds) = 0;
    virtual void Section(const char* name, double seconds) = 0;

    // Null uninstalls. The profiler must outlive its installation.
    static void Install(FrameProfiler* profiler);
    static FrameProfiler* Current() { return s_current; }

    class Scope {
    public:
        explicit Scope(const char* name) : m_name(name) {
            if (s_current != nullptr) {
                m_start = std::chrono::steady_clock::now();
            }
        }
        ~Scope() {
            if (s_current != nullptr && m_start.time_since_epoch().count() != 0) {
                s_current->Section(m_name, Seconds(m_start));
            }
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        const char* m_name;
        std::chrono::steady_clock::time_point m_start{};
    };

    static double Seconds(std::chrono::steady_clock::time_point since) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
    }

private:
    static inline FrameProfiler* s_current = nullptr;
};

inline void FrameProfiler::Install(FrameProfiler* profiler) {
    s_current = profiler;
}

} // namespace dv
