// Reading the data tables: the typed keys, the holders, and what broken shipped data does.

#include "data/DuskvaleTableLowData.h"
#include "data/English_IDLowData.h"
#include "data/TypedRowReader.h"
#include "tests/data/DataTestSupport.h"

#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dv::LogLevel;

// ---- Typed keys ---------------------------------------------------------------------------------

TEST(TypedRowReader, UnsignedKeysTakeOnlyWholeNonNegativeNumbersBelow2To32) {
    // For a refused value the expected field is not used: the check falls back to the 12345 the
    // output started with.
    struct Case {
        const char* value;
        bool ok;
        uint32_t expected;
    };
    const Case cases[] = {
        {"0", true, 0},
        {"7", true, 7},
        {"4294967295", true, 4294967295u},
        {"-1", false, 0},
        {"4294967296", false, 0},
        {"18446744073709551616", false, 0}, // beyond 64 bits: parsed as a float
        {"3.0", false, 0},                  // read through its text, which has a fraction part
        {"3.5", false, 0},
        {"1e3", false, 0},
        {"\"5\"", false, 0},
        {"true", false, 0},
        {"null", false, 0},
    };
    for (const Case& c : cases) {
        // The value is pasted into the JSON unquoted, so a case that needs a JSON string carries
        // its own quotes: "\"5\"" becomes {"n_ui":"5"}, while 7 becomes {"n_ui":7}.
        const dv::Json row = dv::Json::parse(std::string("{\"n_ui\":") + c.value + "}");
        // A reader keeps its error text after a failed read, so a new one per case ties the
        // Error() check to this value alone.
        TypedRowReader reader(row);
        // No case expects 12345, so a reader that wrote 0 before refusing the value would be
        // caught.
        uint32_t out = 12345;
        EXPECT_EQ(reader.Read("n_ui", out), c.ok) << c.value;
        EXPECT_EQ(out, c.ok ? c.expected : 12345u) << c.value << " (a refused value leaves the field alone)";
        EXPECT_EQ(reader.Error().empty(), c.ok) << c.value;
    }
}

// One reader serves the whole test, which shows that a failed read does not block the reads after
// it. The suffix of a key fixes the type it can be read as: _f for a float, _c for a string.
TEST(TypedRowReader, FloatAndStringKeys) {
    const dv::Json row =
        dv::Json::parse(R"({"speed_f":1.5,"neg_f":-2,"small_f":3e-2,"huge_f":1e39,"text_f":"1.5",)"
                        R"("model_c":"TT_zombie_C_01","empty_c":"","num_c":5})");
    TypedRowReader reader(row);
    float f = 0.0f;
    EXPECT_TRUE(reader.Read("speed_f", f));
    EXPECT_FLOAT_EQ(f, 1.5f);
    EXPECT_TRUE(reader.Read("neg_f", f));
    EXPECT_FLOAT_EQ(f, -2.0f);
    EXPECT_TRUE(reader.Read("small_f", f));
    EXPECT_FLOAT_EQ(f, 0.03f);
    // 1e39 is a valid double but lies above the largest float, about 3.4e38, so it is refused
    // instead of becoming infinity.
    EXPECT_FALSE(reader.Read("huge_f", f)) << "beyond a float's range";
    EXPECT_FALSE(reader.Read("text_f", f)) << "a string is not a number";
    EXPECT_FALSE(reader.Read("absent_f", f));
    // Three reads have failed by now, for huge_f, text_f and absent_f. The error text is that of
    // the latest one, not the first and not a joined list.
    EXPECT_EQ(reader.Error(), "\"absent_f\" is missing");

    std::string s;
    EXPECT_TRUE(reader.Read("model_c", s));
    EXPECT_EQ(s, "TT_zombie_C_01");
    EXPECT_TRUE(reader.Read("empty_c", s));
    EXPECT_EQ(s, "");
    EXPECT_FALSE(reader.Read("num_c", s));
    // speed_f is present and was read as a float above. It fails here because a string output does
    // not go with the _f suffix.
    EXPECT_FALSE(reader.Read("speed_f", s)) << "a key is read by its own suffix only";
}

// ---- Holders ------------------------------------------------------------------------------------

TEST(TableLoading, RowsLoadInFileOrderAndExtraKeysAreIgnored) {
    dv::LogCapture log;
    datatest::TempResources resources;
    // The middle row carries two keys the loader does not use, one of them ahead of the real keys.
    // extra_ui holds -5, which a _ui read would refuse, so the table loads without an error only
    // if that key is not read at all.
    resources.Write(DuskvaleTableLowData::kExpTablePath,
                    R"([{"level_ui":1,"exp_ui":0,"addunit_ui":0},)"
                    R"({"note_c":"tuned","level_ui":2,"exp_ui":20,"addunit_ui":1,"extra_ui":-5},)"
                    R"({"level_ui":3,"exp_ui":45,"addunit_ui":2}])");
    // Id 4 comes before id 0 on purpose: a loader that sorted by id would swap the two rows and
    // fail the index checks below.
    resources.Write(
        DuskvaleTableLowData::kCostumeTablePath,
        R"([{"id_ui":4,"needLv_ui":9,"icon_c":"Costume_icon_04","model_c":"TT_zombie_C_04"},)"
        R"({"id_ui":0,"needLv_ui":1,"icon_c":"Costume_icon_00","model_c":"TT_zombie_M_01","x":[1]}])");
    resources.Write(English_IDLowData::kTablePath,
                    R"([{"id_ui":1,"name_c":"Groaner"},{"id_ui":2,"name_c":"Lurch"}])");

    DuskvaleTableLowData tables;
    tables.LoadLowData();
    English_IDLowData names;
    names.LoadLowData();

    EXPECT_EQ(log.CountLevel(LogLevel::Error), 0) << log.Dump();
    // The size is asserted, not just expected, because the lines below index into the list and
    // would read past its end if rows were missing.
    ASSERT_EQ(tables.ExpInfoList.size(), 3u);
    EXPECT_EQ(tables.ExpInfoList[1].level, 2u);
    EXPECT_EQ(tables.ExpInfoList[1].exp(), 20u);
    EXPECT_EQ(tables.ExpInfoList[1].addunit(), 1u);
    EXPECT_EQ(tables.ExpInfoList[2].exp(), 45u);
    ASSERT_EQ(tables.CostumeInfoList.size(), 2u);
    EXPECT_EQ(tables.CostumeInfoList[0].id, 4u);
    EXPECT_EQ(tables.CostumeInfoList[0].needLv(), 9u);
    EXPECT_EQ(tables.CostumeInfoList[1].model, "TT_zombie_M_01");
    EXPECT_EQ(tables.CostumeInfoList[1].icon, "Costume_icon_00");
    ASSERT_EQ(names.IDInfoList.size(), 2u);
    EXPECT_EQ(names.IDInfoList[1].id, 2u);
    EXPECT_EQ(names.IDInfoList[1].name, "Lurch");

    // Loading appends: a second load duplicates every row.
    tables.LoadExpTable();
    EXPECT_EQ(tables.ExpInfoList.size(), 6u);
}

// Rows are counted from 0. The two good rows are 0 and 1, so the bad one is row 2, and the same
// number 2 is the count of rows kept. A valid row follows it to show that loading stops there and
// does not skip ahead.
TEST(TableLoading, ABadRowStopsTheTableAndKeepsTheRowsBeforeIt) {
    // The good rows end with a comma and the row after starts with one, so any bad row can be
    // placed between them and the text stays a valid JSON array.
    const std::string good =
        R"({"level_ui":1,"exp_ui":0,"addunit_ui":0},{"level_ui":2,"exp_ui":20,"addunit_ui":1},)";
    const std::string after = R"(,{"level_ui":4,"exp_ui":80,"addunit_ui":3})";
    struct Case {
        std::string badRow;
        std::string error;
    };
    const std::string where = "LowData/DuskvaleTable_Exp: row 2: ";
    const std::string kept = "; kept the 2 rows before it";
    // The wording depends on the kind of fault. A number that is negative, too large or fractional
    // is quoted in a range message, a JSON string gets "not a number", and a row that is an array
    // is refused before a key is looked up.
    const Case cases[] = {
        {R"({"level_ui":3,"addunit_ui":2})", where + "\"exp_ui\" is missing" + kept},
        {R"({"level_ui":3,"exp_ui":-45,"addunit_ui":2})",
         where + "\"exp_ui\" is not a whole number from 0 to 4294967295: -45" + kept},
        {R"({"level_ui":3,"exp_ui":4294967296,"addunit_ui":2})",
         where + "\"exp_ui\" is not a whole number from 0 to 4294967295: 4294967296" + kept},
        {R"({"level_ui":3,"exp_ui":45.5,"addunit_ui":2})",
         where + "\"exp_ui\" is not a whole number from 0 to 4294967295: 45.5" + kept},
        {R"({"level_ui":3,"exp_ui":"45","addunit_ui":2})",
         where + "\"exp_ui\" is not a number: \"45\"" + kept},
        {R"([3,45,2])", where + "not a JSON object" + kept},
    };
    for (const Case& c : cases) {
        dv::LogCapture log;
        datatest::TempResources resources;
        resources.Write(DuskvaleTableLowData::kExpTablePath, "[" + good + c.badRow + after + "]");
        DuskvaleTableLowData tables;
        tables.LoadExpTable();
        // Exactly one error: the row that stops the table is reported once, and the valid row
        // after it adds nothing to the log.
        EXPECT_EQ(log.CountLevel(LogLevel::Error), 1) << c.badRow << "\n" << log.Dump();
        EXPECT_TRUE(log.Has(LogLevel::Error, c.error)) << log.Dump();
        // In the object cases level_ui is fine and a later key fails, so a size of 2 also shows
        // that a half-read row is not appended.
        ASSERT_EQ(tables.ExpInfoList.size(), 2u) << c.badRow;
        EXPECT_EQ(tables.ExpInfoList[1].exp(), 20u);
    }
}

TEST(TableLoading, ABrokenExperienceTableDoesNotStopTheCostumeTable) {
    dv::LogCapture log;
    datatest::TempResources resources;
    // Row 0 is complete and row 1 has no model_c, so this table breaks too, and a single
    // LoadLowData call has to report one fault for each table.
    resources.Write(DuskvaleTableLowData::kCostumeTablePath,
                    R"([{"id_ui":0,"needLv_ui":1,"icon_c":"Costume_icon_00","model_c":"TT_zombie_M_01"},)"
                    R"({"id_ui":1,"needLv_ui":12,"icon_c":"Costume_icon_01"}])");
    DuskvaleTableLowData tables;
    tables.LoadLowData(); // no experience table at all

    EXPECT_TRUE(
        log.Has(LogLevel::Error, "LowData/DuskvaleTable_Exp: the table resource is missing or is not a text"))
        << log.Dump();
    // The count is put into a fixed sentence, which is why one kept row reads as "1 rows".
    EXPECT_TRUE(
        log.Has(LogLevel::Error,
                "LowData/DuskvaleTable_Costume: row 1: \"model_c\" is missing; kept the 1 rows before it"))
        << log.Dump();
    EXPECT_TRUE(tables.ExpInfoList.empty());
    ASSERT_EQ(tables.CostumeInfoList.size(), 1u);
    EXPECT_EQ(tables.CostumeInfoList[0].model, "TT_zombie_M_01");
}

TEST(TableLoading, UnreadableFilesAndAnEmptyNicknameTableAreErrors) {
    // The three cases are no file, an array without rows, and a lone row object without the array
    // around it. Each must give one error and leave the list empty.
    struct Case {
        const char* text; // nullptr: no file
        const char* error;
    };
    const Case cases[] = {
        {nullptr, "LowData/English_ID_Sheet1: the table resource is missing or is not a text"},
        {"[]", "LowData/English_ID_Sheet1: the nickname table has no rows"},
        {R"({"id_ui":1,"name_c":"Groaner"})",
         "LowData/English_ID_Sheet1: the table is not a JSON array of rows"},
    };
    for (const Case& c : cases) {
        dv::LogCapture log;
        datatest::TempResources resources;
        if (c.text != nullptr) {
            resources.Write(English_IDLowData::kTablePath, c.text);
        }
        // Loading appends to the holder's list, so each case needs a holder of its own for the
        // empty check to mean anything.
        English_IDLowData names;
        names.LoadLowData();
        EXPECT_TRUE(names.IDInfoList.empty());
        EXPECT_EQ(log.CountLevel(LogLevel::Error), 1) << log.Dump();
        EXPECT_TRUE(log.Has(LogLevel::Error, c.error)) << log.Dump();
    }

    // Text that is not JSON (here cut off mid-row) is reported with the parser's reason.
    dv::LogCapture log;
    datatest::TempResources resources;
    resources.Write(English_IDLowData::kTablePath, R"([{"id_ui":1,"name_c":"Groa)");
    English_IDLowData names;
    names.LoadLowData();
    EXPECT_TRUE(names.IDInfoList.empty());
    // Only the start of the message is matched, since the parser's own reason follows it.
    EXPECT_EQ(log.CountContaining(LogLevel::Error, "LowData/English_ID_Sheet1: not readable as JSON: "), 1)
        << log.Dump();

    // So is a table nested past the limit on the JSON the game reads.
    resources.Write(English_IDLowData::kTablePath, R"([{"id_ui":1,"name_c":"Groaner","x":)" +
                                                       std::string(30000, '[') + std::string(30000, ']') +
                                                       "}]");
    // The 30000 brackets sit under x, a key the loader has no use for, so the limit acts while the
    // text is parsed and not when a key is read. The log still holds the error of the cut-off
    // text, which is why the count below matches on the nesting message.
    English_IDLowData deep;
    deep.LoadLowData();
    EXPECT_TRUE(deep.IDInfoList.empty());
    EXPECT_EQ(
        log.CountContaining(LogLevel::Error,
                            "LowData/English_ID_Sheet1: not readable as JSON: nested deeper than 64 levels"),
        1)
        << log.Dump();
}

} // namespace
