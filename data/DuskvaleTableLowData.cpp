/*
 * Turns each table row into one record through a callback given to TypedRowReader::ReadRows, and
 * appends the record only once all its columns have been read.
 */
#include "data/DuskvaleTableLowData.h"

#include "data/TypedRowReader.h"

void DuskvaleTableLowData::LoadLowData() {
    LoadExpTable();
    LoadCostumeTable();
}

void DuskvaleTableLowData::LoadExpTable() {
    TypedRowReader::ReadRows(kExpTablePath, [this](TypedRowReader& row) {
        ExpInfo info;
        // exp() and addunit() return copies, so Read needs locals to write into.
        uint32_t exp = 0;
        uint32_t addunit = 0;
        if (!row.Read("level_ui", info.level) || !row.Read("exp_ui", exp) ||
            !row.Read("addunit_ui", addunit)) {
            return false;
        }
        info.exp(exp);
        info.addunit(addunit);
        ExpInfoList.push_back(info);
        return true;
    });
}

void DuskvaleTableLowData::LoadCostumeTable() {
    TypedRowReader::ReadRows(kCostumeTablePath, [this](TypedRowReader& row) {
        CostumeInfo info;
        uint32_t needLv = 0;
        // The chain stops at the first column that fails, so a half-filled record never reaches
        // the list.
        if (!row.Read("id_ui", info.id) || !row.Read("needLv_ui", needLv) || !row.Read("icon_c", info.icon) ||
            !row.Read("model_c", info.model)) {
            return false;
        }
        info.needLv(needLv);
        CostumeInfoList.push_back(std::move(info));
        return true;
    });
}
