// Characters of user text, and user text quoted in terminal messages.

#include <string>

#include <gtest/gtest.h>

#include "exceptions.h"
#include "msgtext.h"
#include "numtext.h"

namespace {

std::string Visible(const std::string &bytes) {
    std::string out;
    for (const unsigned char c : bytes) {
        static const char hex[] = "0123456789abcdef";
        out += c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c))
                                     : std::string("<") + hex[c >> 4] + hex[c & 15] + ">";
    }
    return out;
}

TEST(DecodeUtf8, WellFormedSequencesOnly) {
    struct Case {
        std::string text;
        char32_t code;
        std::size_t length;
    };
    // clang-format off
    const Case cases[] = {
        {"",                      0,        0},
        {"a",                     'a',      1},
        {std::string("\0", 1),    0,        1},
        {"\xC2\x85",              0x85,     2},   // NEL, a C1 control
        {"\xC3\xA9xyz",           0xE9,     2},   // only the first character
        {"\xE2\x80\xAE",          0x202E,   3},
        {"\xEF\xBF\xBF",          0xFFFF,   3},
        {"\xF0\x9F\x98\x80",      0x1F600,  4},
        {"\xF4\x8F\xBF\xBF",      0x10FFFF, 4},
        {"\x80",                  0,        0},   // continuation byte alone
        {"\xC0\xAE",              0,        0},   // overlong "."
        {"\xC1\xBF",              0,        0},   // overlong
        {"\xE0\x80\xAE",          0,        0},   // overlong "."
        {"\xE0\x9F\xBF",          0,        0},   // overlong
        {"\xED\xA0\x80",          0,        0},   // surrogate U+D800
        {"\xED\xBF\xBF",          0,        0},   // surrogate U+DFFF
        {"\xF0\x8F\xBF\xBF",      0,        0},   // overlong
        {"\xF4\x90\x80\x80",      0,        0},   // U+110000
        {"\xF5\x80\x80\x80",      0,        0},
        {"\xFF",                  0,        0},
        {"\xC3",                  0,        0},   // truncated
        {"\xE2\x80",              0,        0},   // truncated
        {"\xE2\x28\xA1",          0,        0},   // not a continuation
    };
    // clang-format on
    for (const Case &c : cases) {
        const Utf8Char ch = DecodeUtf8(c.text);
        EXPECT_EQ(ch.length, c.length) << Visible(c.text);
        if (c.length != 0) {
            EXPECT_EQ(static_cast<unsigned long>(ch.code), static_cast<unsigned long>(c.code))
                << Visible(c.text);
        }
    }
}

TEST(MessageQuote, EscapesWhatATerminalWouldActOnAndCutsLongTexts) {
    const std::string forty(40, '7');
    struct Case {
        std::string text;
        std::size_t maxChars;
        std::string expected;
    };
    // clang-format off
    const Case cases[] = {
        {"",                               40,  ""},
        {"1,5 %s%n it's",                  40,  "1,5 %s%n it's"},
        {std::string("1.\0x", 4),          40,  "1.\\x00x"},
        {"\x1b]0;X\a",                     40,  "\\x1b]0;X\\x07"},
        {"a\tb\rc\x7f",                    40,  "a\\x09b\\x0dc\\x7f"},
        {"1\xC2\x85",                      40,  "1\\xc2\\x85"},                // NEL
        {"\xE2\x80\xAE" "abc",             40,  "\\xe2\\x80\\xae" "abc"},      // right-to-left override
        {"\xED\xA0\x80|\xE0\x80\xAE|\xFF", 40,  "\\xed\\xa0\\x80|\\xe0\\x80\\xae|\\xff"},
        {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", 40,  "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"},  // printable: kept
        {"a\\x00",                         40,  "a\\\\x00"},                   // not mistaken for an escape
        {forty,                            40,  forty},
        {forty + "8",                      40,  forty + "..."},
        {std::string(1 << 20, '9'),        40,  std::string(40, '9') + "..."},
        {std::string(50, '\xFF'),          3,   "\\xff\\xff\\xff..."},         // counts characters, not output
        {"\xC3\xA9\xC3\xA9\xC3\xA9",       2,   "\xC3\xA9\xC3\xA9..."},         // never cuts inside a character
        {std::string(100, 'n'),            std::string::npos, std::string(100, 'n')},
    };
    // clang-format on
    for (const Case &c : cases)
        EXPECT_EQ(MessageQuote(c.text, c.maxChars), c.expected) << Visible(c.text);
}

// The window's message keeps the whole text (NUL bytes included); the one
// for a terminal is built from the same failure, shortened and escaped.
TEST(MessageForLog, WindowKeepsTheWholeTextTerminalGetsASafeOne) {
    const std::string text = std::string("1.\0\x1b[2J", 7) + std::string(100, '5');
    try {
        StrToFloat(text, DecimalSeparator());
        FAIL() << "no exception";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), "'" + text + "' is not a valid floating point value");
        EXPECT_EQ(e.Text(), text);
        EXPECT_EQ(MessageForLog(e), "'1.\\x00\\x1b[2J" + std::string(33, '5') +
                                        "...' is not a valid floating point value");
    }
    EXPECT_EQ(MessageForLog(EOverflow()), "Floating point overflow");
    EXPECT_EQ(MessageForLog(EConvertError("plain message")), "plain message");
}

}  // namespace
