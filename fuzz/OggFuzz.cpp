// Ogg Vorbis sounds through the public decoder entry point the clip loader uses; whichever
// decoder sits behind DecodeVorbis is what gets fuzzed.
#include "platform/audio/VorbisReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    dv::DecodeVorbis(std::string_view(reinterpret_cast<const char*>(data), size), error);
    return 0;
}
