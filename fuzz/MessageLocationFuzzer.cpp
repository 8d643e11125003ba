// libFuzzer target: the parser of compiler and run-time messages on any line of text. The file
// name it finds is a piece of that text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "project/MessageLocation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string file;
    int line = 0;
    if (ParseMessageLocation(text, file, line) && text.find(file) == std::string::npos)
        __builtin_trap();
    return 0;
}
