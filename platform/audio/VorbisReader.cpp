#include "platform/audio/VorbisReader.h"

#include <climits>
#include <memory>

// The decoder itself comes compiled from libstb, which gets Debian's security fixes; only the
// declarations are taken from the header.
#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace dv {

namespace {

struct CloseVorbis {
    void operator()(stb_vorbis* v) const { stb_vorbis_close(v); }
};

} // namespace

std::optional<PcmData> DecodeVorbis(std::string_view bytes, std::string& error) {
    if (bytes.size() > static_cast<size_t>(INT_MAX)) {
        error = "file is too large";
        return std::nullopt;
    }
    int openError = 0;
    std::unique_ptr<stb_vorbis, CloseVorbis> vorbis(
        stb_vorbis_open_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                               static_cast<int>(bytes.size()), &openError, nullptr));
    if (!vorbis) {
        error = "not an Ogg Vorbis stream (decoder error " + std::to_string(openError) + ")";
        return std::nullopt;
    }
    stb_vorbis_info info = stb_vorbis_get_info(vorbis.get());
    if (info.channels < 1 || info.channels > PcmData::kMaxChannels) {
        error = std::to_string(info.channels) + " channels (only mono and stereo are played)";
        return std::nullopt;
    }
    if (info.sample_rate < 1 || info.sample_rate > static_cast<unsigned>(PcmData::kMaxSampleRate)) {
        error = "sample rate " + std::to_string(info.sample_rate) + " is out of range";
        return std::nullopt;
    }
    const int channels = info.channels;
    const int64_t maxFrames = static_cast<int64_t>(PcmData::kMaxSeconds * info.sample_rate);

    PcmData out;
    out.channels = channels;
    out.sampleRate = static_cast<int>(info.sample_rate);
    // The length from the last page is only a hint (a cut-off file ends early); decoding stops at
    // whatever comes first, the data or the cap.
    unsigned hinted = stb_vorbis_stream_length_in_samples(vorbis.get());
    if (hinted > 0 && static_cast<int64_t>(hinted) <= maxFrames) {
        out.samples.reserve(static_cast<size_t>(hinted) * channels);
    }
    constexpr int kChunkFrames = 4096;
    short chunk[kChunkFrames * PcmData::kMaxChannels];
    int64_t frames = 0;
    for (;;) {
        int got =
            stb_vorbis_get_samples_short_interleaved(vorbis.get(), channels, chunk, kChunkFrames * channels);
        if (got <= 0) {
            break;
        }
        frames += got;
        if (frames > maxFrames) {
            error = "longer than " + std::to_string(static_cast<int>(PcmData::kMaxSeconds)) + " seconds";
            return std::nullopt;
        }
        out.samples.insert(out.samples.end(), chunk, chunk + static_cast<size_t>(got) * channels);
    }
    if (frames == 0) {
        error = "no samples";
        return std::nullopt;
    }
    return out;
}

} // namespace dv
