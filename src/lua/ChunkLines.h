// Reading the per-instruction line tables out of a Lua 5.0 binary chunk held in memory, as
// lua_dump writes it. Kept apart from the Lua state so that damaged dumps can be tested directly.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ChunkLines {

// No real chunk comes near this size; a larger file is not one of ours.
constexpr size_t kMaxChunkSize = size_t{1} << 30;

// One function of a chunk as dumped: its source name as stored (empty for a nested function
// whose source is its parent's), the line it is defined on, its line entries in instruction
// order, and the index of its parent among the chunk's functions (-1 for the main function).
struct Function {
    std::string source;
    int lineDefined = 0;
    std::vector<int> lines;
    int parent = -1;
};

// Every function of the chunk, depth first: the main function, then each nested function in
// prototype order followed by its own nested ones. False for a damaged dump; `functions` is
// then left as it was. Never reads outside the `size` bytes at `dump`.
bool ReadFunctions(const char* dump, size_t size, std::vector<Function>& functions);

// Appends the line entries of the chunk's main function and of every nested function, depth
// first (a function's own entries, then each nested function in prototype order with its own
// nested ones). False for a dump that is damaged or not in the layout understood here; `lines`
// is then left as it was. Never reads outside the `size` bytes at `dump`.
bool Read(const char* dump, size_t size, std::vector<int>& lines);

// The source names ("@path") of the files the chunk was compiled from: the main function's, or,
// for a chunk that luac linked from several ("=(luac)"), those of its nested functions in order.
// False for a damaged dump; `sources` is then left as it was.
bool ReadSources(const char* dump, size_t size, std::vector<std::string>& sources);

} // namespace ChunkLines
