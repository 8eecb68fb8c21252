/*
 * Checks how a sprite atlas is built from a JSON description and a picture, both straight from
 * memory and through the resource folder. FromJson is given the two parts directly and decides
 * which sprites to keep, while Load finds the files by name, caches the atlas and leaves the
 * pixels until GetImage asks for them. Refusals are seen in two places, the returned pointer and
 * the captured log, so most tests check both. The last test runs over the shipped atlas and ties
 * it to the names used by the game and its costume table.
 */
#include "platform/render/SpriteAtlas.h"
#include "platform/assets/Json.h"
#include "platform/core/Log.h"
#include "tests/support/ResourceFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

namespace {

using dv::SpriteAtlas;

// Button and Dot are good, the other five each break one rule. Outside ends at 60 + 8 = 68 in a
// picture 64 wide, WideBorder needs 5 + 5 = 10 of its 8 pixels, and BadPivot is no pair of
// numbers. FarPivot's 1e39 is beyond the largest float, about 3.4e38, and FarCorner's 1e300 is
// beyond any int.
constexpr const char* kDescription = R"({
  "image": "UI/Test_image", "width": 64, "height": 32,
  "sprites": {
    "Button": {"x": 0, "y": 0, "w": 32, "h": 16, "pivot": [0.5, 0.0], "border": [4, 3, 5, 6]},
    "Dot": {"x": 40, "y": 8, "w": 8, "h": 8},
    "Outside": {"x": 60, "y": 0, "w": 8, "h": 8},
    "WideBorder": {"x": 0, "y": 16, "w": 8, "h": 8, "border": [5, 0, 5, 0]},
    "BadPivot": {"x": 0, "y": 0, "w": 8, "h": 8, "pivot": "middle"},
    "FarPivot": {"x": 0, "y": 0, "w": 8, "h": 8, "pivot": [1e39, 0.5]},
    "FarCorner": {"x": 1e300, "y": 0, "w": 8, "h": 8}
  }
})";

// Keeps expected errors off the console while the capture still records them. GoogleTest makes a
// new fixture for each test, so counts in log start from nothing.
class SpriteAtlasTest : public ::testing::Test {
protected:
    void SetUp() override { dv::Log::SetConsoleEnabled(false); }
    void TearDown() override { dv::Log::SetConsoleEnabled(true); }
    dv::LogCapture log;
};

TEST_F(SpriteAtlasTest, ReadsRectanglesPivotsBordersAndTextureCoordinates) {
    auto atlas = SpriteAtlas::FromJson(kDescription, dv::Image(64, 32, dv::PixelFormat::RGBA8), "UI/Test");
    ASSERT_TRUE(atlas);
    const dv::Sprite* button = atlas->Find("Button");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->width, 32);
    EXPECT_EQ(button->height, 16);
    EXPECT_EQ(button->pivot, (dv::Vector2{0.5f, 0.0f}));
    // The four border numbers run left, bottom, right, top: [4, 3, 5, 6] puts 3 at the bottom and
    // 6 at the top.
    EXPECT_EQ(button->border.left, 4.0f);
    EXPECT_EQ(button->border.bottom, 3.0f);
    EXPECT_EQ(button->border.right, 5.0f);
    EXPECT_EQ(button->border.top, 6.0f);
    const dv::Sprite* dot = atlas->Find("Dot");
    ASSERT_NE(dot, nullptr);
    // Dot gives neither pivot nor border, so it gets the centre as pivot and no border at all.
    EXPECT_EQ(dot->pivot, (dv::Vector2{0.5f, 0.5f}));
    EXPECT_FALSE(dot->border.Any());
    // Texture coordinates are pixel edges divided by the picture's sides: x runs from 40 to 40 + 8
    // = 48 of 64, y from 8 to 16 of 32. v0 belongs to the smaller y, so v grows in the same
    // direction as the rows.
    EXPECT_FLOAT_EQ(dot->u0, 40.0f / 64.0f);
    EXPECT_FLOAT_EQ(dot->u1, 48.0f / 64.0f);
    EXPECT_FLOAT_EQ(dot->v0, 8.0f / 32.0f);
    EXPECT_FLOAT_EQ(dot->v1, 16.0f / 32.0f);
}

TEST_F(SpriteAtlasTest, LeavesOutBrokenSpritesAndKeepsTheRest) {
    auto atlas = SpriteAtlas::FromJson(kDescription, dv::Image(64, 32, dv::PixelFormat::RGBA8), "UI/Test");
    ASSERT_TRUE(atlas);
    // Seven are described and five dropped; one bad sprite does not cost the whole atlas.
    EXPECT_EQ(atlas->Count(), 2u);
    for (const char* name : {"Outside", "WideBorder", "BadPivot", "FarPivot", "FarCorner"}) {
        EXPECT_FALSE(atlas->Contains(name)) << name;
        // The closing quote in the searched text keeps a name from matching a longer one, and the
        // count of 1 means one line per dropped sprite.
        EXPECT_EQ(log.CountContaining(dv::LogLevel::Error, std::string("\"") + name + "\" left out"), 1)
            << name;
    }
}

TEST_F(SpriteAtlasTest, UnknownNameGivesNothingAndIsReportedOnce) {
    auto atlas = SpriteAtlas::FromJson(kDescription, dv::Image(64, 32, dv::PixelFormat::RGBA8), "UI/Test");
    ASSERT_TRUE(atlas);
    // Find may be called again and again for the same name, so a missing sprite is logged on the
    // first miss and then stays silent.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(atlas->Find("Npc_9_arrow"), nullptr);
    }
    EXPECT_EQ(log.Count(dv::LogLevel::Warning, "sprite atlas UI/Test has no sprite \"Npc_9_arrow\""), 1);
    EXPECT_EQ(atlas->Find("Dot")->name, "Dot");
}

TEST_F(SpriteAtlasTest, RefusesDescriptionsThatDoNotFitThePicture) {
    struct Case {
        const char* json;
        const char* logged;
    };
    // Unlike a bad sprite, these faults refuse the whole atlas. The width 4294967360 is 2^32 + 64:
    // cut down to 32 bits it would become 64 and seem to match the picture.
    const Case cases[] = {{"{ not json", "sprite atlas UI/Bad"},
                          {R"({"width": 64, "height": 32})", "no \"sprites\" object"},
                          {R"({"width": 128, "height": 32, "sprites": {}})", "another picture size"},
                          // Sides an int cannot hold are refused before any conversion.
                          {R"({"width": 2147483648, "height": 32, "sprites": {}})", "another picture size"},
                          {R"({"width": 4294967360, "height": 32, "sprites": {}})", "another picture size"},
                          {R"({"width": 64, "height": -1e300, "sprites": {}})", "another picture size"}};
    for (const Case& c : cases) {
        // Without this, errors of earlier cases with the same text would be counted again.
        log.Clear();
        EXPECT_FALSE(SpriteAtlas::FromJson(c.json, dv::Image(64, 32, dv::PixelFormat::RGBA8), "UI/Bad"))
            << c.json;
        EXPECT_EQ(log.CountContaining(dv::LogLevel::Error, c.logged), 1) << c.json;
    }
}

TEST_F(SpriteAtlasTest, LoadsDescriptionAndPictureFromResources) {
    dvtest::ResourceFolder folder;
    dv::Image picture(64, 32, dv::PixelFormat::RGBA8);
    // This pixel lies inside Dot, and its red value of 200 is looked for again after the trip
    // through the PNG file.
    picture.At(41, 9)[0] = 200;
    picture.At(41, 9)[3] = 255;
    std::filesystem::create_directories(folder.Path() / "UI");
    ASSERT_TRUE(picture.WritePng(folder.Path() / "UI/Test_image.png"));
    folder.Write("UI/Test.json", kDescription);
    SpriteAtlas* atlas = SpriteAtlas::Load("UI/Test");
    ASSERT_NE(atlas, nullptr);
    // A second Load gives the same pointer, so the atlas is kept and shared, not built again.
    EXPECT_EQ(SpriteAtlas::Load("UI/Test"), atlas);
    EXPECT_EQ(atlas->GetImage().Width(), 64);
    EXPECT_EQ(atlas->GetImage().At(41, 9)[0], 200);
    EXPECT_TRUE(atlas->Contains("Button"));

    EXPECT_EQ(SpriteAtlas::Load("UI/NoSuchAtlas"), nullptr);
    EXPECT_EQ(log.CountContaining(dv::LogLevel::Error, "UI/NoSuchAtlas"), 1);
    // Here the description exists but its picture does not; the error names the picture, the file
    // that is really missing.
    folder.Write("UI/Orphan.json", R"({"image": "UI/Missing_image", "sprites": {}})");
    EXPECT_EQ(SpriteAtlas::Load("UI/Orphan"), nullptr);
    EXPECT_EQ(log.CountContaining(dv::LogLevel::Error, "UI/Missing_image"), 1);
}

// Load checks the picture's header; its pixels are decoded on first need, and pixels that do not
// decode then give a transparent picture of the described size (its sprites draw nothing).
TEST_F(SpriteAtlasTest, PicturesAreCheckedAtLoadAndDecodedOnFirstNeed) {
    dvtest::ResourceFolder folder;
    std::filesystem::create_directories(folder.Path() / "UI");
    dv::Image picture(64, 32, dv::PixelFormat::RGBA8);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            // The largest value is 63 * 3 + 31 = 220, so nothing wraps, and neighbouring pixels
            // differ, which makes a misplaced row or column show in the comparison below.
            picture.At(x, y)[0] = static_cast<uint8_t>(x * 3 + y);
            picture.At(x, y)[3] = 255;
        }
    }
    ASSERT_TRUE(picture.WritePng(folder.Path() / "UI/Test_image.png"));
    auto png = dv::Resources::ReadFile(folder.Path() / "UI/Test_image.png");
    // The size has to be known before the overwriting loop: size() - 20 is unsigned and would wrap
    // to a huge number for a very short file.
    ASSERT_TRUE(png && png->size() > 100);
    // The header intact, the compressed pixels overwritten.
    std::string damaged = *png;
    // A PNG starts with an 8 byte signature and a 25 byte IHDR chunk, 33 bytes together, so
    // starting at 60 leaves the size readable. The last 20 bytes hold the 12 byte IEND chunk.
    for (size_t i = 60; i < damaged.size() - 20; ++i) {
        damaged[i] = static_cast<char>(0xA5);
    }
    // The rest of the test depends on both facts: the header can still be read, and the pixels can
    // not.
    ASSERT_TRUE(dv::Image::PeekSize(damaged));
    ASSERT_FALSE(dv::Image::Decode(damaged));
    std::filesystem::create_directories(folder.Path() / "UI");
    {
        // Each stream is a temporary that closes at the end of its statement, so the bytes are on
        // disk before Load looks for them.
        std::ofstream(folder.Path() / "UI/Damaged_image.png", std::ios::binary) << damaged;
        std::ofstream(folder.Path() / "UI/Headless_image.png", std::ios::binary) << "not a picture";
    }
    // The descriptions differ in picture name and width alone, so a different outcome comes from
    // one of those two.
    auto describe = [](const char* image, int width) {
        return std::string(R"({"image": ")") + image + R"(", "width": )" + std::to_string(width) +
               R"(, "height": 32, "sprites": {"Dot": {"x": 40, "y": 8, "w": 8, "h": 8}}})";
    };
    folder.Write("UI/Good.json", describe("UI/Test_image", 64));
    folder.Write("UI/WrongSize.json", describe("UI/Test_image", 128));
    folder.Write("UI/Damaged.json", describe("UI/Damaged_image", 64));
    folder.Write("UI/Headless.json", describe("UI/Headless_image", 64));

    const SpriteAtlas* good = SpriteAtlas::Load("UI/Good");
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->Find("Dot")->u0, 40.0f / 64.0f);
    EXPECT_EQ(std::memcmp(good->GetImage().Data(), picture.Data(), picture.ByteSize()), 0);
    // GetImage returns the same object each time, so the picture decoded on first need is kept.
    EXPECT_EQ(&good->GetImage(), &good->GetImage());

    // What the header shows is refused at load, with its line.
    EXPECT_EQ(SpriteAtlas::Load("UI/WrongSize"), nullptr);
    EXPECT_EQ(log.CountContaining(dv::LogLevel::Error, "another picture size than 64x32"), 1);
    EXPECT_EQ(SpriteAtlas::Load("UI/Headless"), nullptr);
    EXPECT_EQ(log.CountContaining(dv::LogLevel::Error, "UI/Headless_image"), 1);

    // Pixels that do not decode are found when first needed.
    const SpriteAtlas* damagedAtlas = SpriteAtlas::Load("UI/Damaged");
    ASSERT_NE(damagedAtlas, nullptr);
    // No error yet shows that Load has not tried to decode the pixels.
    EXPECT_EQ(log.CountContaining(dv::LogLevel::Error, "UI/Damaged_image"), 0);
    const dv::Image& blank = damagedAtlas->GetImage();
    EXPECT_EQ(blank.Width(), 64);
    EXPECT_EQ(blank.Height(), 32);
    // The point (44, 12) lies inside Dot, which covers x 40 to 47 and y 8 to 15.
    EXPECT_EQ(blank.At(44, 12)[3], 0);
    (void)damagedAtlas->GetImage();
    // Two calls of GetImage leave one error, so a failed decode is not tried and reported again.
    EXPECT_EQ(log.CountContaining(dv::LogLevel::Error, "UI/Damaged_image"), 1) << log.Dump();
}

// Every sprite name the game's code sets must be in the shipped atlas; templates may use more.
TEST_F(SpriteAtlasTest, ShippedAtlasHoldsEverySpriteTheGameNames) {
    SpriteAtlas* atlas = SpriteAtlas::Load("UI/Atlas");
    ASSERT_NE(atlas, nullptr) << log.Dump();
    std::vector<std::string> names = {
        "Skins_character_bg",      "Skins_character_defaukt_bg", "Result_myranking_bg",
        "Result_popup_ranking_bg", "Result_1st_medal",           "Result_2nd_medal",
        "Result_3rd_medal",        "Ingame_shield_icon",         "Booster_icon"};
    for (int team = 1; team <= 8; ++team) {
        names.push_back("Npc_" + std::to_string(team) + "_number_base");
        names.push_back("Npc_" + std::to_string(team) + "_arrow");
    }
    for (int id = 0; id <= 35; ++id) {
        // Ids have two digits: 7 gives Costume_icon_07 and 35 gives Costume_icon_35.
        names.push_back(std::string("Costume_icon_") + (id < 10 ? "0" : "") + std::to_string(id));
    }
    // And every picture the costume table asks for.
    auto table = dv::Resources::ReadFile(std::filesystem::path(DV_DEFAULT_RESOURCES_DIR) /
                                         "LowData/DuskvaleTable_Costume.json");
    ASSERT_TRUE(table);
    auto rows = dv::ParseJson(*table, "costume table");
    ASSERT_TRUE(rows && rows->is_array());
    for (const auto& row : *rows) {
        names.push_back(row.at("icon_c").get<std::string>());
    }
    for (const std::string& name : names) {
        const dv::Sprite* sprite = atlas->Find(name);
        ASSERT_NE(sprite, nullptr) << name;
        // Nothing shipped is blank: some pixel of every sprite is opaque.
        bool opaque = false;
        // Both loops also test opaque, so the search ends at the first pixel with alpha 255. A
        // sprite that is half transparent throughout would fail too.
        for (int y = sprite->y; y < sprite->y + sprite->height && !opaque; ++y) {
            for (int x = sprite->x; x < sprite->x + sprite->width && !opaque; ++x) {
                opaque = atlas->GetImage().At(x, y)[3] == 255;
            }
        }
        EXPECT_TRUE(opaque) << name;
    }
    // A missing name would have left a warning from Find, so this also confirms that every lookup
    // above was quiet.
    EXPECT_EQ(log.CountLevel(dv::LogLevel::Warning), 0) << log.Dump();
}

} // namespace
