#include "platform/audio/AudioClip.h"

#include "platform/audio/AudioSystem.h"
#include "platform/audio/VorbisReader.h"
#include "platform/audio/WavReader.h"
#include "platform/core/Log.h"

#include <mutex>

namespace dv {

AudioClip::AudioClip(std::string path, PcmData pcm)
    : Resource(std::move(path), ResourceKind::AudioClip), m_pcm(std::move(pcm)) {}

AudioClip::AudioClip(std::string path, std::filesystem::path file, int channels, int sampleRate,
                     int64_t frames)
    : Resource(std::move(path), ResourceKind::AudioClip), m_streamFile(std::move(file)),
      m_streamFrames(frames) {
    m_pcm.channels = channels;
    m_pcm.sampleRate = sampleRate;
}

std::unique_ptr<VorbisStream> AudioClip::OpenStream(std::string& error) const {
    if (!IsStreamed()) {
        error = "the clip is not streamed";
        return nullptr;
    }
    return VorbisStream::OpenFile(m_streamFile, error);
}

AudioClip::~AudioClip() {
    if (AudioSystem* system = AudioSystem::TryGet()) {
        system->ForgetClip(*this);
    }
}

double AudioClip::Length() const {
    return m_pcm.sampleRate > 0 ? static_cast<double>(FrameCount()) / m_pcm.sampleRate : 0.0;
}

namespace {

using Decoder = std::optional<PcmData> (*)(std::string_view, std::string&);

Resources::Loader MakeLoader(Decoder decode) {
    return [decode](const std::filesystem::path& file, const std::string& path) -> std::unique_ptr<Resource> {
        auto bytes = Resources::ReadFile(file);
        if (!bytes) {
            Log::Error("audio clip " + path + ": cannot read " + file.string());
            return nullptr;
        }
        std::string error;
        std::optional<PcmData> pcm = decode(*bytes, error);
        if (!pcm) {
            Log::Error("audio clip " + path + ": " + error + " (" + file.filename().string() + ")");
            return nullptr;
        }
        return std::make_unique<AudioClip>(path, std::move(*pcm));
    };
}

// Ogg Vorbis: long files stream from their file, short ones are decoded whole. The headers and
// the length are checked here either way, so a damaged file is refused at load with one line.
std::unique_ptr<Resource> LoadVorbis(const std::filesystem::path& file, const std::string& path) {
    std::string error;
    std::unique_ptr<VorbisStream> stream = VorbisStream::OpenFile(file, error);
    if (stream &&
        static_cast<double>(stream->FrameCount()) > AudioClip::kStreamAboveSeconds * stream->SampleRate()) {
        // The first piece must decode too, or the music would fail only once it is played.
        int16_t probe[1024 * PcmData::kMaxChannels];
        if (stream->Read(probe, 1024) > 0) {
            return std::make_unique<AudioClip>(path, file, stream->Channels(), stream->SampleRate(),
                                               stream->FrameCount());
        }
        error = stream->Error().empty() ? "no samples" : stream->Error();
    } else if (stream) {
        return MakeLoader(&DecodeVorbis)(file, path);
    }
    Log::Error("audio clip " + path + ": " + error + " (" + file.filename().string() + ")");
    return nullptr;
}

} // namespace

void AudioClip::RegisterLoaders() {
    // Once only: registering a loader again drops the clips already decoded through it.
    static std::once_flag once;
    std::call_once(once, [] {
        Resources::RegisterLoader(".wav", ResourceKind::AudioClip, MakeLoader(&DecodeWav));
        Resources::RegisterLoader(".ogg", ResourceKind::AudioClip, &LoadVorbis);
    });
}

AudioClip* AudioClip::Load(std::string_view path) {
    RegisterLoaders();
    return Resources::LoadAs<AudioClip>(path, "audio clip");
}

} // namespace dv
