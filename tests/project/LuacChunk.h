// Compiling a Lua source with the real compiler (bin/luac) as a child process, for tests that
// read line information out of genuine chunks.
#pragma once

#include <filesystem>
#include <string>

#include "support/RunChild.h"
#include "support/TestFiles.h"

// Writes `source` to `sourcePath` and compiles it to `chunkPath` (stripped with -s when asked),
// creating the chunk's directory. True when luac succeeded and printed nothing.
inline bool CompileWithLuac(const std::string& sourcePath, const std::string& source, const std::string& chunkPath,
                            bool stripped = false)
{
    std::filesystem::create_directories(std::filesystem::path(chunkPath).parent_path());
    WriteText(sourcePath, source);
    std::vector<std::string> args = {CORVEL_BIN_DIR "/luac", "-o", chunkPath};
    if (stripped)
        args.push_back("-s");
    args.push_back(sourcePath);
    ChildResult result = RunChild(args);
    return result.status == 0 && result.out.empty() && result.err.empty();
}

// Valid lines {3, 4, 9}: code on lines 3 and 4, then a call on line 9 that the final return
// shares.
inline const char* const kLines349 = "-- one\n-- two\nlocal a = 1\nlocal b = a + 1\n\n\n\n\nprint(b)\n";
