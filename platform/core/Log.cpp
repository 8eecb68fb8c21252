/*
 * Turns each message into a record, prints it to standard error if the console settings let it
 * through, then hands it to the registered sinks in the order they were added. One process-wide
 * state, guarded by a mutex, holds the sink list, console settings and break counter. The list
 * keeps plain pointers and owns no sink. A capture registers itself for its lifetime, while a file
 * sink receives lines only after a call to AddSink.
 */
#include "platform/core/Log.h"

#include "platform/core/Object.h"

#include <algorithm>
#include <cstdio>

namespace dv {

namespace {

struct LogState {
    std::mutex mutex; // background loaders may log; sinks are called under this lock
    std::vector<LogSink*> sinks;
    bool consoleEnabled = true;
    LogLevel consoleLevel = LogLevel::Info;
    int breakRequests = 0;
};

// Built on first use, so code that logs during static initialisation finds it ready.
LogState& State() {
    static LogState state;
    return state;
}

} // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Info:
        return "info";
    case LogLevel::Warning:
        return "warning";
    case LogLevel::Error:
        return "error";
    }
    return "?";
}

namespace Log {

void Write(LogLevel level, std::string_view message, const Object* context) {
    LogRecord record;
    record.level = level;
    record.message.assign(message);
    if (context != nullptr) {
        // Runs before the mutex is taken, so a ToString that logs does not deadlock.
        record.context = context->ToString();
    }
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    // Levels compare in enum order: with the console at Warning (1), Info (0) is dropped and Error
    // (2) is printed.
    if (state.consoleEnabled && level >= state.consoleLevel) {
        if (record.context.empty()) {
            std::fprintf(stderr, "[%s] %s\n", LogLevelName(level), record.message.c_str());
        } else {
            std::fprintf(stderr, "[%s] %s  <%s>\n", LogLevelName(level), record.message.c_str(),
                         record.context.c_str());
        }
    }
    // The mutex is held here and is not recursive, so a sink's Write must not log, nor add or
    // remove sinks.
    for (LogSink* sink : state.sinks) {
        sink->Write(record);
    }
}

void Info(std::string_view message, const Object* context) { Write(LogLevel::Info, message, context); }
void Warning(std::string_view message, const Object* context) { Write(LogLevel::Warning, message, context); }
void Error(std::string_view message, const Object* context) { Write(LogLevel::Error, message, context); }

void BreakIntoDebugger(std::string_view reason) {
    {
        // This lock's scope has to end before the Write below, which takes the same mutex.
        std::lock_guard lock(State().mutex);
        ++State().breakRequests;
    }
    std::string text = "debugger break requested: ";
    text.append(reason);
    Write(LogLevel::Error, text);
}

int BreakRequestCount() {
    std::lock_guard lock(State().mutex);
    return State().breakRequests;
}

void AddSink(LogSink* sink) {
    std::lock_guard lock(State().mutex);
    State().sinks.push_back(sink);
}

// Erases every entry of this pointer, so a sink added twice is gone after one call. Taking the
// mutex also waits out a delivery running on another thread, so the sink can be destroyed once
// this returns.
void RemoveSink(LogSink* sink) {
    std::lock_guard lock(State().mutex);
    auto& sinks = State().sinks;
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
}

void SetConsoleEnabled(bool enabled) {
    std::lock_guard lock(State().mutex);
    State().consoleEnabled = enabled;
}

void SetConsoleLevel(LogLevel level) {
    std::lock_guard lock(State().mutex);
    State().consoleLevel = level;
}

} // namespace Log

// A failed open leaves the handle null, and Write then discards its lines.
FileLogSink::FileLogSink(const std::string& path) { m_file = std::fopen(path.c_str(), "a"); }

FileLogSink::~FileLogSink() {
    if (m_file != nullptr) {
        std::fclose(m_file);
    }
}

void FileLogSink::Write(const LogRecord& record) {
    if (m_file == nullptr) {
        return;
    }
    std::fprintf(m_file, "[%s] %s", LogLevelName(record.level), record.message.c_str());
    if (!record.context.empty()) {
        std::fprintf(m_file, "  <%s>", record.context.c_str());
    }
    std::fputc('\n', m_file);
    std::fflush(m_file);
}

LogCapture::LogCapture() { Log::AddSink(this); }
LogCapture::~LogCapture() { Log::RemoveSink(this); }

void LogCapture::Write(const LogRecord& record) { m_records.push_back(record); }

int LogCapture::Count(LogLevel level, std::string_view message) const {
    return static_cast<int>(std::count_if(m_records.begin(), m_records.end(), [&](const LogRecord& r) {
        return r.level == level && r.message == message;
    }));
}

int LogCapture::CountContaining(LogLevel level, std::string_view fragment) const {
    return static_cast<int>(std::count_if(m_records.begin(), m_records.end(), [&](const LogRecord& r) {
        // An empty fragment is found at position 0, so it counts every line of the level.
        return r.level == level && r.message.find(fragment) != std::string::npos;
    }));
}

int LogCapture::CountLevel(LogLevel level) const {
    return static_cast<int>(
        std::count_if(m_records.begin(), m_records.end(), [&](const LogRecord& r) { return r.level == level; }));
}

std::string LogCapture::Dump() const {
    std::string out;
    for (const LogRecord& r : m_records) {
        out += LogLevelName(r.level);
        out += ": ";
        out += r.message;
        out += '\n';
    }
    return out;
}

} // namespace dv
