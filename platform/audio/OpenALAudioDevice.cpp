/*
 * Drives one OpenAL source per voice, along one of two paths. A decoded clip is uploaded once by
 * BufferFor and attached whole, so OpenAL plays and loops it unaided. A streamed clip gets a
 * Stream: StartStream fills its buffers, Update passes the played ones back through FeedStream,
 * and EndStream clears the voice once the queue is empty. A non-null decoder is what marks a voice
 * as streaming. The calls act on the context that Open made current, so it must stay current until
 * the destructor has run.
 */
#include "platform/audio/OpenALAudioDevice.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/VorbisReader.h"
#include "platform/core/Log.h"

#include <AL/al.h>
#include <AL/alc.h>

namespace dv {

// EndStream drops the decoder but keeps this object, so the voice's next stream reuses the buffers
// instead of generating new ones.
struct OpenALAudioDevice::Stream {
    std::unique_ptr<VorbisStream> decoder;
    std::string clipPath;
    int clipId = 0;
    bool loop = false;
    bool ended = false; // the decoder has given its last frame; the queued buffers play out
    bool paused = false;
    ALuint buffers[kStreamBuffers] = {};
    std::vector<int16_t> scratch;
};

struct OpenALAudioDevice::Handles {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;

    // Either pointer may be null, because Open fails by dropping a half-filled Handles. The
    // context must stop being current before it is destroyed, and the device it belongs to is
    // closed last.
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
    // Clears any earlier error, which the loop would otherwise take for a failed source.
    alGetError();
    for (int i = 0; i < voiceCount; ++i) {
        ALuint source = 0;
        // Sources are generated one at a time so that a failure keeps those already made: asked
        // for 32 on a device that gives 16, the loop leaves 16 voices.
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
    // Runs parallel to m_sources, which is why Valid can check an index against the sources alone.
    // Entries stay empty until StartStream first needs them.
    device->m_streams.resize(device->m_sources.size());
    return device;
}

OpenALAudioDevice::OpenALAudioDevice(std::unique_ptr<Handles> handles) : m_handles(std::move(handles)) {}

OpenALAudioDevice::~OpenALAudioDevice() {
    // A buffer cannot be deleted while it is attached, so the sources are stopped and detached
    // first. m_handles is destroyed after this body, which keeps the context alive for the calls
    // here.
    for (ALuint source : m_sources) {
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
    }
    for (auto& stream : m_streams) {
        if (stream) {
            alDeleteBuffers(kStreamBuffers, stream->buffers);
        }
    }
    if (!m_sources.empty()) {
        alDeleteSources(static_cast<ALsizei>(m_sources.size()), m_sources.data());
    }
    for (auto& [id, buffer] : m_buffers) {
        alDeleteBuffers(1, &buffer);
    }
}

// Returns 0 on failure, a name OpenAL does not give to a real buffer. Failures are not remembered,
// so a later start of the clip tries the upload again.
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
    // A source cannot change its buffer while it plays or is paused, so the old sound stops first.
    // EndStream then clears a former stream's decoder; otherwise ChangeVoice would take a decoded
    // clip for a stream and switch the source's looping off.
    alSourceStop(source);
    EndStream(voice);
    if (clip.IsStreamed()) {
        StartStream(voice, clip, settings);
        return;
    }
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
    Stream* stream = m_streams[static_cast<size_t>(voice)].get();
    if (stream != nullptr && stream->decoder) {
        // A queue of buffers must not loop in OpenAL: the decoder rewinds instead.
        stream->loop = settings.loop;
        alSourcei(source, AL_LOOPING, AL_FALSE);
    } else {
        alSourcei(source, AL_LOOPING, settings.loop ? AL_TRUE : AL_FALSE);
    }
}

void OpenALAudioDevice::StopVoice(int voice) {
    if (Valid(voice)) {
        alSourceStop(m_sources[static_cast<size_t>(voice)]);
        EndStream(voice);
    }
}

void OpenALAudioDevice::PauseVoice(int voice, bool paused) {
    if (!Valid(voice)) {
        return;
    }
    ALuint source = m_sources[static_cast<size_t>(voice)];
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    // The flag is kept whatever the source's state, because Update skips a paused stream and so
    // does not restart one that ran dry. Such a source is stopped, not paused, so the branches
    // below leave it alone; clearing the flag lets Update start it again.
    if (Stream* stream = m_streams[static_cast<size_t>(voice)].get(); stream != nullptr && stream->decoder) {
        stream->paused = paused;
    }
    if (paused && state == AL_PLAYING) {
        alSourcePause(source);
    } else if (!paused && state == AL_PAUSED) {
        alSourcePlay(source);
    }
}

bool OpenALAudioDevice::IsVoicePlaying(int voice) const {
    if (!Valid(voice)) {
        return false;
    }
    ALint state = AL_STOPPED;
    alGetSourcei(m_sources[static_cast<size_t>(voice)], AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING || state == AL_PAUSED) {
        return true;
    }
    // A stream that ran dry between two frames restarts in Update while it has more to give.
    const Stream* stream = m_streams[static_cast<size_t>(voice)].get();
    return stream != nullptr && stream->decoder && !stream->ended;
}

// Expects StartVoice to have stopped the source and emptied its queue, since the buffers are about
// to be refilled. A failure leaves the slot empty or without a decoder, and the voice then counts
// as not playing.
void OpenALAudioDevice::StartStream(int voice, const AudioClip& clip, const VoiceSettings& settings) {
    auto& slot = m_streams[static_cast<size_t>(voice)];
    if (!slot) {
        slot = std::make_unique<Stream>();
        alGetError();
        alGenBuffers(kStreamBuffers, slot->buffers);
        if (alGetError() != AL_NO_ERROR) {
            Log::Error("audio: no buffers to stream " + clip.Path() + " with");
            slot.reset();
            return;
        }
    }
    Stream& stream = *slot;
    std::string error;
    stream.decoder = clip.OpenStream(error);
    if (!stream.decoder) {
        Log::Error("audio clip " + clip.Path() + ": " + error + "; it does not play");
        return;
    }
    stream.clipPath = clip.Path();
    stream.clipId = clip.GetInstanceID();
    stream.ended = false;
    stream.paused = false;
    stream.scratch.resize(static_cast<size_t>(kStreamFrames) * static_cast<size_t>(clip.Channels()));
    ALuint source = m_sources[static_cast<size_t>(voice)];
    // Must follow the opening of the decoder: only then does ChangeVoice store the loop setting in
    // the stream, where FeedStream reads it.
    ChangeVoice(voice, settings);
    int queued = 0;
    // Fills the ring before playing. A clip of 10000 frames gives buffers of 8192 and 1808 frames,
    // and the third feed ends it with two queued; when it loops, the third feed rewinds instead
    // and the ring fills up.
    for (ALuint buffer : stream.buffers) {
        if (!FeedStream(stream, source, buffer)) {
            break;
        }
        ++queued;
    }
    if (queued > 0) {
        alSourcePlay(source);
    } else {
        EndStream(voice);
    }
}

// The buffer must be out of the source's queue, because a queued one cannot be refilled. On false
// it stays out.
bool OpenALAudioDevice::FeedStream(Stream& stream, unsigned source, unsigned buffer) {
    if (stream.ended || !stream.decoder) {
        return false;
    }
    VorbisStream& decoder = *stream.decoder;
    int got = decoder.Read(stream.scratch.data(), kStreamFrames);
    // Rewinds at most once per call, so a looping stream that yields nothing even from its start
    // ends instead of spinning here.
    if (got == 0 && stream.loop && decoder.Rewind()) {
        got = decoder.Read(stream.scratch.data(), kStreamFrames);
    }
    if (got < 0) {
        Log::Error("audio clip " + stream.clipPath + ": " + decoder.Error() + "; the sound ends here");
    }
    if (got <= 0) {
        // Later feeds now return before they reach the decoder, so a decoding error is logged
        // once.
        stream.ended = true;
        return false;
    }
    const int channels = decoder.Channels();
    alBufferData(
        buffer, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, stream.scratch.data(),
        static_cast<ALsizei>(static_cast<size_t>(got) * static_cast<size_t>(channels) * sizeof(int16_t)),
        decoder.SampleRate());
    alSourceQueueBuffers(source, 1, &buffer);
    return true;
}

void OpenALAudioDevice::EndStream(int voice) {
    Stream* stream = m_streams[static_cast<size_t>(voice)].get();
    if (stream == nullptr || !stream->decoder) {
        return;
    }
    ALuint source = m_sources[static_cast<size_t>(voice)];
    alSourceStop(source);
    // Stopping marks every queued buffer processed; detaching the queue frees them all.
    alSourcei(source, AL_BUFFER, 0);
    stream->decoder.reset();
    stream->ended = true;
    stream->paused = false;
}

void OpenALAudioDevice::Update(double now) {
    (void)now;
    for (size_t voice = 0; voice < m_streams.size(); ++voice) {
        Stream* stream = m_streams[voice].get();
        if (stream == nullptr || !stream->decoder || stream->paused) {
            continue;
        }
        ALuint source = m_sources[voice];
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        // A buffer that FeedStream refuses is not queued again, so the queue shrinks once the
        // decoder has ended. Unqueuing also matters for the restart below: a stopped source plays
        // from the head of its queue and would repeat the old buffers.
        while (processed-- > 0) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(source, 1, &buffer);
            FeedStream(*stream, source, buffer);
        }
        ALint queued = 0;
        ALint state = AL_STOPPED;
        alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING && state != AL_PAUSED) {
            if (queued > 0) {
                alSourcePlay(source); // ran dry during a long frame: go on from the queue
            } else {
                EndStream(static_cast<int>(voice));
            }
        }
    }
}

void OpenALAudioDevice::ForgetClip(const AudioClip& clip) {
    for (size_t voice = 0; voice < m_streams.size(); ++voice) {
        if (m_streams[voice] && m_streams[voice]->decoder &&
            m_streams[voice]->clipId == clip.GetInstanceID()) {
            EndStream(static_cast<int>(voice));
        }
    }
    // A clip that has not been uploaded, such as one that was only streamed, has no entry and is
    // done here.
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
