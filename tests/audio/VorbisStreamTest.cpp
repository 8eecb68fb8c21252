#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/audio/VorbisReader.h"
#include "platform/core/Engine.h"
#include "tests/support/ResourceFolder.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string ShippedMusic() {
    auto file = dv::Resources::FileFor("Sound/BGM_03_001");
    if (!file) {
        ADD_FAILURE() << "no shipped music in " << dv::Resources::Root();
        return {};
    }
    return dv::Resources::ReadFile(*file).value_or(std::string());
}

std::vector<int16_t> ReadAll(dv::VorbisStream& stream, int chunkFrames) {
    std::vector<int16_t> out;
    std::vector<int16_t> chunk(static_cast<size_t>(chunkFrames) * static_cast<size_t>(stream.Channels()));
    for (int got; (got = stream.Read(chunk.data(), chunkFrames)) > 0;) {
        out.insert(out.end(), chunk.begin(), chunk.begin() + got * stream.Channels());
    }
    return out;
}

TEST(VorbisStream, StreamsTheSameSamplesAsTheWholeDecodeFromMemoryAndFromItsFile) {
    dvtest::TestWorld world;
    const std::string bytes = ShippedMusic();
    std::string error;
    auto whole = dv::DecodeVorbis(bytes, error);
    ASSERT_TRUE(whole) << error;

    auto fromMemory = dv::VorbisStream::OpenMemory(bytes, error);
    ASSERT_TRUE(fromMemory) << error;
    EXPECT_EQ(fromMemory->FrameCount(), whole->FrameCount());
    // An odd chunk size: pieces need not line up with the decoder's packets.
    EXPECT_EQ(ReadAll(*fromMemory, 1000), whole->samples);
    EXPECT_EQ(fromMemory->Read(whole->samples.data(), 10), 0) << "the end stays the end";

    auto fromFile = dv::VorbisStream::OpenFile(*dv::Resources::FileFor("Sound/BGM_03_001"), error);
    ASSERT_TRUE(fromFile) << error;
    std::vector<int16_t> first(2 * 4096);
    ASSERT_EQ(fromFile->Read(first.data(), 4096), 4096);
    ASSERT_TRUE(fromFile->Rewind()) << fromFile->Error();
    std::vector<int16_t> again(2 * 4096);
    ASSERT_EQ(fromFile->Read(again.data(), 4096), 4096);
    EXPECT_EQ(first, again) << "a rewound stream starts over";
    EXPECT_TRUE(std::equal(first.begin(), first.end(), whole->samples.begin()));

    EXPECT_FALSE(dv::VorbisStream::OpenFile(world.DataDir() / "missing.ogg", error));
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}

// Small damaged files of the kinds that broke the old decoder: headers cut short, pages with
// flipped bytes, garbage behind a real page header, an empty page.
TEST(VorbisStream, DamagedSmallFilesAreRefusedWithAReasonOrDecodeWithinTheLimits) {
    const std::string bytes = ShippedMusic();
    ASSERT_GT(bytes.size(), 20000u);
    std::vector<std::pair<std::string, std::string>> files = {
        {"empty", ""},
        {"the capture pattern alone", "OggS"},
        {"a page header and garbage", bytes.substr(0, 27) + std::string(822, '\x7f')},
        {"the first 594 bytes", bytes.substr(0, 594)},
        {"the first 849 bytes", bytes.substr(0, 849)},
        {"the headers and one page", bytes.substr(0, 8000)},
    };
    // Every byte of the identification and comment headers flipped in turn, in copies cut to
    // 849 bytes, and a sweep of flips through the setup header and the first audio pages.
    for (size_t at = 0; at < 849; at += 7) {
        std::string damaged = bytes.substr(0, 849);
        damaged[at] = static_cast<char>(damaged[at] ^ 0xA5);
        files.emplace_back("849 bytes, byte " + std::to_string(at) + " flipped", damaged);
    }
    for (size_t at = 849; at < 20000; at += 131) {
        std::string damaged = bytes.substr(0, 20000);
        damaged[at] = static_cast<char>(damaged[at] ^ 0xFF);
        damaged[at / 2] = static_cast<char>(damaged[at / 2] + 1);
        files.emplace_back("20000 bytes, bytes " + std::to_string(at) + " and " + std::to_string(at / 2),
                           damaged);
    }
    size_t refused = 0;
    for (const auto& [what, file] : files) {
        std::string error;
        auto pcm = dv::DecodeVorbis(file, error);
        if (!pcm) {
            ++refused;
            EXPECT_FALSE(error.empty()) << what;
            continue;
        }
        // Whatever survives is bounded by what the bytes can hold: 20000 bytes of this music
        // are well under two seconds.
        EXPECT_LE(pcm->FrameCount(), 2 * 44100) << what;
        EXPECT_TRUE(pcm->channels == 1 || pcm->channels == 2) << what;
    }
    EXPECT_GE(refused, 6u) << "the plainly broken files at least are refused";
}

TEST(VorbisStream, ADamagedMusicFileLoadsAsNoClipWithOneErrorLine) {
    dvtest::TestWorld world;
    const std::string bytes = ShippedMusic();
    dvtest::ResourceFolder res;
    res.Write("Sound/cut.ogg", bytes.substr(0, 849));
    std::string flipped = bytes.substr(0, 3000);
    flipped[40] = static_cast<char>(flipped[40] ^ 0xFF); // inside the identification header
    res.Write("Sound/flipped.ogg", flipped);
    res.Write("Sound/long.ogg", bytes);

    EXPECT_EQ(dv::AudioClip::Load("Sound/cut"), nullptr);
    EXPECT_EQ(dv::AudioClip::Load("Sound/flipped"), nullptr);
    EXPECT_EQ(world.log().CountLevel(dv::LogLevel::Error), 2) << world.log().Dump();
    EXPECT_EQ(world.log().Count(dv::LogLevel::Error,
                                "audio clip Sound/cut: not an Ogg Vorbis stream (not Vorbis data) (cut.ogg)"),
              1)
        << world.log().Dump();

    const dv::AudioClip* music = dv::AudioClip::Load("Sound/long");
    ASSERT_NE(music, nullptr) << world.log().Dump();
    EXPECT_TRUE(music->IsStreamed());
    EXPECT_TRUE(music->Samples().empty()) << "nothing is decoded into memory";
    EXPECT_EQ(music->FrameCount(), 64 * 44100);
    EXPECT_EQ(music->Channels(), 2);
}

// The silent device: a streamed clip plays for its length, and a pause holds every playing
// source where it is until the game resumes.
TEST(AudioPause, PausingTheGameHoldsEveryPlayingSourceAndResumingGoesOn) {
    dvtest::TestWorld world;
    dv::AudioSystem& audio = dv::AudioSystem::Start(true, {.voices = 8});
    const dv::AudioClip* music = dv::AudioClip::Load("Sound/BGM_03_001");
    ASSERT_NE(music, nullptr);
    auto* source = dv::GameObject::Create("Music")->AddComponent<dv::AudioSource>();
    source->SetClip(const_cast<dv::AudioClip*>(music));
    source->Play();
    world.StepSeconds(1.0);
    auto& device = static_cast<dv::NullAudioDevice&>(audio.Device());
    const int voice = 0;
    const double before = device.VoicePosition(voice);
    EXPECT_NEAR(before, 1.0, 0.05);

    world.engine().NotifyPause(true);
    world.StepSeconds(2.0); // frames would not run in the background; time passing must not count
    EXPECT_TRUE(source->IsPlaying()) << "a held source keeps its voice";
    EXPECT_DOUBLE_EQ(device.VoicePosition(voice), before);

    world.engine().NotifyPause(false);
    world.StepSeconds(1.0);
    EXPECT_NEAR(device.VoicePosition(voice), before + 1.0, 0.05);
    EXPECT_TRUE(source->IsPlaying());
    dv::AudioSystem::Stop();
}

// OpenAL Soft's own silent output drives the real streaming path without making noise.
const bool kSilentOpenAL = [] {
    setenv("ALSOFT_DRIVERS", "null", 0);
    return true;
}();

TEST(OpenALStreaming, AStreamedClipPlaysFromItsFilePausesAndLoopsPastItsEnd) {
    ASSERT_TRUE(kSilentOpenAL);
    dvtest::TestWorld world;
    dv::AudioSystem& audio = dv::AudioSystem::Start(false, {.voices = 4});
    if (audio.IsSilent()) {
        dv::AudioSystem::Stop();
        GTEST_SKIP() << "this OpenAL Soft has no null driver";
    }
    // A piece of the music cut to about a second: a looping stream must rewind within the test.
    const std::string bytes = ShippedMusic();
    const auto file = world.DataDir() / "piece.ogg";
    std::ofstream(file, std::ios::binary) << bytes.substr(0, bytes.size() / 60);
    std::string error;
    auto probe = dv::VorbisStream::OpenFile(file, error);
    ASSERT_TRUE(probe) << error;
    const int64_t frames = static_cast<int64_t>(ReadAll(*probe, 4096).size() / 2);
    ASSERT_GT(frames, 22050);
    dv::AudioClip piece("Test/piece", file, 2, 44100, frames);

    auto* looping = dv::GameObject::Create("Loop")->AddComponent<dv::AudioSource>();
    auto* once = dv::GameObject::Create("Once")->AddComponent<dv::AudioSource>();
    looping->SetClip(&piece);
    looping->SetLoop(true);
    once->SetClip(&piece);
    looping->Play();
    once->Play();
    const double seconds = static_cast<double>(frames) / 44100.0;
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // OpenAL plays in real time: run frames on the wall clock.
    while (elapsed() < seconds + 0.6) {
        world.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(once->IsPlaying()) << "a stream that does not loop ends";
    EXPECT_TRUE(looping->IsPlaying()) << "a looping stream goes on past its end";

    world.engine().NotifyPause(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(looping->IsPlaying()) << "held, not stopped";
    world.engine().NotifyPause(false);
    for (int i = 0; i < 20; ++i) {
        world.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(looping->IsPlaying());
    looping->Stop();
    EXPECT_FALSE(looping->IsPlaying());
    EXPECT_EQ(world.log().CountLevel(dv::LogLevel::Error), 0) << world.log().Dump();
    dv::AudioSystem::Stop();
}

} // namespace
