// Walker of the Lua 5.0 binary chunk layout. The header gives the byte order and the sizes of
// int, size_t, Instruction and lua_Number; every count is checked against the bytes that remain
// before it is used, and nested functions are walked with an explicit stack, so neither a damaged
// nor a deeply nested dump can overrun the buffer or the C stack.
#include "lua/ChunkLines.h"

#include <climits>
#include <cstdint>
#include <iterator>

namespace {

constexpr unsigned char kSignature[] = {0x1B, 'L', 'u', 'a'};
constexpr unsigned char kVersion = 0x50;
constexpr int kTypeNil = 0;
constexpr int kTypeNumber = 3;
constexpr int kTypeString = 4;

struct Cursor {
    const unsigned char* bytes;
    size_t size;
    size_t pos = 0;
    bool littleEndian = true;
    size_t intSize = 0;
    size_t sizeSize = 0;
    size_t instructionSize = 0;
    size_t numberSize = 0;

    size_t Remaining() const { return size - pos; }
};

bool Skip(Cursor& c, size_t count)
{
    if (count > c.Remaining())
        return false;
    c.pos += count;
    return true;
}

// Skips `count` items of `size` bytes each, without letting count * size overflow.
bool SkipItems(Cursor& c, uint64_t count, size_t size)
{
    if (count > c.Remaining() / size)
        return false;
    c.pos += static_cast<size_t>(count) * size;
    return true;
}

bool ReadByte(Cursor& c, unsigned& value)
{
    if (c.Remaining() < 1)
        return false;
    value = c.bytes[c.pos++];
    return true;
}

bool ReadUnsigned(Cursor& c, size_t size, uint64_t& value)
{
    if (size > c.Remaining())
        return false;
    value = 0;
    for (size_t i = 0; i < size; ++i) {
        size_t at = c.littleEndian ? size - 1 - i : i;
        value = (value << 8) | c.bytes[c.pos + at];
    }
    c.pos += size;
    return true;
}

// An int of the chunk's width, sign-extended; false when it does not fit our int.
bool ReadInt(Cursor& c, int& value)
{
    uint64_t raw = 0;
    if (!ReadUnsigned(c, c.intSize, raw))
        return false;
    const unsigned bits = static_cast<unsigned>(c.intSize * 8);
    int64_t signedValue = static_cast<int64_t>(raw);
    if (bits < 64 && (raw >> (bits - 1)) != 0)
        signedValue = static_cast<int64_t>(raw | (~uint64_t(0) << bits));
    if (signedValue < INT_MIN || signedValue > INT_MAX)
        return false;
    value = static_cast<int>(signedValue);
    return true;
}

bool ReadCount(Cursor& c, int& count)
{
    return ReadInt(c, count) && count >= 0;
}

bool SkipString(Cursor& c)
{
    uint64_t length = 0;
    return ReadUnsigned(c, c.sizeSize, length) && length <= c.Remaining() && Skip(c, length);
}

// A dumped string: its length counts the trailing NUL; 0 is no string (a nested function's
// source that equals its parent's).
bool ReadString(Cursor& c, std::string& text)
{
    uint64_t length = 0;
    if (!ReadUnsigned(c, c.sizeSize, length) || length > c.Remaining())
        return false;
    const char* start = reinterpret_cast<const char*>(c.bytes + c.pos);
    text.assign(start, length > 0 ? static_cast<size_t>(length) - 1 : 0);
    return Skip(c, length);
}

bool IsSupportedSize(unsigned size)
{
    return size >= 1 && size <= 8;
}

bool ReadHeader(Cursor& c)
{
    for (unsigned char expected : kSignature) {
        unsigned b = 0;
        if (!ReadByte(c, b) || b != expected)
            return false;
    }
    unsigned version = 0, endian = 0, intSize = 0, sizeSize = 0, instructionSize = 0, numberSize = 0;
    if (!ReadByte(c, version) || version != kVersion || !ReadByte(c, endian) || endian > 1)
        return false;
    if (!ReadByte(c, intSize) || !ReadByte(c, sizeSize) || !ReadByte(c, instructionSize))
        return false;
    if (!Skip(c, 4) || !ReadByte(c, numberSize)) // bit widths of the opcode and the A, B, C fields
        return false;
    if (!IsSupportedSize(intSize) || !IsSupportedSize(sizeSize) || !IsSupportedSize(instructionSize) ||
        !IsSupportedSize(numberSize))
        return false;
    c.littleEndian = endian == 1;
    c.intSize = intSize;
    c.sizeSize = sizeSize;
    c.instructionSize = instructionSize;
    c.numberSize = numberSize;
    return Skip(c, numberSize); // the test number
}

bool ReadLineInfo(Cursor& c, std::vector<int>& lines)
{
    int count = 0;
    if (!ReadCount(c, count) || static_cast<size_t>(count) > c.Remaining() / c.intSize)
        return false;
    lines.resize(static_cast<size_t>(count));
    for (int& line : lines)
        if (!ReadInt(c, line))
            return false;
    return true;
}

bool SkipLocals(Cursor& c)
{
    int count = 0;
    if (!ReadCount(c, count))
        return false;
    for (int i = 0; i < count; ++i) {
        int startpc = 0, endpc = 0;
        if (!SkipString(c) || !ReadInt(c, startpc) || !ReadInt(c, endpc))
            return false;
    }
    return true;
}

bool SkipUpvalueNames(Cursor& c)
{
    int count = 0;
    if (!ReadCount(c, count))
        return false;
    for (int i = 0; i < count; ++i)
        if (!SkipString(c))
            return false;
    return true;
}

bool SkipConstants(Cursor& c)
{
    int count = 0;
    if (!ReadCount(c, count))
        return false;
    for (int i = 0; i < count; ++i) {
        unsigned type = 0;
        if (!ReadByte(c, type))
            return false;
        bool ok = type == kTypeNil || (type == kTypeNumber && Skip(c, c.numberSize)) ||
                  (type == kTypeString && SkipString(c));
        if (!ok)
            return false;
    }
    return true;
}

// Everything of a function up to its list of nested functions; returns that list's length.
bool ReadFunctionHead(Cursor& c, ChunkLines::Function& function, int& nested)
{
    return ReadString(c, function.source) && ReadInt(c, function.lineDefined) &&
           Skip(c, 4) // nups, numparams, is_vararg, maxstacksize
           && ReadLineInfo(c, function.lines) && SkipLocals(c) && SkipUpvalueNames(c) && SkipConstants(c) &&
           ReadCount(c, nested);
}

bool SkipCode(Cursor& c)
{
    int count = 0;
    return ReadCount(c, count) && SkipItems(c, static_cast<uint64_t>(count), c.instructionSize);
}

// A function's code follows its nested functions, so each open function waits on the stack
// with the number of nested functions still to walk.
bool ReadAll(Cursor& c, std::vector<ChunkLines::Function>& functions)
{
    struct Open {
        int index;    // in `functions`
        int nested;   // still to walk
    };
    std::vector<Open> open;
    int nested = 0;
    functions.emplace_back();
    if (!ReadFunctionHead(c, functions.back(), nested))
        return false;
    open.push_back({0, nested});
    while (!open.empty()) {
        if (open.back().nested > 0) {
            --open.back().nested;
            functions.emplace_back();
            functions.back().parent = open.back().index;
            if (!ReadFunctionHead(c, functions.back(), nested))
                return false;
            open.push_back({static_cast<int>(functions.size()) - 1, nested});
        } else {
            if (!SkipCode(c))
                return false;
            open.pop_back();
        }
    }
    return true;
}

} // namespace

namespace ChunkLines {

bool ReadFunctions(const char* dump, size_t size, std::vector<Function>& functions)
{
    Cursor c{reinterpret_cast<const unsigned char*>(dump), dump != nullptr ? size : 0};
    std::vector<Function> found;
    if (!ReadHeader(c) || !ReadAll(c, found) || c.Remaining() != 0)
        return false;
    functions.insert(functions.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    return true;
}

bool Read(const char* dump, size_t size, std::vector<int>& lines)
{
    std::vector<Function> functions;
    if (!ReadFunctions(dump, size, functions))
        return false;
    for (const Function& function : functions)
        lines.insert(lines.end(), function.lines.begin(), function.lines.end());
    return true;
}

bool ReadSources(const char* dump, size_t size, std::vector<std::string>& sources)
{
    std::vector<Function> functions;
    if (!ReadFunctions(dump, size, functions))
        return false;
    // luac names the function it links several chunks under after itself; the chunks are its
    // direct nested functions.
    if (functions.front().source != "=(luac)") {
        sources.push_back(functions.front().source);
        return true;
    }
    for (const Function& function : functions)
        if (function.parent == 0)
            sources.push_back(function.source);
    return true;
}

} // namespace ChunkLines
