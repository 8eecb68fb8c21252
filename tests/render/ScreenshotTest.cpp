// Reading the picture back and saving it: row order, opacity, and what a failed save says.
#include "platform/render/Screenshot.h"
#include "platform/render/GlApi.h"
#include "platform/render/SdlWindow.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Opens a small offscreen window for each test and paints a picture whose halves differ, so a
// picture read upside down is noticed. A skip in SetUp also keeps the test body from running, so
// the bodies can rely on a current context.
class ScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        dv::WindowOptions options;
        options.width = 32;
        options.height = 48;
        options.offscreen = true;
        m_window = dv::SdlWindow::Open(options);
        if (!m_window) {
            GTEST_SKIP() << "no OpenGL context could be made (SDL offscreen driver through EGL)";
        }
        // Top half blue, bottom half red, alpha 0 everywhere.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // The whole buffer is cleared to red first, then the scissor box limits the second clear
        // to rows 24 to 47. OpenGL counts rows from the bottom, so those are the upper half.
        glClearColor(1, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 24, 32, 24);
        glClearColor(0, 0, 1, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }
    std::unique_ptr<dv::SdlWindow> m_window;
};

TEST_F(ScreenshotTest, PictureRunsTopRowFirstAndIsOpaque) {
    // OpenGL hands rows over bottom first, while Image keeps the top row at y 0, so the rows have
    // to be turned over on the way.
    const dv::Image image = dv::ReadFramebuffer(32, 48);
    ASSERT_EQ(image.Width(), 32);
    ASSERT_EQ(image.Height(), 48);
    EXPECT_EQ(image.At(5, 0)[2], 255) << "the top row is the blue one";
    EXPECT_EQ(image.At(5, 47)[0], 255) << "the bottom row is the red one";
    // The buffer was cleared with alpha 0, so 255 here shows that opacity is set while reading and
    // not copied.
    EXPECT_EQ(image.At(5, 0)[3], 255);
}

TEST_F(ScreenshotTest, SavesAPngThatReadsBack) {
    dvtest::TempDir dir;
    const auto file = dir.Path() / "shot.png";
    ASSERT_TRUE(dv::SaveScreenshot(file, 32, 48));
    const auto bytes = dv::Resources::ReadFile(file);
    ASSERT_TRUE(bytes.has_value());
    const auto image = dv::Image::Decode(*bytes);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->Width(), 32);
    EXPECT_EQ(image->Height(), 48);
    // Blue at the top left shows that the row order also survives writing and decoding.
    EXPECT_EQ(image->At(0, 0)[2], 255);
}

TEST_F(ScreenshotTest, AnUnwritablePathFailsWithAnError) {
    dv::LogCapture log;
    dvtest::TempDir dir;
    const auto file = dir.Path() / "no-such-folder" / "shot.png";
    // The parent folder does not exist and SaveScreenshot does not create it, so the file cannot
    // be opened.
    EXPECT_FALSE(dv::SaveScreenshot(file, 32, 48));
    EXPECT_TRUE(log.Has(dv::LogLevel::Error, "screenshot: cannot write " + file.string()));
}

// Run by the launcher's screenshot test (app/duskvale/CMakeLists.txt), which names the picture
// it made in DV_SCREENSHOT_TO_CHECK: a drawn scene has many colours, not one flat fill.
TEST(ScreenshotFile, IsNotBlank) {
    // An unset and an empty variable both mean that no picture was named, and the test is skipped
    // instead of failing.
    const char* path = std::getenv("DV_SCREENSHOT_TO_CHECK");
    if (path == nullptr || *path == '\0') {
        GTEST_SKIP() << "checks the picture of Launcher.ScreenshotOfTheCity; ctest runs it from there";
    }
    const auto bytes = dv::Resources::ReadFile(path);
    ASSERT_TRUE(bytes.has_value()) << path;
    const auto image = dv::Image::Decode(*bytes);
    ASSERT_TRUE(image.has_value()) << path;
    EXPECT_EQ(image->Width(), 540);
    EXPECT_EQ(image->Height(), 960);
    // Every third pixel each way of 540 x 960 gives 180 * 320 = 57600 samples. A variance of 25 is
    // a standard deviation of 5 luma steps out of 255.
    const dvtest::PictureSpread spread = dvtest::SpreadOf(*image);
    EXPECT_GE(spread.colours, 16u);
    EXPECT_GT(spread.lumaVariance, 25.0) << "a flat picture: nothing was drawn";
}

} // namespace
