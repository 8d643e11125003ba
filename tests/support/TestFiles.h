// Whole-file reads and writes for tests and benchmarks, as raw bytes.
#pragma once

#include <string>

// The file's bytes; a file that cannot be read is a failure and reads as "".
std::string ReadText(const std::string& path);
// The same without the failure, for a file that may not be there (yet).
bool TryReadText(const std::string& path, std::string& text);
// Writes the bytes, making the file's directories first; a failure when it cannot.
void WriteText(const std::string& path, const std::string& text);
