// Small operations on byte strings shared by the readers of typed text.
#pragma once

#include <string>

namespace Text {

// `text` without the white space at either end.
std::string Trimmed(const std::string& text);

} // namespace Text
