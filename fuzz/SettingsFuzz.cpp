// The settings store opened on a damaged file: whatever the bytes, it opens (setting a bad file
// aside) or refuses with an error, reads, takes a write, flushes, and the write is there when
// the file is opened again.
#include "fuzz/FuzzWorld.h"

#include "platform/core/Log.h"
#include "platform/io/SettingsStore.h"

#include <filesystem>
#include <fstream>

namespace {

const std::filesystem::path& Folder() {
    static const dvtest::TempDir dir;
    return dir.Path();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (dv::Log::SetConsoleEnabled(false), true);
    (void)quiet;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(Folder(), ec)) {
        std::filesystem::remove_all(entry.path(), ec);
    }
    std::ofstream(Folder() / dv::SettingsStore::kFileName, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    {
        auto store = dv::SettingsStore::Open(Folder());
        if (store == nullptr) {
            return 0;
        }
        store->GetString("UserData");
        store->GetInt("Sound");
        store->GetFloat("Volume");
        store->SetString("UserData", "{\"Exp\":1}");
        if (!store->Flush()) {
            return 0;
        }
    }
    auto reopened = dv::SettingsStore::Open(Folder());
    if (reopened == nullptr || reopened->GetString("UserData") != "{\"Exp\":1}") {
        dvfuzz::Fail("a flushed write is missing after reopening");
    }
    return 0;
}
