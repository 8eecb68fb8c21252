// The nickname table: names for the rival leaders.
//
// The random draw never takes the last row (LowDataMgr::GetRandomNameUpdate), so the shipped
// table ends with a name no rival wears.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class English_IDLowData {
public:
    static constexpr const char* kTablePath = "LowData/English_ID_Sheet1";

    struct IDInfo {
        uint32_t id = 0;
        std::string name;
    };

    std::vector<IDInfo> IDInfoList;

    // Appends the table's rows. A broken table, or one without rows, logs an error; the rows
    // read before a fault are kept.
    void LoadLowData();
};
