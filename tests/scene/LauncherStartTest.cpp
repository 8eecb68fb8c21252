// The start-up chain from outside: the launcher run on a data folder, then its settings store
// and its screenshot looked at. CTest runs these with DV_DUSKVALE naming the launcher
// (tests/CMakeLists.txt); run alone they skip.
#include "data/UserDataInfo.h"
#include "platform/io/SettingsStore.h"
#include "platform/render/Image.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// An unset variable and an empty one both come back as nullptr, so the tests need one check before
// they skip.
const char* Launcher() {
    const char* path = std::getenv("DV_DUSKVALE");
    return path != nullptr && *path != '\0' ? path : nullptr;
}

// The local day of the year (1-366) `daysAgo` days before now.
int DayOfYear(int daysAgo) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The day may drop to zero or below here; mktime carries it into the month or year before and
    // recomputes tm_yday. On 1 January with daysAgo 1, day 0 becomes 31 December, and the result
    // is 365, or 366 in a leap year.
    local.tm_mday -= daysAgo;
    local.tm_hour = 12; // away from daylight-saving edges
    std::mktime(&local);
    return local.tm_yday + 1;
}

// Writes the state a launcher run is to find. An empty argument leaves its key out altogether,
// which is how a first start looks. The store is closed on return, before the launcher opens the
// same folder.
void Seed(const std::filesystem::path& dir, std::optional<int> day, std::optional<int> count) {
    auto store = dv::SettingsStore::Open(dir);
    ASSERT_NE(store, nullptr);
    if (day) {
        store->SetInt("DayOfYear", *day);
    }
    if (count) {
        store->SetInt("DayCount", *count);
    }
    ASSERT_TRUE(store->Flush());
}

struct Stored {
    std::optional<int> dayOfYear;
    std::optional<int> dayCount;
    std::vector<uint32_t> costumes;
};

// Reads the folder back through a fresh store once the launcher has ended. HasKey is asked first
// so that a missing key stays an empty optional and cannot pass for a stored 0. A missing or
// unreadable profile leaves costumes empty.
Stored Read(const std::filesystem::path& dir) {
    Stored out;
    auto store = dv::SettingsStore::Open(dir);
    if (store == nullptr) {
        ADD_FAILURE() << "no store in " << dir;
        return out;
    }
    if (store->HasKey("DayOfYear")) {
        out.dayOfYear = store->GetInt("DayOfYear", 0);
    }
    if (store->HasKey("DayCount")) {
        out.dayCount = store->GetInt("DayCount", 0);
    }
    if (auto profile = UserDataInfo::FromJson(store->GetString("UserData", "{}"))) {
        out.costumes = profile->BuyCostumeIds;
    }
    return out;
}

// Runs the launcher through the shell and waits for it. `environment` goes in front of the command
// as NAME=value and so holds for this one run. Launcher() must not be null here, which is why both
// tests check it first. The result is the raw status of std::system, where 0 stands for an exit
// code of 0.
int RunLauncher(const std::string& arguments, const char* environment = "") {
    const std::string command =
        std::string(environment) + " \"" + Launcher() + "\" " + arguments + " > /dev/null 2>&1";
    return std::system(command.c_str());
}

// 120 frames of 1/60 s make two seconds of game time, whatever the machine's speed.
int RunHeadless(const std::filesystem::path& dir) {
    return RunLauncher("--headless --frames 120 --fixed-dt 0.0166667 --seed 3 --data-dir \"" + dir.string() +
                       "\"");
}

TEST(LauncherStart, TheDailyGiftThroughTheStore) {
    if (Launcher() == nullptr) {
        GTEST_SKIP() << "needs DV_DUSKVALE; ctest runs it as Launcher.DailyGiftThroughTheStore";
    }
    struct Case {
        const char* what;
        std::optional<int> day;
        std::optional<int> count;
        std::vector<uint32_t> costumes;
        std::optional<int> countAfter;
    };
    // The launcher takes today from the clock, so the stored days are given relative to it. No
    // profile is seeded, so the costumes read back are the gift alone.
    const Case cases[] = {
        {"first start ever", std::nullopt, std::nullopt, {}, std::nullopt},
        {"yesterday, first gift", DayOfYear(1), 1, {1, 2, 3}, 2},
        {"last week's start, gift 7", DayOfYear(6), 7, {19, 20, 21}, 8},
        {"after the week", DayOfYear(1), 8, {}, 9},
        {"today a year ago", DayOfYear(0), 3, {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dvtest::TempDir dir;
        Seed(dir.Path(), c.day, c.count);
        ASSERT_EQ(RunHeadless(dir.Path()), 0);
        Stored first = Read(dir.Path());
        EXPECT_EQ(first.dayOfYear, DayOfYear(0));
        EXPECT_EQ(first.dayCount, c.countAfter);
        EXPECT_EQ(first.costumes, c.costumes);

        // The same start again on the same day changes nothing.
        ASSERT_EQ(RunHeadless(dir.Path()), 0);
        Stored second = Read(dir.Path());
        EXPECT_EQ(second.dayOfYear, first.dayOfYear);
        EXPECT_EQ(second.dayCount, first.dayCount);
        EXPECT_EQ(second.costumes, first.costumes);
    }
}

struct Count {
    int hits = 0;
    int total = 0;
};

// Counts the pixels in a box that pass `pred`, with row 0 at the top and x1 and y1 left out: 60,
// 180 to 480, 320 covers 420 x 140 = 58800 pixels. The box is not checked against the image, so it
// must lie inside it.
template <class Pred> Count CountPixels(const dv::Image& image, int x0, int y0, int x1, int y1, Pred pred) {
    Count c;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = image.At(x, y);
            ++c.total;
            c.hits += pred(p[0], p[1], p[2]) ? 1 : 0;
        }
    }
    return c;
}

TEST(LauncherStart, TheScreenshotShowsTheTitle) {
    if (Launcher() == nullptr) {
        GTEST_SKIP() << "needs DV_DUSKVALE; ctest runs it as Launcher.ScreenshotShowsTheTitle";
    }
    // Gifts done: nothing stands in front of the title. Frame 20 is a third of a second in, while
    // the game scene loads behind the title.
    dvtest::TempDir dir;
    Seed(dir.Path(), DayOfYear(0), 9);
    const auto shot = dir.Path() / "title.png";
    ASSERT_EQ(RunLauncher("--screenshot \"" + shot.string() +
                              "\" --at-frame 20 --fixed-dt 0.0166667 --seed 3 --data-dir \"" +
                              dir.Path().string() + "\"",
                          "SDL_VIDEODRIVER=offscreen"),
              0);
    std::ifstream in(shot, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const auto image = dv::Image::Decode(bytes.str());
    ASSERT_TRUE(image.has_value()) << shot;
    // The boxes below are fixed pixel positions, so the size has to hold before they are read.
    ASSERT_EQ(image->Width(), 540);
    ASSERT_EQ(image->Height(), 960);

    // The title's night purple (#28163F) behind everything.
    const Count night = CountPixels(*image, 0, 0, 540, 960, [](int r, int g, int b) {
        // Each channel may be up to 13 off, so red passes from 27 to 53.
        return std::abs(r - 0x28) < 14 && std::abs(g - 0x16) < 14 && std::abs(b - 0x3F) < 14;
    });
    EXPECT_GT(night.hits, night.total / 4) << "backdrop " << night.hits << " of " << night.total;
    // The logo's green letters in the upper part.
    const Count logo = CountPixels(*image, 60, 180, 480, 320,
                                   [](int r, int g, int b) { return g > 150 && g > r + 40 && g > b + 80; });
    EXPECT_GT(logo.hits, logo.total / 20) << "logo " << logo.hits << " of " << logo.total;
    // The waiting line's pale letters in its box near the bottom.
    const Count line = CountPixels(*image, 70, 760, 470, 830,
                                   [](int r, int g, int b) { return r > 200 && g > 190 && b > 160; });
    EXPECT_GT(line.hits, line.total / 50) << "waiting line " << line.hits << " of " << line.total;
}

} // namespace
