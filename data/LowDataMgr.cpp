#include "data/LowDataMgr.h"

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Ref.h"

#include <algorithm>

void LowDataMgr::LoadData() {
    _English_IDLowData.LoadLowData();
    _DuskvaleTableLowData.LoadLowData();
}

namespace {
// The walk every rank question makes: the index of the first row whose threshold lies above
// `exp` (the row count when none does). The rows before it have been reached.
size_t FirstUnreachedRank(const std::vector<DuskvaleTableLowData::ExpInfo>& rows, uint32_t exp) {
    size_t i = 0;
    while (i < rows.size() && rows[i].exp() <= exp) {
        ++i;
    }
    return i;
}
} // namespace

uint32_t LowDataMgr::GetRank(uint32_t exp) const {
    const auto& rows = _DuskvaleTableLowData.ExpInfoList;
    const size_t unreached = FirstUnreachedRank(rows, exp);
    return unreached > 0 ? rows[unreached - 1].level : 1;
}

uint32_t LowDataMgr::GetAddUnit(uint32_t exp) const {
    const auto& rows = _DuskvaleTableLowData.ExpInfoList;
    const size_t unreached = FirstUnreachedRank(rows, exp);
    return unreached > 0 ? rows[unreached - 1].addunit() : 0;
}

float LowDataMgr::GetNowRankPer(uint32_t exp) const {
    const auto& rows = _DuskvaleTableLowData.ExpInfoList;
    const size_t unreached = FirstUnreachedRank(rows, exp);
    const float prev = unreached > 0 ? static_cast<float>(rows[unreached - 1].exp()) : 0.0f;
    // Past the last rank there is no next threshold: 0 stands in, and the result is zero or
    // negative.
    const float next = unreached < rows.size() ? static_cast<float>(rows[unreached].exp()) : 0.0f;
    if (next == prev) {
        return 0.0f; // nothing to divide by (an empty table, or a single row at 0)
    }
    return (static_cast<float>(exp) - prev) / (next - prev);
}

DuskvaleTableLowData::CostumeInfo* LowDataMgr::GetCostumeInfo(uint32_t idx) {
    for (auto& row : _DuskvaleTableLowData.CostumeInfoList) {
        if (row.id == idx) {
            return &row;
        }
    }
    return nullptr;
}

void LowDataMgr::GetRandomNames(uint32_t count, NamesCallback CB) {
    StartRoutine(GetRandomNameUpdate(count, std::move(CB)), "GetRandomNameUpdate");
}

namespace {
// Distinct names among the rows the draw can take (all but the last).
size_t CountDrawableNames(const std::vector<English_IDLowData::IDInfo>& rows) {
    std::vector<const std::string*> seen;
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        const std::string& name = rows[i].name;
        if (std::none_of(seen.begin(), seen.end(), [&](const std::string* s) { return *s == name; })) {
            seen.push_back(&name);
        }
    }
    return seen.size();
}
} // namespace

dv::Routine LowDataMgr::GetRandomNameUpdate(uint32_t count, NamesCallback CB) {
    // The routine may be started on another component; it ends quietly if the manager is gone.
    dv::Ref<LowDataMgr> self(this);
    std::vector<std::string> names;
    const size_t drawable = CountDrawableNames(_English_IDLowData.IDInfoList);
    names.reserve(std::min<size_t>(count, drawable + 1));
    while (true) {
        if (!self) {
            co_return;
        }
        if (names.size() >= count) {
            if (CB) {
                CB(std::move(names));
            }
            co_return;
        }
        const auto& rows = self->_English_IDLowData.IDInfoList;
        if (names.size() >= drawable || rows.size() < 2) {
            dv::Log::Error("LowDataMgr.GetRandomNames: " + std::to_string(count) + " names asked for, but " +
                           std::string(English_IDLowData::kTablePath) + " has only " +
                           std::to_string(drawable) + " distinct names to draw from; repeating names");
            const size_t have = names.size();
            while (names.size() < count) {
                names.push_back(have == 0 ? std::string() : names[names.size() % have]);
            }
        } else {
            // Upper bound excluded: the last row is never drawn.
            const int index = dv::Random::Range(0, static_cast<int>(rows.size() - 1));
            const std::string& name = rows[static_cast<size_t>(index)].name;
            if (std::find(names.begin(), names.end(), name) == names.end()) {
                names.push_back(name);
            }
        }
        co_await dv::NextFrame();
    }
}
