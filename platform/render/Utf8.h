// UTF-8 decoding for text drawing.
//
// Text arrives as UTF-8 from tables, templates, the profile and downloads. Decoding never fails:
// every byte sequence that is not well-formed UTF-8 becomes U+FFFD, one replacement for each
// maximal ill-formed subpart (the Unicode recommendation, also what browsers do), so a damaged
// name shows a few replacement marks and the rest of the text is kept.
//
// Rejected forms: stray continuation bytes, truncated sequences, overlong encodings, UTF-16
// surrogates (U+D800..U+DFFF) and anything above U+10FFFF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dv::Utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// Decodes the code point that starts at `pos` and moves `pos` past it. At the end of the text
// returns 0 and leaves `pos` alone; call only while pos < text.size().
char32_t Next(std::string_view text, size_t& pos);

// Every code point of `text`.
std::u32string Decode(std::string_view text);

// Appends the UTF-8 form of `codePoint` (U+FFFD for surrogates and values above U+10FFFF).
void Append(std::string& out, char32_t codePoint);

} // namespace dv::Utf8
