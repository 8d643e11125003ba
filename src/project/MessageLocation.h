// Finding the source position (file and line) that a compiler or run-time message names, so a
// double-click on the message can open the file there.
#pragma once

#include <string>

// "luac: FILE:LINE: message" or "FILE:LINE: message", and Find in Files' "FILE(LINE): text"
// (its first colon just after "(digits)" and before a space). The file part is returned as
// written; matching it against the project's entries is the caller's business. False when the
// text names no position.
bool ParseMessageLocation(const std::string& text, std::string& file, int& line);
