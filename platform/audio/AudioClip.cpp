#include "platform/audio/AudioClip.h"

#include "platform/audio/AudioSystem.h"
#include "platform/audio/VorbisReader.h"
#include "platform/audio/WavReader.h"
#include "platform/core/Log.h"

#include <mutex>

namespace dv {

AudioClip::AudioClip(std::string path, PcmData pcm)
    : Resource(std::move(path), ResourceKind::AudioClip), m_pcm(std::move(pcm)) {}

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

} // namespace

void AudioClip::RegisterLoaders() {
    // Once only: registering a loader again drops the clips already decoded through it.
    static std::once_flag once;
    std::call_once(once, [] {
        Resources::RegisterLoader(".wav", ResourceKind::AudioClip, MakeLoader(&DecodeWav));
        Resources::RegisterLoader(".ogg", ResourceKind::AudioClip, MakeLoader(&DecodeVorbis));
    });
}

AudioClip* AudioClip::Load(std::string_view path) {
    RegisterLoaders();
    return Resources::LoadAs<AudioClip>(path, "audio clip");
}

} // namespace dv
