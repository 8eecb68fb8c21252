// The experience table and the costume table.
//
// Rows are records in file order. LoadLowData appends (it never clears), so it runs once per
// run; both tables are read-only afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class DuskvaleTableLowData {
public:
    static constexpr const char* kExpTablePath = "LowData/DuskvaleTable_Exp";
    static constexpr const char* kCostumeTablePath = "LowData/DuskvaleTable_Costume";

    // One rank. Rows are in ascending `exp`; the first is rank 1 at 0 experience.
    struct ExpInfo {
        uint32_t level = 0; // the rank reached at this row

        // Total experience at which this rank is reached.
        uint32_t exp() const { return _exp; }
        void exp(uint32_t value) { _exp = value; }
        // Extra crowd members a leader starts a match with at this rank.
        uint32_t addunit() const { return _addunit; }
        void addunit(uint32_t value) { _addunit = value; }

        uint32_t _exp = 0;
        uint32_t _addunit = 0;
    };

    // One costume. Table order is the order of the ready screen's costume list; id 0 is the
    // costume of a new profile.
    struct CostumeInfo {
        uint32_t id = 0;   // what the profile's SelectCostumeId and BuyCostumeIds hold
        std::string icon;  // sprite of the costume's picture in the UI atlas
        std::string model; // the character model is the resource "Model/" + model

        // Rank at which the costume unlocks.
        uint32_t needLv() const { return _needLv; }
        void needLv(uint32_t value) { _needLv = value; }

        uint32_t _needLv = 0;
    };

    std::vector<ExpInfo> ExpInfoList;
    std::vector<CostumeInfo> CostumeInfoList;

    // Appends the rows of both tables (experience first). A broken table logs an error and keeps
    // the rows read before the fault; the other table still loads.
    void LoadLowData();
    void LoadExpTable();
    void LoadCostumeTable();
};
