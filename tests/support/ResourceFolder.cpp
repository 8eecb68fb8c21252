/*
 * Swaps the resource layer's root for a temporary folder and resets that layer after each file
 * change. Each object restores the root it found, so nested ones must end in reverse order.
 */
#include "tests/support/ResourceFolder.h"

#include "platform/assets/Resources.h"

#include <fstream>

namespace dvtest {

ResourceFolder::ResourceFolder() : m_previousRoot(dv::Resources::Root()) { dv::Resources::SetRoot(m_dir.Path()); }

ResourceFolder::~ResourceFolder() { dv::Resources::SetRoot(m_previousRoot); }

void ResourceFolder::Write(std::string_view relativePath, std::string_view text) {
    std::filesystem::path file = m_dir.Path() / relativePath;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the text to disk before the reset, so a rescan cannot meet a half-written
    // file.
    out.close();
    dv::Resources::Reset();
}

void ResourceFolder::Remove(std::string_view relativePath) {
    std::error_code ec;
    std::filesystem::remove(m_dir.Path() / relativePath, ec);
    dv::Resources::Reset();
}

} // namespace dvtest
