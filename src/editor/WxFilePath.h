// A path's bytes in the string form that wx's file functions, file dialogs, recent files and
// document manager take, and back. wx's file-name conversion keeps a byte that is not UTF-8 as
// a private character, so the bytes come back unchanged; on screen a path is shown through
// TextFromBytes instead.
#pragma once

#include <string>

#include <wx/string.h>

namespace WxFilePath {

// False when the bytes have no form that converts back to them (nothing is ever opened or
// written under another name).
bool FromBytes(const std::string& bytes, wxString& path);
// The form, or an empty string when there is none.
wxString FromBytes(const std::string& bytes);
std::string ToBytes(const wxString& path);

} // namespace WxFilePath
