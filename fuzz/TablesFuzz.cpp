// The data tables: the same text as each of the three table files, loaded by the table
// manager, then every question the game asks of the tables.
#include "fuzz/FuzzWorld.h"

#include "data/LowDataMgr.h"
#include "platform/assets/Resources.h"

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

const char* const kTables[] = {English_IDLowData::kTablePath, DuskvaleTableLowData::kExpTablePath,
                               DuskvaleTableLowData::kCostumeTablePath};

const std::filesystem::path& Folder() {
    static const dvtest::TempDir dir;
    return dir.Path();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dvtest::TestWorld& world = dvfuzz::World();
    for (const char* table : kTables) {
        const std::filesystem::path file = Folder() / (std::string(table) + ".json");
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    dv::Resources::SetRoot(Folder());
    dv::Resources::Reset();
    LowDataMgr* mgr = LowDataMgr::instance();
    mgr->_English_IDLowData = English_IDLowData{};
    mgr->_DuskvaleTableLowData = DuskvaleTableLowData{};
    mgr->LoadData();
    for (uint32_t exp : {0u, 1u, 45u, 1000u, 4294967295u}) {
        mgr->GetRank(exp);
        mgr->GetAddUnit(exp);
        mgr->GetNowRankPer(exp);
        mgr->GetCostumeInfo(exp % 64);
    }
    // Shared, not on this stack: a batch still drawing when this input ends calls back later.
    auto named = std::make_shared<bool>(false);
    mgr->GetRandomNames(9, [named](std::vector<std::string> names) {
        *named = true;
        if (names.size() != 9) {
            dvfuzz::Fail("a batch of nicknames of another size than asked for");
        }
    });
    world.StepUntil([&] { return *named; }, 60);
    world.log().Clear();
    return 0;
}
