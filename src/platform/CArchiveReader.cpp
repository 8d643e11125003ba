// Reader of the archive encoding. It trusts nothing in the bytes: each length is checked
// against what remains before anything is allocated, and the first failure sticks, so a
// damaged file yields zeros and empty strings rather than a crash or a huge allocation.
#include "platform/CArchiveReader.h"

#include <utility>

namespace {

constexpr uint32_t kReplacementCharacter = 0xFFFD;

void AppendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool IsHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// UTF-16LE to UTF-8; a surrogate without its partner becomes U+FFFD.
std::string Utf16ToUtf8(const char* data, size_t units)
{
    auto unitAt = [data](size_t i) {
        return static_cast<uint32_t>(static_cast<unsigned char>(data[2 * i])) |
               static_cast<uint32_t>(static_cast<unsigned char>(data[2 * i + 1])) << 8;
    };
    std::string out;
    out.reserve(units);
    for (size_t i = 0; i < units; ++i) {
        uint32_t unit = unitAt(i);
        if (IsHighSurrogate(unit) && i + 1 < units && IsLowSurrogate(unitAt(i + 1))) {
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 1) - 0xDC00));
            ++i;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            AppendUtf8(out, kReplacementCharacter);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

} // namespace

CArchiveReader::CArchiveReader(std::string bytes) : m_bytes(std::move(bytes)) {}

bool CArchiveReader::Fail()
{
    m_failed = true;
    return false;
}

bool CArchiveReader::ReadUnsigned(int count, uint64_t& value)
{
    value = 0;
    if (m_failed || Remaining() < static_cast<size_t>(count))
        return Fail();
    for (int i = 0; i < count; ++i)
        value |= static_cast<uint64_t>(static_cast<unsigned char>(m_bytes[m_pos + i])) << (8 * i);
    m_pos += static_cast<size_t>(count);
    return true;
}

bool CArchiveReader::ReadInt32(int32_t& value)
{
    uint64_t raw = 0;
    bool ok = ReadUnsigned(4, raw);
    value = static_cast<int32_t>(static_cast<uint32_t>(raw));
    return ok;
}

// One length prefix: a byte below 0xFF; else uint16 below 0xFFFF (0xFFFE announcing 16-bit text
// where `allowWide`); else uint32 below 0xFFFFFFFF; else uint64.
bool CArchiveReader::ReadLength(bool allowWide, uint64_t& length, bool& wide)
{
    wide = false;
    if (!ReadUnsigned(1, length) || length < 0xFF)
        return !m_failed;
    if (!ReadUnsigned(2, length))
        return false;
    if (allowWide && length == 0xFFFE) {
        wide = true;
        bool nestedWide = false;
        return ReadLength(false, length, nestedWide);
    }
    if (length < 0xFFFF)
        return true;
    if (!ReadUnsigned(4, length) || length < 0xFFFFFFFF)
        return !m_failed;
    return ReadUnsigned(8, length);
}

bool CArchiveReader::ReadWideText(uint64_t units, std::string& text)
{
    if (units > Remaining() / 2)
        return Fail();
    text = Utf16ToUtf8(m_bytes.data() + m_pos, static_cast<size_t>(units));
    m_pos += static_cast<size_t>(units) * 2;
    return true;
}

bool CArchiveReader::ReadString(std::string& text)
{
    text.clear();
    uint64_t length = 0;
    bool wide = false;
    if (!ReadLength(true, length, wide))
        return false;
    if (wide)
        return ReadWideText(length, text);
    if (length > Remaining())
        return Fail();
    text.assign(m_bytes, m_pos, static_cast<size_t>(length));
    m_pos += static_cast<size_t>(length);
    return true;
}
