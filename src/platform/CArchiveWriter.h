// Writer of the archive encoding used by project files: int32 little-endian, strings behind a
// 1-, 3- or 7-byte length prefix (15 bytes for a string of 4 GiB or more), no terminators.
#pragma once

#include <cstdint>
#include <string>

class CArchiveWriter {
public:
    void WriteInt32(int32_t value);
    void WriteString(const std::string& text);

    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};
