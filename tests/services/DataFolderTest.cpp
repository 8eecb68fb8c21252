// Names that come from outside can only ever name a file of their folder, writes replace files
// whole, and the opener of addresses takes https and store addresses only.
#include "platform/io/DataFolder.h"
#include "platform/core/Application.h"
#include "platform/io/UrlOpener.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The cases sit on both sides of each limit: "..png" passes while ".." fails, and 255 bytes is
// accepted while 256 is refused. Spaces, question marks and non-ASCII letters are fine; separators
// of either kind and control bytes are not.
TEST(PlainFileName, OnlyNamesThatStayInTheirFolderPass) {
    struct Case {
        // A std::string rather than a char pointer, because one case carries a zero byte: seven
        // characters that a C string would cut down to "a".
        std::string name;
        bool plain;
    };
    const Case cases[] = {
        {"a.png", true},
        {"banner 2.png", true},
        {"a.png?v=3", true},
        {"..png", true},
        {"배너.png", true},
        {std::string(255, 'a'), true},
        {"", false},
        {".", false},
        {"..", false},
        {"../a.png", false},
        {"a/b.png", false},
        {"/etc/passwd", false},
        {"..\\..\\a.png", false},
        {std::string("a\0b.png", 7), false},
        {"a\nb.png", false},
        {"a\x1b[31m.png", false},
        {"a\x7f.png", false},
        {std::string(256, 'a'), false},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(dv::IsPlainFileName(c.name, &why), c.plain) << dv::QuoteForLog(c.name);
        // A reason is given exactly when the name is refused, so an empty reason means a plain
        // name.
        EXPECT_EQ(why.empty(), c.plain) << dv::QuoteForLog(c.name) << ": " << why;
    }
}

TEST(PlainFileName, LogQuotingEscapesWhatCouldForgeALine) {
    EXPECT_EQ(dv::QuoteForLog("a.png"), "\"a.png\"");
    // The backslash is escaped as well, otherwise a name holding a backslash and an "n" would look
    // the same as one holding a real line break.
    EXPECT_EQ(dv::QuoteForLog("a\nwarning: b\x01\"\\"), "\"a\\nwarning: b\\x01\\\"\\\\\"");
}

class DataFolderTest : public ::testing::Test {
protected:
    // Files anywhere below the folder that holds the data folder (so a write that escaped it
    // would show), as paths relative to that folder.
    std::vector<std::string> FilesAround() const {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(outer.Path())) {
            if (entry.is_regular_file()) {
                out.push_back(std::filesystem::relative(entry.path(), outer.Path()).string());
            }
        }
        // Directory iteration has no fixed order, so the list is sorted before tests compare it
        // with a literal one.
        std::sort(out.begin(), out.end());
        return out;
    }

    dvtest::TestWorld world;
    dvtest::TempDir outer;
    // The data folder lies one level below outer, so "../../escape.png" written from CPI_Cache
    // would land in outer itself, where FilesAround still sees it.
    void SetUp() override { dv::Application::SetDataPath(outer.Path() / "data"); }
};

TEST_F(DataFolderTest, WritesReplaceTheWholeFileAndLeaveNoTemporaryBehind) {
    const dv::DataFolder cache("CPI_Cache");
    ASSERT_TRUE(cache.Write("a.png", "first version, longer"));
    // The second text is shorter (6 bytes after 21), so a write over the old bytes without
    // truncation would leave a visible tail.
    ASSERT_TRUE(cache.Write("a.png", "second"));
    EXPECT_EQ(cache.Read("a.png", 100), "second");
    EXPECT_TRUE(cache.Exists("a.png"));
    EXPECT_FALSE(cache.Exists("b.png"));
    // Six bytes against a cap of five: the read gives nothing at all, not the first five bytes.
    EXPECT_FALSE(cache.Read("a.png", 5).has_value()) << "over the cap";
    EXPECT_EQ(FilesAround(), std::vector<std::string>{"data/CPI_Cache/a.png"});
}

TEST_F(DataFolderTest, NamesThatAreNotPlainAreRefusedAndNothingIsWritten) {
    const dv::DataFolder cache("CPI_Cache");
    for (const char* name :
         {"../escape.png", "../../escape.png", "..", "", "sub/escape.png", "..\\escape.png"}) {
        std::string error;
        EXPECT_FALSE(cache.Write(name, "x", &error)) << name;
        EXPECT_FALSE(error.empty()) << name;
        EXPECT_FALSE(cache.Exists(name)) << name;
        EXPECT_FALSE(cache.Read(name, 100).has_value()) << name;
    }
    // The folder's own name follows the rule too, and an invalid folder refuses even a plain file
    // name.
    EXPECT_FALSE(dv::DataFolder("..").IsValid());
    EXPECT_FALSE(dv::DataFolder("..").Write("a.png", "x"));
    EXPECT_TRUE(FilesAround().empty());
}

TEST_F(DataFolderTest, OnlyFilesBelowTheDataFolderCountAsInside) {
    const std::filesystem::path data = outer.Path() / "data";
    EXPECT_TRUE(dv::IsInsideDataFolder(data / "a.png"));
    EXPECT_TRUE(dv::IsInsideDataFolder(data / "CPI_Cache" / "a.png"));
    // The ".." is resolved before the comparison, and "x" need not exist. Further down, "data2"
    // shares the text prefix "data" without being inside it, and a relative path is refused.
    EXPECT_TRUE(dv::IsInsideDataFolder(data / "x" / ".." / "a.png"));
    EXPECT_FALSE(dv::IsInsideDataFolder(data));
    EXPECT_FALSE(dv::IsInsideDataFolder(data / ".." / "a.png"));
    EXPECT_FALSE(dv::IsInsideDataFolder(outer.Path() / "data2" / "a.png"));
    EXPECT_FALSE(dv::IsInsideDataFolder("/etc/passwd"));
    EXPECT_FALSE(dv::IsInsideDataFolder("data/a.png"));
}

TEST(UrlOpenerTest, OnlyHttpsAndStoreAddressesReachTheSystem) {
    dvtest::TestWorld world;
    std::vector<std::string> opened;
    // The handler stands in for the system: what it records is exactly what would have been
    // opened.
    dv::UrlOpener::SetHandler([&opened](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://store.example.org/app?id=1", true},
        {"HTTPS://store.example.org/", true},
        {"market://details?id=org.example.app", true},
        {"http://store.example.org/", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"intent://x#Intent;end", false},
        {"https://a b", false},
        {"https://a\n--help", false},
        {"https:", false},
        {"", false},
        {"-https://x", false},
    };
    for (const auto& [url, allowed] : cases) {
        // Clearing here makes the count below belong to this address alone.
        world.log().Clear();
        EXPECT_EQ(dv::UrlOpener::Open(url), allowed) << url;
        if (!allowed) {
            EXPECT_EQ(world.log().CountContaining(dv::LogLevel::Warning, "open address refused"), 1) << url;
        }
    }
    EXPECT_EQ(opened,
              (std::vector<std::string>{"https://store.example.org/app?id=1", "HTTPS://store.example.org/",
                                        "market://details?id=org.example.app"}));
    // An empty handler drops the lambda that refers to the local list, and without a handler even
    // an allowed address reports false.
    dv::UrlOpener::SetHandler({});
    EXPECT_FALSE(dv::UrlOpener::Open("https://store.example.org/"));
}

} // namespace
