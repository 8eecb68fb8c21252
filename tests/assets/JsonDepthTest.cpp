// The nesting limit on the JSON the game reads: deeper files are refused with one error line
// instead of running the scene builder (or anything else that walks the tree) off the stack.
#include "platform/assets/Json.h"
#include "platform/assets/SceneManager.h"
#include "platform/assets/Template.h"
#include "tests/support/ResourceFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// `depth` arrays inside one another around `core`.
std::string NestedArrays(int depth, const std::string& core = "1") {
    // Depth 2 gives [[1]]. A quoted core adds no level, whatever brackets it holds.
    return std::string(static_cast<size_t>(depth), '[') + core + std::string(static_cast<size_t>(depth), ']');
}

// An object whose "children" hold one object each, `depth` objects in all (two JSON levels each).
std::string NestedChildren(int depth) {
    // Built with loops, so a depth of 30000 costs the test itself no stack. Depth 1 gives {"name":
    // "n", "children": [{}]}.
    std::string text;
    for (int i = 0; i < depth; ++i) {
        text += R"({"name": "n", "children": [)";
    }
    text += "{}";
    for (int i = 0; i < depth; ++i) {
        text += "]}";
    }
    return text;
}

TEST(JsonDepthTest, TextDeeperThanTheLimitIsRefusedAndBracketsInStringsDoNotCount) {
    struct Case {
        const char* name;
        std::string text;
        bool refused;
    };
    // What counts is how many brackets are open at once, not how many there are: the last case
    // opens 80 but never more than 40 together. The check works on raw text, which need not be
    // valid JSON, as the unclosed braces and that same last case show. An escaped quote must not
    // end its string, or the brackets behind it would count.
    const Case cases[] = {
        {"at the limit", NestedArrays(dv::kMaxJsonDepth), false},
        {"one beyond", NestedArrays(dv::kMaxJsonDepth + 1), true},
        {"far beyond", NestedArrays(30000), true},
        {"objects beyond", std::string(dv::kMaxJsonDepth + 1, '{'), true},
        {"brackets in a string",
         NestedArrays(3, R"("[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[")"),
         false},
        {"escaped quote in a string",
         NestedArrays(2, R"("\"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[")"),
         false},
        {"depth regained after closing", NestedArrays(40) + "," + NestedArrays(40), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A value means refusal; an empty optional means the depth is acceptable.
        EXPECT_EQ(dv::JsonTooDeep(c.text).has_value(), c.refused);
    }

    dv::LogCapture log;
    EXPECT_FALSE(dv::ParseJson(NestedArrays(30000), "table T").has_value());
    EXPECT_FALSE(dv::ParseOrderedJson(NestedArrays(30000), "profile P").has_value());
    // One line for each refused text, under the name its caller gave. The limit is spelled out as
    // 64 here, so this text has to change along with kMaxJsonDepth.
    EXPECT_EQ(log.CountContaining(dv::LogLevel::Error, "table T: nested deeper than 64 levels"), 1)
        << log.Dump();
    EXPECT_EQ(log.CountContaining(dv::LogLevel::Error, "profile P: nested deeper than 64 levels"), 1);
    EXPECT_TRUE(dv::ParseJson(NestedArrays(dv::kMaxJsonDepth), "table T").has_value());
}

TEST(JsonDepthTest, DeeplyNestedScenesAndTemplatesAreRefusedAndTheLoadedSceneStays) {
    dvtest::TestWorld world;
    dvtest::ResourceFolder res;
    res.Write("Scenes/Plain.scene", R"({"objects": [{"name": "PlainThing"}]})");
    // Two ways for a scene to be too deep: here through nested objects, and in the next file
    // through the value of a single component field.
    res.Write("Scenes/Deep.scene", R"({"objects": [)" + NestedChildren(30000) + "]}");
    res.Write("Scenes/DeepField.scene",
              R"({"objects": [{"name": "x", "components": [{"type": "Nothing", "v": )" + NestedArrays(30000) +
                  "}]}]}");
    res.Write("UI/Deep.prefab", NestedChildren(30000));
    // 20 objects at two levels each, plus the innermost one, make 41 levels, which is within the
    // limit.
    res.Write("UI/Shallow.prefab", NestedChildren(20));

    // Loaded first, so that the refused loads have a scene they could wrongly replace.
    ASSERT_TRUE(dv::SceneManager::LoadScene("Plain"));
    EXPECT_FALSE(dv::SceneManager::LoadScene("Deep"));
    EXPECT_FALSE(dv::SceneManager::LoadScene("DeepField"));
    EXPECT_EQ(dv::SceneManager::ActiveSceneName(), "Plain");
    EXPECT_NE(dv::GameObject::Find("PlainThing"), nullptr);
    EXPECT_EQ(dv::Resources::Load<dv::Template>("UI/Deep"), nullptr);
    EXPECT_NE(dv::Resources::Load<dv::Template>("UI/Shallow"), nullptr);
    // Two scenes and one template were refused; the plain scene and the shallow template add
    // nothing.
    EXPECT_EQ(world.log().CountContaining(dv::LogLevel::Error, "nested deeper than 64 levels"), 3)
        << world.log().Dump();
}

} // namespace
