// Ogg Vorbis files, decoded with stb_vorbis (Debian's libstb), mono or stereo.
//
// A stream that is not Vorbis, has more than two channels, holds no samples or would decode to
// more than PcmData::kMaxSeconds gives an error text. A stream cut off after its headers decodes
// up to the last whole packet that is there.
#pragma once

#include "platform/audio/AudioClip.h"

#include <optional>
#include <string>
#include <string_view>

namespace dv {

std::optional<PcmData> DecodeVorbis(std::string_view bytes, std::string& error);

} // namespace dv
