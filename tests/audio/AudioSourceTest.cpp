/*
 * Drives audio sources frame by frame on a silent device and checks when sounds start, end, give
 * way to others or are cut off. Each test creates sources on objects in the world, calls Play and
 * steps the world; sound lengths are thus counted in frames of 1/60 s and not measured by a real
 * clock. The fixture starts the audio system before each test and stops it after, and tests that
 * need few voices start it again with a smaller limit. The test owns the clips it makes and the
 * sources just refer to them, so a clip has to stay alive while its sound is meant to play.
 */
#include "platform/audio/AudioSource.h"
#include "platform/assets/Template.h"
#include "platform/audio/AudioComponents.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/NullAudioDevice.h"
#include "tests/audio/AudioTestKit.h"
#include "tests/support/ResourceFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

using audiotest::MakeClip;

// A world of 1/60 s frames with the silent device.
class AudioSourceTest : public ::testing::Test {
protected:
    void SetUp() override { StartAudio(64); }
    // Runs before the fixture's members are destroyed, so the system goes down while the world and
    // its sources still exist.
    void TearDown() override { dv::AudioSystem::Stop(); }

    // May be called while the system is running: it then replaces it, which ends the sounds in
    // progress and sets the drop count back to zero.
    void StartAudio(int voices) { dv::AudioSystem::Start(true, {.voices = voices}); }

    // A lower priority number is more important: 0 is kept longest and 255 gives way first. The
    // clip may be null.
    dv::AudioSource* NewSource(dv::AudioClip* clip, int priority = 128, const char* name = "Speaker") {
        auto* source = dv::GameObject::Create(name)->AddComponent<dv::AudioSource>();
        source->SetClip(clip);
        source->SetPriority(priority);
        return source;
    }

    // Frames run until the source stops; -1 if it still plays after `limit` frames.
    int FramesUntilSilent(dv::AudioSource& source, int limit = 1000) {
        // The check comes after the step, so the smallest answer is 1, and a source that was
        // silent from the start gives 1 too. Tests where that could mislead check IsPlaying first.
        for (int frame = 1; frame <= limit; ++frame) {
            world.Step();
            if (!source.IsPlaying()) {
                return frame;
            }
        }
        return -1;
    }

    dvtest::TestWorld world;
};

// The frame count is seconds * 60 / pitch, rounded up to a whole frame: 0.25 s at 1.5 gives 15 /
// 1.5 = 10, and 0.51 s gives 30.6, so the sound ends in frame 31.
struct LengthCase {
    double seconds;
    float pitch;
    int frames; // 1/60 s frames until it stops
};

TEST_F(AudioSourceTest, PlaysForTheClipsLengthOverItsPitch) {
    const LengthCase cases[] = {
        {0.5, 1.0f, 30}, {1.0, 1.0f, 60},  {0.5, 2.0f, 15},
        {0.5, 0.5f, 60}, {0.25, 1.5f, 10}, {0.51, 1.0f, 31},
    };
    for (const LengthCase& c : cases) {
        auto clip = MakeClip(c.seconds);
        dv::AudioSource* source = NewSource(clip.get());
        source->SetPitch(c.pitch);
        source->Play();
        EXPECT_TRUE(source->IsPlaying());
        EXPECT_EQ(FramesUntilSilent(*source), c.frames) << c.seconds << " s at pitch " << c.pitch;
    }
}

TEST_F(AudioSourceTest, ASoundStartedInAFrameCountsFromThatFrame) {
    // Started from Update: the clock of that frame is its start, not the frame before.
    auto clip = MakeClip(0.5);
    struct Starter : dv::Component {
        dv::AudioSource* source = nullptr;
        // Reaches zero in the third Update and goes on below it, so Play is called once.
        int framesToWait = 3;
        void Update() override {
            if (--framesToWait == 0) {
                source->Play();
            }
        }
    };
    dv::AudioSource* source = NewSource(clip.get());
    source->gameObject().AddComponent<Starter>()->source = source;
    // The third step calls Play from inside its Update, so no frame of the sound has passed yet
    // when the count begins.
    world.Step(3);
    ASSERT_TRUE(source->IsPlaying());
    // Had the start been taken from the frame before, this would be 29.
    EXPECT_EQ(FramesUntilSilent(*source), 30);
}

TEST_F(AudioSourceTest, TheTimeScaleDoesNotStretchSounds) {
    auto clip = MakeClip(0.5);
    dv::AudioSource* source = NewSource(clip.get());
    // If sounds followed scaled time, half a second would take 120 frames instead of 30.
    dv::Time::SetTimeScale(0.25f);
    source->Play();
    EXPECT_EQ(FramesUntilSilent(*source), 30);
}

TEST_F(AudioSourceTest, ALoopingSoundPlaysUntilStoppedOrUnlooped) {
    auto clip = MakeClip(0.5);
    dv::AudioSource* source = NewSource(clip.get());
    // Looping is read while the sound plays, so it can be switched off again without a new Play.
    source->SetLoop(true);
    source->Play();
    world.Step(10 * 30 + 12); // ten times round and 12 frames into the eleventh
    EXPECT_TRUE(source->IsPlaying());

    // Unlooped, it finishes the pass it is in: 18 more frames.
    source->SetLoop(false);
    // 312 frames leave the sound 12 frames into a pass of 30, and 30 - 12 = 18 remain. Ending at
    // once would give 1.
    EXPECT_EQ(FramesUntilSilent(*source), 18);
}

TEST_F(AudioSourceTest, StopSilencesAtOnceAndPlayStartsFromTheBeginning) {
    auto clip = MakeClip(0.5);
    dv::AudioSource* source = NewSource(clip.get());
    source->Play();
    world.Step(20);
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
    source->Stop(); // twice is harmless

    source->Play();
    world.Step(20);
    source->Play(); // playing again restarts: a full half second from here
    // 20 of the 30 frames had passed, so a Play that merely went on would end after 10 more.
    EXPECT_EQ(FramesUntilSilent(*source), 30);
}

// Volume is held to 0 to 1 and pitch to 0 to 3. NaN needs its own handling, as its comparisons are
// false and a plain clamp lets it through; volume then becomes 0 and pitch the normal 1.
TEST_F(AudioSourceTest, SettingsAreClampedToTheirRanges) {
    auto clip = MakeClip(0.5);
    dv::AudioSource* source = NewSource(clip.get());
    const struct {
        float in;
        float volume;
        float pitch;
    } floats[] = {
        {4.0f, 1.0f, 3.0f},
        {0.8f, 0.8f, 0.8f},
        {-1.0f, 0.0f, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f},
    };
    for (const auto& c : floats) {
        source->SetVolume(c.in);
        source->SetPitch(c.in);
        EXPECT_FLOAT_EQ(source->volume(), c.volume) << c.in;
        EXPECT_FLOAT_EQ(source->pitch(), c.pitch) << c.in;
    }
    const struct {
        int in;
        int out;
    } priorities[] = {{255, 255}, {0, 0}, {300, 255}, {-5, 0}, {128, 128}};
    for (const auto& c : priorities) {
        source->SetPriority(c.in);
        EXPECT_EQ(source->priority(), c.out) << c.in;
    }
}

// A new pitch counts from now on, and the part already played keeps its old speed. Applied to the
// whole clip, pitch 2 would make it 30 frames long and thus over already.
TEST_F(AudioSourceTest, PitchChangesApplyToAPlayingSound) {
    auto clip = MakeClip(1.0);
    dv::AudioSource* source = NewSource(clip.get());
    source->Play();
    world.Step(30);         // half the clip at pitch 1
    source->SetPitch(2.0f); // the other half at double speed: 15 frames
    EXPECT_EQ(FramesUntilSilent(*source), 15);
}

TEST_F(AudioSourceTest, WhenVoicesRunOutTheLeastImportantSoundIsDropped) {
    StartAudio(3);
    // Long enough that no sound ends by itself, so voices change hands only through priority or
    // Stop.
    auto clip = MakeClip(10.0);
    dv::AudioSource* a = NewSource(clip.get(), 255, "A");
    dv::AudioSource* b = NewSource(clip.get(), 100, "B");
    dv::AudioSource* c = NewSource(clip.get(), 255, "C");
    dv::AudioSource* d = NewSource(clip.get(), 255, "D");
    dv::AudioSource* e = NewSource(clip.get(), 50, "E");
    dv::AudioSource* f = NewSource(clip.get(), 200, "F");
    dv::AudioSource* g = NewSource(clip.get(), 255, "G");
    std::vector<dv::AudioSource*> all = {a, b, c, d, e, f, g};
    // Names come out in the order of the list above, not in the order the sounds were started.
    auto playing = [&] {
        std::string names;
        for (auto* s : all) {
            if (s->IsPlaying()) {
                names += s->gameObject().Name();
            }
        }
        return names;
    };

    // A frame between the starts gives the three sounds different ages, which decide between equal
    // priorities.
    for (auto* s : {a, b, c}) {
        s->Play();
        world.Step();
    }
    EXPECT_EQ(playing(), "ABC");
    d->Play(); // as unimportant as A and C: the oldest of them, A, makes way
    EXPECT_EQ(playing(), "BCD");
    e->Play(); // more important than all: C (255, older than D) makes way
    EXPECT_EQ(playing(), "BDE");
    f->Play(); // D is the least important
    EXPECT_EQ(playing(), "BEF");
    g->Play(); // less important than every playing sound: G itself is dropped
    EXPECT_EQ(playing(), "BEF");
    // The four are A, C, D and G; a new sound that finds no room counts as dropped just like one
    // pushed out.
    EXPECT_EQ(dv::AudioSystem::Get().DroppedCount(), 4u);

    // A voice freed by a stop goes to the next sound without dropping anything.
    b->Stop();
    // A has the lowest importance, so it can get in only because a voice is free.
    a->Play();
    EXPECT_EQ(playing(), "AEF");
    EXPECT_EQ(dv::AudioSystem::Get().DroppedCount(), 4u);
}

TEST_F(AudioSourceTest, AFinishedSoundFreesItsVoice) {
    // With a single voice, a sound that held on to it after its end would show at once.
    StartAudio(1);
    auto shortClip = MakeClip(0.1);
    dv::AudioSource* first = NewSource(shortClip.get(), 0);
    dv::AudioSource* second = NewSource(shortClip.get(), 255);
    first->Play();
    // 0.1 s is 6 frames, so the first sound has just ended. Nobody asks it whether it still plays,
    // so the voice has to come free without that.
    world.Step(6);
    second->Play(); // the most important sound has ended, so nothing is dropped
    EXPECT_TRUE(second->IsPlaying());
    EXPECT_EQ(dv::AudioSystem::Get().DroppedCount(), 0u);
}

// Goes through the ways a source can fall silent from outside, with two voices for five sources,
// so voices that are not given back soon run out.
TEST_F(AudioSourceTest, DestroyingOrDisablingASourceStopsItsSound) {
    StartAudio(2);
    auto clip = MakeClip(5.0);

    dv::AudioSource* destroyed = NewSource(clip.get());
    dv::Ref<dv::AudioSource> handle = destroyed;
    destroyed->Play();
    // Takes effect during the step that follows, which is why the handle is checked after it.
    dv::Destroy(&destroyed->gameObject());
    world.Step();
    EXPECT_FALSE(handle);

    dv::AudioSource* immediate = NewSource(clip.get());
    immediate->Play();
    dv::DestroyImmediate(&immediate->gameObject());

    dv::AudioSource* removed = NewSource(clip.get());
    removed->Play();
    dv::Destroy(removed); // the component alone
    world.Step();
    // Covers the three cases above together; the clip lasts 5 s and two frames have passed, so
    // none of them ended by itself.
    EXPECT_EQ(dv::AudioSystem::Get().PlayingCount(), 0);

    dv::AudioSource* disabled = NewSource(clip.get());
    disabled->Play();
    disabled->SetEnabled(false);
    EXPECT_FALSE(disabled->IsPlaying());
    // Play on a disabled source is refused with a warning and is not remembered for later.
    disabled->Play();
    EXPECT_FALSE(disabled->IsPlaying());
    EXPECT_TRUE(world.log().Has(dv::LogLevel::Warning,
                                "AudioSource.Play: the source is disabled or its object inactive"))
        << world.log().Dump();

    dv::AudioSource* hidden = NewSource(clip.get());
    hidden->Play();
    hidden->gameObject().SetActive(false);
    EXPECT_FALSE(hidden->IsPlaying());

    // Both voices are free again: two new sounds play and nothing was dropped.
    dv::AudioSource* x = NewSource(clip.get());
    dv::AudioSource* y = NewSource(clip.get());
    x->Play();
    y->Play();
    EXPECT_TRUE(x->IsPlaying() && y->IsPlaying());
    EXPECT_EQ(dv::AudioSystem::Get().DroppedCount(), 0u);
}

TEST_F(AudioSourceTest, ACallOnASourceDestroyedThisFrameDoesNothing) {
    auto clip = MakeClip(1.0);
    dv::AudioSource* source = NewSource(clip.get());
    dv::DestroyImmediate(&source->gameObject());
    source->Play(); // its memory is held until the end of the frame; the call is ignored
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(dv::AudioSystem::Get().PlayingCount(), 0);
    // Passes the end of the frame, after which the pointer must not be used.
    world.Step();
}

// A missing clip is reported and otherwise ignored; the source stays usable.
TEST_F(AudioSourceTest, NoClipMeansNothingPlays) {
    dv::AudioSource* source = NewSource(nullptr);
    source->Play();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_TRUE(world.log().Has(dv::LogLevel::Warning, "AudioSource.Play: no clip to play"))
        << world.log().Dump();
}

TEST_F(AudioSourceTest, AClipThatGoesAwayStopsItsSoundsAndLeavesTheSourceEmpty) {
    auto clip = MakeClip(5.0);
    dv::AudioSource* source = NewSource(clip.get());
    source->Play();
    // The clip is destroyed under a playing source. The source must let go of it too, or clip()
    // would return a pointer to freed memory.
    clip.reset();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(source->clip(), nullptr);
    EXPECT_EQ(dv::AudioSystem::Get().PlayingCount(), 0);
}

TEST_F(AudioSourceTest, ChangingTheClipStopsTheSound) {
    auto first = MakeClip(5.0);
    auto second = MakeClip(5.0);
    dv::AudioSource* source = NewSource(first.get());
    source->Play();
    // Setting the clip again is common in code that refreshes its settings, and must not cut the
    // sound.
    source->SetClip(first.get()); // the same clip: no change
    EXPECT_TRUE(source->IsPlaying());
    source->SetClip(second.get());
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioSourceTest, TheSilentDeviceIsUsedWhenNothingWasStarted) {
    // Undoes the start from SetUp. The first use then brings up a silent system by itself, with
    // the same timing as one started on purpose.
    dv::AudioSystem::Stop();
    auto clip = MakeClip(0.5);
    dv::AudioSource* source = NewSource(clip.get());
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_TRUE(dv::AudioSystem::Get().IsSilent());
    EXPECT_EQ(FramesUntilSilent(*source), 30);
}

TEST_F(AudioSourceTest, RestartingTheSystemSilencesTheOldSounds) {
    auto clip = MakeClip(5.0);
    dv::AudioSource* source = NewSource(clip.get());
    source->Play();
    // Eight voices are more than one source needs, so the silence comes from the restart and not
    // from a lack of voices. The source itself survives and plays again on the new system.
    StartAudio(8);
    EXPECT_FALSE(source->IsPlaying());
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
}

TEST_F(AudioSourceTest, TemplatesCarrySourcesThatCanPlayOnAwake) {
    // Has to come before the prefab is built, since the type name "AudioSource" is looked up among
    // the registered components.
    dv::RegisterAudioComponents();
    dvtest::ResourceFolder res;
    // 250 samples at a rate of 1000 last 0.25 s, which is the 15 frames expected below.
    res.Write("Sound/tick.wav", audiotest::Riff(audiotest::FmtChunk({.rate = 1000}) +
                                                audiotest::DataChunk(audiotest::Pcm16(250, 1))));
    res.Write("Model/Radio.prefab", R"({
      "name": "Radio",
      "components": [{"type": "AudioSource", "clip": "Sound/tick", "priority": 10, "volume": 4.0,
                      "pitch": 1.0, "loop": false, "playOnAwake": true}]
    })");
    auto* tpl = dv::Resources::Load<dv::Template>("Model/Radio");
    ASSERT_NE(tpl, nullptr) << world.log().Dump();
    dv::GameObject* radio = dv::Instantiate(*tpl);
    ASSERT_NE(radio, nullptr);
    auto* source = radio->GetComponent<dv::AudioSource>();
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->clip(), nullptr);
    EXPECT_EQ(source->clip()->Path(), "Sound/tick");
    EXPECT_EQ(source->priority(), 10);
    // The prefab asks for 4.0, so values from data pass through the same clamping as SetVolume.
    EXPECT_FLOAT_EQ(source->volume(), 1.0f);
    // Nothing here called Play; the sound was started by playOnAwake while the copy was being
    // made.
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(FramesUntilSilent(*source), 15);

    // A copy of the live object carries the same settings.
    dv::GameObject* copy = dv::Instantiate(*radio);
    auto* copied = copy->GetComponent<dv::AudioSource>();
    ASSERT_NE(copied, nullptr);
    // The clip is shared: both sources refer to the same loaded resource.
    EXPECT_EQ(copied->clip(), source->clip());
    EXPECT_EQ(copied->priority(), 10);
    EXPECT_EQ(world.log().CountLevel(dv::LogLevel::Error), 0) << world.log().Dump();
}

} // namespace
