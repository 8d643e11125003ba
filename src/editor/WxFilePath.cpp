// Paths through wx's file-name conversion, checked to come back whole.
#include "editor/WxFilePath.h"

#include <wx/strconv.h>

namespace WxFilePath {

// The path is cleared first, so it is empty whenever the result is false. Empty bytes succeed with
// an empty path.
bool FromBytes(const std::string& bytes, wxString& path)
{
    path.clear();
    if (bytes.empty())
        return true;
    // The conversion below takes a C string and would stop at the first NUL, cutting the name
    // short.
    if (bytes.find('\0') != std::string::npos)
        return false;
    const wxString converted(bytes.c_str(), *wxConvFileName);
    if (converted.empty() || ToBytes(converted) != bytes)
        return false;
    path = converted;
    return true;
}

wxString FromBytes(const std::string& bytes)
{
    wxString path;
    // Empty input and failure look alike here; the two-argument form tells them apart.
    return FromBytes(bytes, path) ? path : wxString();
}

std::string ToBytes(const wxString& path)
{
    const wxCharBuffer bytes = path.fn_str();
    return bytes.data() != nullptr ? std::string(bytes.data(), bytes.length()) : std::string();
}

} // namespace WxFilePath
