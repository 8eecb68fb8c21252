// The saved profile and the in-match item counters.

#include "data/UserDataMgr.h"
#include "tests/support/TestWorld.h"

#include "platform/core/Log.h"
#include "platform/io/Settings.h"
#include "platform/io/SettingsStore.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using dv::LogLevel;

// The exact text of a profile with default values. A nickname that was not set is written as null,
// not as an empty string. The tests compare whole strings, so a change of member order or spacing
// fails them.
const std::string kNewProfile =
    R"({"Exp":0,"SelectCostumeId":0,"BuyCostumeIds":[],"NickName":null,"PrevMaxChildCount":0,"PlayCount":0})";

// A run of the game with a stored-settings store installed (in memory unless a test opens its
// own). NewRun() starts another run on the same store: a new engine and new managers.
class ProfileTest : public ::testing::Test {
protected:
    std::unique_ptr<dvtest::TestWorld> run = std::make_unique<dvtest::TestWorld>();
    // The fixture owns the store and Settings gets a plain pointer to it, so TearDown has to clear
    // that pointer before the members are destroyed.
    std::unique_ptr<dv::SettingsStore> store = dv::SettingsStore::OpenInMemory();

    void SetUp() override { dv::Settings::Use(store.get()); }
    void TearDown() override { dv::Settings::Use(nullptr); }

    dvtest::TestWorld& world() { return *run; }
    void NewRun() {
        // The old world is destroyed before the new one is built. Assigning the new one directly
        // would construct it while the first was still alive, and two runs would overlap.
        run.reset();
        run = std::make_unique<dvtest::TestWorld>();
    }
    // With no argument the store is left as it is, which for a fresh fixture means no saved
    // profile. Given a text, it is stored first so that the load finds it. The manager is fetched
    // again on each call because NewRun replaces the managers, so a pointer from an earlier run
    // must not be used.
    UserDataMgr* Load(const std::string* stored = nullptr) {
        if (stored != nullptr) {
            store->SetString("UserData", *stored);
        }
        UserDataMgr* mgr = UserDataMgr::instance();
        mgr->LoadLocalData();
        return mgr;
    }
    // The key named by the set-aside error line, or "" when there is none.
    std::string KeptKey() {
        for (const auto& record : world().log().Records()) {
            const auto at = record.message.find("kept it under \"");
            if (record.level == LogLevel::Error && at != std::string::npos) {
                // The searched text, up to and including its opening quote, is 15 characters long,
                // so start is the first character of the key. The key runs to the next quote;
                // without one, substr returns the rest of the message.
                const size_t start = at + 15;
                return record.message.substr(start, record.message.find('"', start) - start);
            }
        }
        return {};
    }
};

// ---- The stored text ----------------------------------------------------------------------------

TEST_F(ProfileTest, ANewProfileIsWrittenInTheCompactForm) {
    UserDataMgr* mgr = Load();
    EXPECT_EQ(mgr->MyUserDataInfo.Exp, 0u);
    EXPECT_EQ(mgr->MyUserDataInfo.SelectCostumeId, 0u);
    EXPECT_FALSE(store->HasKey("UserData")) << "loading writes nothing";
    mgr->SaveLocalData();
    EXPECT_EQ(store->GetString("UserData"), kNewProfile);
    EXPECT_FALSE(store->HasPendingChanges()) << "saving flushes";
}

// The values sit at the edges of the format: the largest 32-bit Exp, a negative PlayCount, which
// is signed, and a nickname with quotes that must come out escaped.
TEST_F(ProfileTest, EveryFieldIsWrittenInDeclarationOrder) {
    UserDataMgr* mgr = Load();
    UserDataInfo& info = mgr->MyUserDataInfo;
    info.Exp = 4294967295u;
    info.SelectCostumeId = 7;
    info.BuyCostumeIds = {1, 2, 3, 35};
    info.NickName = "Zed \"Z\"";
    info.PrevMaxChildCount = 88;
    info.PlayCount = -2;
    mgr->SaveLocalData();
    EXPECT_EQ(store->GetString("UserData"),
              R"({"Exp":4294967295,"SelectCostumeId":7,"BuyCostumeIds":[1,2,3,35],"NickName":"Zed \"Z\"",)"
              R"("PrevMaxChildCount":88,"PlayCount":-2})");
    // The check looks for the id in the bought list: 35 is in {1, 2, 3, 35} and 4 is not, although
    // it is smaller than the largest id bought.
    EXPECT_TRUE(info.GetBuyCostumeCheck(35));
    EXPECT_FALSE(info.GetBuyCostumeCheck(4));
}

TEST_F(ProfileTest, StoredProfilesLoadMemberByMember) {
    // Each case is loaded and saved again, so the written text shows both what was taken from the
    // stored one and the normal form it is put into.
    struct Case {
        std::string stored;
        std::string written; // what saving it again gives
    };
    const Case cases[] = {
        // No PlayCount: it stays 0, the rest as stored.
        {R"({"Exp":120,"SelectCostumeId":3,"BuyCostumeIds":[1,2,3],"NickName":null,"PrevMaxChildCount":41})",
         R"({"Exp":120,"SelectCostumeId":3,"BuyCostumeIds":[1,2,3],"NickName":null,"PrevMaxChildCount":41,"PlayCount":0})"},
        // An extra member is ignored.
        {R"({"Exp":5,"Coins":900,"SelectCostumeId":0,"BuyCostumeIds":[],"NickName":null,"PrevMaxChildCount":0,"PlayCount":9})",
         R"({"Exp":5,"SelectCostumeId":0,"BuyCostumeIds":[],"NickName":null,"PrevMaxChildCount":0,"PlayCount":9})"},
        // Another member order, whole floats, spaces and a nickname.
        {R"( { "PlayCount" : -3.0, "NickName" : "Mo", "Exp" : 3.0, "BuyCostumeIds" : [ 4.0 ] } )",
         R"({"Exp":3,"SelectCostumeId":0,"BuyCostumeIds":[4],"NickName":"Mo","PrevMaxChildCount":0,"PlayCount":-3})"},
        {"{}", kNewProfile},
    };
    for (const Case& c : cases) {
        // LoadLocalData reports an error when it runs twice in one run, so without a new run the
        // second case would fail the check for zero errors.
        NewRun();
        // The store outlives the run, so what the previous case saved has to be removed by hand.
        store->DeleteAll();
        UserDataMgr* mgr = Load(&c.stored);
        EXPECT_EQ(world().log().CountLevel(LogLevel::Error), 0) << world().log().Dump();
        mgr->SaveLocalData();
        EXPECT_EQ(store->GetString("UserData"), c.written) << c.stored;
    }
}

TEST_F(ProfileTest, UnreadableTextIsKeptAsideAndANewProfileStarts) {
    // The cases cover text that is not JSON, a member of the wrong type, a number out of range and
    // a root that is not an object. 4294967296 is one above the largest Exp and 2147483648 one
    // above the largest PlayCount. 1.5 is refused for its fraction, while the 3.0 of the previous
    // test is accepted.
    const std::string cases[] = {
        "not json at all",
        R"({"Exp":12,"SelectCostumeId":3,"BuyCo)", // cut off
        R"({"Exp":"12"})",
        R"({"Exp":1.5})",
        R"({"Exp":-1})",
        R"({"Exp":4294967296})",
        R"({"PlayCount":2147483648})",
        R"({"PrevMaxChildCount":1e300})",
        R"({"SelectCostumeId":null})",
        R"({"BuyCostumeIds":[1,"2"]})",
        R"({"BuyCostumeIds":[1,-2]})",
        R"({"BuyCostumeIds":5})",
        R"({"NickName":5})",
        R"([1,2,3])",
        "42",
        // Nested past the limit on the JSON the game reads, even in a member nobody reads.
        R"({"Exp":1,"Deep":)" + std::string(100, '[') + std::string(100, ']') + "}",
    };
    for (const std::string& stored : cases) {
        NewRun();
        store->DeleteAll();
        UserDataMgr* mgr = Load(&stored);
        // The match ends at the opening bracket because the reason inside it differs from case to
        // case.
        EXPECT_EQ(
            world().log().CountContaining(LogLevel::Error, "UserDataMgr: the saved profile cannot be read ("),
            1)
            << stored << "\n"
            << world().log().Dump();
        const std::string key = KeptKey();
        // Searching backwards from position 0 can match only at the very start, so this tests that
        // the key begins with the prefix. What follows the prefix is left open.
        EXPECT_EQ(key.rfind("UserData.corrupt.", 0), 0u) << key;
        EXPECT_EQ(store->GetString(key), stored) << "the text is kept as it was";
        EXPECT_FALSE(store->HasKey("UserData"));
        EXPECT_FALSE(store->HasPendingChanges()) << "the kept copy is flushed at once";
        // One bad member rejects the whole profile. With "BuyCostumeIds":[1,"2"] the valid 1 must
        // not be left in the list, and with the nested case the valid Exp of 1 must not survive
        // either.
        EXPECT_EQ(mgr->MyUserDataInfo.ToJson(), kNewProfile);

        // The game goes on: the counters work and the new profile saves.
        mgr->AddIngameItemCount(0, 1, false);
        // The counters have to exist after a failed load too; without them the add would be
        // refused and the total would stay 0.
        EXPECT_EQ(mgr->GetTotalItemCount(), 1);
        world().Step(3);
        mgr->MyUserDataInfo.Exp = 20;
        mgr->SaveLocalData();
        // The new profile goes under UserData and the kept text has a key of its own, so saving
        // does not touch it.
        EXPECT_EQ(store->GetString(key), stored);
        EXPECT_EQ(UserDataInfo::FromJson(store->GetString("UserData"))->Exp, 20u);
    }
}

TEST_F(ProfileTest, AKeptCopyIsNeverOverwritten) {
    // Two unreadable profiles within the same second get keys of their own.
    std::vector<std::string> keys;
    // Three texts instead of two, because the third has to avoid both the first key and the one
    // chosen to avoid it.
    const std::string texts[] = {"first {", "second {", "third {"};
    for (const std::string& text : texts) {
        // The store is deliberately not cleared between these runs: the earlier copies must still
        // be there for the new key to collide with.
        NewRun();
        Load(&text);
        keys.push_back(KeptKey());
    }
    ASSERT_EQ(keys.size(), 3u);
    // If the second profile had reused the first key, that key would now hold "second {" and the
    // first comparison would fail.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(store->GetString(keys[i]), texts[i]) << keys[i];
    }
    EXPECT_NE(keys[0], keys[1]);
    EXPECT_NE(keys[1], keys[2]);
    EXPECT_NE(keys[0], keys[2]);
}

// This one does not use the fixture, whose store lives in memory. Two scopes stand for two runs of
// the game on one directory: the first world and store are gone before the second pair is made, so
// the values can come back only through what was written there.
TEST(ProfileStore, SaveReopenLoadGivesTheSameProfile) {
    dvtest::TempDir dir;
    const std::string expected =
        R"({"Exp":1445,"SelectCostumeId":22,"BuyCostumeIds":[1,2,3,4,5,6],"NickName":null,"PrevMaxChildCount":57,"PlayCount":131})";
    {
        dvtest::TestWorld world;
        auto store = dv::SettingsStore::Open(dir.Path());
        ASSERT_NE(store, nullptr);
        dv::Settings::Use(store.get());
        UserDataMgr* mgr = UserDataMgr::instance();
        mgr->LoadLocalData();
        UserDataInfo& info = mgr->MyUserDataInfo;
        info.Exp = 1445;
        info.SelectCostumeId = 22;
        info.BuyCostumeIds = {1, 2, 3, 4, 5, 6};
        info.PrevMaxChildCount = 57;
        info.PlayCount = 131;
        mgr->SaveLocalData();
        // The store is destroyed at the end of this scope, so Settings must let go of it first or
        // it would keep a dangling pointer.
        dv::Settings::Use(nullptr);
    }
    {
        dvtest::TestWorld world;
        auto store = dv::SettingsStore::Open(dir.Path());
        ASSERT_NE(store, nullptr);
        EXPECT_FALSE(store->SetAsidePath().has_value());
        dv::Settings::Use(store.get());
        UserDataMgr* mgr = UserDataMgr::instance();
        mgr->LoadLocalData();
        const UserDataInfo& info = mgr->MyUserDataInfo;
        EXPECT_EQ(info.Exp, 1445u);
        EXPECT_EQ(info.SelectCostumeId, 22u);
        EXPECT_EQ(info.BuyCostumeIds, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
        // A null nickname comes back as no value, which keeps it distinct from an empty string.
        EXPECT_FALSE(info.NickName.has_value());
        EXPECT_EQ(info.PrevMaxChildCount, 57u);
        EXPECT_EQ(info.PlayCount, 131);
        EXPECT_EQ(info.ToJson(), expected);
        EXPECT_EQ(world.log().CountLevel(LogLevel::Error), 0) << world.log().Dump();
        dv::Settings::Use(nullptr);
    }
}

// ---- Item counters and slots --------------------------------------------------------------------

constexpr uint8_t kShield = 0;
// These numbers are the keys of the counter maps and also what a slot holds. A slot uses -1 for
// empty because 0 is already an item type.
constexpr uint8_t kFastMove = 1;
using Slots = std::array<int32_t, 2>;

// This test takes the manager without loading, since the state before LoadLocalData is what it
// checks first. Both counter maps are filled by that call, so adding items has to wait for it.
TEST_F(ProfileTest, TheSlotsStartEmptyAndTheCountersExistAfterLoading) {
    UserDataMgr* mgr = UserDataMgr::instance();
    EXPECT_EQ(mgr->IngameItemSlot, (Slots{-1, -1}));
    EXPECT_TRUE(mgr->IngameItemCount.empty());
    mgr->AddIngameItemCount(kShield, 1, false);
    EXPECT_TRUE(
        world().log().Has(LogLevel::Error, "UserDataMgr.AddIngameItemCount: no counter for item type 0"));
    EXPECT_EQ(mgr->IngameItemSlot, (Slots{-1, -1})) << "refused before the counters exist";

    mgr->LoadLocalData();
    EXPECT_EQ(mgr->IngameItemCount, (std::map<uint8_t, int32_t>{{0, 0}, {1, 0}}));
    EXPECT_EQ(mgr->SaveIngameItemCount, (std::map<uint8_t, int32_t>{{0, 0}, {1, 0}}));

    mgr->LoadLocalData(); // once per run: the counters stay as they are
    EXPECT_TRUE(world().log().Has(
        LogLevel::Error, "UserDataMgr.LoadLocalData: the item counters exist already; it runs once per run"));
    // The refused second load leaves both counters in place.
    EXPECT_EQ(mgr->IngameItemCount.size(), 2u);
}

TEST_F(ProfileTest, PickupsFillTheSlotsAndUsesEmptyThem) {
    UserDataMgr* mgr = Load();
    // Two Shield pickups: both slots hold a Shield, the count is 2.
    mgr->AddIngameItemCount(kShield, 1, false);
    mgr->AddIngameItemCount(kShield, 1, false);
    EXPECT_EQ(mgr->IngameItemSlot, (Slots{kShield, kShield}));
    EXPECT_EQ(mgr->GetIngameItemCount(kShield), 2);
    EXPECT_EQ(mgr->GetTotalItemCount(), 2);

    // The HUD uses slot 0: it empties the slot and takes one item.
    mgr->IngameItemSlot[0] = -1;
    // Taking an item lowers the count but leaves the slots alone, so the caller has to empty the
    // slot it used, as the line above does. The Shield in slot 1 stays.
    mgr->RemoveIngameItemCount(kShield, 1);
    EXPECT_EQ(mgr->IngameItemSlot, (Slots{-1, kShield}));
    EXPECT_EQ(mgr->GetIngameItemCount(kShield), 1);
    EXPECT_FALSE(store->HasKey("UserData")) << "taking from the match tier saves nothing";

    // The next pickup goes into the free slot 0; with both taken a third changes no slot.
    mgr->AddIngameItemCount(kFastMove, 1, false);
    EXPECT_EQ(mgr->IngameItemSlot, (Slots{kFastMove, kShield}));
    // Slots and counts can differ: the second FastMove is counted although no slot is free for it.
    // The total is then 1 Shield + 2 FastMove = 3.
    mgr->AddIngameItemCount(kFastMove, 1, false);
    EXPECT_EQ(mgr->IngameItemSlot, (Slots{kFastMove, kShield}));
    EXPECT_EQ(mgr->GetIngameItemCount(kFastMove), 2);
    EXPECT_EQ(mgr->GetTotalItemCount(), 3);
}

TEST_F(ProfileTest, CountsNeverGoBelowZero) {
    UserDataMgr* mgr = Load();
    mgr->AddIngameItemCount(kFastMove, 2, false);
    // The first add put FastMove into slot 0. Clearing the slots by hand gives the negative add a
    // free slot to claim.
    mgr->IngameItemSlot = {-1, -1};
    // 2 - 5 would be -3, and the count stops at 0.
    mgr->AddIngameItemCount(kFastMove, -5, false);
    EXPECT_EQ(mgr->GetIngameItemCount(kFastMove), 0);
    EXPECT_EQ(mgr->IngameItemSlot, (Slots{kFastMove, -1})) << "a negative add still claims a free slot";

    // The last argument selects the carried tier, which has the same lower bound: 0 - 4 stays 0.
    mgr->AddIngameItemCount(kShield, -4, true);
    EXPECT_EQ(mgr->SaveIngameItemCount[kShield], 0);
    // This is the largest value the counter can hold, so adding 5 more would overflow a signed
    // integer, which is undefined in C++.
    mgr->AddIngameItemCount(kShield, 2147483647, false);
    mgr->AddIngameItemCount(kShield, 5, false);
    EXPECT_EQ(mgr->IngameItemCount[kShield], 2147483647) << "saturates instead of wrapping";
}

// Carried items are counted apart from those picked up in the match. They reach the slots at
// IngameStart and are used once the match count of their type is empty.
TEST_F(ProfileTest, TheCarriedTier) {
    UserDataMgr* mgr = Load();
    mgr->AddIngameItemCount(kFastMove, 2, true);
    EXPECT_EQ(mgr->SaveIngameItemCnt, 2);
    EXPECT_EQ(mgr->IngameItemSlot, (Slots{-1, -1})) << "carried items take no slot when added";
    EXPECT_EQ(mgr->GetIngameItemCount(kFastMove), 2);

    // The match start puts carried types into the slots, type 0 first.
    mgr->IngameStart();
    EXPECT_EQ(mgr->IngameItemSlot, (Slots{kFastMove, -1}));
    mgr->AddIngameItemCount(kShield, 1, true);
    // The slots are cleared so that the second start fills them from nothing. FastMove was added
    // first, yet Shield takes slot 0, so the order follows the type number and not the order of
    // adding.
    mgr->IngameItemSlot = {-1, -1};
    mgr->IngameStart();
    EXPECT_EQ(mgr->IngameItemSlot, (Slots{kShield, kFastMove}));
    EXPECT_EQ(mgr->GetSaveIngameItemCount(), 3);

    // With the match tier of a type empty, a use takes from the carried tier and saves.
    mgr->MyUserDataInfo.Exp = 77;
    // Five are asked for and two are there, so the carried count ends at 0. The use saves the
    // whole profile, which is how the Exp of 77 set just before reaches the store without a call
    // to SaveLocalData.
    mgr->RemoveIngameItemCount(kFastMove, 5);
    EXPECT_EQ(mgr->SaveIngameItemCount[kFastMove], 0);
    EXPECT_EQ(mgr->GetIngameItemCount(kFastMove), 0);
    ASSERT_TRUE(store->HasKey("UserData"));
    EXPECT_EQ(UserDataInfo::FromJson(store->GetString("UserData"))->Exp, 77u);
    EXPECT_FALSE(store->HasPendingChanges());
}

TEST_F(ProfileTest, IngameResetClearsEverything) {
    UserDataMgr* mgr = Load();
    mgr->AddIngameItemCount(kShield, 1, false);
    mgr->AddIngameItemCount(kFastMove, 1, false);
    mgr->AddIngameItemCount(kFastMove, 3, true);
    mgr->IngameReset();
    EXPECT_EQ(mgr->GetTotalItemCount(), 0);
    EXPECT_EQ(mgr->IngameItemSlot, (Slots{-1, -1}));
    EXPECT_EQ(mgr->SaveIngameItemCnt, 0);
    // The reset sets the counters to 0 but keeps their entries. With the maps emptied, the next
    // pickup would be refused for lack of a counter.
    EXPECT_EQ(mgr->IngameItemCount, (std::map<uint8_t, int32_t>{{0, 0}, {1, 0}}));
    EXPECT_EQ(mgr->SaveIngameItemCount, (std::map<uint8_t, int32_t>{{0, 0}, {1, 0}}));
}

} // namespace
