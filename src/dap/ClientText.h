// Texts of the program and the engine as the protocol's JSON carries them: UTF-8. A text that
// is valid UTF-8 goes as it is; any other is read in the single-byte code page (Latin-1), as
// the IDE shows such a file, so no byte is lost or replaced.
#pragma once

#include <string>

std::string ClientText(const std::string& text);
