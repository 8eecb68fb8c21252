#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/OpenALAudioDevice.h"
#include "tests/audio/AudioTestKit.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// OpenAL Soft's own silent output ("null" driver) is chosen before the library first starts, so
// these tests drive the real OpenAL path on machines with and without a sound card, and make
// no noise on either.
const bool kSilentOpenAL = [] {
    setenv("ALSOFT_DRIVERS", "null", 0);
    return true;
}();

TEST(OpenALDevice, PlaysAClipToItsEnd) {
    ASSERT_TRUE(kSilentOpenAL);
    dvtest::TestWorld world;
    dv::AudioSystem& audio = dv::AudioSystem::Start(false, {.voices = 8});
    if (audio.IsSilent()) {
        dv::AudioSystem::Stop();
        GTEST_SKIP() << "this OpenAL Soft has no null driver:\n" << world.log().Dump();
    }
    EXPECT_EQ(std::string(audio.Device().Name()).rfind("OpenAL Soft", 0), 0u) << audio.Device().Name();
    EXPECT_EQ(audio.VoiceCount(), 8);

    auto mono = audiotest::MakeClip(0.15, 22050, 1);
    auto stereo = audiotest::MakeClip(0.15, 44100, 2);
    auto* a = dv::GameObject::Create("A")->AddComponent<dv::AudioSource>();
    auto* b = dv::GameObject::Create("B")->AddComponent<dv::AudioSource>();
    a->SetClip(mono.get());
    b->SetClip(stereo.get());
    b->SetVolume(0.5f);
    b->SetPitch(1.5f);
    a->Play();
    b->Play();
    EXPECT_TRUE(a->IsPlaying());
    EXPECT_TRUE(b->IsPlaying());

    // The mixer runs in real time on its own thread: wait for it, generously.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((a->IsPlaying() || b->IsPlaying()) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_FALSE(b->IsPlaying());

    // Looping keeps going; a clip that goes away takes its buffer with it while it plays.
    a->SetLoop(true);
    a->Play();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_TRUE(a->IsPlaying());
    mono.reset();
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_EQ(world.log().CountLevel(dv::LogLevel::Error), 0) << world.log().Dump();
    dv::AudioSystem::Stop();
}

TEST(OpenALDevice, FallsBackToSilenceWhenNoOutputDeviceOpens) {
    dvtest::TestWorld world;
    dv::AudioSystem& audio =
        dv::AudioSystem::Start(false, {.voices = 4, .outputDevice = "no such output device"});
    EXPECT_TRUE(audio.IsSilent());
    EXPECT_TRUE(world.log().Has(dv::LogLevel::Warning,
                                "audio: cannot open an output device (no output device "
                                "\"no such output device\"); sound is off"))
        << world.log().Dump();

    // The silent device still plays sources for their length.
    auto clip = audiotest::MakeClip(0.5);
    auto* source = dv::GameObject::Create("Speaker")->AddComponent<dv::AudioSource>();
    source->SetClip(clip.get());
    source->Play();
    world.Step(29);
    EXPECT_TRUE(source->IsPlaying());
    world.Step();
    EXPECT_FALSE(source->IsPlaying());
    dv::AudioSystem::Stop();
}

} // namespace
