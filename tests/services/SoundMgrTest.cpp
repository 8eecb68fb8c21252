/*
 * Checks that effects play from fixed pools of audio sources and that music plays from one looping
 * source which a new start replaces. The tests get the manager through instance(), trigger sounds,
 * step the world's clock and then count the sources that are playing or attached to the manager's
 * object. The fixture starts the audio system and installs the settings store before a test
 * touches the manager, and takes both away afterwards. The NotSound setting goes through that
 * store and decides whether a new sound may start.
 */
#include "services/SoundMgr.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/io/Settings.h"
#include "platform/io/SettingsStore.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A world of 1/60 s frames with the silent device and a settings store in its data folder.
class SoundMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        dv::AudioSystem::Start(true);
        store = dv::SettingsStore::Open(world.DataDir());
        ASSERT_NE(store, nullptr);
        dv::Settings::Use(store.get());
    }
    void TearDown() override {
        // Settings was given a plain pointer, and store is destroyed only after TearDown, so the
        // pointer is withdrawn while the store still exists.
        dv::Settings::Use(nullptr);
        dv::AudioSystem::Stop();
    }

    static int Playing(const std::vector<dv::Ref<dv::AudioSource>>& pool) {
        int n = 0;
        for (const auto& source : pool) {
            // An empty reference counts as not playing.
            n += source && source->IsPlaying() ? 1 : 0;
        }
        return n;
    }

    // Tells music from effects by the loop flag alone. This works because the pooled sources do
    // not loop, which the first test checks.
    std::vector<dv::AudioSource*> MusicSources(SoundMgr& sound) {
        std::vector<dv::AudioSource*> all;
        sound.gameObject().GetComponents(all);
        std::vector<dv::AudioSource*> music;
        for (dv::AudioSource* source : all) {
            if (source->loop()) {
                music.push_back(source);
            }
        }
        return music;
    }

    dvtest::TestWorld world;
    std::unique_ptr<dv::SettingsStore> store;
};

TEST_F(SoundMgrTest, MakesItsThreePoolsOnceWithTheirClips) {
    SoundMgr* sound = SoundMgr::instance();
    ASSERT_NE(sound, nullptr);
    ASSERT_EQ(sound->GetChildSounds.size(), 15u);
    ASSERT_EQ(sound->GetChildSounds2.size(), 15u);
    ASSERT_EQ(sound->GetItemSounds.size(), 5u);
    const dv::AudioClip* groan = dv::AudioClip::Load("Sound/Zombie Creature SFX free_3");
    const dv::AudioClip* pickup = dv::AudioClip::Load("Sound/getitem");
    for (const auto* pool : {&sound->GetChildSounds, &sound->GetChildSounds2, &sound->GetItemSounds}) {
        for (const auto& source : *pool) {
            ASSERT_TRUE(source);
            // Clips are compared by pointer, so this also relies on Load giving the same object
            // for the same path.
            EXPECT_EQ(source->clip(), pool == &sound->GetItemSounds ? pickup : groan);
            EXPECT_EQ(source->priority(), 255);
            EXPECT_FLOAT_EQ(source->volume(), 1.0f) << "4.0 clamps to full volume";
            EXPECT_FALSE(source->loop());
            EXPECT_FALSE(source->IsPlaying());
        }
    }
    sound->Init(); // found again through instance(): no second set of pools
    EXPECT_EQ(sound->GetChildSounds.size(), 15u);
    std::vector<dv::AudioSource*> all;
    sound->gameObject().GetComponents(all);
    // 15 + 15 + 5 sources, with no music started yet.
    EXPECT_EQ(all.size(), 35u);
}

TEST_F(SoundMgrTest, BusyPoolsDropEffectsInsteadOfGrowing) {
    SoundMgr* sound = SoundMgr::instance();
    // The first pool full: a draw of it plays nothing, even though the other has room.
    for (const auto& source : sound->GetChildSounds) {
        source->Play();
    }
    // Twelve draws are fewer than the 15 idle sources of the second pool, so that pool cannot fill
    // up here. A count below 12 can therefore only come from draws that hit the full first pool.
    for (int i = 0; i < 12; ++i) {
        sound->PlayerSound_GetChild();
    }
    const int second = Playing(sound->GetChildSounds2);
    EXPECT_GT(second, 0);
    EXPECT_LT(second, 12) << "some draws fell on the full pool and were dropped";
    EXPECT_TRUE(sound->GetChildSounds2[0]->IsPlaying()) << "the first idle source plays first";
    // Enough further draws to use up what is left of the second pool; the total then stops at 15 +
    // 15 = 30.
    for (int i = 0; i < 100; ++i) {
        sound->PlayerSound_GetChild();
    }
    EXPECT_EQ(Playing(sound->GetChildSounds) + Playing(sound->GetChildSounds2), 30);
    // Eight requests meet five sources, so three are dropped.
    for (int i = 0; i < 8; ++i) {
        sound->PlayerSound_GetItem();
    }
    EXPECT_EQ(Playing(sound->GetItemSounds), 5);
    std::vector<dv::AudioSource*> all;
    sound->gameObject().GetComponents(all);
    EXPECT_EQ(all.size(), 35u) << "no source is made while effects play";

    // Effects end by themselves and free their sources.
    world.StepSeconds(3.0);
    EXPECT_EQ(
        Playing(sound->GetChildSounds) + Playing(sound->GetChildSounds2) + Playing(sound->GetItemSounds), 0);
}

TEST_F(SoundMgrTest, NotSoundSilencesEffectsAndTheMusicStartButNotPlayingMusic) {
    SoundMgr* sound = SoundMgr::instance();
    sound->PlayerBGM(0.0f);
    world.Step();
    ASSERT_TRUE(sound->BGMAudio);
    // Changed while the manager is already running, so the setting has to be looked up when a
    // sound is requested and not just once at the start.
    dv::Settings::SetInt("NotSound", 1);
    sound->PlayerSound_GetChild();
    sound->PlayerSound_GetItem();
    EXPECT_EQ(
        Playing(sound->GetChildSounds) + Playing(sound->GetChildSounds2) + Playing(sound->GetItemSounds), 0);
    EXPECT_TRUE(sound->BGMAudio->IsPlaying()) << "music that plays keeps playing until it is stopped";
    sound->StopBGN();
    EXPECT_FALSE(sound->BGMAudio);
    sound->PlayerBGM(0.0f);
    // A delay of 0 needs one frame, so three leave no doubt that the start was suppressed and not
    // merely late.
    world.Step(3);
    EXPECT_FALSE(sound->BGMAudio);
    EXPECT_TRUE(MusicSources(*sound).empty());
    dv::Settings::SetInt("NotSound", 2); // anything but 1 means sound on
    sound->PlayerSound_GetItem();
    EXPECT_EQ(Playing(sound->GetItemSounds), 1);
}

TEST_F(SoundMgrTest, TheMusicStartsAfterItsDelayLoopsAndIsReplacedByANewStart) {
    SoundMgr* sound = SoundMgr::instance();
    sound->PlayerBGM(0.0f);
    EXPECT_FALSE(sound->BGMAudio) << "a delay of 0 starts on the next frame";
    world.Step();
    ASSERT_TRUE(sound->BGMAudio);
    // Kept to compare identities later. Once the music has been replaced it must not be
    // dereferenced.
    dv::AudioSource* first = sound->BGMAudio.Get();
    EXPECT_EQ(first->clip(), dv::AudioClip::Load("Sound/BGM_03_001"));
    EXPECT_TRUE(first->IsPlaying());
    EXPECT_TRUE(first->loop());
    EXPECT_FLOAT_EQ(first->volume(), 0.8f);
    EXPECT_EQ(first->priority(), 255);

    sound->PlayerBGM(1.0f);
    // 0.9 s and then 0.2 s more put the checks on either side of the 1 s delay, with room for
    // rounding to whole frames.
    world.StepSeconds(0.9);
    EXPECT_EQ(sound->BGMAudio.Get(), first) << "not before the delay";
    world.StepSeconds(0.2);
    ASSERT_TRUE(sound->BGMAudio);
    EXPECT_NE(sound->BGMAudio.Get(), first);
    // The count is taken a frame later, so that a removal which takes effect at the end of a frame
    // is included.
    world.Step();
    EXPECT_EQ(MusicSources(*sound).size(), 1u) << "one track at a time: the first source is gone";

    sound->StopBGN();
    world.Step();
    EXPECT_TRUE(MusicSources(*sound).empty());
    sound->StopBGN(); // nothing to stop: nothing happens
}

} // namespace
