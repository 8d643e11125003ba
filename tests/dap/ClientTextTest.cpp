// Texts for the client: valid UTF-8 passes unchanged, anything else is read as Latin-1, so the
// JSON the client gets always holds every byte the program wrote.
#include <gtest/gtest.h>

#include <string>

#include "dap/ClientText.h"

TEST(ClientText, Utf8PassesAndEverythingElseIsReadAsLatin1)
{
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"ascii", "plain text\n", "plain text\n"},
        {"utf-8 of all lengths", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"latin-1", "caf\xE9", "caf\xC3\xA9"},
        {"a lead byte at the end", "ab\xC3", "ab\xC3\x83"},
        {"an overlong slash", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"an overlong three-byte form", "\xE0\x80\xAF", "\xC3\xA0\xC2\x80\xC2\xAF"},
        {"a surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},
        {"a lone continuation byte", "\x80", "\xC2\x80"},
        {"a NUL byte stays", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClientText(c.in), c.out) << c.name;
}
