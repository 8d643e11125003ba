// Windows-1252 to UTF-8 and back, one byte per character.
#include "editor/SingleByteText.h"

#include <cstdint>
#include <unordered_map>

namespace {
// Code points of bytes 0x80-0x9F; the unassigned ones keep their Latin-1 control character.
const char32_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Outside 0x80-0x9F a byte is its own code point, as in Latin-1: 0xE9 stays U+00E9, while 0x80 is
// looked up and gives U+20AC.
char32_t CodePointOf(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : byte;
}

// Stops at three bytes because its input comes from CodePointOf, whose largest value is U+2122. A
// code point above U+FFFF would come out garbled. U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Length of the valid UTF-8 sequence at `at`, or 0 when none starts there.
size_t SequenceLength(const std::string& s, size_t at, char32_t& c)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
    size_t length;
    char32_t min;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // Checked before the loop reads any continuation byte, so a sequence cut off by the end of the
    // text counts as invalid.
    if (at + length > s.size())
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    // The bit patterns alone let through forms that UTF-8 forbids: overlong ones (C0 80 decodes to
    // 0, below the two-byte minimum 0x80), values past U+10FFFF, and surrogates.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

// Inverse of CodePointOf for the high bytes, built on the first call. The 128 code points are all
// different, so no entry overwrites another. ASCII is left out because FromUtf8 copies it
// directly.
const std::unordered_map<char32_t, char>& ByteOfCodePoint()
{
    static const std::unordered_map<char32_t, char> map = [] {
        std::unordered_map<char32_t, char> m;
        for (int b = 0x80; b < 0x100; ++b)
            m[CodePointOf(static_cast<unsigned char>(b))] = static_cast<char>(b);
        return m;
    }();
    return map;
}
} // namespace

namespace SingleByteText {

bool IsValidUtf8(const std::string& bytes)
{
    char32_t c;
    for (size_t at = 0; at < bytes.size();) {
        if (static_cast<unsigned char>(bytes[at]) < 0x80) {
            ++at;
            continue;
        }
        const size_t length = SequenceLength(bytes, at, c);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string ToUtf8(const std::string& bytes)
{
    std::string out;
    // Only a starting guess: each high byte grows to two or three bytes, and the string
    // reallocates if they are many.
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char b : bytes)
        AppendUtf8(out, CodePointOf(static_cast<unsigned char>(b)));
    return out;
}

std::string FromUtf8(const std::string& text)
{
    const auto& map = ByteOfCodePoint();
    std::string out;
    out.reserve(text.size());
    char32_t c;
    for (size_t at = 0; at < text.size();) {
        const size_t length = SequenceLength(text, at, c);
        // ASCII (1) and a byte that starts no valid sequence (0) are both copied as they are.
        // Moving on by one byte even for 0 keeps the loop from stalling.
        if (length <= 1) {
            out += text[at];
            ++at;
            continue;
        }
        const auto found = map.find(c);
        if (found != map.end())
            out += found->second;
        else
            out.append(text, at, length);
        at += length;
    }
    return out;
}

} // namespace SingleByteText
