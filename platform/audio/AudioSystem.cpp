/*
 * Shares the device's voices among sounds by means of tickets. Play stamps a voice with a new
 * ticket and returns it in a handle; later calls act only while the voice still carries that
 * ticket, so a source that lost its voice cannot disturb the sound that took it. Sync ties this to
 * the running engine: it runs from a frame stage and also at the start of Play and in the playing
 * queries, so they see the device at the current time.
 */
#include "platform/audio/AudioSystem.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/audio/OpenALAudioDevice.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

#include <algorithm>
#include <string>

namespace dv {

namespace {

// A plain pointer, so clips that are released while the program exits (the resource cache is a
// static) find no system rather than a destroyed one.
AudioSystem* g_current = nullptr;

// Clears g_current before destroying the system, so TryGet gives nullptr while the voices and the
// device are torn down.
struct Owner {
    std::unique_ptr<AudioSystem> system;
    ~Owner() {
        g_current = nullptr;
        system.reset();
    }
};
Owner g_owner;

// Starts at 1 because 0 marks a free voice and an empty handle.
uint64_t g_nextTicket = 1; // tickets are never reused within a run

int ClampPriority(int priority) {
    return std::clamp(priority, AudioSystem::kMinPriority, AudioSystem::kMaxPriority);
}

} // namespace

AudioSystem& AudioSystem::Start(bool headless, AudioConfig config) {
    Stop();
    // Asks for one voice at least: Play's search for a voice to take begins by reading voice 0.
    const int voices = std::max(1, config.voices);
    std::unique_ptr<AudioDevice> device;
    bool silent = headless;
    if (!headless) {
        std::string error;
        device = OpenALAudioDevice::Open(voices, config.outputDevice, error);
        if (!device) {
            Log::Warning("audio: cannot open an output device (" + error + "); sound is off");
            silent = true;
        }
    }
    if (!device) {
        device = std::make_unique<NullAudioDevice>(voices);
    }
    g_owner.system.reset(new AudioSystem(std::move(device), silent));
    g_current = g_owner.system.get();
    AudioClip::RegisterLoaders();
    Log::Info("audio: " + std::string(g_current->m_device->Name()) + " device, " +
              std::to_string(g_current->VoiceCount()) + " voices");
    return *g_current;
}

void AudioSystem::Stop() {
    g_current = nullptr;
    g_owner.system.reset();
}

AudioSystem* AudioSystem::TryGet() {
    return g_current;
}

AudioSystem& AudioSystem::Get() {
    if (g_current == nullptr) {
        Start(true);
    }
    return *g_current;
}

// The voice table is sized from the device, which works only because m_device is declared, and so
// initialised, before m_voices.
AudioSystem::AudioSystem(std::unique_ptr<AudioDevice> device, bool silent)
    : m_device(std::move(device)), m_silent(silent), m_voices(static_cast<size_t>(m_device->VoiceCount())),
      m_alive(std::make_shared<AudioSystem*>(this)) {}

AudioSystem::~AudioSystem() {
    StopAll();
}

void AudioSystem::StopAll() {
    for (size_t i = 0; i < m_voices.size(); ++i) {
        if (m_voices[i].ticket != 0) {
            m_device->StopVoice(static_cast<int>(i));
            m_voices[i] = Voice{};
        }
    }
}

void AudioSystem::Sync() {
    Engine* engine = Engine::TryGet();
    if (engine == nullptr) {
        return;
    }
    const double now = engine->clock().RealTime();
    // True once for each engine this system meets, so an engine gets a single stage from it. Old
    // sounds are stopped before the clock is reset.
    if (m_engineGeneration != Engine::Generation()) {
        m_engineGeneration = Engine::Generation();
        StopAll();
        m_device->ResetClock(now);
        // The stage belongs to the engine and can outlive this system. With a weak pointer the
        // lock then fails and the stage does nothing, where a captured `this` would dangle.
        std::weak_ptr<AudioSystem*> weak = m_alive;
        engine->AddStage(FrameStage::Simulation, "audio", [weak] {
            if (auto alive = weak.lock()) {
                (*alive)->Sync();
            }
        });
    }
    m_device->Update(now);
}

// The range is tested before indexing, since a handle from an earlier system may name a voice this
// one does not have.
bool AudioSystem::Owns(const VoiceHandle& handle) const {
    return handle.ticket != 0 && handle.voice >= 0 && handle.voice < static_cast<int>(m_voices.size()) &&
           m_voices[static_cast<size_t>(handle.voice)].ticket == handle.ticket;
}

VoiceHandle AudioSystem::Play(const AudioClip& clip, int priority, const VoiceSettings& settings) {
    Sync();
    priority = ClampPriority(priority);
    int chosen = -1;
    for (size_t i = 0; i < m_voices.size(); ++i) {
        // A sound that ended by itself keeps its ticket until the voice is reused, so the device
        // is asked as well.
        if (m_voices[i].ticket == 0 || !m_device->IsVoicePlaying(static_cast<int>(i))) {
            chosen = static_cast<int>(i);
            break;
        }
    }
    if (chosen < 0) {
        // Every voice sounds: the least important, and among those the oldest, makes way.
        int victim = 0;
        for (size_t i = 1; i < m_voices.size(); ++i) {
            const Voice& v = m_voices[i];
            const Voice& worst = m_voices[static_cast<size_t>(victim)];
            // A higher number is less important and a lower ticket is older. With voices of
            // priority 128 ticket 5, priority 200 ticket 9 and priority 200 ticket 7, the victim
            // moves from voice 0 to 1 to 2.
            if (v.priority > worst.priority || (v.priority == worst.priority && v.ticket < worst.ticket)) {
                victim = static_cast<int>(i);
            }
        }
        // Counts one lost sound either way: the new one refused or the victim cut off.
        ++m_dropped;
        // Strictly less, so a newcomer of equal priority takes the voice: 128 replaces 128, but
        // 200 is dropped when the worst playing is 128.
        if (m_voices[static_cast<size_t>(victim)].priority < priority) {
            return {};
        }
        m_device->StopVoice(victim);
        chosen = victim;
    }
    Voice& voice = m_voices[static_cast<size_t>(chosen)];
    voice.ticket = g_nextTicket++;
    voice.priority = priority;
    voice.clipId = clip.GetInstanceID();
    m_device->StartVoice(chosen, clip, settings);
    return {chosen, voice.ticket};
}

void AudioSystem::Change(const VoiceHandle& handle, const VoiceSettings& settings) {
    if (Owns(handle)) {
        m_device->ChangeVoice(handle.voice, settings);
    }
}

void AudioSystem::SetPriority(const VoiceHandle& handle, int priority) {
    if (Owns(handle)) {
        m_voices[static_cast<size_t>(handle.voice)].priority = ClampPriority(priority);
    }
}

void AudioSystem::StopVoice(const VoiceHandle& handle) {
    if (Owns(handle)) {
        m_device->StopVoice(handle.voice);
        m_voices[static_cast<size_t>(handle.voice)] = Voice{};
    }
}

void AudioSystem::PauseVoice(const VoiceHandle& handle, bool paused) {
    if (Owns(handle)) {
        m_device->PauseVoice(handle.voice, paused);
    }
}

bool AudioSystem::IsPlaying(const VoiceHandle& handle) {
    if (!Owns(handle)) {
        return false;
    }
    Sync();
    // Sync may have found a new engine and silenced everything.
    return Owns(handle) && m_device->IsVoicePlaying(handle.voice);
}

int AudioSystem::PlayingCount() {
    Sync();
    int count = 0;
    for (size_t i = 0; i < m_voices.size(); ++i) {
        if (m_voices[i].ticket != 0 && m_device->IsVoicePlaying(static_cast<int>(i))) {
            ++count;
        }
    }
    return count;
}

// Frees the voices first, because the device's ForgetClip expects that none still plays the clip.
// Voices whose sound has ended are cleared too, as they keep the clip's id.
void AudioSystem::ForgetClip(const AudioClip& clip) {
    const int id = clip.GetInstanceID();
    for (size_t i = 0; i < m_voices.size(); ++i) {
        if (m_voices[i].ticket != 0 && m_voices[i].clipId == id) {
            m_device->StopVoice(static_cast<int>(i));
            m_voices[i] = Voice{};
        }
    }
    m_device->ForgetClip(clip);
}

} // namespace dv
