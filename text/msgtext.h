#pragma once
// Characters of user text, and user text quoted in a message that goes to a
// terminal or a log, or shown in a window. Pure functions of their arguments.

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

// MessageQuote(text) between single quotes: how a message shows outside text.
std::string MessageQuoted(std::string_view text);

// False for the characters IsPrintableChar rejects and for the others that
// Unicode lets a font draw as nothing (default ignorable code points: the
// combining grapheme joiner, variation selectors, Hangul fillers, ...):
// characters a reader cannot see, or that change the order or shape of
// the text around them.
bool IsVisibleChar(char32_t code);

// `text` for a window, where printable text must be shown exactly as typed
// (so no escape character of its own is possible): each character that is
// not visible (IsVisibleChar) is written as its code in angle brackets,
// "<U+200B>" (upper-case hex digits, at least four), and a byte that is not
// valid UTF-8 as "<0xFF>"; everything else is copied. The result is valid
// UTF-8 with no control, format or bidirectional control character in it.
std::string WindowQuote(std::string_view text);
