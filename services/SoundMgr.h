// Music and sound effects.
//
//     SoundMgr::instance()->PlayerBGM(0);            // the title music, next frame
//     SoundMgr::instance()->PlayerSound_GetChild();  // a recruit groan
//
// The effects come from pools of sources made once, at creation, on the manager's own object:
// two pools of 15 recruit sources (one of them drawn at random each time) and 5 pickup sources.
// A busy pool drops the effect rather than growing. The music gets a source of its own each
// time it starts and loses it when it stops; a new start replaces music that is still playing.
//
// The stored setting "NotSound" (integer, 1 = sound off) silences both: effects check it each
// time, the music only when it is asked to start.
#pragma once

#include "foundation/Immortal.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

#include <vector>

namespace dv {
class AudioClip;
class AudioSource;
} // namespace dv

class SoundMgr : public Immortal<SoundMgr> {
public:
    static constexpr const char* kNotSoundKey = "NotSound";
    static constexpr const char* kMusicPath = "Sound/BGM_03_001";
    static constexpr const char* kGetChildPath = "Sound/Zombie Creature SFX free_3";
    static constexpr const char* kGetItemPath = "Sound/getitem";
    static constexpr int kGetChildPoolSize = 15;
    static constexpr int kGetItemPoolSize = 5;

    dv::Ref<dv::AudioSource> BGMAudio; // the music source while music plays
    std::vector<dv::Ref<dv::AudioSource>> GetChildSounds;
    std::vector<dv::Ref<dv::AudioSource>> GetChildSounds2;
    std::vector<dv::Ref<dv::AudioSource>> GetItemSounds;

    // Base registration, then the three pools.
    void Init() override;

    // Starts the music after `Delay` seconds (0: next frame), unless "NotSound" is 1.
    void PlayerBGM(float Delay);
    // The music routine: waits, then starts the track on a new looping source.
    dv::Routine PlayBGM(float Delay);
    // Stops the music and destroys its source.
    void StopBGN();
    void PlayerSound_GetChild();
    void PlayerSound_GetItem();

    // Whether the stored settings say sound is off.
    static bool IsSoundOff();

private:
    void FillPool(std::vector<dv::Ref<dv::AudioSource>>& pool, dv::AudioClip* clip, int count);
    static void PlayFirstIdle(const std::vector<dv::Ref<dv::AudioSource>>& pool);
};
