// The dump walker on its own: dumps from the real compiler, every truncation of them, hostile
// counts, and hand-built chunks in other byte orders and sizes (the header decides, not this host).
#include "CLuacFixture.h"
#include "lua/ChunkLines.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

const char* const kSource = "local x = 1\n"
                            "function outer(a)\n"
                            "  local function inner(b)\n"
                            "    return b * 2, \"two\", nil\n"
                            "  end\n"
                            "  return inner(a) + 1.5\n"
                            "end\n"
                            "local t = function() return x end\n";

// A copy in a heap block of exactly `size` bytes, so that ASan sees any read beyond it.
bool ReadExact(const std::string& dump, size_t size, std::vector<int>& lines)
{
    std::unique_ptr<char[]> block(new char[size == 0 ? 1 : size]);
    memcpy(block.get(), dump.data(), size);
    return ChunkLines::Read(block.get(), size, lines);
}

using ChunkLinesTest = CLuacFixture;

TEST_F(ChunkLinesTest, EveryTruncationOfARealDumpFails)
{
    const std::string dump = Compile(kSource);
    std::vector<int> whole;
    ASSERT_TRUE(ReadExact(dump, dump.size(), whole));
    ASSERT_FALSE(whole.empty());
    for (size_t size = 0; size < dump.size(); ++size) {
        std::vector<int> lines = {42};
        EXPECT_FALSE(ReadExact(dump, size, lines)) << "prefix of " << size << " bytes";
        EXPECT_EQ(lines, std::vector<int>{42}) << "prefix of " << size << " bytes";
    }
}

TEST_F(ChunkLinesTest, TrailingBytesAreNotAChunk)
{
    const std::string padded = Compile(kSource) + '\0';
    std::vector<int> lines;
    EXPECT_FALSE(ReadExact(padded, padded.size(), lines));
}

// A chunk's header is 22 bytes (signature, version, byte order, 8 sizes, the test number),
// and the main function then starts with its source name; the line count follows at a known place.
TEST_F(ChunkLinesTest, HostileCountsFailWithoutReading)
{
    const std::string dump = Compile(kSource);
    const size_t header = 22;
    uint64_t sourceLength = 0;
    memcpy(&sourceLength, dump.data() + header, 8);
    const size_t lineCountAt = header + 8 + sourceLength + 4 + 4;
    ASSERT_LT(lineCountAt + 4, dump.size());

    for (int32_t hostile : {2000000000, -1, INT32_MIN}) {
        std::string bad = dump;
        memcpy(bad.data() + lineCountAt, &hostile, 4);
        std::vector<int> lines;
        EXPECT_FALSE(ReadExact(bad, bad.size(), lines)) << hostile;
    }
    std::string badSource = dump;
    const uint64_t huge = ~uint64_t(0);
    memcpy(badSource.data() + header, &huge, 8);
    std::vector<int> lines;
    EXPECT_FALSE(ReadExact(badSource, badSource.size(), lines));
}

TEST_F(ChunkLinesTest, DamagedHeadersFail)
{
    const std::string dump = Compile(kSource);
    struct Damage {
        size_t at;
        char value;
    };
    for (Damage d : std::vector<Damage>{{0, 'x'}, {3, 'b'}, {4, 0x51}, {5, 2}, {6, 0}, {7, 9}, {8, 0}, {13, 16}}) {
        std::string bad = dump;
        bad[d.at] = d.value;
        std::vector<int> lines;
        EXPECT_FALSE(ReadExact(bad, bad.size(), lines)) << "byte " << d.at;
    }
}

// Builds a chunk with the given layout: main function (lines 3, 4; one local; an upvalue name;
// nil, number and string constants) holding one nested function (line 7), each with code.
class CChunkBuilder {
public:
    CChunkBuilder(bool little, int intSize, int sizeSize, int instructionSize, int numberSize)
        : m_little(little), m_int(intSize), m_size(sizeSize), m_instruction(instructionSize), m_number(numberSize)
    {
        m_bytes = "\x1bLua\x50";
        m_bytes += static_cast<char>(little ? 1 : 0);
        for (int v : {intSize, sizeSize, instructionSize, 6, 8, 9, 9, numberSize})
            m_bytes += static_cast<char>(v);
        m_bytes.append(static_cast<size_t>(numberSize), '\x01');
    }

    std::string Build()
    {
        Function("@main.lua", {3, 4}, 1);
        Function("", {7}, 0);
        Code(1);
        Code(2);
        return m_bytes;
    }

private:
    void Unsigned(uint64_t value, int size)
    {
        for (int i = 0; i < size; ++i) {
            int shift = 8 * (m_little ? i : size - 1 - i);
            m_bytes += static_cast<char>((value >> shift) & 0xFF);
        }
    }
    void Int(int64_t value) { Unsigned(static_cast<uint64_t>(value), m_int); }
    void String(const std::string& text)
    {
        Unsigned(text.empty() ? 0 : text.size() + 1, m_size);
        if (!text.empty())
            m_bytes.append(text.c_str(), text.size() + 1);
    }
    void Function(const std::string& source, const std::vector<int>& lines, int nested)
    {
        String(source);
        Int(1);
        m_bytes.append("\x00\x01\x00\x02", 4);
        Int(static_cast<int64_t>(lines.size()));
        for (int line : lines)
            Int(line);
        Int(1); // locals: name, startpc, endpc
        String("a");
        Int(0);
        Int(1);
        Int(1); // upvalue names
        String("up");
        Int(3); // constants: nil, a number, a string
        m_bytes += '\0';
        m_bytes += '\x03';
        m_bytes.append(static_cast<size_t>(m_number), '\x02');
        m_bytes += '\x04';
        String("str");
        Int(nested);
    }
    void Code(int count)
    {
        Int(count);
        m_bytes.append(static_cast<size_t>(count * m_instruction), '\x05');
    }

    bool m_little;
    int m_int, m_size, m_instruction, m_number;
    std::string m_bytes;
};

TEST(ChunkLinesLayoutTest, SizesAndByteOrderComeFromTheHeader)
{
    struct Layout {
        bool little;
        int intSize, sizeSize, instructionSize, numberSize;
    };
    for (Layout l : std::vector<Layout>{{true, 4, 8, 8, 8}, {true, 4, 4, 4, 8}, {false, 4, 8, 4, 8},
                                        {false, 8, 8, 8, 4}, {true, 2, 4, 4, 4}}) {
        SCOPED_TRACE(testing::Message() << l.little << l.intSize << l.sizeSize << l.instructionSize << l.numberSize);
        std::string chunk = CChunkBuilder(l.little, l.intSize, l.sizeSize, l.instructionSize, l.numberSize).Build();
        std::vector<int> lines;
        EXPECT_TRUE(ReadExact(chunk, chunk.size(), lines));
        EXPECT_EQ(lines, (std::vector<int>{3, 4, 7}));
    }
}

// The build judges an object or a linked chunk by the sources it names.
TEST_F(ChunkLinesTest, SourcesOfAChunkAndOfALinkedOne)
{
    const std::string a = WriteSource("a.lua", kSource);
    const std::string b = WriteSource("b.lua", "return 1\n");
    ASSERT_EQ(RunLuac({"-o", m_dir + "/a.out", a}), 0);
    ASSERT_EQ(RunLuac({"-o", m_dir + "/b.out", b}), 0);
    ASSERT_EQ(RunLuac({"-o", m_dir + "/linked.out", m_dir + "/a.out", m_dir + "/b.out"}), 0);
    ASSERT_EQ(RunLuac({"-o", m_dir + "/single.out", m_dir + "/a.out"}), 0);
    struct Case {
        std::string chunk;
        std::vector<std::string> sources;
    };
    const Case cases[] = {
        {"a.out", {"@" + a}},
        {"single.out", {"@" + a}},
        {"linked.out", {"@" + a, "@" + b}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        const std::string dump = ReadBytes(m_dir + "/" + c.chunk);
        std::vector<std::string> sources;
        EXPECT_TRUE(ChunkLines::ReadSources(dump.data(), dump.size(), sources));
        EXPECT_EQ(sources, c.sources);
        for (size_t size = 0; size < dump.size(); ++size) {
            std::vector<std::string> none;
            EXPECT_FALSE(ChunkLines::ReadSources(dump.data(), size, none)) << size;
            EXPECT_TRUE(none.empty());
        }
    }
}

} // namespace
