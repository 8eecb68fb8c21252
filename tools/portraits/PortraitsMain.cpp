// portraits: renders every costume model with the game's renderer into the pictures the UI atlas
// takes for its costume icons (README.md).
#include "platform/assets/Json.h"
#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "tools/portraits/PortraitStudio.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr const char* kCostumeTable = "LowData/DuskvaleTable_Costume";

int Usage() {
    std::fprintf(stderr, "usage: portraitgen --out <folder> [--only <icon name>]\n");
    return 2;
}

struct Costume {
    std::string icon;  // "Costume_icon_07": the picture's file name without ".png"
    std::string model; // "TT_zombie_C_07"
};

// Costume id → icon and model, from the costume table. Rows whose names could reach outside the
// output folder or the model folder are refused with a line each.
bool ReadCostumes(std::map<int, Costume>& costumes) {
    // A missing or unparsable table returns false with the map still empty. A bad row also makes
    // the result false, but the good rows are kept, so the caller has to look at both.
    const auto* table = dv::Resources::Load<dv::TextAsset>(kCostumeTable);
    if (table == nullptr) {
        std::fprintf(stderr, "portraits: no costume table %s\n", kCostumeTable);
        return false;
    }
    const std::optional<dv::Json> rows = dv::ParseJson(table->Text(), kCostumeTable);
    if (!rows || !rows->is_array()) {
        std::fprintf(stderr, "portraits: %s is not a list of rows\n", kCostumeTable);
        return false;
    }
    // regex_match tests the whole string, so a slash or a dot anywhere refuses the name, and so
    // does a single digit as in "Costume_icon_7".
    static const std::regex iconName("Costume_icon_[0-9]{2}");
    static const std::regex modelName("[A-Za-z0-9_]+");
    bool ok = true;
    for (const dv::Json& row : *rows) {
        // Null when the row is not an object or lacks the key. The test below checks each pointer
        // before using it, and each type before the get calls, so the order of its terms matters.
        const dv::Json* id = row.is_object() && row.contains("id_ui") ? &row["id_ui"] : nullptr;
        const dv::Json* icon = row.is_object() && row.contains("icon_c") ? &row["icon_c"] : nullptr;
        const dv::Json* model = row.is_object() && row.contains("model_c") ? &row["model_c"] : nullptr;
        if (id == nullptr || !id->is_number_integer() || icon == nullptr || !icon->is_string() ||
            model == nullptr || !model->is_string() ||
            !std::regex_match(icon->get<std::string>(), iconName) ||
            !std::regex_match(model->get<std::string>(), modelName)) {
            std::fprintf(stderr, "portraits: %s: unusable row %s\n", kCostumeTable, row.dump().c_str());
            ok = false;
            continue;
        }
        // A repeated id replaces the earlier row. The map also fixes the order of the shots:
        // ascending id, whatever the order in the table.
        costumes[id->get<int>()] = {icon->get<std::string>(), model->get<std::string>()};
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    std::optional<fs::path> out;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A flag given last without its value fails this test and ends in the usage message. A
        // repeated flag keeps its last value.
        if (arg == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (arg == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else {
            return Usage();
        }
    }
    if (!out) {
        return Usage();
    }
    std::error_code ec;
    // With an error_code this reports failure instead of throwing, and a folder that already
    // exists is not an error.
    fs::create_directories(*out, ec);
    if (ec) {
        std::fprintf(stderr, "portraits: cannot make %s: %s\n", out->string().c_str(), ec.message().c_str());
        return 1;
    }

    std::map<int, Costume> costumes;
    bool ok = ReadCostumes(costumes);
    // Unusable rows alone do not stop the run; they only turn the final exit code to 1. With no
    // costume left there is no point in starting the renderer.
    if (costumes.empty()) {
        return 1;
    }

    std::string why;
    // One studio serves all the shots, so the context and the renderer are set up once.
    auto studio = portraits::PortraitStudio::Open(&why);
    if (studio == nullptr) {
        std::fprintf(stderr, "portraits: no offscreen renderer: %s\n", why.c_str());
        return 1;
    }
    int written = 0;
    for (const auto& [id, costume] : costumes) {
        if (!only.empty() && costume.icon != only) {
            continue;
        }
        const std::optional<dv::Image> picture = studio->Shoot("Model/" + costume.model, &why);
        if (!picture) {
            std::fprintf(stderr, "portraits: costume %d: %s\n", id, why.c_str());
            ok = false;
            continue;
        }
        const fs::path file = *out / (costume.icon + ".png");
        // Written beside the old file and renamed over it, so a failed run leaves no torn picture.
        const fs::path temporary = *out / (costume.icon + ".png.tmp");
        // The rename runs only after a successful WritePng. The comma then yields ec, which is
        // true when the rename failed, so either failure enters this branch.
        if (!picture->WritePng(temporary) || (fs::rename(temporary, file, ec), ec)) {
            std::fprintf(stderr, "portraits: cannot write %s\n", file.string().c_str());
            // Reuses ec only to keep this from throwing; its result is ignored, as the temporary
            // file may not exist.
            fs::remove(temporary, ec);
            ok = false;
            continue;
        }
        std::printf("portraits: %s from %s\n", file.string().c_str(), costume.model.c_str());
        ++written;
    }
    if (!only.empty() && written == 0) {
        std::fprintf(stderr, "portraits: no costume has the icon %s\n", only.c_str());
        return 2;
    }
    // A costume that failed does not undo the others: their pictures stay written although the
    // exit code is 1.
    return ok ? 0 : 1;
}
