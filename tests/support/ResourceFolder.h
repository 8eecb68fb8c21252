// A temporary resources/ folder for tests that need their own templates, scenes or tables.
//
//     dvtest::ResourceFolder res;
//     res.Write("UI/Panel.prefab", R"({"name": "Panel"})");
//     auto* tpl = dv::Resources::Load<dv::Template>("UI/Panel");
//
// While it exists the resource layer reads from it; the destructor points it back at the
// folder it used before.
#pragma once

#include "tests/support/TestWorld.h"

#include <filesystem>
#include <string_view>

namespace dvtest {

class ResourceFolder {
public:
    ResourceFolder();
    ~ResourceFolder();
    ResourceFolder(const ResourceFolder&) = delete;
    ResourceFolder& operator=(const ResourceFolder&) = delete;

    // Writes `relativePath` (with its extension) and makes the resource layer rescan.
    void Write(std::string_view relativePath, std::string_view text);
    void Remove(std::string_view relativePath);
    const std::filesystem::path& Path() const { return m_dir.Path(); }

private:
    TempDir m_dir;
    std::filesystem::path m_previousRoot;
};

} // namespace dvtest
