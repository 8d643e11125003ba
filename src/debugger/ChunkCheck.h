// Loading a program file in a child before the IDE loads it itself: Lua 5.0.3's loader crashes
// on some damaged precompiled chunks (a truncated one it refuses cleanly), and inside the IDE
// such a crash would take the user's unsaved work with it.
#pragma once

#include <string>

namespace ChunkCheck {

enum Result {
    kLoads,       // the child loaded it
    kRefused,     // the loader refused it with a message (the run reports it as ever)
    kDamaged,     // the child died, or did not finish: the file must not be loaded here
    kUnchecked,   // the checker could not be started
};

// Runs `checker --check chunk` and waits for it (a few seconds at most). `reason` tells how a
// damaged check ended.
Result Run(const std::string& checker, const std::string& chunk, std::string& reason);

// Run, remembered in the file `memo`: a chunk that loaded in a check and has not changed since
// (same inode, size, modification and change times, and, until it has settled, the same bytes)
// loads without a child, which would cost about as much as starting the interpreter. Only
// kLoads is remembered.
Result RunRemembered(const std::string& checker, const std::string& chunk, const std::string& memo,
                     std::string& reason);

} // namespace ChunkCheck
