// Files that are not valid UTF-8 are shown in the single-byte code page (Windows-1252, with
// its five unassigned bytes taken as the Latin-1 control characters): every byte maps to one
// character and back, so opening and saving such a file keeps all its bytes.
#pragma once

#include <string>

namespace SingleByteText {

bool IsValidUtf8(const std::string& bytes);
// Each byte as the UTF-8 of its character.
std::string ToUtf8(const std::string& bytes);
// Back to one byte per character; a character the code page lacks (typed by the user) is
// written as its UTF-8 bytes, so nothing typed is lost.
std::string FromUtf8(const std::string& text);

} // namespace SingleByteText
