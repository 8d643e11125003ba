// The archive encoding of project files: int32 and string prefixes at their boundaries, the
// 16-bit string form on reading, and damaged input: truncation, hostile lengths, sticky failure.
#include "CAllocationProbe.h"
#include "platform/CArchiveReader.h"
#include "platform/CArchiveWriter.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Takes ints so that values above 127 can be listed without a narrowing error; the cast keeps the
// low eight bits.
std::string Bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

// Writes each unit low byte first, so 0x20AC becomes AC 20. Units are not checked, which lets the
// tests build unpaired surrogates.
std::string Utf16(std::initializer_list<int> units)
{
    std::string out;
    for (int u : units) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out;
}

TEST(ArchiveTest, Int32IsLittleEndianTwosComplement)
{
    const std::pair<int32_t, std::string> cases[] = {
        {0, Bytes({0, 0, 0, 0})},
        {1, Bytes({1, 0, 0, 0})},
        {-1, Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
        {0x12345678, Bytes({0x78, 0x56, 0x34, 0x12})},
        {INT32_MAX, Bytes({0xFF, 0xFF, 0xFF, 0x7F})},
        {INT32_MIN, Bytes({0, 0, 0, 0x80})},
    };
    for (const auto& [value, bytes] : cases) {
        CArchiveWriter writer;
        writer.WriteInt32(value);
        EXPECT_EQ(writer.Bytes(), bytes) << value;
        CArchiveReader reader(bytes);
        int32_t read = 0;
        EXPECT_TRUE(reader.ReadInt32(read));
        EXPECT_EQ(read, value);
        EXPECT_TRUE(reader.AtEnd());
    }
}

// Lengths up to 254 take one byte. FF announces a 16-bit length, used from 255 to 65533, and FF FF
// FF announces a 32-bit one. 65534 already needs the long form, because as a 16-bit length it
// would read FF FE FF, the mark of the 16-bit string form. 70000 is 0x11170, hence 70 11 01 00.
TEST(ArchiveTest, StringPrefixesAtTheirBoundaries)
{
    const std::pair<size_t, std::string> cases[] = {
        {0, Bytes({0})},
        {1, Bytes({1})},
        {254, Bytes({0xFE})},
        {255, Bytes({0xFF, 0xFF, 0x00})},
        {256, Bytes({0xFF, 0x00, 0x01})},
        {65533, Bytes({0xFF, 0xFD, 0xFF})},
        {65534, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
        {65535, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00})},
        {70000, Bytes({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
    };
    for (const auto& [length, prefix] : cases) {
        std::string text(length, 'a');
        // A repeating alphabet instead of one letter makes text that was read from a shifted
        // position compare unequal.
        for (size_t i = 0; i < length; ++i)
            text[i] = static_cast<char>('a' + i % 26);
        CArchiveWriter writer;
        writer.WriteString(text);
        EXPECT_EQ(writer.Bytes().substr(0, prefix.size()), prefix) << length;
        EXPECT_EQ(writer.Bytes().size(), prefix.size() + length);

        CArchiveReader reader(writer.Bytes());
        std::string read;
        EXPECT_TRUE(reader.ReadString(read)) << length;
        EXPECT_EQ(read, text);
        EXPECT_TRUE(reader.AtEnd());
    }
}

TEST(ArchiveTest, ReadsTheSixteenBitFormAsUtf8)
{
    // After this mark comes a second length prefix, which counts 16-bit units, not bytes, and
    // follows the same steps: 300 units are written FF 2C 01.
    const std::string wide = Bytes({0xFF, 0xFE, 0xFF});
    std::string longText;
    for (int i = 0; i < 300; ++i)
        longText += Utf16({'x'});
    // A surrogate pair joins into one four-byte character: D83D DE00 gives F0 9F 98 80. A
    // surrogate without its partner becomes U+FFFD (EF BF BD), and the unit after it is still read
    // on its own, so the 'A' survives.
    const std::pair<std::string, std::string> cases[] = {
        {wide + Bytes({0}), ""},
        {wide + Bytes({3}) + Utf16({'a', 'b', 'c'}), "abc"},
        {wide + Bytes({2}) + Utf16({0xE9, 0x20AC}), "\xC3\xA9\xE2\x82\xAC"},
        {wide + Bytes({2}) + Utf16({0xD83D, 0xDE00}), "\xF0\x9F\x98\x80"},
        {wide + Bytes({1}) + Utf16({0xD83D}), "\xEF\xBF\xBD"},
        {wide + Bytes({2}) + Utf16({0xDE00, 'A'}), "\xEF\xBF\xBD" "A"},
        {wide + Bytes({2}) + Utf16({0xD83D, 'A'}), "\xEF\xBF\xBD" "A"},
        {wide + Bytes({0xFF, 0x2C, 0x01}) + longText, std::string(300, 'x')},
    };
    for (const auto& [bytes, utf8] : cases) {
        // The int32 7 behind each string shows that exactly the string's bytes were consumed; one
        // byte too many or too few would give another value or a failure.
        CArchiveReader reader(bytes + Bytes({7, 0, 0, 0}));
        std::string read;
        int32_t after = 0;
        EXPECT_TRUE(reader.ReadString(read));
        EXPECT_EQ(read, utf8);
        EXPECT_TRUE(reader.ReadInt32(after));
        EXPECT_EQ(after, 7) << "the reader stays in step after the text";
    }
}

// Every cut of a valid stream fails at the read it cuts into, with an empty or zero value, and
// the failure sticks for every read after it.
TEST(ArchiveTest, EveryTruncationFailsAndStaysFailed)
{
    CArchiveWriter writer;
    writer.WriteString(".\\main.lua");
    writer.WriteInt32(-5);
    writer.WriteString(std::string(300, 'p'));
    // The 16-bit string is appended by hand so that the cuts also fall inside its mark, its count
    // and its units.
    const std::string full = writer.Bytes() + Bytes({0xFF, 0xFE, 0xFF, 2}) + Utf16({'o', 'k'});

    // The full length is left out because it would succeed. The first string takes 11 bytes, so a
    // cut at 13 breaks the int32 after it, while a cut at 318 leaves the first three reads whole
    // and fails the last.
    for (size_t cut = 0; cut < full.size(); ++cut) {
        CArchiveReader reader(full.substr(0, cut));
        std::string a, b, c;
        int32_t n = 0;
        bool ok = reader.ReadString(a) && reader.ReadInt32(n) && reader.ReadString(b) && reader.ReadString(c);
        EXPECT_FALSE(ok) << cut;
        EXPECT_TRUE(reader.Failed()) << cut;
        // `c` is either never reached, because && stops at the first failure, or is itself the
        // read that fails.
        EXPECT_EQ(c, "") << cut;
        // Starting from 99 shows that a failed read stores zero rather than leaving the variable
        // alone.
        int32_t later = 99;
        EXPECT_FALSE(reader.ReadInt32(later));
        EXPECT_EQ(later, 0);
    }
}

TEST(ArchiveTest, HostileLengthsFailWithoutAllocating)
{
    // The lengths are low byte first: 00 94 35 77 is 0x77359400. The last two cases are small:
    // five bytes promised with four present, and a 16-bit length cut after its first byte.
    const std::string cases[] = {
        Bytes({0xFF, 0xFF, 0xFF, 0x00, 0x94, 0x35, 0x77}) + "abc",             // 2,000,000,000
        Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF}) + "abc",             // 4,294,967,294
        Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}) + std::string(8, '\xFF'),
        Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x94, 0x35, 0x77}) + "ab", // 16-bit units
        Bytes({0xFF, 0xFE, 0xFF, 0x03}) + Utf16({'a'}),                        // 3 units, 1 present
        Bytes({0x05}) + "abcd",
        Bytes({0xFF, 0x00}),
    };
    for (const std::string& bytes : cases) {
        CArchiveReader reader(bytes);
        std::string text = "previous";
        // Created after the reader and the text, so their setup is not counted. The limit of 1024
        // leaves room for small incidental allocations, yet is far below the huge lengths claimed
        // above.
        CAllocationProbe probe;
        EXPECT_FALSE(reader.ReadString(text));
        EXPECT_LT(probe.Largest(), 1024u);
        EXPECT_EQ(text, "");
        EXPECT_TRUE(reader.Failed());
    }
}

TEST(ArchiveTest, AfterAFailureEveryReadFails)
{
    // The prefix promises 10 bytes and only 4 follow. Those 4 would make a valid int32, so the
    // next read can fail only because the failure is remembered.
    CArchiveReader reader(Bytes({0xFF, 0xFF, 0xFF, 10, 0, 0, 0, 1, 2, 3, 4}));
    std::string text;
    EXPECT_FALSE(reader.ReadString(text));
    int32_t value = 0;
    EXPECT_FALSE(reader.ReadInt32(value)) << "four bytes remain, but the stream is already broken";
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(reader.ReadString(text));
}

} // namespace
