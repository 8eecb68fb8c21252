// Helpers shared by the data tests.
#pragma once

#include "platform/assets/Resources.h"
#include "tests/support/TestWorld.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace datatest {

// Points the resource folder at an empty temporary folder for the fixture's lifetime, so a test
// can write broken or missing tables. The previous folder comes back afterwards.
class TempResources {
public:
    TempResources() : m_previous(dv::Resources::Root()) { dv::Resources::SetRoot(m_dir.Path()); }
    ~TempResources() { dv::Resources::SetRoot(m_previous); }
    TempResources(const TempResources&) = delete;
    TempResources& operator=(const TempResources&) = delete;

    // Writes `text` as the resource `path` ("LowData/DuskvaleTable_Exp" -> .../DuskvaleTable_Exp.json).
    void Write(std::string_view path, std::string_view text) {
        const std::filesystem::path file = m_dir.Path() / (std::string(path) + ".json");
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        dv::Resources::Reset();
    }

private:
    dvtest::TempDir m_dir;
    std::filesystem::path m_previous;
};

// Uses the tables shipped in the source tree, whatever DUSKVALE_RESOURCES says.
class ShippedResources {
public:
    ShippedResources() : m_previous(dv::Resources::Root()) {
        dv::Resources::SetRoot(DV_DEFAULT_RESOURCES_DIR);
    }
    ~ShippedResources() { dv::Resources::SetRoot(m_previous); }
    ShippedResources(const ShippedResources&) = delete;
    ShippedResources& operator=(const ShippedResources&) = delete;

private:
    std::filesystem::path m_previous;
};

} // namespace datatest
