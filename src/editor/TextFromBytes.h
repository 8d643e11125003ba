// The one rule by which bytes become text on screen (file and project names, values of the
// debugged program): UTF-8 when they are valid UTF-8, else the single-byte code page
// (SingleByteText), as the editor reads a file.
#pragma once

#include <string>

#include <wx/string.h>

wxString TextFromBytes(const std::string& bytes);
