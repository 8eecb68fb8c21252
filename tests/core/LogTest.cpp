// The developer log: exact messages reach every sink untouched (Korean included), the context
// object's text form travels with them, and a debugger-break request is recorded, never fatal.

#include "tests/support/TestWorld.h"

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace dvtest {
namespace {

// Needed for its type name. The context text is the object's name followed by the type in
// brackets, and here both happen to be "SoundMgr".
class SoundMgr : public dv::Component {};

TEST(Log, CaptureRecordsLevelMessageAndContext) {
    TestWorld world;
    dv::GameObject* go = dv::GameObject::Create("SoundMgr");
    SoundMgr* mgr = go->AddComponent<SoundMgr>();
    // Removes anything logged during setup, because the checks below match records to cases by
    // index.
    world.log().Clear();

    const struct {
        dv::LogLevel level;
        const char* message;
        // A component is shown under the name of its GameObject, so the same name appears with
        // three different types. Without a context the text is empty.
        const dv::Object* context;
        const char* contextText;
    } cases[] = {
        {dv::LogLevel::Info, "loaded", nullptr, ""},
        {dv::LogLevel::Warning, "clip missing", mgr, "SoundMgr (SoundMgr)"},
        {dv::LogLevel::Error, "no listener", go, "SoundMgr (GameObject)"},
        {dv::LogLevel::Info, "moved", &go->transform(), "SoundMgr (Transform)"},
    };
    for (const auto& c : cases) {
        dv::Log::Write(c.level, c.message, c.context);
    }
    ASSERT_EQ(world.log().Records().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const dv::LogRecord& r = world.log().Records()[i];
        EXPECT_EQ(r.level, cases[i].level);
        EXPECT_EQ(r.message, cases[i].message);
        EXPECT_EQ(r.context, cases[i].contextText);
    }
    EXPECT_EQ(world.log().CountLevel(dv::LogLevel::Info), 2);
    EXPECT_TRUE(world.log().Has(dv::LogLevel::Warning, "clip missing"));
    EXPECT_FALSE(world.log().Has(dv::LogLevel::Error, "clip missing")) << "levels are told apart";
    EXPECT_FALSE(world.log().Has(dv::LogLevel::Warning, "clip")) << "Has matches whole messages";
    EXPECT_EQ(world.log().CountContaining(dv::LogLevel::Warning, "clip"), 1);
    // The dump gives level and message only; the context that the records carry is left out.
    EXPECT_EQ(world.log().Dump(), "info: loaded\nwarning: clip missing\nerror: no listener\ninfo: moved\n");
}

TEST(Log, TheShorthandsWriteTheirLevel) {
    // Existing is enough for a capture to receive messages, so it has to be constructed before the
    // first line that the test wants to see.
    dv::LogCapture capture;
    dv::Log::SetConsoleEnabled(false);
    dv::Log::Info("i");
    dv::Log::Warning("w");
    dv::Log::Error("e");
    ASSERT_EQ(capture.Records().size(), 3u);
    EXPECT_EQ(capture.Records()[0].level, dv::LogLevel::Info);
    EXPECT_EQ(capture.Records()[1].level, dv::LogLevel::Warning);
    EXPECT_EQ(capture.Records()[2].level, dv::LogLevel::Error);
    EXPECT_STREQ(dv::LogLevelName(dv::LogLevel::Warning), "warning");
}

TEST(Log, KoreanAndLineBreaksPassThroughUntouched) {
    TempDir dir;
    const std::string path = (dir.Path() / "log.txt").string();
    const std::string korean = "리소스 로드 실패: UI/TitlePanel";
    // Contains a line break and a tab. Neither is escaped, so in the file the level prefix stands
    // only in front of the first of the two lines.
    const std::string multiline = "첫 줄\n둘째 줄\t끝";
    {
        dv::LogCapture capture;
        dv::FileLogSink file(path);
        ASSERT_TRUE(file.IsOpen());
        dv::Log::AddSink(&file);
        dv::Log::SetConsoleEnabled(false);
        dv::Log::Error(korean);
        dv::Log::Info(multiline);
        // The log was given a pointer to a local object, so the sink must be taken out before it
        // goes out of scope. Leaving the block also destroys the sink, ahead of the file being
        // read back.
        dv::Log::RemoveSink(&file);
        ASSERT_EQ(capture.Records().size(), 2u);
        EXPECT_EQ(capture.Records()[0].message, korean);
        EXPECT_EQ(capture.Records()[1].message, multiline);
        EXPECT_EQ(capture.Count(dv::LogLevel::Error, korean), 1);
    }
    // Binary mode keeps the stream from translating line endings, so the bytes are compared as
    // they were written.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "[error] " + korean + "\n[info] " + multiline + "\n");
}

TEST(Log, TheFileSinkAppendsAndWritesTheContext) {
    TempDir dir;
    const std::string path = (dir.Path() / "log.txt").string();
    TestWorld world;
    dv::GameObject* go = dv::GameObject::Create("UIRoot");
    // Each pass opens the same path with a new sink. If opening truncated the file, only "run 1"
    // would be left at the end.
    for (int run = 0; run < 2; ++run) {
        dv::FileLogSink file(path);
        dv::Log::AddSink(&file);
        dv::Log::Warning("run " + std::to_string(run), go);
        dv::Log::RemoveSink(&file);
    }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "[warning] run 0  <UIRoot (GameObject)>\n[warning] run 1  <UIRoot (GameObject)>\n");

    // The folders on this path were not created, so the file cannot be opened. Such a sink may
    // still be added, and the message must reach the world's capture regardless.
    dv::FileLogSink unwritable((dir.Path() / "no" / "such" / "folder.txt").string());
    EXPECT_FALSE(unwritable.IsOpen());
    dv::Log::AddSink(&unwritable);
    dv::Log::Info("still fine");
    dv::Log::RemoveSink(&unwritable);
    EXPECT_TRUE(world.log().Has(dv::LogLevel::Info, "still fine"));
}

TEST(Log, ACaptureSeesOnlyWhatIsLoggedWhileItExists) {
    dv::Log::SetConsoleEnabled(false);
    dv::Log::Info("before");
    dv::LogCapture outer;
    {
        // Both captures exist while "during" is logged and both get it: the inner one does not
        // take it from the outer. "before" came ahead of either and is in none.
        dv::LogCapture inner;
        dv::Log::Info("during");
        EXPECT_EQ(inner.Records().size(), 1u);
    }
    dv::Log::Info("after");
    ASSERT_EQ(outer.Records().size(), 2u);
    EXPECT_EQ(outer.Records()[0].message, "during");
    EXPECT_EQ(outer.Records()[1].message, "after");
}

// The console level filters the console only; tests still capture everything.
TEST(Log, TheConsoleLevelDoesNotFilterOtherSinks) {
    dv::LogCapture capture;
    dv::Log::SetConsoleEnabled(false);
    dv::Log::SetConsoleLevel(dv::LogLevel::Error);
    dv::Log::Info("quiet on the console");
    // The level is static and would outlast this test, so it is put back before the check.
    dv::Log::SetConsoleLevel(dv::LogLevel::Info);
    EXPECT_TRUE(capture.Has(dv::LogLevel::Info, "quiet on the console"));
}

TEST(Log, ADebuggerBreakIsRecordedAndLoggedAndTheRunGoesOn) {
    TestWorld world;
    // Only the difference is checked, since the counter is static and may already have been raised
    // elsewhere in the same process.
    const int before = dv::Log::BreakRequestCount();
    dv::Log::BreakIntoDebugger("패널이 없습니다");
    dv::Log::BreakIntoDebugger("twice");
    EXPECT_EQ(dv::Log::BreakRequestCount(), before + 2);
    EXPECT_TRUE(world.log().Has(dv::LogLevel::Error, "debugger break requested: 패널이 없습니다"))
        << world.log().Dump();
    EXPECT_TRUE(world.log().Has(dv::LogLevel::Error, "debugger break requested: twice"));
    world.Step(); // still running
    EXPECT_EQ(dv::Time::FrameCount(), 1u);
}

} // namespace
} // namespace dvtest
