// The data tables and the questions the game asks of them.
//
// Owns one holder per table file, loads them once (LoadData, from the title screen's ready
// routine) and answers: the rank for an amount of experience, the extra starting crowd for it,
// the progress towards the next rank, a costume by id, and a batch of random rival nicknames.
// The lookups are linear scans over small lists, repeated on every call.
#pragma once

#include "data/DuskvaleTableLowData.h"
#include "data/English_IDLowData.h"
#include "foundation/Immortal.h"
#include "platform/core/Routine.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class LowDataMgr : public Immortal<LowDataMgr> {
public:
    using NamesCallback = std::function<void(std::vector<std::string>)>;

    // Created with the manager and never replaced.
    English_IDLowData _English_IDLowData;
    DuskvaleTableLowData _DuskvaleTableLowData;

    // Loads the nickname table, then the experience table, then the costume table. Appends to
    // the lists, so a second call would duplicate every row: call it once per run.
    void LoadData();

    // The `level` of the last row whose threshold `exp` has reached; 1 when no row has been
    // reached (an empty table, or a first row above `exp`).
    uint32_t GetRank(uint32_t exp) const;
    // The same walk giving the row's `addunit`; 0 when no row has been reached.
    uint32_t GetAddUnit(uint32_t exp) const;
    // (exp - current threshold) / (next threshold - current threshold): in [0, 1) inside the
    // table. At or past the last threshold it is zero or negative (the ready screen's bar clamps
    // it and shows empty); when the two thresholds are equal (an empty table) it is 0.
    float GetNowRankPer(uint32_t exp) const;
    // The first costume row with this id, or null. Valid until the tables are loaded again.
    DuskvaleTableLowData::CostumeInfo* GetCostumeInfo(uint32_t idx);

    // Starts GetRandomNameUpdate on this manager.
    void GetRandomNames(uint32_t count, NamesCallback CB);
    // Collects `count` distinct nicknames at one draw a frame and hands them to `CB` on the step
    // after the last one arrived (with no repeats: the callback of 9 names runs in the ninth
    // frame after the start). The draw never takes the table's last row. Returned unstarted.
    //
    // When the table has fewer distinct names outside its last row than asked for, the routine
    // logs an error, repeats the names it has (empty names when it has none) so `CB` still gets
    // `count` of them, and calls it on the next step instead of drawing forever.
    dv::Routine GetRandomNameUpdate(uint32_t count, NamesCallback CB);
};
