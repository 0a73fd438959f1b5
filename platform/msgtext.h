#pragma once
// Characters of user text, and user text quoted in a message that goes to a
// terminal or a log. Pure functions of their arguments.

#include <cstddef>
#include <string>
#include <string_view>

// One character decoded from the start of a UTF-8 text.
struct Utf8Char {
    char32_t code = 0;
    // Bytes the character takes; 0 when the text is empty or does not start
    // with a valid sequence (a stray continuation byte, a truncated sequence,
    // an overlong form, a surrogate U+D800..U+DFFF, or a code above U+10FFFF).
    std::size_t length = 0;
};
Utf8Char DecodeUtf8(std::string_view text);

// False for characters that show nothing or change how the following text is
// shown: the C0 and C1 controls and DEL, the invisible format characters
// (soft hyphen, zero-width and bidirectional marks, line and paragraph
// separators, word joiners, byte order mark, tags) and the noncharacters.
// Everything else, including blanks and unassigned codes, counts as printable.
bool IsPrintableChar(char32_t code);

// Quoted user text in a message is cut after this many characters.
inline constexpr std::size_t kMessageQuoteChars = 40;

// `text` made safe to show inside quotes in a message: each byte of a
// character that is not printable (IsPrintableChar) or of a byte that is not
// valid UTF-8 is written "\xNN" (two lower-case hex digits), a backslash is
// written "\\", everything else is copied. When `text` has more than
// `maxChars` characters (an invalid byte counts as one), only the first
// `maxChars` are kept, followed by "..."; std::string_view::npos keeps all.
// The work and the result are bounded by `maxChars`, not by the text's size.
std::string MessageQuote(std::string_view text, std::size_t maxChars = kMessageQuoteChars);
