// WAV files: RIFF "WAVE" with uncompressed PCM, 8-bit (unsigned) or 16-bit (signed little-
// endian), one or two channels.
//
// The reader trusts nothing in the file: every chunk size is checked against the bytes that are
// really there, so a truncated or hostile file gives an error text and never reads past the end.
// Chunks other than "fmt " and "data" (LIST, fact, cue ...) are skipped. A trailing partial frame
// is dropped.
#pragma once

#include "platform/audio/AudioClip.h"

#include <optional>
#include <string>
#include <string_view>

namespace dv {

// The decoded sound, or nullopt with `error` saying what is wrong (one short English phrase,
// used in the log line of the resource that failed).
std::optional<PcmData> DecodeWav(std::string_view bytes, std::string& error);

} // namespace dv
