/*
 * Opens Ogg Vorbis data from memory or from a file and decodes it to interleaved 16-bit samples.
 * Both ways of opening fill a Source, and Open hands it to libvorbisfile, which pulls its bytes
 * through the callbacks. Open also settles the channel count and rate that Read relies on. Read
 * and Rewind share m_error, which makes both fail for good once it is set, and m_decoded, which is
 * held against the length cap. DecodeVorbis loops over such a stream to collect the whole sound.
 */
#include "platform/audio/VorbisReader.h"

#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstring>
#include <system_error>

namespace dv {

// Where the compressed bytes come from: a block of memory or an open file. libvorbisfile reads
// through the callbacks below, so it never sees a FILE* of ours and never frees anything of ours.
struct VorbisStream::Source {
    OggVorbis_File vf{};
    bool opened = false;
    // Memory.
    const char* data = nullptr;
    int64_t size = 0;
    int64_t pos = 0;
    // File.
    std::FILE* file = nullptr;

    // vf is cleared only after a successful open, and while the file is still open. The file is
    // closed here because Open passes no close callback, so ov_clear leaves it alone.
    ~Source() {
        if (opened) {
            ov_clear(&vf);
        }
        if (file != nullptr) {
            std::fclose(file);
        }
    }

    // Follows fread: the result counts items of `size`, and 0 means the end. With 10 bytes in
    // memory, pos at 8 and 4 single bytes wanted, it copies 2 and moves pos to 10; the next call
    // returns 0.
    static size_t ReadCb(void* ptr, size_t size, size_t count, void* self) {
        auto* s = static_cast<Source*>(self);
        if (s->file != nullptr) {
            return std::fread(ptr, size, count, s->file);
        }
        if (size == 0 || count == 0) {
            return 0;
        }
        const int64_t want = static_cast<int64_t>(size * count);
        const int64_t left = s->size - s->pos;
        const int64_t take = want < left ? want : left;
        if (take <= 0) {
            return 0;
        }
        std::memcpy(ptr, s->data + s->pos, static_cast<size_t>(take));
        s->pos += take;
        return static_cast<size_t>(take) / size;
    }

    static int SeekCb(void* self, ogg_int64_t offset, int whence) {
        auto* s = static_cast<Source*>(self);
        if (s->file != nullptr) {
            return fseeko(s->file, static_cast<off_t>(offset), whence);
        }
        int64_t base = 0;
        switch (whence) {
        case SEEK_SET:
            base = 0;
            break;
        case SEEK_CUR:
            base = s->pos;
            break;
        case SEEK_END:
            base = s->size;
            break;
        default:
            return -1;
        }
        // Tests the target without adding first, so an extreme offset cannot overflow. With size
        // 100 and pos 40, SEEK_CUR by -50 is refused because -50 < -40, and pos stays put; +60 is
        // allowed and lands exactly on the end.
        if (offset < -base || offset > s->size - base) {
            return -1;
        }
        s->pos = base + offset;
        return 0;
    }

    // libvorbisfile learns the length of the data by seeking to the end and asking for the
    // position here.
    static long TellCb(void* self) {
        auto* s = static_cast<Source*>(self);
        if (s->file != nullptr) {
            return static_cast<long>(ftello(s->file));
        }
        return static_cast<long>(s->pos);
    }
};

namespace {

const char* VorbisErrorText(long code) {
    switch (code) {
    case OV_EREAD:
        return "read error";
    case OV_ENOTVORBIS:
        return "not Vorbis data";
    case OV_EVERSION:
        return "unsupported Vorbis version";
    case OV_EBADHEADER:
        return "damaged Vorbis header";
    case OV_EFAULT:
        return "decoder fault";
    case OV_EBADLINK:
        return "damaged link between stream sections";
    case OV_EINVAL:
        return "invalid stream";
    case OV_ENOSEEK:
        return "stream not seekable";
    default:
        return "decoder error";
    }
}

std::string SecondsText(double seconds) {
    return std::to_string(static_cast<int>(seconds)) + " seconds";
}

} // namespace

VorbisStream::VorbisStream() : m_source(std::make_unique<Source>()) {}
VorbisStream::~VorbisStream() = default;

std::unique_ptr<VorbisStream> VorbisStream::OpenMemory(std::string_view bytes, std::string& error) {
    if (static_cast<uint64_t>(bytes.size()) > static_cast<uint64_t>(kMaxFileBytes)) {
        error = "file is too large (" + std::to_string(bytes.size()) + " bytes)";
        return nullptr;
    }
    std::unique_ptr<VorbisStream> stream(new VorbisStream());
    stream->m_source->data = bytes.data();
    stream->m_source->size = static_cast<int64_t>(bytes.size());
    if (!stream->Open(error)) {
        return nullptr;
    }
    return stream;
}

std::unique_ptr<VorbisStream> VorbisStream::OpenFile(const std::filesystem::path& file, std::string& error) {
    std::error_code ec;
    // The error_code form reports a missing or unreadable file through ec instead of throwing.
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        error = "cannot read " + file.string();
        return nullptr;
    }
    if (size > static_cast<uintmax_t>(kMaxFileBytes)) {
        error = "file is too large (" + std::to_string(size) + " bytes)";
        return nullptr;
    }
    std::unique_ptr<VorbisStream> stream(new VorbisStream());
    // The Source owns the file from here on, so when Open fails, dropping the stream also closes
    // it.
    stream->m_source->file = std::fopen(file.c_str(), "rb");
    if (stream->m_source->file == nullptr) {
        error = "cannot open " + file.string();
        return nullptr;
    }
    if (!stream->Open(error)) {
        return nullptr;
    }
    return stream;
}

bool VorbisStream::Open(std::string& error) {
    Source& s = *m_source;
    // The null entry is the close callback. The decoder keeps the address of `s` as its data
    // source, so the Source must not move; holding it through a unique_ptr sees to that.
    const ov_callbacks callbacks{&Source::ReadCb, &Source::SeekCb, nullptr, &Source::TellCb};
    const int opened = ov_open_callbacks(&s, &s.vf, nullptr, 0, callbacks);
    if (opened != 0) {
        // A failed open leaves nothing to clear (ov_open_callbacks cleans up after itself).
        error = std::string("not an Ogg Vorbis stream (") + VorbisErrorText(opened) + ")";
        return false;
    }
    s.opened = true;
    const vorbis_info* info = ov_info(&s.vf, -1);
    if (info == nullptr) {
        error = "not an Ogg Vorbis stream (no stream information)";
        return false;
    }
    if (info->channels < 1 || info->channels > PcmData::kMaxChannels) {
        error = std::to_string(info->channels) + " channels (only mono and stereo are played)";
        return false;
    }
    if (info->rate < 1 || info->rate > PcmData::kMaxSampleRate) {
        error = "sample rate " + std::to_string(info->rate) + " is out of range";
        return false;
    }
    // Every chained section must keep the first one's format, or the samples would be misread.
    const long links = ov_streams(&s.vf);
    for (long link = 1; link < links; ++link) {
        const vorbis_info* other = ov_info(&s.vf, static_cast<int>(link));
        if (other == nullptr || other->channels != info->channels || other->rate != info->rate) {
            error = "the stream changes its format between sections";
            return false;
        }
    }
    m_channels = info->channels;
    m_sampleRate = static_cast<int>(info->rate);
    const double maxFrames = PcmData::kMaxSeconds * m_sampleRate;
    // The total is not positive when the length cannot be told. m_frames is then 0 and the cap is
    // left to Read.
    const ogg_int64_t total = ov_pcm_total(&s.vf, -1);
    if (total > 0 && static_cast<double>(total) > maxFrames) {
        error = "longer than " + SecondsText(PcmData::kMaxSeconds);
        return false;
    }
    m_frames = total > 0 ? static_cast<int64_t>(total) : 0;
    return true;
}

// An error part-way returns -1 even when this call has already written frames, so the contents of
// `out` do not count then.
int VorbisStream::Read(int16_t* out, int frames) {
    if (!m_error.empty()) {
        return -1;
    }
    if (frames <= 0) {
        return 0;
    }
    Source& s = *m_source;
    const int64_t maxFrames = static_cast<int64_t>(PcmData::kMaxSeconds * m_sampleRate);
    const int frameBytes = m_channels * static_cast<int>(sizeof(int16_t));
    char* dest = reinterpret_cast<char*>(out);
    // A stereo frame takes 4 bytes, so 8192 frames ask for 32768 bytes. The product has to fit an
    // int, which bounds `frames`.
    int bytesLeft = frames * frameBytes;
    int written = 0;
    int holes = 0;
    // ov_read may hand back less than asked (one packet at a time); keep going to fill the
    // buffer, so a caller sees 0 only at the real end.
    while (bytesLeft > 0) {
        int section = 0;
        // The three numbers ask for little-endian, 2-byte, signed samples. `section` receives the
        // chained section that the piece came from.
        const long got = ov_read(&s.vf, dest + written, bytesLeft, 0, 2, 1, &section);
        if (got == 0) {
            break;
        }
        if (got == OV_HOLE) {
            // Lost or damaged pages: the decoder skips them. A file that is nothing but holes
            // still ends with its bytes, but give up well before that.
            if (++holes > 1000) {
                m_error = "too many damaged pages";
                return -1;
            }
            continue;
        }
        if (got < 0) {
            m_error = std::string("decoding failed (") + VorbisErrorText(got) + ")";
            return -1;
        }
        // Looked up for each piece because a call can cross into another section, and a different
        // channel count would upset the frame arithmetic below.
        const vorbis_info* info = ov_info(&s.vf, section);
        if (info == nullptr || info->channels != m_channels || info->rate != m_sampleRate) {
            m_error = "the stream changes its format between sections";
            return -1;
        }
        written += static_cast<int>(got);
        bytesLeft -= static_cast<int>(got);
    }
    // ov_read hands out whole frames; a partial one would be a decoder fault, dropped here.
    const int framesOut = written / frameBytes;
    m_decoded += framesOut;
    // Counts the frames really decoded, since the length seen at open may be absent or wrong. A
    // stream of exactly maxFrames still passes.
    if (m_decoded > maxFrames) {
        m_error = "longer than " + SecondsText(PcmData::kMaxSeconds);
        return -1;
    }
    return framesOut;
}

bool VorbisStream::Rewind() {
    if (!m_error.empty()) {
        return false;
    }
    const int result = ov_pcm_seek(&m_source->vf, 0);
    if (result != 0) {
        m_error = std::string("cannot go back to the start (") + VorbisErrorText(result) + ")";
        return false;
    }
    // Without this reset a looping sound would reach the length cap after enough rounds, although
    // each round is within it.
    m_decoded = 0;
    return true;
}

std::optional<PcmData> DecodeVorbis(std::string_view bytes, std::string& error) {
    std::unique_ptr<VorbisStream> stream = VorbisStream::OpenMemory(bytes, error);
    if (!stream) {
        return std::nullopt;
    }
    PcmData out;
    out.channels = stream->Channels();
    out.sampleRate = stream->SampleRate();
    // The length from the last page is only a hint (a cut-off file ends early; it is within the
    // cap, checked at open).
    out.samples.reserve(static_cast<size_t>(stream->FrameCount()) * static_cast<size_t>(out.channels));
    constexpr int kChunkFrames = 4096;
    // Has room for 4096 frames of the widest format allowed. Read counts frames while the insert
    // below counts samples: 1000 stereo frames append 2000 values.
    int16_t chunk[kChunkFrames * PcmData::kMaxChannels];
    for (;;) {
        const int got = stream->Read(chunk, kChunkFrames);
        // A stream that breaks off loses the samples gathered so far; no shortened sound is
        // returned.
        if (got < 0) {
            error = stream->Error();
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        out.samples.insert(out.samples.end(), chunk, chunk + static_cast<size_t>(got) * out.channels);
    }
    if (out.samples.empty()) {
        error = "no samples";
        return std::nullopt;
    }
    return out;
}

} // namespace dv
