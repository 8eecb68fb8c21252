// The cross-promotion index as it comes from the network: whatever the bytes, it reads as an
// index or is refused with a reason, and every cache name taken from it that passes the name
// check stays one plain file inside the cache folder.
#include "fuzz/FuzzWorld.h"

#include "platform/io/DataFolder.h"
#include "services/AuthInfo.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace {

void CheckName(const std::string& name) {
    if (!dv::IsPlainFileName(name)) {
        return;
    }
    const std::filesystem::path folder("CPI_Cache");
    const std::filesystem::path joined = (folder / name).lexically_normal();
    if (joined.parent_path() != folder || joined.filename() != name) {
        dvfuzz::Fail("a name that passed the check leaves the cache folder");
    }
}

void Walk(const std::optional<std::vector<AuthPackageInfo>>& packages) {
    if (!packages) {
        return;
    }
    for (const AuthPackageInfo& package : *packages) {
        if (!package.list) {
            continue;
        }
        for (const AuthPathInfo& path : *package.list) {
            CheckName(path.CacheName());
            CheckName(path.tex_name);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const std::optional<AuthInfo> index = AuthInfo::FromJson(text, &error);
    if (!index) {
        if (error.empty()) {
            dvfuzz::Fail("an index was refused without a reason");
        }
        return 0;
    }
    Walk(index->android);
    Walk(index->ios);
    return 0;
}
