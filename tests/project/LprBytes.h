// Building expected project-file bytes by hand in tests, independent of the archive writer:
// a short string behind its one-byte prefix, an int32 little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

inline std::string LprInt(int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8)
        bytes += static_cast<char>((bits >> shift) & 0xFF);
    return bytes;
}

// The bytes of a literal that may hold NULs, without its terminator.
template <size_t N>
std::string LprRaw(const char (&literal)[N])
{
    return std::string(literal, N - 1);
}

// Only for texts shorter than 255 bytes, which take the one-byte prefix.
inline std::string LprString(const std::string& text)
{
    return static_cast<char>(text.size()) + text;
}

// A file record: relative path as stored, low, high and the lines in the order given.
inline std::string LprRecord(const std::string& stored, int32_t low, int32_t high, std::initializer_list<int32_t> lines)
{
    std::string bytes = LprString(stored) + LprInt(low) + LprInt(high) + LprInt(static_cast<int32_t>(lines.size()));
    for (int32_t line : lines)
        bytes += LprInt(line);
    return bytes;
}

// The fixed fields before the records.
inline std::string LprHeader(const std::string& projectPath, const std::string& output, const std::string& intermediate,
                             const std::string& prefix, int32_t listing, int32_t count)
{
    return LprString(projectPath) + LprString(output) + LprString(intermediate) + LprString(prefix) + LprInt(listing) +
           LprInt(count);
}
