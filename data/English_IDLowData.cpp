/*
 * Appends one record per nickname row through a callback, then uses the returned result to report
 * an empty table.
 */
#include "data/English_IDLowData.h"

#include "data/TypedRowReader.h"
#include "platform/core/Log.h"

void English_IDLowData::LoadLowData() {
    const TypedRowReader::TableResult result =
        TypedRowReader::ReadRows(kTablePath, [this](TypedRowReader& row) {
            IDInfo info;
            if (!row.Read("id_ui", info.id) || !row.Read("name_c", info.name)) {
                return false;
            }
            IDInfoList.push_back(std::move(info));
            return true;
        });
    // Zero rows alone proves little, since a fault in the first row also leaves none.
    if (result.complete && result.rows == 0) {
        dv::Log::Error(std::string(kTablePath) + ": the nickname table has no rows");
    }
}
