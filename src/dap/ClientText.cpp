// UTF-8 as it is, anything else from Latin-1.
#include "dap/ClientText.h"

// Tests a text strictly as UTF-8 and, when any part of it fails, recodes the whole text from
// Latin-1. One stray byte therefore changes how every non-ASCII byte of that text is read.
static bool IsValidUtf8(const std::string& text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        // Lead bytes 0xC0 and 0xC1 could only begin overlong forms. The last test catches a
        // sequence cut off by the end of the text, before p[i] is read.
        if (extra < 0 || (extra == 1 && c < 0xC2) || end - p <= extra)
            return false;
        // Keeps the payload bits of the lead byte: for two continuation bytes the mask is 0x3F >>
        // 2, or 0x0F.
        unsigned long code = extra == 0 ? c : c & (0x3F >> extra);
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((extra == 2 && code < 0x800) || (extra == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        p += extra + 1;
    }
    return true;
}

std::string ClientText(const std::string& text)
{
    if (IsValidUtf8(text))
        return text;
    std::string converted;
    converted.reserve(text.size() * 2);
    for (unsigned char c : text) {
        if (c < 0x80) {
            converted += static_cast<char>(c);
        } else {
            // 0xE9 becomes 0xC3 0xA9: its top two bits go into the first byte, its low six into
            // the second.
            converted += static_cast<char>(0xC0 | (c >> 6));
            converted += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return converted;
}
