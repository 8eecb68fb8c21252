/*
 * Decodes the shipped Ogg Vorbis music in whole, cut and damaged form, and checks what comes out
 * by frame count, by loudness and by the steps between neighbouring samples. The decoder tests
 * read the file's bytes through one helper and hand them straight to the decoder. The last test
 * goes through the clip loader instead, and decodes the file a second time for a streamed clip,
 * whose samples are not taken from the clip.
 */
#include "platform/audio/VorbisReader.h"
#include "platform/audio/AudioClip.h"
#include "tests/support/ResourceFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// A path that is not found records a failure but does not stop the test, so callers get an empty
// string and need their own check before relying on the bytes. A file that is found but cannot be
// read gives the same empty string with no failure recorded here.
std::string ShippedFile(const char* path) {
    auto file = dv::Resources::FileFor(path);
    if (!file) {
        ADD_FAILURE() << path << " is not in " << dv::Resources::Root();
        return {};
    }
    return dv::Resources::ReadFile(*file).value_or(std::string());
}

// `from` and `count` are in samples, not frames, so interleaved channels are measured together.
// The range must lie inside `s`, and a `count` of 0 would divide zero by zero.
double Rms(const std::vector<int16_t>& s, size_t from, size_t count) {
    double sum = 0.0;
    for (size_t i = from; i < from + count; ++i) {
        sum += static_cast<double>(s[i]) * s[i];
    }
    return std::sqrt(sum / static_cast<double>(count));
}

TEST(VorbisReader, DecodesTheShippedMusicAndItsEndRunsIntoItsStart) {
    dvtest::TestWorld world;
    const std::string bytes = ShippedFile("Sound/BGM_03_001");
    ASSERT_FALSE(bytes.empty());
    std::string error;
    auto pcm = dv::DecodeVorbis(bytes, error);
    ASSERT_TRUE(pcm) << error;
    EXPECT_EQ(pcm->channels, 2);
    EXPECT_EQ(pcm->sampleRate, 44100);
    const double seconds = static_cast<double>(pcm->FrameCount()) / pcm->sampleRate;
    EXPECT_GE(seconds, 60.0);
    EXPECT_LE(seconds, 90.0);
    // The track is whole bars: 64 s at 44.1 kHz to the frame, so looping it keeps the beat.
    EXPECT_EQ(pcm->FrameCount(), 64 * 44100);

    // Seamless: stepping from the last frame to the first is no bigger a jump than the steps
    // around it, and the loudness does not dip or swell across the join.
    const auto& s = pcm->samples;
    // Samples are interleaved, so the last frame's left sample is at n - 2 and its right one at n
    // - 1.
    const size_t n = s.size();
    const size_t window = 2048; // samples of one channel on each side
    for (size_t c = 0; c < 2; ++c) {
        int largestStep = 0;
        // Stopping one short keeps the second index inside the data: at i = 2046 it is n - 4096 +
        // 4092 + 2 + c, which is n - 2 + c, the last frame.
        for (size_t i = 0; i + 1 < window; ++i) {
            largestStep = std::max(
                largestStep, std::abs(s[n - 2 * window + 2 * i + c] - s[n - 2 * window + 2 * i + 2 + c]));
            largestStep = std::max(largestStep, std::abs(s[2 * i + c] - s[2 * i + 2 + c]));
        }
        EXPECT_LE(std::abs(s[n - 2 + c] - s[c]), largestStep) << "channel " << c;
    }
    const size_t half = static_cast<size_t>(pcm->sampleRate); // half a second, both channels
    const double endLevel = Rms(s, n - half, half);
    const double startLevel = Rms(s, 0, half);
    // Two silent ends would match each other, so each level needs a floor before their ratio means
    // anything.
    EXPECT_GT(startLevel, 500.0);
    EXPECT_GT(endLevel, 500.0);
    EXPECT_LT(std::max(endLevel, startLevel) / std::min(endLevel, startLevel), 3.0);
}

TEST(VorbisReader, RefusesWhatIsNotVorbisAndDecodesWhatIsLeftOfACutStream) {
    std::string error;
    EXPECT_FALSE(dv::DecodeVorbis("", error));
    EXPECT_EQ(error.rfind("not an Ogg Vorbis stream", 0), 0u) << error;
    EXPECT_FALSE(dv::DecodeVorbis(std::string(5000, '\x5A'), error));
    EXPECT_EQ(error.rfind("not an Ogg Vorbis stream", 0), 0u) << error;

    const std::string bytes = ShippedFile("Sound/BGM_03_001");
    // The cuts below need a real file; with an empty string they would only test empty input.
    ASSERT_GT(bytes.size(), 200000u);
    EXPECT_FALSE(dv::DecodeVorbis(std::string_view(bytes).substr(0, 100), error)) << "headers cut off";

    auto part = dv::DecodeVorbis(std::string_view(bytes).substr(0, bytes.size() / 4), error);
    ASSERT_TRUE(part) << error;
    // A quarter of the bytes would be about 16 of the 64 seconds at an even bit rate; the wide
    // limits leave room for a varying one.
    EXPECT_GT(part->FrameCount(), 5 * 44100);
    EXPECT_LT(part->FrameCount(), 40 * 44100);

    // A stream with garbage in its middle decodes or fails, and never reads out of bounds.
    std::string damaged = bytes.substr(0, 120000);
    // Changes 115 bytes, from 6000 up to 119658, and leaves everything before 6000 as it was.
    for (size_t at = 6000; at < damaged.size(); at += 997) {
        damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
    }
    auto survived = dv::DecodeVorbis(damaged, error);
    if (survived) {
        EXPECT_LT(survived->FrameCount(), 64 * 44100);
    }
}

struct ShippedSound {
    const char* path;
    double minSeconds;
    double maxSeconds;
};

TEST(ShippedSounds, EveryGameSoundLoadsAndIsAudible) {
    dvtest::TestWorld world;
    const ShippedSound sounds[] = {
        {"Sound/Zombie Creature SFX free_3", 0.5, 3.0},
        {"Sound/getitem", 0.2, 1.5},
        {"Sound/BGM_03_001", 60.0, 90.0},
    };
    for (const ShippedSound& sound : sounds) {
        const dv::AudioClip* clip = dv::AudioClip::Load(sound.path);
        ASSERT_NE(clip, nullptr) << sound.path << "\n" << world.log().Dump();
        EXPECT_GE(clip->Length(), sound.minSeconds) << sound.path;
        EXPECT_LE(clip->Length(), sound.maxSeconds) << sound.path;
        // The music streams from its file; its samples are looked at through a decode of that file.
        EXPECT_EQ(clip->IsStreamed(), clip->Length() > dv::AudioClip::kStreamAboveSeconds) << sound.path;
        // Declared outside the branch so that the samples are still alive when `s` refers to them.
        std::vector<int16_t> decoded;
        if (clip->IsStreamed()) {
            std::string error;
            auto pcm = dv::DecodeVorbis(ShippedFile(sound.path), error);
            ASSERT_TRUE(pcm) << error;
            decoded = std::move(pcm->samples);
        }
        const auto& s = clip->IsStreamed() ? decoded : clip->Samples();
        EXPECT_GT(Rms(s, 0, s.size()), 1500.0) << sound.path << " is too quiet";
        const auto [low, high] = std::minmax_element(s.begin(), s.end());
        // Widened to int before negating, because -32768 becomes 32768, which int16_t cannot hold.
        // A peak of 32767 in either direction already fails.
        EXPECT_LT(std::max(-static_cast<int>(*low), static_cast<int>(*high)), 32767)
            << sound.path << " clips";
    }
    EXPECT_EQ(world.log().CountLevel(dv::LogLevel::Error), 0) << world.log().Dump();
}

} // namespace
