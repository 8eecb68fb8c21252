#include "services/SoundMgr.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/io/Settings.h"

namespace {
// Effects play at the top of the volume range; 4.0 is kept from the sound design and clamps to 1.
constexpr float kEffectVolume = 4.0f;
constexpr float kMusicVolume = 0.8f;
constexpr int kLeastImportant = 255;

void Configure(dv::AudioSource& source, dv::AudioClip* clip, float volume, bool loop) {
    source.SetClip(clip);
    source.SetPriority(kLeastImportant);
    source.SetVolume(volume);
    source.SetPitch(1.0f);
    source.SetLoop(loop);
}
} // namespace

bool SoundMgr::IsSoundOff() {
    return dv::Settings::GetInt(kNotSoundKey, 0) == 1;
}

void SoundMgr::Init() {
    Immortal<SoundMgr>::Init();
    if (!IsAlive()) {
        return;
    }
    // instance() runs Init again on a manager it finds in a scene: the pools are made once.
    if (!GetChildSounds.empty() || !GetChildSounds2.empty() || !GetItemSounds.empty()) {
        return;
    }
    dv::AudioClip* getChild = dv::AudioClip::Load(kGetChildPath);
    FillPool(GetChildSounds, getChild, kGetChildPoolSize);
    FillPool(GetChildSounds2, getChild, kGetChildPoolSize);
    FillPool(GetItemSounds, dv::AudioClip::Load(kGetItemPath), kGetItemPoolSize);
}

void SoundMgr::FillPool(std::vector<dv::Ref<dv::AudioSource>>& pool, dv::AudioClip* clip, int count) {
    pool.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto* source = gameObject().AddComponent<dv::AudioSource>();
        Configure(*source, clip, kEffectVolume, false);
        pool.emplace_back(source);
    }
}

void SoundMgr::PlayerBGM(float Delay) {
    if (IsSoundOff()) {
        return;
    }
    StartRoutine(PlayBGM(Delay), "PlayBGM");
}

dv::Routine SoundMgr::PlayBGM(float Delay) {
    co_await dv::WaitForSeconds(Delay);
    dv::AudioClip* clip = dv::AudioClip::Load(kMusicPath);
    // One track at a time: a new start replaces music that still plays, which would otherwise
    // go on with nothing left to stop it.
    StopBGN();
    auto* source = gameObject().AddComponent<dv::AudioSource>();
    Configure(*source, clip, kMusicVolume, true);
    if (clip != nullptr) {
        source->Play();
    }
    BGMAudio = source;
}

void SoundMgr::StopBGN() {
    if (dv::AudioSource* music = BGMAudio.Get()) {
        music->Stop();
        dv::Destroy(music);
    }
    BGMAudio = nullptr;
}

void SoundMgr::PlayerSound_GetChild() {
    if (IsSoundOff()) {
        return;
    }
    PlayFirstIdle(dv::Random::Range(0, 2) == 1 ? GetChildSounds2 : GetChildSounds);
}

void SoundMgr::PlayerSound_GetItem() {
    if (IsSoundOff()) {
        return;
    }
    PlayFirstIdle(GetItemSounds);
}

void SoundMgr::PlayFirstIdle(const std::vector<dv::Ref<dv::AudioSource>>& pool) {
    for (const auto& ref : pool) {
        dv::AudioSource* source = ref.Get();
        if (source != nullptr && !source->IsPlaying()) {
            source->Play();
            return;
        }
    }
    // Every source of the pool plays: the effect is dropped, the pool does not grow.
}
