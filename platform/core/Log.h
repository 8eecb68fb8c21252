// Logging: info / warning / error lines in UTF-8, with an optional context object.
//
// Every line goes to every registered sink. The console sink (standard error) is installed by
// default; a file sink and a capture sink for tests can be added. Messages are passed through
// untouched, so Korean text and line breaks arrive exactly as written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace dv {

class Object;

enum class LogLevel : uint8_t { Info, Warning, Error };

const char* LogLevelName(LogLevel level);

struct LogRecord {
    LogLevel level = LogLevel::Info;
    std::string message;
    std::string context; // text form of the context object, empty when none was given
};

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(const LogRecord& record) = 0;
};

namespace Log {

void Info(std::string_view message, const Object* context = nullptr);
void Warning(std::string_view message, const Object* context = nullptr);
void Error(std::string_view message, const Object* context = nullptr);
void Write(LogLevel level, std::string_view message, const Object* context = nullptr);

// A request to stop in the debugger. Release runs never abort: the request is counted and
// logged as an error so tests and the developer can see it.
void BreakIntoDebugger(std::string_view reason);
int BreakRequestCount();

void AddSink(LogSink* sink);
void RemoveSink(LogSink* sink);

// The console sink writes to standard error. It is on by default; tests switch it off to keep
// their output readable.
void SetConsoleEnabled(bool enabled);
// Lines below this level are dropped by the console sink only (captures still see them).
void SetConsoleLevel(LogLevel level);

} // namespace Log

// Appends every line to a file, flushing after each so a crash keeps the tail.
class FileLogSink final : public LogSink {
public:
    explicit FileLogSink(const std::string& path);
    ~FileLogSink() override;
    bool IsOpen() const { return m_file != nullptr; }
    void Write(const LogRecord& record) override;

private:
    std::FILE* m_file = nullptr;
};

// Records every line while it exists. Tests assert on the exact messages.
class LogCapture final : public LogSink {
public:
    LogCapture();
    ~LogCapture() override;
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void Write(const LogRecord& record) override;

    const std::vector<LogRecord>& Records() const { return m_records; }
    void Clear() { m_records.clear(); }
    // Number of lines of this level whose message equals `message` exactly.
    int Count(LogLevel level, std::string_view message) const;
    bool Has(LogLevel level, std::string_view message) const { return Count(level, message) > 0; }
    // Number of lines of this level whose message contains `fragment`.
    int CountContaining(LogLevel level, std::string_view fragment) const;
    int CountLevel(LogLevel level) const;
    // All lines, one per row, "level: message", for assertion failure output.
    std::string Dump() const;

private:
    std::vector<LogRecord> m_records;
};

} // namespace dv
