// Ogg Vorbis, decoded with libvorbisfile (the reference decoder, which upstream fuzzes without
// pause), mono or stereo, as signed 16-bit PCM.
//
//     std::string error;
//     std::optional<dv::PcmData> pcm = dv::DecodeVorbis(bytes, error);   // the whole file
//
//     auto stream = dv::VorbisStream::OpenFile(path, error);             // a piece at a time
//     while ((got = stream->Read(buffer, frames)) > 0) { ... }
//
// Limits, checked before anything is decoded and again while decoding: at most
// VorbisStream::kMaxFileBytes of file, mono or stereo, 1 .. PcmData::kMaxSampleRate frames a
// second, at most PcmData::kMaxSeconds long. A stream that breaks them, is not Vorbis, changes
// its format between chained sections, or breaks off with a decoder error is refused with a
// short reason in `error`; holes (lost pages) are skipped. A stream cut off after its headers
// decodes up to the last whole packet that is there.
#pragma once

#include "platform/audio/AudioClip.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace dv {

// The whole of `bytes`, decoded; nullopt with the reason in `error`.
std::optional<PcmData> DecodeVorbis(std::string_view bytes, std::string& error);

class VorbisStream {
public:
    // Sixty-four megabytes of Vorbis is hours of sound; anything larger is not a game file.
    static constexpr int64_t kMaxFileBytes = 64ll << 20;

    // Reads from memory the caller keeps alive (and unchanged) while the stream lives.
    static std::unique_ptr<VorbisStream> OpenMemory(std::string_view bytes, std::string& error);
    // Reads from the file as it goes; only the decoder's own state is held in memory.
    static std::unique_ptr<VorbisStream> OpenFile(const std::filesystem::path& file, std::string& error);

    ~VorbisStream();
    VorbisStream(const VorbisStream&) = delete;
    VorbisStream& operator=(const VorbisStream&) = delete;

    int Channels() const { return m_channels; }
    int SampleRate() const { return m_sampleRate; }
    // Frames the file says it holds (from its last page); a cut-off file ends sooner.
    int64_t FrameCount() const { return m_frames; }

    // Decodes up to `frames` frames into `out` (interleaved, room for frames * Channels()).
    // The number of frames written; 0 at the end; -1 when the stream breaks off (`Error()`
    // says why, and every later call returns -1).
    int Read(int16_t* out, int frames);
    // Back to the first frame (for looping). False, with Error() set, when that fails.
    bool Rewind();
    const std::string& Error() const { return m_error; }

private:
    struct Source;
    VorbisStream();
    bool Open(std::string& error);

    std::unique_ptr<Source> m_source;
    int m_channels = 0;
    int m_sampleRate = 0;
    int64_t m_frames = 0;
    int64_t m_decoded = 0; // frames read since the last rewind, against the length cap
    std::string m_error;
};

} // namespace dv
