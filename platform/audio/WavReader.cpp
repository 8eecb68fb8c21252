/*
 * Turns a RIFF WAVE file held in memory into 16-bit samples, or gives a short reason for refusing
 * it. DecodeWav walks the chunks once, has ReadFormat check the format chunk and merely notes
 * where the sound data lies. It converts after the walk, so those two chunks may come in either
 * order. Chunks of other kinds are skipped by their size.
 */
#include "platform/audio/WavReader.h"

#include <cstring>

namespace dv {

namespace {

uint16_t ReadU16(const unsigned char* p) {
    // Joined byte by byte, so neither alignment nor the machine's byte order matters: 0x44 0xAC
    // reads as 0xAC44, which is 44100.
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t ReadU32(const unsigned char* p) {
    // Each byte is widened before its shift, because a top byte of 0x80 or more shifted by 24
    // would not fit an int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// The tail shared by every WAVE_FORMAT_EXTENSIBLE sub-format GUID; the first two bytes are the
// plain format tag.
constexpr unsigned char kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                         0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

struct Format {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    int blockAlign = 0;
};

bool ReadFormat(const unsigned char* p, uint32_t size, Format& out, std::string& error) {
    if (size < 16) {
        error = "format chunk is too short";
        return false;
    }
    uint16_t tag = ReadU16(p);
    if (tag == kFormatExtensible) {
        // The 16-byte sub-format starts at offset 24 and so ends at 40. Its first two bytes
        // replace the tag, and the other 14 must match.
        if (size < 40 || std::memcmp(p + 26, kGuidTail, sizeof kGuidTail) != 0) {
            error = "extensible format chunk is malformed";
            return false;
        }
        tag = ReadU16(p + 24);
    }
    if (tag != kFormatPcm) {
        error = "format " + std::to_string(tag) + " is not plain PCM";
        return false;
    }
    out.channels = ReadU16(p + 2);
    uint32_t rate = ReadU32(p + 4);
    out.blockAlign = ReadU16(p + 12);
    out.bitsPerSample = ReadU16(p + 14);
    if (out.channels < 1 || out.channels > PcmData::kMaxChannels) {
        error = std::to_string(out.channels) + " channels (only mono and stereo are played)";
        return false;
    }
    if (rate < 1 || rate > static_cast<uint32_t>(PcmData::kMaxSampleRate)) {
        error = "sample rate " + std::to_string(rate) + " is out of range";
        return false;
    }
    out.sampleRate = static_cast<int>(rate);
    if (out.bitsPerSample != 8 && out.bitsPerSample != 16) {
        error = std::to_string(out.bitsPerSample) + "-bit samples (only 8 and 16 bits are read)";
        return false;
    }
    // For 16-bit stereo this must be 2 * 16 / 8 = 4. Past this check blockAlign is at least 1, so
    // DecodeWav can divide by it.
    if (out.blockAlign != out.channels * out.bitsPerSample / 8) {
        error = "block size " + std::to_string(out.blockAlign) + " does not match the format";
        return false;
    }
    return true;
}

} // namespace

std::optional<PcmData> DecodeWav(std::string_view bytes, std::string& error) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t fileSize = bytes.size();
    if (fileSize < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        error = "not a RIFF WAVE file";
        return std::nullopt;
    }
    // Writers that stream often leave the RIFF size at 0 or too large; the file's own end wins
    // then. A smaller RIFF size ends the scan early, ignoring whatever was appended after it.
    size_t end = fileSize;
    uint32_t riffSize = ReadU32(data + 4);
    // The RIFF size leaves out the first 8 bytes, so a size of 36 ends the scan at 44. The sum is
    // made in 64 bits, where 0xFFFFFFFF cannot wrap round to a small value.
    if (riffSize >= 4 && static_cast<uint64_t>(riffSize) + 8 < fileSize) {
        end = static_cast<size_t>(riffSize) + 8;
    }

    Format format;
    bool haveFormat = false;
    const unsigned char* pcm = nullptr;
    size_t pcmBytes = 0;
    size_t at = 12;
    while (at < end) {
        if (end - at < 8) {
            error = "chunk header is cut off";
            return std::nullopt;
        }
        const unsigned char* header = data + at;
        uint32_t size = ReadU32(header + 4);
        at += 8;
        // Compares with what is left instead of adding to `at`, which could overflow a 32-bit
        // size_t. `at` does not pass `end`, so the subtraction cannot wrap.
        if (size > end - at) {
            error = std::memcmp(header, "data", 4) == 0 ? "sound data is cut off"
                                                        : "chunk runs past the end of the file";
            return std::nullopt;
        }
        if (std::memcmp(header, "fmt ", 4) == 0) {
            if (haveFormat) {
                error = "more than one format chunk";
                return std::nullopt;
            }
            if (!ReadFormat(data + at, size, format, error)) {
                return std::nullopt;
            }
            haveFormat = true;
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (pcm != nullptr) {
                error = "more than one data chunk";
                return std::nullopt;
            }
            // An empty data chunk sets pcm too, so it is reported as having no samples and not as
            // missing.
            pcm = data + at;
            pcmBytes = size;
        }
        // Chunks are padded to an even size; a missing pad byte at the very end is tolerated.
        at += size;
        if ((size & 1u) != 0 && at < end) {
            ++at;
        }
    }
    if (!haveFormat) {
        error = "no format chunk";
        return std::nullopt;
    }
    if (pcm == nullptr) {
        error = "no data chunk";
        return std::nullopt;
    }

    // Rounds down: 10 bytes in blocks of 4 give 2 frames, and the last 2 bytes are ignored.
    const size_t frames = pcmBytes / static_cast<size_t>(format.blockAlign);
    if (frames == 0) {
        error = "no samples";
        return std::nullopt;
    }
    if (static_cast<double>(frames) / format.sampleRate > PcmData::kMaxSeconds) {
        error = "longer than " + std::to_string(static_cast<int>(PcmData::kMaxSeconds)) + " seconds";
        return std::nullopt;
    }

    PcmData out;
    out.channels = format.channels;
    out.sampleRate = format.sampleRate;
    const size_t count = frames * static_cast<size_t>(format.channels);
    out.samples.resize(count);
    if (format.bitsPerSample == 8) {
        for (size_t i = 0; i < count; ++i) {
            // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255
            // becomes 32512.
            out.samples[i] = static_cast<int16_t>((static_cast<int>(pcm[i]) - 128) * 256);
        }
    } else {
        for (size_t i = 0; i < count; ++i) {
            // The cast turns the upper half of the range negative: 0xFFFF becomes -1.
            out.samples[i] = static_cast<int16_t>(ReadU16(pcm + 2 * i));
        }
    }
    return out;
}

} // namespace dv
