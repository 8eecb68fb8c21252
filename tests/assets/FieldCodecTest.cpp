// What a template's field values must look like to be accepted.
#include "platform/assets/ComponentRegistry.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Returns whether the codec accepted the value. `out` keeps what the caller put there unless the
// codec writes to it, which lets a test see whether a refusal touched the field.
template <class T> bool ReadInto(const char* text, T& out) {
    dv::ReadContext ctx;
    return dv::FieldCodec<T>::Read(dv::Json::parse(text), out, ctx);
}

TEST(FieldCodec, IntegersRefuseWhatDoesNotFit) {
    struct Case {
        const char* json;
        bool int32Ok;
        bool uint8Ok;
        bool int64Ok;
    };
    // Several cases sit one past a limit: 256 for uint8, 2147483648 for int32 and
    // 9223372036854775808 for int64. 9.3e18 passes the int64 limit of about 9.22e18 as a float, so
    // it takes the other path through the number types.
    const Case cases[] = {
        {"3", true, true, true},
        {"3.0", true, true, true}, // a whole float loses nothing
        {"3.5", false, false, false},
        {"-1", true, false, true},
        {"256", true, false, true},
        {"2147483648", false, false, true},
        {"1e30", false, false, false}, // must be refused, not converted (undefined behaviour)
        {"-1e30", false, false, false},
        {"9223372036854775808", false, false, false},
        {"9.3e18", false, false, false},
        {"\"5\"", false, false, false},
        {"null", false, false, false},
        {"true", false, false, false},
    };
    for (const Case& c : cases) {
        // No case holds 7, so any write to the field would show.
        int32_t i32 = 7;
        uint8_t u8 = 7;
        int64_t i64 = 7;
        EXPECT_EQ(ReadInto(c.json, i32), c.int32Ok) << c.json;
        EXPECT_EQ(ReadInto(c.json, u8), c.uint8Ok) << c.json;
        EXPECT_EQ(ReadInto(c.json, i64), c.int64Ok) << c.json;
        if (!c.int32Ok) {
            EXPECT_EQ(i32, 7) << "a refused value leaves the field as it was: " << c.json;
        }
    }
}

TEST(FieldCodec, VectorsAndRotationsTakeTheirShapes) {
    dv::Vector3 v;
    EXPECT_TRUE(ReadInto("[1, 2, 3]", v));
    EXPECT_EQ(v, dv::Vector3(1, 2, 3));
    // One wrong element refuses the whole vector, and an object with named members is no
    // substitute for the array.
    EXPECT_FALSE(ReadInto("[1, \"2\", 3]", v));
    EXPECT_FALSE(ReadInto("{\"x\": 1}", v));

    dv::Quaternion q;
    // Three numbers are angles in degrees, four are the quaternion's x, y, z, w. The length tells
    // them apart, so two numbers are refused.
    ASSERT_TRUE(ReadInto("[0, 180, 0]", q));
    dv::Vector3 forward = q * dv::Vector3(0, 0, 1);
    EXPECT_NEAR(forward.z, -1.0f, 1e-5f) << "a yaw of 180 faces -z";
    // Length 2, so dividing by it brings w to 1.
    ASSERT_TRUE(ReadInto("[0, 0, 0, 2]", q));
    EXPECT_NEAR(q.w, 1.0f, 1e-6f) << "quaternions are normalised";
    EXPECT_FALSE(ReadInto("[0, 0]", q));
}

} // namespace
