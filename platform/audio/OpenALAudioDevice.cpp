#include "platform/audio/OpenALAudioDevice.h"

#include "platform/audio/AudioClip.h"
#include "platform/core/Log.h"

#include <AL/al.h>
#include <AL/alc.h>

namespace dv {

struct OpenALAudioDevice::Handles {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;

    ~Handles() {
        if (context != nullptr) {
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        if (device != nullptr) {
            alcCloseDevice(device);
        }
    }
};

std::unique_ptr<OpenALAudioDevice> OpenALAudioDevice::Open(int voiceCount, const std::string& deviceName,
                                                           std::string& error) {
    auto handles = std::make_unique<Handles>();
    handles->device = alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
    if (handles->device == nullptr) {
        error = deviceName.empty() ? "no output device" : "no output device \"" + deviceName + "\"";
        return nullptr;
    }
    handles->context = alcCreateContext(handles->device, nullptr);
    if (handles->context == nullptr || alcMakeContextCurrent(handles->context) == ALC_FALSE) {
        error = "cannot create a context on the output device";
        return nullptr;
    }
    std::unique_ptr<OpenALAudioDevice> device(new OpenALAudioDevice(std::move(handles)));
    alGetError();
    for (int i = 0; i < voiceCount; ++i) {
        ALuint source = 0;
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR) {
            break; // the device has no more sources: fewer voices
        }
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
        device->m_sources.push_back(source);
    }
    if (device->m_sources.empty()) {
        error = "the output device has no sources";
        return nullptr;
    }
    const ALCchar* name = alcGetString(device->m_handles->device, ALC_DEVICE_SPECIFIER);
    device->m_name = std::string("OpenAL Soft (") + (name != nullptr ? name : "default") + ")";
    return device;
}

OpenALAudioDevice::OpenALAudioDevice(std::unique_ptr<Handles> handles) : m_handles(std::move(handles)) {}

OpenALAudioDevice::~OpenALAudioDevice() {
    for (ALuint source : m_sources) {
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
    }
    if (!m_sources.empty()) {
        alDeleteSources(static_cast<ALsizei>(m_sources.size()), m_sources.data());
    }
    for (auto& [id, buffer] : m_buffers) {
        alDeleteBuffers(1, &buffer);
    }
}

unsigned OpenALAudioDevice::BufferFor(const AudioClip& clip) {
    auto found = m_buffers.find(clip.GetInstanceID());
    if (found != m_buffers.end()) {
        return found->second;
    }
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    const auto& samples = clip.Samples();
    alBufferData(buffer, clip.Channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, samples.data(),
                 static_cast<ALsizei>(samples.size() * sizeof(int16_t)), clip.SampleRate());
    if (ALenum err = alGetError(); err != AL_NO_ERROR) {
        Log::Error("audio: cannot upload " + clip.Path() + " (OpenAL error " + std::to_string(err) + ")");
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    m_buffers.emplace(clip.GetInstanceID(), buffer);
    return buffer;
}

void OpenALAudioDevice::StartVoice(int voice, const AudioClip& clip, const VoiceSettings& settings) {
    if (!Valid(voice)) {
        return;
    }
    ALuint source = m_sources[static_cast<size_t>(voice)];
    alSourceStop(source);
    ALuint buffer = BufferFor(clip);
    if (buffer == 0) {
        return;
    }
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    ChangeVoice(voice, settings);
    alSourcePlay(source);
}

void OpenALAudioDevice::ChangeVoice(int voice, const VoiceSettings& settings) {
    if (!Valid(voice)) {
        return;
    }
    ALuint source = m_sources[static_cast<size_t>(voice)];
    alSourcef(source, AL_GAIN, settings.volume);
    alSourcef(source, AL_PITCH, settings.pitch);
    alSourcei(source, AL_LOOPING, settings.loop ? AL_TRUE : AL_FALSE);
}

void OpenALAudioDevice::StopVoice(int voice) {
    if (Valid(voice)) {
        alSourceStop(m_sources[static_cast<size_t>(voice)]);
    }
}

bool OpenALAudioDevice::IsVoicePlaying(int voice) const {
    if (!Valid(voice)) {
        return false;
    }
    ALint state = AL_STOPPED;
    alGetSourcei(m_sources[static_cast<size_t>(voice)], AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void OpenALAudioDevice::ForgetClip(const AudioClip& clip) {
    auto found = m_buffers.find(clip.GetInstanceID());
    if (found == m_buffers.end()) {
        return;
    }
    // A buffer still attached to a source, even a stopped one, cannot be deleted.
    for (ALuint source : m_sources) {
        ALint attached = 0;
        alGetSourcei(source, AL_BUFFER, &attached);
        if (static_cast<ALuint>(attached) == found->second) {
            alSourceStop(source);
            alSourcei(source, AL_BUFFER, 0);
        }
    }
    alDeleteBuffers(1, &found->second);
    m_buffers.erase(found);
}

} // namespace dv
