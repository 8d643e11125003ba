// A walker of the Lua 5.0 binary chunk layout that keeps each function's source, first line
// and line entries. Every count is checked against the bytes that remain, and nested
// functions are walked with an explicit stack, so a damaged dump cannot overrun anything.
#include "debugger/CChunkFunctions.h"

#include "lua/LuaDump.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>

namespace {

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

    bool Skip(uint64_t count)
    {
        if (count > Remaining())
            return false;
        pos += static_cast<size_t>(count);
        return true;
    }

    bool Byte(unsigned& value)
    {
        if (Remaining() < 1)
            return false;
        value = bytes[pos++];
        return true;
    }

    bool Unsigned(size_t width, uint64_t& value)
    {
        if (width > Remaining())
            return false;
        value = 0;
        for (size_t i = 0; i < width; ++i)
            value = (value << 8) | bytes[pos + (littleEndian ? width - 1 - i : i)];
        pos += width;
        return true;
    }

    bool Int(int& value)
    {
        uint64_t raw = 0;
        if (!Unsigned(intSize, raw))
            return false;
        const unsigned bits = static_cast<unsigned>(intSize * 8);
        int64_t wide = static_cast<int64_t>(raw);
        if (bits < 64 && (raw >> (bits - 1)) != 0)
            wide = static_cast<int64_t>(raw | (~uint64_t(0) << bits));
        if (wide < INT_MIN || wide > INT_MAX)
            return false;
        value = static_cast<int>(wide);
        return true;
    }

    bool Count(int& count) { return Int(count) && count >= 0; }

    // Its length counts the trailing NUL; 0 is no string.
    bool String(std::string* text)
    {
        uint64_t length = 0;
        if (!Unsigned(sizeSize, length) || length > Remaining())
            return false;
        if (text != nullptr)
            text->assign(reinterpret_cast<const char*>(bytes + pos), length > 0 ? length - 1 : 0);
        return Skip(length);
    }
};

bool ReadHeader(Cursor& c)
{
    static const unsigned char kSignature[] = {0x1B, 'L', 'u', 'a', 0x50};
    for (unsigned char expected : kSignature) {
        unsigned b = 0;
        if (!c.Byte(b) || b != expected)
            return false;
    }
    unsigned endian = 0, intSize = 0, sizeSize = 0, instructionSize = 0, numberSize = 0;
    if (!c.Byte(endian) || endian > 1 || !c.Byte(intSize) || !c.Byte(sizeSize) || !c.Byte(instructionSize) ||
        !c.Skip(4) || !c.Byte(numberSize))
        return false;
    for (unsigned size : {intSize, sizeSize, instructionSize, numberSize})
        if (size < 1 || size > 8)
            return false;
    c.littleEndian = endian == 1;
    c.intSize = intSize;
    c.sizeSize = sizeSize;
    c.instructionSize = instructionSize;
    c.numberSize = numberSize;
    return c.Skip(numberSize);
}

bool SkipLocalsUpvaluesConstants(Cursor& c)
{
    int count = 0;
    if (!c.Count(count))
        return false;
    for (int i = 0; i < count; ++i) {
        int pc = 0;
        if (!c.String(nullptr) || !c.Int(pc) || !c.Int(pc))
            return false;
    }
    if (!c.Count(count))
        return false;
    for (int i = 0; i < count; ++i)
        if (!c.String(nullptr))
            return false;
    if (!c.Count(count))
        return false;
    for (int i = 0; i < count; ++i) {
        unsigned type = 0;
        if (!c.Byte(type))
            return false;
        const bool ok = type == 0 || (type == 3 && c.Skip(c.numberSize)) || (type == 4 && c.String(nullptr));
        if (!ok)
            return false;
    }
    return true;
}

struct ReadFunction {
    std::string source;
    CChunkFunctions::Function function;
};

// Everything of a function up to its nested functions; `nested` is their number. A nested
// function without a source of its own has its parent's.
bool ReadHead(Cursor& c, const std::string& parentSource, ReadFunction& out, int& nested)
{
    if (!c.String(&out.source) || !c.Int(out.function.lineDefined) || !c.Skip(4))
        return false;
    if (out.source.empty())
        out.source = parentSource;
    int count = 0;
    if (!c.Count(count) || static_cast<size_t>(count) > c.Remaining() / c.intSize)
        return false;
    std::vector<int>& lines = out.function.lines;
    lines.resize(static_cast<size_t>(count));
    for (int& line : lines)
        if (!c.Int(line))
            return false;
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return SkipLocalsUpvaluesConstants(c) && c.Count(nested);
}

bool SkipCode(Cursor& c)
{
    int count = 0;
    return c.Count(count) && static_cast<uint64_t>(count) <= c.Remaining() / c.instructionSize &&
           c.Skip(static_cast<uint64_t>(count) * c.instructionSize);
}

bool ReadAll(Cursor& c, std::vector<ReadFunction>& functions)
{
    if (!ReadHeader(c))
        return false;
    struct Open {
        size_t index;   // in `functions`
        int nested;     // still to walk
    };
    std::vector<Open> open;
    int nested = 0;
    functions.emplace_back();
    if (!ReadHead(c, std::string(), functions.back(), nested))
        return false;
    open.push_back({0, nested});
    while (!open.empty()) {
        if (open.back().nested > 0) {
            --open.back().nested;
            const std::string parent = functions[open.back().index].source;
            functions.emplace_back();
            if (!ReadHead(c, parent, functions.back(), nested))
                return false;
            open.push_back({functions.size() - 1, nested});
        } else {
            if (!SkipCode(c))
                return false;
            open.pop_back();
        }
    }
    return true;
}

} // namespace

bool CChunkFunctions::AddFunction(lua_State* L)
{
    std::string bytes;
    if (!DumpLuaFunction(L, bytes))
        return false;
    return AddDump(bytes.data(), bytes.size());
}

bool CChunkFunctions::AddDump(const char* dump, size_t size)
{
    try {
        Cursor cursor{reinterpret_cast<const unsigned char*>(dump), size};
        std::vector<ReadFunction> functions;
        if (!ReadAll(cursor, functions))
            return false;
        for (ReadFunction& read : functions)
            m_sources[read.source].push_back(std::move(read.function));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

const CChunkFunctions::Functions* CChunkFunctions::Find(std::string_view source) const
{
    auto it = m_sources.find(source);
    return it != m_sources.end() ? &it->second : nullptr;
}
