/*
 * Converts between UTF-8 bytes and code points, replacing what is invalid in both directions. Next
 * does the decoding, and Decode repeats it to the end of the text; Append is the reverse. Next
 * moves forward by at least one byte whenever any are left, so a loop over it ends even on damaged
 * input.
 */
#include "platform/render/Utf8.h"

namespace dv::Utf8 {

namespace {

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

} // namespace

char32_t Next(std::string_view text, size_t& pos) {
    if (pos >= text.size()) {
        return 0;
    }
    // Where char is signed, bytes from 0x80 up would be negative and pass for ASCII without this
    // cast.
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    int length = 0;
    char32_t codePoint = 0;
    // The allowed range of the second byte depends on the lead byte; this is what rules out
    // overlong forms, surrogates and values above U+10FFFF without decoding them first.
    unsigned char secondMin = 0x80;
    // The usual continuation range, which four lead bytes narrow below.
    unsigned char secondMax = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        if (lead == 0xE0) {
            // E0 with a smaller second byte would encode a value below U+0800, which fits in two
            // bytes.
            secondMin = 0xA0;
        } else if (lead == 0xED) {
            // ED A0 80 would be U+D800, the first surrogate.
            secondMax = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        if (lead == 0xF0) {
            // F0 with a smaller second byte would stay below U+10000, which fits in three bytes.
            secondMin = 0x90;
        } else if (lead == 0xF4) {
            // F4 90 80 80 would be U+110000, just past the last code point.
            secondMax = 0x8F;
        }
    } else {
        // 0x80..0xC1 (continuation or overlong lead) and 0xF5..0xFF never start a sequence.
        ++pos;
        return kReplacement;
    }
    size_t at = pos + 1;
    for (int i = 1; i < length; ++i, ++at) {
        if (at >= text.size()) {
            // A sequence cut off by the end of the text is consumed whole and yields a single
            // replacement.
            pos = at;
            return kReplacement;
        }
        const auto byte = static_cast<unsigned char>(text[at]);
        const bool ok = i == 1 ? (byte >= secondMin && byte <= secondMax) : IsContinuation(byte);
        if (!ok) {
            // The bad byte is not consumed: it may start the next sequence.
            pos = at;
            return kReplacement;
        }
        // Each byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        codePoint = (codePoint << 6) | (byte & 0x3F);
    }
    pos = at;
    return codePoint;
}

std::u32string Decode(std::string_view text) {
    std::u32string out;
    // An upper bound, as each code point takes at least one byte.
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        out.push_back(Next(text, pos));
    }
    return out;
}

void Append(std::string& out, char32_t codePoint) {
    // Replaced before the length is chosen, so U+FFFD is written in its own three-byte form.
    if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) {
        codePoint = kReplacement;
    }
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        // U+00E9 becomes C3 A9.
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

} // namespace dv::Utf8
