// libFuzzer target: the chunk-line reader on any bytes, in a block of exactly their size so
// that a read past the end is seen. The line and the source walks accept the same dumps.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lua/ChunkLines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<char[]> block(new char[size == 0 ? 1 : size]);
    std::memcpy(block.get(), data, size);
    std::vector<int> lines;
    std::vector<std::string> sources;
    const bool readLines = ChunkLines::Read(block.get(), size, lines);
    const bool readSources = ChunkLines::ReadSources(block.get(), size, sources);
    if (readLines != readSources)
        __builtin_trap();
    return 0;
}
