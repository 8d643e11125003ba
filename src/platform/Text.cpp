/*
 * Strips white space by moving an index inward from each end; empty or all-blank text gives an
 * empty string.
 */
#include "platform/Text.h"

#include <cctype>

namespace Text {

std::string Trimmed(const std::string& text)
{
    size_t first = 0;
    size_t last = text.size();
    // The cast matters for bytes above 127, which a signed char would pass to isspace as negative
    // values.
    while (first < last && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1])))
        --last;
    return text.substr(first, last - first);
}

} // namespace Text
