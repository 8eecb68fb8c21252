// The record of an autoplay run: what each match did, in the form other programs read.
//
// The report is one UTF-8 JSON object, members in this order:
//
//   {"seed": S, "fixed_dt": SEC or null,
//    "startup": {"ready_frame": F, "ready_seconds": T, "ready_wall_seconds": R},
//    "matches": [M, ...], "simulated_seconds": X, "wall_seconds": W}
//
// and each match M:
//
//   {"index": i, "ending": "timeout" | "absorbed", "frames": N, "match_seconds": x,
//    "civilians": n,
//    "user": {"exp_before", "exp_after", "rank_before", "rank_after", "rank_up", "play_count",
//             "best_crowd_before", "best_crowd_after", "costume"},
//    "ranking": [{"place", "team", "name", "model", "crowd", "kills"}, ... 8 leaders],
//    "recruited", "taken", "absorbed_leaders", "boxes_picked", "items_used"}
//
// Only "wall_seconds" and "ready_wall_seconds" depend on the machine: two runs with the same
// seed and fixed frame time write the same report apart from those two. Game-time figures are
// written with their float value rounded to microseconds, so they print short and the same on
// every run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace duskvale {

enum class MatchEnding : uint8_t { Timeout, Absorbed };

// The user's profile around one match.
struct UserRecord {
    uint32_t expBefore = 0;
    uint32_t expAfter = 0;
    uint32_t rankBefore = 0;
    uint32_t rankAfter = 0;
    bool rankUp = false;
    int32_t playCount = 0; // after the match's start counted it
    uint32_t bestCrowdBefore = 0;
    uint32_t bestCrowdAfter = 0;
    uint32_t costume = 0; // the costume id the user's leader wore
};

// One leader at the end of a match.
struct LeaderRecord {
    uint32_t place = 0; // from 1
    uint32_t team = 0;
    std::string name;
    std::string model;
    uint32_t crowd = 0;
    int32_t kills = 0;
};

struct MatchRecord {
    int index = 0; // from 1
    MatchEnding ending = MatchEnding::Timeout;
    uint64_t frames = 0;       // frames from the match's start to its end
    double matchSeconds = 0.0; // game time from the match's start to its end
    uint32_t civilians = 0;    // civilian records the spawners own (on the street or waiting)
    UserRecord user;
    std::vector<LeaderRecord> ranking; // all leaders, best first
    // The user's side during the match.
    int32_t recruited = 0;       // civilians the user's crowd recruited
    int32_t taken = 0;           // members the user's crowd took from rival crowds
    int32_t absorbedLeaders = 0; // rival leaders the user's crowd absorbed
    int32_t boxesPicked = 0;     // item boxes the user's leader picked up
    int32_t itemsUsed = 0;       // items the user used

    // The user's row of the ranking; nullptr when the ranking holds none.
    const LeaderRecord* UserRow() const;
};

struct StartupRecord {
    uint64_t readyFrame = 0;       // the frame on which the first ready screen was up
    double readySeconds = 0.0;     // game time from launch to then
    double readyWallSeconds = 0.0; // wall time from launch to then
};

struct RunReport {
    uint64_t seed = 0;
    std::optional<double> fixedDt;
    StartupRecord startup;
    std::vector<MatchRecord> matches;
    double simulatedSeconds = 0.0;
    double wallSeconds = 0.0;
};

const char* EndingName(MatchEnding ending);

// The report as JSON text (two-space indentation, a final newline).
std::string ReportJson(const RunReport& report);

// Writes the report to `path` through a file beside it that is renamed over it, so a reader
// never sees half a report. False (logged) when the file cannot be written.
bool WriteReport(const std::filesystem::path& path, const RunReport& report);

// The line printed when a match ends:
//   "match 3/10: timeout, place 2 of 8, crowd 41, 120.00 s"
std::string ProgressLine(const MatchRecord& match, int matchCount);

// The closing summary of a run, a few lines:
//   "autoplay: 10 matches (7 timeout, 3 absorbed), 1st place 2 times, best crowd 88"
//   "autoplay: 1204.3 s of game time in 9.8 s (122.9x), first ready screen after 1.52 s"
std::string SummaryLines(const RunReport& report);

} // namespace duskvale
