/*
 * Turns the records of a run into text: an indented JSON report for a file, a progress line for
 * one match and a two-line summary of the run. Nothing here changes the records. The JSON is built
 * from the inside out, with user and ranking objects nested in matches and matches in the root,
 * and is complete in memory before a file is opened. Game times are rounded for the report, while
 * wall-clock times go in as measured.
 */
#include "app/duskvale/MatchReport.h"

#include "platform/assets/Json.h"
#include "platform/core/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <system_error>

namespace duskvale {

namespace {

using dv::OrderedJson;

// Game-time figures to the microsecond: short, and the same text for the same value.
double Micro(double seconds) {
    const double r = std::round(seconds * 1e6) / 1e6;
    // Negative zero compares equal to 0.0, so a tiny negative such as -0.0000001, which rounds to
    // -0.0, is written without a minus sign.
    return r == 0.0 ? 0.0 : r;
}

std::string PlaceText(uint32_t place) {
    switch (place) {
    case 1:
        return "1st";
    case 2:
        return "2nd";
    case 3:
        return "3rd";
    default:
        return std::to_string(place) + "th";
    }
}

// The asterisk in the format takes its precision from `decimals`, so Fixed(2.5, 2) gives "2.50".
// Text longer than the buffer would be cut, not overrun.
std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

OrderedJson UserJson(const UserRecord& u) {
    return OrderedJson{{"exp_before", u.expBefore},
                       {"exp_after", u.expAfter},
                       {"rank_before", u.rankBefore},
                       {"rank_after", u.rankAfter},
                       {"rank_up", u.rankUp},
                       {"play_count", u.playCount},
                       {"best_crowd_before", u.bestCrowdBefore},
                       {"best_crowd_after", u.bestCrowdAfter},
                       {"costume", u.costume}};
}

OrderedJson MatchJson(const MatchRecord& m) {
    // Made an array explicitly, so a match without leaders still reports an empty list instead of
    // null.
    OrderedJson ranking = OrderedJson::array();
    for (const LeaderRecord& l : m.ranking) {
        ranking.push_back(OrderedJson{{"place", l.place},
                                      {"team", l.team},
                                      {"name", l.name},
                                      {"model", l.model},
                                      {"crowd", l.crowd},
                                      {"kills", l.kills}});
    }
    return OrderedJson{{"index", m.index},
                       {"ending", EndingName(m.ending)},
                       {"frames", m.frames},
                       {"match_seconds", Micro(m.matchSeconds)},
                       {"civilians", m.civilians},
                       {"user", UserJson(m.user)},
                       {"ranking", ranking},
                       {"recruited", m.recruited},
                       {"taken", m.taken},
                       {"absorbed_leaders", m.absorbedLeaders},
                       {"boxes_picked", m.boxesPicked},
                       {"items_used", m.itemsUsed}};
}

} // namespace

// The user's row is the first one with team 0. The pointer leads into `ranking`, so it is valid
// only while that list is unchanged; null means there is no such row.
const LeaderRecord* MatchRecord::UserRow() const {
    for (const LeaderRecord& l : ranking) {
        if (l.team == 0) {
            return &l;
        }
    }
    return nullptr;
}

// These words appear in both the JSON and the progress line, so changing one changes the report's
// format.
const char* EndingName(MatchEnding ending) {
    return ending == MatchEnding::Absorbed ? "absorbed" : "timeout";
}

// Keys come out in the order they are added here. A run without a fixed frame time gets a null
// "fixed_dt", so the key is present either way. Bytes that are not valid UTF-8 are replaced when
// the text is made, so a damaged name does not make the report throw.
std::string ReportJson(const RunReport& report) {
    OrderedJson matches = OrderedJson::array();
    for (const MatchRecord& m : report.matches) {
        matches.push_back(MatchJson(m));
    }
    OrderedJson root;
    root["seed"] = report.seed;
    root["fixed_dt"] = report.fixedDt ? OrderedJson(*report.fixedDt) : OrderedJson(nullptr);
    root["startup"] = OrderedJson{{"ready_frame", report.startup.readyFrame},
                                  {"ready_seconds", Micro(report.startup.readySeconds)},
                                  {"ready_wall_seconds", report.startup.readyWallSeconds}};
    root["matches"] = matches;
    root["simulated_seconds"] = Micro(report.simulatedSeconds);
    root["wall_seconds"] = report.wallSeconds;
    // Names are UTF-8 already (Korean nicknames among them); keep them as they are.
    return root.dump(2, ' ', false, OrderedJson::error_handler_t::replace) + "\n";
}

// Writes to a neighbouring file first and renames it at the end: "run.json" is built as
// "run.json.part". A failed write therefore leaves an earlier report at `path` as it was. Folders
// are not created, so a missing one fails at the opening step. The stream lives in its own block
// so that it is closed before the rename.
bool WriteReport(const std::filesystem::path& path, const RunReport& report) {
    const std::string text = ReportJson(report);
    std::filesystem::path temp = path;
    temp += ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            dv::Log::Error("report: cannot write " + temp.string() + "; no report was saved");
            return false;
        }
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Pushes buffered bytes out now, so that an error such as a full disk shows in the check
        // below.
        out.flush();
        if (!out) {
            dv::Log::Error("report: writing " + temp.string() + " failed; no report was saved");
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temp, path, error);
    if (error) {
        // Logged before the removal, which reuses `error` and would overwrite the reason.
        dv::Log::Error("report: cannot move the report to " + path.string() + " (" + error.message() + ")");
        std::filesystem::remove(temp, error);
        return false;
    }
    dv::Log::Info("report: wrote " + path.string());
    return true;
}

// Uses no figure from after the award, so a match that has just ended can be shown already. An
// example is "match 2/5: timeout, place 1 of 8, crowd 84, 60.25 s"; without a user row the place
// and crowd are left out.
std::string ProgressLine(const MatchRecord& match, int matchCount) {
    std::string line = "match " + std::to_string(match.index) + "/" + std::to_string(matchCount) + ": " +
                       EndingName(match.ending);
    if (const LeaderRecord* me = match.UserRow()) {
        line += ", place " + std::to_string(me->place) + " of " + std::to_string(match.ranking.size()) +
                ", crowd " + std::to_string(me->crowd);
    }
    line += ", " + Fixed(match.matchSeconds, 2) + " s";
    return line;
}

std::string SummaryLines(const RunReport& report) {
    int timeouts = 0;
    int absorbed = 0;
    int wins = 0;
    uint32_t bestCrowd = 0;
    // Places start at 1, so 0 stands for "no place yet".
    uint32_t bestPlace = 0;
    for (const MatchRecord& m : report.matches) {
        (m.ending == MatchEnding::Timeout ? timeouts : absorbed) += 1;
        if (const LeaderRecord* me = m.UserRow()) {
            bestCrowd = std::max(bestCrowd, me->crowd);
            // Wins and the best place come from timeouts alone, while the best crowd also counts
            // absorbed matches. A timeout in place 2 with crowd 40 and an absorbed match with
            // crowd 55 give no wins, best place 2nd and best crowd 55.
            if (m.ending == MatchEnding::Timeout) {
                wins += me->place == 1 ? 1 : 0;
                bestPlace = bestPlace == 0 ? me->place : std::min(bestPlace, me->place);
            }
        }
    }
    std::string first = "autoplay: " + std::to_string(report.matches.size()) + " matches (" +
                        std::to_string(timeouts) + " timeout, " + std::to_string(absorbed) +
                        " absorbed), 1st place " + std::to_string(wins) + (wins == 1 ? " time" : " times");
    if (bestPlace != 0) {
        first += ", best place " + PlaceText(bestPlace);
    }
    first += ", best crowd " + std::to_string(bestCrowd);
    // Game seconds per wall second: 600 s played in 20 s prints as "30.0x". With no measured wall
    // time it is 0 and nothing is divided.
    const double ratio = report.wallSeconds > 0.0 ? report.simulatedSeconds / report.wallSeconds : 0.0;
    std::string second = "autoplay: " + Fixed(report.simulatedSeconds, 1) + " s of game time in " +
                         Fixed(report.wallSeconds, 1) + " s (" + Fixed(ratio, 1) +
                         "x), first ready screen after " + Fixed(report.startup.readySeconds, 2) + " s";
    return first + "\n" + second + "\n";
}

} // namespace duskvale
