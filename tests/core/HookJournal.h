// Shared pieces of the core tests: a journal that hooks, stages and routines write into, and a
// component that records every hook it receives and can run a test's code inside any of them.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace dvtest {

class Journal {
public:
    void Add(std::string line) { m_lines.push_back(std::move(line)); }
    const std::vector<std::string>& Lines() const { return m_lines; }
    // The lines so far, and a fresh start.
    std::vector<std::string> Take() { return std::exchange(m_lines, {}); }
    void Clear() { m_lines.clear(); }

private:
    std::vector<std::string> m_lines;
};

// Writes "tag.Hook" for each hook. The `on...` members, when set, run after the line is written.
class Recorder : public dv::Component {
public:
    Recorder(Journal& journal, std::string tag) : m_journal(&journal), m_tag(std::move(tag)) {}

    using Action = std::function<void(Recorder&)>;
    Action onAwake, onEnable, onDisable, onStart, onUpdate, onLateUpdate, onDestroy;

    const std::string& Tag() const { return m_tag; }
    int updates = 0;

    void Awake() override { Note("Awake", onAwake); }
    void OnEnable() override { Note("OnEnable", onEnable); }
    void OnDisable() override { Note("OnDisable", onDisable); }
    void Start() override { Note("Start", onStart); }
    void Update() override {
        ++updates;
        Note("Update", onUpdate);
    }
    void LateUpdate() override { Note("LateUpdate", onLateUpdate); }
    void OnDestroy() override { Note("OnDestroy", onDestroy); }

private:
    void Note(const char* hook, const Action& action) {
        m_journal->Add(m_tag + "." + hook);
        if (action) {
            // Copy: the action may destroy this component, and with it the member.
            Action run = action;
            run(*this);
        }
    }

    Journal* m_journal;
    std::string m_tag;
};

// A component with none of the per-frame hooks.
class Inert : public dv::Component {};

} // namespace dvtest
