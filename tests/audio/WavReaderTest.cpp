/*
 * Builds WAV files in memory, chunk by chunk, and checks that the decoder returns the exact
 * samples or the exact reason for refusing. The format, data and RIFF helpers fill in sizes that
 * agree with each other, so a test spoils just the field it is about. One test sweeps through cuts
 * and changed bytes, where either answer is accepted as long as the sample count fits the input.
 * The last one writes files to a resource folder and loads them as clips, to check the log lines
 * and the cache.
 */
#include "platform/audio/WavReader.h"
#include "platform/audio/AudioClip.h"
#include "tests/audio/AudioTestKit.h"
#include "tests/support/ResourceFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using audiotest::Bytes;
using audiotest::DataChunk;
using audiotest::FmtChunk;
using audiotest::Pcm16;
using audiotest::Riff;
using audiotest::WavFormat;

TEST(WavReader, ReadsPcmOfEveryKindItSupports) {
    // 8-bit samples are unsigned around 128.
    std::string eightBit = Riff(FmtChunk({.bits = 8}) + DataChunk(std::string("\x00\x80\xFF", 3)));
    std::string error;
    auto pcm = dv::DecodeWav(eightBit, error);
    ASSERT_TRUE(pcm) << error;
    EXPECT_EQ(pcm->channels, 1);
    // Each byte b becomes (b - 128) * 256: 0 gives -32768, 128 gives 0 and 255 gives 127 * 256 =
    // 32512. The odd data size has no pad byte after it at the end of the file, and that is
    // accepted.
    EXPECT_EQ(pcm->samples, (std::vector<int16_t>{-32768, 0, 32512}));

    auto stereo =
        dv::DecodeWav(Riff(FmtChunk({.channels = 2, .rate = 44100}) + DataChunk(Pcm16(3, 2, -2))), error);
    ASSERT_TRUE(stereo) << error;
    EXPECT_EQ(stereo->channels, 2);
    EXPECT_EQ(stereo->sampleRate, 44100);
    EXPECT_EQ(stereo->FrameCount(), 3);
    // Counting up from -2 makes the interleaving visible: the frames are (-2, -1), (0, 1) and (2,
    // 3), so swapped or dropped channels would show.
    EXPECT_EQ(stereo->samples, (std::vector<int16_t>{-2, -1, 0, 1, 2, 3}));
}

TEST(WavReader, SkipsOtherChunksAndTheirPadding) {
    // An odd-sized LIST chunk is followed by a pad byte; a chunk after the data is ignored too.
    std::string list = Bytes{}.Tag("LIST").U32(3).Raw(std::string("abc\0", 4)).data;
    std::string trailer = Bytes{}.Tag("cue ").U32(4).U32(0).data;
    std::string error;
    // The LIST size says 3 while 4 bytes follow. A reader that did not step over the fourth would
    // take the next tag as a zero byte and "fmt". The chunk stands both before and after the
    // format, so skipping is tested in both places.
    auto pcm = dv::DecodeWav(Riff(list + FmtChunk({}) + list + DataChunk(Pcm16(4, 1)) + trailer), error);
    ASSERT_TRUE(pcm) << error;
    EXPECT_EQ(pcm->FrameCount(), 4);
}

TEST(WavReader, ReadsTheExtensibleFormWithAPcmSubformat) {
    // An extensible format chunk for stereo 16-bit at 22050 Hz, its sub-format named by `guid`.
    auto extensible = [](const std::string& guid) {
        // The size 40 is the 16 basic bytes, 2 for the extension's size, and the 22 bytes that
        // size announces: 2 for the valid bits, 4 for the speaker mask and 16 for `guid`, which
        // must therefore be exactly 16 bytes long.
        return Bytes{}
            .Tag("fmt ")
            .U32(40)
            .U16(0xFFFE)
            .U16(2)
            .U32(22050)
            .U32(22050 * 4)
            .U16(4)
            .U16(16)
            .U16(22)
            .U16(16)
            .U32(3)
            .Raw(guid)
            .data;
    };
    // The explicit length keeps the zero bytes, at the first of which a plain literal would end.
    std::string guid("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
    std::string error;
    auto pcm = dv::DecodeWav(Riff(extensible(guid) + DataChunk(Pcm16(5, 2))), error);
    ASSERT_TRUE(pcm) << error;
    EXPECT_EQ(pcm->channels, 2);
    EXPECT_EQ(pcm->FrameCount(), 5);

    guid[0] = 3; // IEEE float
    // Only the first byte of the sub-format differs from the file accepted above, so the refusal,
    // which names format 3, must come from there and not from the outer 0xFFFE tag.
    EXPECT_FALSE(dv::DecodeWav(Riff(extensible(guid) + DataChunk(Pcm16(5, 2))), error));
    EXPECT_EQ(error, "format 3 is not plain PCM");
}

TEST(WavReader, LenientAboutSizesThatDoNotMatter) {
    std::string error;
    // Streaming writers leave the RIFF size at 0.
    std::string file = Riff(FmtChunk({}) + DataChunk(Pcm16(6, 1)));
    // Bytes 4 to 7 are the RIFF size, right after the four-byte tag.
    file[4] = file[5] = file[6] = file[7] = 0;
    auto pcm = dv::DecodeWav(file, error);
    ASSERT_TRUE(pcm) << error;
    EXPECT_EQ(pcm->FrameCount(), 6);

    // Half a stereo frame at the end is dropped.
    pcm = dv::DecodeWav(Riff(FmtChunk({.channels = 2}) + DataChunk(Pcm16(3, 2) + "\x01\x00")), error);
    ASSERT_TRUE(pcm) << error;
    EXPECT_EQ(pcm->FrameCount(), 3);
}

// `error` is the whole expected message, compared for equality, so rewording a reader message
// means changing it here too.
struct BadWav {
    const char* name;
    std::string bytes;
    const char* error;
};

TEST(WavReader, RefusesMalformedFilesWithAReason) {
    const std::string good = Riff(FmtChunk({}) + DataChunk(Pcm16(8, 1)));
    // The data chunk still announces 16 bytes but only 13 are left.
    std::string cutData = good.substr(0, good.size() - 3);
    std::string cutHeader = Riff(FmtChunk({}) + "dat");
    // The chunk's contents start at byte 20, and 20 + 0xFFFFFFF0 wraps round to 4 in 32 bits. A
    // bounds check done in 32 bits would take that end as inside the file.
    std::string hugeChunk =
        Riff(Bytes{}.Tag("LIST").U32(0xFFFFFFF0u).data + FmtChunk({}) + DataChunk(Pcm16(8, 1)));
    // The other fields are kept plausible so that the intended check is the one that answers. Six
    // channels get a matching block size of 12, the 24-bit case has 12 data bytes, which is four
    // whole samples, and 601 mono samples at 1 Hz last 601 seconds, just over the limit.
    const std::vector<BadWav> cases = {
        {"empty", "", "not a RIFF WAVE file"},
        {"not RIFF", "RIFX" + good.substr(4), "not a RIFF WAVE file"},
        {"not WAVE", good.substr(0, 8) + "AVI " + good.substr(12), "not a RIFF WAVE file"},
        {"header only", Riff(""), "no format chunk"},
        {"no data", Riff(FmtChunk({})), "no data chunk"},
        {"data before no format", Riff(DataChunk(Pcm16(4, 1))), "no format chunk"},
        {"data cut off", cutData, "sound data is cut off"},
        {"chunk header cut off", cutHeader, "chunk header is cut off"},
        {"chunk larger than the file", hugeChunk, "chunk runs past the end of the file"},
        {"short format", Riff(Bytes{}.Tag("fmt ").U32(8).U32(0).U32(0).data + DataChunk(Pcm16(4, 1))),
         "format chunk is too short"},
        {"compressed", Riff(FmtChunk({.tag = 2}) + DataChunk(Pcm16(4, 1))), "format 2 is not plain PCM"},
        {"no channels", Riff(FmtChunk({.channels = 0}) + DataChunk(Pcm16(4, 1))),
         "0 channels (only mono and stereo are played)"},
        {"six channels", Riff(FmtChunk({.channels = 6}) + DataChunk(Pcm16(4, 6))),
         "6 channels (only mono and stereo are played)"},
        {"rate zero", Riff(FmtChunk({.rate = 0}) + DataChunk(Pcm16(4, 1))), "sample rate 0 is out of range"},
        {"24-bit", Riff(FmtChunk({.bits = 24}) + DataChunk(Pcm16(6, 1))),
         "24-bit samples (only 8 and 16 bits are read)"},
        {"wrong block size", Riff(FmtChunk({.blockAlign = 7}) + DataChunk(Pcm16(4, 1))),
         "block size 7 does not match the format"},
        {"two formats", Riff(FmtChunk({}) + FmtChunk({}) + DataChunk(Pcm16(4, 1))),
         "more than one format chunk"},
        {"no samples", Riff(FmtChunk({}) + DataChunk("")), "no samples"},
        {"too long", Riff(FmtChunk({.rate = 1}) + DataChunk(Pcm16(601, 1))), "longer than 600 seconds"},
    };
    for (const BadWav& c : cases) {
        // Fresh for each case, so a message left from the one before cannot match.
        std::string error;
        EXPECT_FALSE(dv::DecodeWav(c.bytes, error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
}

TEST(WavReader, EveryCutAndEveryFlippedByteOfAFileIsSafe) {
    // Hostile files: each prefix of a valid file, and the file with each byte replaced by values
    // that make sizes and counts huge or zero. The reader must answer, never read past the end.
    const std::string good = Riff(Bytes{}.Tag("LIST").U32(5).Raw(std::string("hello\0", 6)).data +
                                  FmtChunk({.channels = 2}) + DataChunk(Pcm16(16, 2)));
    std::string error;
    ASSERT_TRUE(dv::DecodeWav(good, error)) << error;
    for (size_t n = 0; n < good.size(); ++n) {
        auto pcm = dv::DecodeWav(std::string_view(good).substr(0, n), error);
        if (pcm) {
            // Even 8-bit sound needs one byte for each sample, so more samples than bytes would
            // mean reading beyond the prefix. The view points into the longer string, where such a
            // read would still find valid memory.
            EXPECT_LE(pcm->samples.size(), n) << "prefix " << n;
        }
    }
    for (size_t at = 0; at < good.size(); ++at) {
        // In the top byte of a size, 0x7F and 0xFF give values just below and far above the signed
        // 32-bit limit. The file has 122 bytes, so this makes 488 copies, a few of them unchanged
        // where the byte already had that value.
        for (char value : {'\x00', '\x01', '\x7F', '\xFF'}) {
            std::string bad = good;
            bad[at] = value;
            auto pcm = dv::DecodeWav(bad, error);
            if (pcm) {
                EXPECT_LE(pcm->samples.size(), bad.size()) << "byte " << at;
            }
        }
    }
}

TEST(WavReader, ABrokenFileLoadsAsNoClipWithOneErrorLine) {
    dvtest::TestWorld world;
    dvtest::ResourceFolder res;
    res.Write("Sound/broken.wav", Riff(FmtChunk({})));
    // 250 mono samples at 1000 Hz last 0.25 seconds.
    res.Write("Sound/fine.wav", Riff(FmtChunk({.rate = 1000}) + DataChunk(Pcm16(250, 1))));

    EXPECT_EQ(dv::AudioClip::Load("Sound/broken"), nullptr);
    EXPECT_EQ(world.log().Count(dv::LogLevel::Error, "audio clip Sound/broken: no data chunk (broken.wav)"),
              1)
        << world.log().Dump();

    EXPECT_EQ(dv::AudioClip::Load("Sound/missing"), nullptr);
    EXPECT_TRUE(world.log().Has(dv::LogLevel::Error, "audio clip Sound/missing does not exist"))
        << world.log().Dump();

    const dv::AudioClip* fine = dv::AudioClip::Load("Sound/fine");
    ASSERT_NE(fine, nullptr);
    EXPECT_EQ(fine->Path(), "Sound/fine");
    EXPECT_EQ(fine->Name(), "fine");
    EXPECT_DOUBLE_EQ(fine->Length(), 0.25);
    // Compares pointers: a second load must return the same object, not an equal one.
    EXPECT_EQ(dv::AudioClip::Load("Sound/fine"), fine) << "clips are cached";
    dv::AudioSystem::Start(true);
    EXPECT_EQ(dv::AudioClip::Load("Sound/fine"), fine) << "starting the audio system decodes nothing again";
    dv::AudioSystem::Stop();
}

} // namespace
