// The saved profile: read from its stored text, and what it writes back must read the same.
#include "fuzz/FuzzWorld.h"

#include "data/UserDataInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto profile = UserDataInfo::FromJson(dvfuzz::Text(data, size), &error);
    if (!profile) {
        return 0;
    }
    const std::string written = profile->ToJson();
    auto again = UserDataInfo::FromJson(written, &error);
    if (!again || again->ToJson() != written) {
        dvfuzz::Fail("a profile that does not read back as it was written");
    }
    return 0;
}
