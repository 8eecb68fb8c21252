/*
 * Encodes float samples as WAV or Ogg Vorbis. Both writers build the complete file in memory and
 * hand it to one routine that puts it on disk, so an encoder that fails to start leaves an
 * existing file untouched. WAV is a fixed 44-byte header followed by the samples; Vorbis passes
 * them in chunks through analysis, packets and pages. Levelling is a separate step that changes
 * the sound in place, so it has to come before writing.
 */
#include "SoundFiles.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>

namespace soundgen {

namespace {

int16_t ToPcm16(float v) {
    // Without the clamp, 1.5 would scale to 49151 and not fit 16 bits. The scale is symmetric: -1
    // becomes -32767, and -32768 is not used.
    v = std::clamp(v, -1.0f, 1.0f);
    return static_cast<int16_t>(std::lround(v * 32767.0f));
}

// Low byte first whatever the host's byte order, as WAV requires: 44100 written by PutU32 becomes
// 44 AC 00 00.
void PutU16(std::vector<unsigned char>& out, uint32_t v) {
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}
void PutU32(std::vector<unsigned char>& out, uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}
void PutTag(std::vector<unsigned char>& out, const char* tag) {
    // Copies exactly four characters without the terminator, so a tag must not be shorter.
    out.insert(out.end(), tag, tag + 4);
}

bool WriteBytes(const std::filesystem::path& file, const std::vector<unsigned char>& bytes) {
    // If the file cannot be opened the stream is already failed, the write does nothing and the
    // result is false.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

void Normalize(Sound& sound, float peak) {
    float loudest = 0.0f;
    for (float v : sound.samples) {
        loudest = std::max(loudest, std::fabs(v));
    }
    // Silence has no peak to scale from and stays as it is. Otherwise quiet sounds are raised as
    // well as loud ones lowered: 0.5 with a peak of 0.9 gives a gain of 1.8.
    if (loudest > 0.0f) {
        float gain = peak / loudest;
        for (float& v : sound.samples) {
            v *= gain;
        }
    }
}

bool WriteWav(const std::filesystem::path& file, const Sound& sound) {
    const uint32_t dataBytes = static_cast<uint32_t>(sound.samples.size() * 2);
    std::vector<unsigned char> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // The size counts what follows this field: the 44 header bytes less the 8 of the tag and the
    // size itself, plus the data.
    PutU32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutU32(out, 16);
    PutU16(out, 1); // plain PCM
    PutU16(out, static_cast<uint32_t>(sound.channels));
    PutU32(out, static_cast<uint32_t>(sound.rate));
    PutU32(out, static_cast<uint32_t>(sound.rate * sound.channels * 2));
    PutU16(out, static_cast<uint32_t>(sound.channels * 2));
    PutU16(out, 16);
    PutTag(out, "data");
    PutU32(out, dataBytes);
    for (float v : sound.samples) {
        PutU16(out, static_cast<uint16_t>(ToPcm16(v)));
    }
    return WriteBytes(file, out);
}

bool WriteVorbis(const std::filesystem::path& file, const Sound& sound, float quality) {
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, sound.channels, sound.rate, quality) != 0) {
        vorbis_info_clear(&info);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "duskvale soundgen");
    // Players that honour it loop the whole file; the game loops it itself.
    vorbis_comment_add_tag(&comment, "LOOPSTART", "0");

    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);

    ogg_stream_state stream;
    // A fixed serial number keeps the file the same from one rebuild to the next.
    ogg_stream_init(&stream, 0x4456534E);

    std::vector<unsigned char> bytes;
    auto putPage = [&bytes](const ogg_page& page) {
        // A page points into memory owned by the stream, which later stream calls may reuse, so
        // its bytes are copied at once.
        bytes.insert(bytes.end(), page.header, page.header + page.header_len);
        bytes.insert(bytes.end(), page.body, page.body + page.body_len);
    };

    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    // Flushing forces the three headers out before any audio is queued, so the first audio packet
    // starts on a fresh page, as Vorbis in Ogg requires.
    while (ogg_stream_flush(&stream, &page) != 0) {
        putPage(page);
    }

    const size_t frames = sound.samples.size() / static_cast<size_t>(sound.channels);
    constexpr size_t kChunk = 4096;
    bool ended = false;
    for (size_t at = 0; !ended;) {
        // 10000 frames go in as 4096, 4096 and 1808; the next round finds 0 and signals the end.
        // An empty sound goes straight there.
        size_t count = std::min(kChunk, frames - at);
        if (count == 0) {
            vorbis_analysis_wrote(&dsp, 0); // end of stream
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            for (size_t i = 0; i < count; ++i) {
                for (int c = 0; c < sound.channels; ++c) {
                    buffer[c][i] =
                        sound
                            .samples[(at + i) * static_cast<size_t>(sound.channels) + static_cast<size_t>(c)];
                }
            }
            vorbis_analysis_wrote(&dsp, static_cast<int>(count));
            at += count;
        }
        // A chunk may complete no block or several, so all that are ready are drained before more
        // samples go in.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    putPage(page);
                    if (ogg_page_eos(&page) != 0) {
                        ended = true;
                    }
                }
            }
        }
        // Stops the loop even when the last packet still sits in an unfilled page; the flush below
        // writes that page.
        if (count == 0) {
            ended = true;
        }
    }
    while (ogg_stream_flush(&stream, &page) != 0) {
        putPage(page);
    }

    // Released in reverse order of setup, since the block refers to dsp and dsp to info.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return WriteBytes(file, bytes);
}

} // namespace soundgen
