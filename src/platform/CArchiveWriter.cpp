// Writer of the project files' archive encoding: int32 little-endian two's complement and
// length-prefixed 8-bit strings (1-byte prefix below 255, 0xFF + uint16 up to 65533, else
// 0xFF 0xFFFF + uint32). The 16-bit string form is only ever read, never written.
#include "platform/CArchiveWriter.h"

namespace {

void AppendLittleEndian(std::string& bytes, uint64_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace

void CArchiveWriter::WriteInt32(int32_t value)
{
    AppendLittleEndian(m_bytes, static_cast<uint32_t>(value), 4);
}

void CArchiveWriter::WriteString(const std::string& text)
{
    const uint64_t n = text.size();
    if (n < 0xFF) {
        AppendLittleEndian(m_bytes, n, 1);
    } else if (n < 0xFFFE) {
        m_bytes += '\xFF';
        AppendLittleEndian(m_bytes, n, 2);
    } else if (n < 0xFFFFFFFF) {
        m_bytes += "\xFF\xFF\xFF";
        AppendLittleEndian(m_bytes, n, 4);
    } else {
        // Beyond 32 bits the length escapes once more to 64 bits, rather than being cut.
        m_bytes += "\xFF\xFF\xFF\xFF\xFF\xFF\xFF";
        AppendLittleEndian(m_bytes, n, 8);
    }
    m_bytes += text;
}
