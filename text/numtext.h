#pragma once
// Number texts: reading and writing doubles with the user's decimal
// separator. Pure functions of their arguments; the locale is looked up only
// at the program's edges (DecimalSeparatorFromLocale) and passed in here.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Why a text cannot be the decimal separator. Each refused character would
// make written texts read back wrongly, by this program, another one or a
// person at a terminal.
enum class SeparatorFault {
    None,
    NotOneCharacter,  // empty, or more than one character
    NotUtf8,          // not valid UTF-8 (overlong forms, surrogates, codes above U+10FFFF)
    NotPrintable,     // a control (C0, C1, DEL), an invisible format character, a noncharacter
    Unassigned,       // no character in the Unicode version of the tables
    Blank,            // a tab or a space of any kind (Zs): fields are split at blanks
    Digit,            // a decimal digit of any script (Nd), fullwidth and Arabic-Indic ones too
    CombiningMark,    // Mn, Mc, Me: joins the digit before it on screen
    JoiningLetter,    // a Hangul jamo a terminal draws with no width, or a Hangul filler
    Sign,             // "+" or "-": they start a number and its exponent
    ExponentLetter,   // "e" or "E"
    CommentMark,      // "#": it starts a comment line
};

// The reason after "bad decimal separator 'X': ", e.g. "a combining mark,
// which joins the digit before it on screen"; empty for None.
std::string SeparatorFaultReason(SeparatorFault fault);

struct SeparatorCheck;

// One character (one Unicode code point, held as UTF-8) used as the decimal
// separator. Never one that DecimalSeparator::Check refuses.
class DecimalSeparator {
public:
    // "." by default.
    constexpr DecimalSeparator() = default;
    // The separator for a one-code-point UTF-8 text, or the first reason it
    // cannot be one, in the order of SeparatorFault: not exactly one valid
    // UTF-8 character, not printable (see IsPrintableChar; a tab counts as
    // a blank), unassigned, or a character that would make number texts or
    // batch lines ambiguous to read back: a blank, a digit of any script, a
    // combining mark, a joining Hangul letter, "+", "-", "e", "E" or "#".
    static SeparatorCheck Check(std::string_view utf8);
    // Check's separator, or nullopt when it refuses the text.
    static std::optional<DecimalSeparator> FromText(std::string_view utf8);
    // The separator a locale's decimal point text gives: that text when
    // Check accepts it, else ".".
    static DecimalSeparator FromLocaleText(std::string_view utf8);

    std::string_view Text() const { return {bytes_, size_}; }
    bool IsAscii() const { return size_ == 1; }
    friend bool operator==(const DecimalSeparator &a, const DecimalSeparator &b) {
        return a.Text() == b.Text();
    }

private:
    char bytes_[4] = {'.', 0, 0, 0};
    unsigned char size_ = 1;
};

// What DecimalSeparator::Check found: the separator (the default "." when
// refused) and the fault, None when accepted.
struct SeparatorCheck {
    DecimalSeparator sep;
    SeparatorFault fault = SeparatorFault::None;
    bool Ok() const { return fault == SeparatorFault::None; }
};

// The decimal separator of LC_NUMERIC as a C program that calls
// setlocale(LC_ALL, "") sees it (printf, awk, ...): taken from the
// environment (LC_ALL, else LC_NUMERIC, else LANG), but "." when the
// environment names any locale that is not installed, since the C library
// then keeps the "C" locale for every category. Both programs use this one
// rule. Leaves the process locale as it found it.
DecimalSeparator DecimalSeparatorFromLocale();

// Outcome of reading a number text.
enum class ParseStatus {
    Ok,        // value holds the nearest double (subnormal or signed zero for tiny numbers)
    Invalid,   // not of the accepted form, or beyond the extended (64-bit significand) range
    Overflow,  // a well-formed number within the extended range but beyond the double range
};
struct ParseResult {
    ParseStatus status = ParseStatus::Invalid;
    double value = 0.0;
};

// Reads a number text. Accepted form, in order: any number of spaces (U+0020
// only), an optional "+" or "-", zero or more digits, optionally the separator
// and zero or more digits, optionally an exponent ("E"/"e", optional sign,
// zero or more digits), any number of spaces, end of text. At least one digit
// or the separator must follow the sign; no space between the sign and what
// follows it. Exponent digits are read while the exponent so far is below 500;
// a digit left after the one that reaches 500 or more makes the text invalid
// ("1e5000"), and "1e" means exponent 0. The value is rounded correctly to
// the nearest double (ties to even).
ParseResult ParseNumber(std::string_view text, DecimalSeparator sep);

// ParseNumber as a conversion that fails the way the Calculate command needs:
// @exception EConvertError for Invalid ("'<text>' is not a valid floating point value")
// @exception EOverflow for Overflow
double StrToFloat(std::string_view text, DecimalSeparator sep);

// A reading's result as such a conversion: the value, or the failure that
// StrToFloat throws for `text`. For readers built on ParseNumber.
double ValueOrThrow(const ParseResult &result, std::string_view text);

// Writes a value with the pattern "0.##" generalised to `decimals` places
// (0 to MaxDecimals; values outside are taken as the nearest end): the
// decimal expansion is first taken to 18 significant digits (ties to even),
// then rounded to `decimals` places by the first dropped digit alone (5 or
// more rounds the magnitude up). Trailing fraction zeros and a bare separator
// are dropped; "-" only when the rounded value is not zero; no thousands
// separators. |x| >= 1e18 is written in scientific form with at most 15
// significant digits whatever `decimals` is ("1E18", "1.5E20", "-1E300"; the
// exponent is never negative there). NaN is "NAN", an infinity "INF".
inline constexpr int MaxDecimals = 17;
std::string FormatFixed(double x, int decimals, DecimalSeparator sep);

// FormatFixed written into `out`, which must have room for FormatFixedMaxSize
// bytes; returns the end of the text (no terminating zero).
inline constexpr std::size_t FormatFixedMaxSize = 48;
char *FormatFixedTo(char *out, double x, int decimals, DecimalSeparator sep);

// FormatFixed with two decimals: "2.675" shows "2.67" (stored just below the
// half), 0.125 shows "0.13", 123456789012345678 shows "123456789012345680".
std::string FormatFloat(double x, DecimalSeparator sep);

// FormatFloat written into `out`, which must have room for FormatFloatMaxSize
// bytes; returns the end of the text (no terminating zero). For loops that
// write many results into one buffer.
inline constexpr std::size_t FormatFloatMaxSize = 32;
char *FormatFloatTo(char *out, double x, DecimalSeparator sep);

// The shortest text that ParseNumber reads back to the same double, with the
// given separator ("0.1", "1e+300", "-0"); NaN is "NAN", infinities "INF"/"-INF".
std::string FormatShortest(double x, DecimalSeparator sep);
