// Bytes to text by the editor's rule.
#include "editor/TextFromBytes.h"

#include "editor/SingleByteText.h"

wxString TextFromBytes(const std::string& bytes)
{
    if (SingleByteText::IsValidUtf8(bytes))
        return wxString::FromUTF8(bytes.data(), bytes.size());
    const std::string text = SingleByteText::ToUtf8(bytes);
    return wxString::FromUTF8(text.data(), text.size());
}
