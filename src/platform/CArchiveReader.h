// Reader of the archive encoding. Every read past the end, negative or impossible length sets
// the failed state and yields a zero value; nothing larger than the remaining bytes is ever
// allocated. Also reads the 16-bit string form (0xFF 0xFFFE, a second prefix, UTF-16LE),
// converting it to UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CArchiveReader {
public:
    explicit CArchiveReader(std::string bytes);

    bool ReadInt32(int32_t& value);
    bool ReadString(std::string& text);

    bool Failed() const { return m_failed; }
    bool AtEnd() const { return m_pos == m_bytes.size(); }
    size_t Remaining() const { return m_bytes.size() - m_pos; }

private:
    bool Fail();
    bool ReadUnsigned(int count, uint64_t& value);
    bool ReadLength(bool allowWide, uint64_t& length, bool& wide);
    bool ReadWideText(uint64_t units, std::string& text);

    std::string m_bytes;
    size_t m_pos = 0;
    bool m_failed = false;
};
