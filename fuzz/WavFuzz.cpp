// WAV sounds through the reader the clip loader uses.
#include "platform/audio/WavReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    dv::DecodeWav(std::string_view(reinterpret_cast<const char*>(data), size), error);
    return 0;
}
