#include "numtext.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <system_error>

#include "exceptions.h"
#include "msgtext.h"

// ---------------------------------------------------------------------------
// The separator

namespace {

// Characters that already mean something in a number text or a batch line,
// so a separator equal to one would make texts ambiguous: digits, signs,
// exponent letters, and "#", which starts a comment line.
bool HasMeaningInNumbers(char32_t c)
{
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == 'e' || c == 'E' || c == '#';
}

// Blanks, which separate fields or cannot be told from a blank when read:
// U+0020, tab and the other spaces of general category Zs.
bool IsBlankChar(char32_t c)
{
    return c == ' ' || c == '\t' || c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

} // namespace

std::optional<DecimalSeparator> DecimalSeparator::FromText(std::string_view utf8)
{
    const Utf8Char ch = DecodeUtf8(utf8);
    // Exactly one valid character, and one that can be seen and is not
    // part of the line syntax.
    if (ch.length == 0 || ch.length != utf8.size())
        return std::nullopt;
    if (!IsPrintableChar(ch.code) || IsBlankChar(ch.code) || HasMeaningInNumbers(ch.code))
        return std::nullopt;
    DecimalSeparator sep;
    for (std::size_t i = 0; i < ch.length; ++i)
        sep.bytes_[i] = utf8[i];
    sep.size_ = static_cast<unsigned char>(ch.length);
    return sep;
}

DecimalSeparator DecimalSeparator::FromLocaleText(std::string_view utf8)
{
    return FromText(utf8).value_or(DecimalSeparator());
}

DecimalSeparator DecimalSeparatorFromLocale()
{
    // The locale a C program gets from setlocale(LC_ALL, ""), the way printf
    // and the rest of the system read numbers: all categories from the
    // environment, or, when any one of them names a locale that is not
    // installed (generated), none at all, i.e. "C" with ".". A private
    // locale object: the process locale stays untouched.
    locale_t numeric = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
    if (numeric == static_cast<locale_t>(nullptr))
        return DecimalSeparator();
    const char *radix = nl_langinfo_l(RADIXCHAR, numeric);
    const DecimalSeparator sep = DecimalSeparator::FromLocaleText(radix ? radix : ".");
    freelocale(numeric);
    return sep;
}

// ---------------------------------------------------------------------------
// Reading

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The exponent stops growing once it reaches this; a digit left after that
// makes the text invalid.
constexpr int ExponentLimit = 500;

// Decimal order of magnitude k (value in [10^k, 10^(k+1))) beyond which the
// outcome is known without converting: above 4932 the value is beyond the
// extended range (max about 1.19e4932), above 308 beyond the double range
// (max about 1.80e308), below -400 it rounds to zero.
constexpr int64_t ExtendedMaxOrder = 4932;
constexpr int64_t DoubleMaxOrder = 308;
constexpr int64_t ZeroOrder = -400;

} // namespace

namespace {

constexpr double ExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The common shape "[-+]digits[sep digits]" with at most 15 digits in all
// and a one-byte separator, in one pass; false for anything else, which the
// general reader then handles.
bool ParsePlainNumber(std::string_view text, char sep, double &value)
{
    const char *p = text.data();
    const char *const end = p + text.size();
    bool negative = false;
    if (p != end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    uint64_t significand = 0;
    int digits = 0;
    while (p != end && static_cast<unsigned>(*p - '0') < 10) {
        significand = significand * 10 + static_cast<unsigned>(*p - '0');
        ++digits;
        ++p;
    }
    bool hasSeparator = false;
    int fractionDigits = 0;
    if (p != end && *p == sep) {
        hasSeparator = true;
        ++p;
        while (p != end && static_cast<unsigned>(*p - '0') < 10) {
            significand = significand * 10 + static_cast<unsigned>(*p - '0');
            ++fractionDigits;
            ++p;
        }
    }
    // Up to 15 digits the significand is below 2^53 and 10^fractionDigits is
    // exact, so the one division rounds correctly (Clinger's fast path).
    if (p != end || (digits == 0 && !hasSeparator) || digits + fractionDigits > 15)
        return false;
    const double magnitude = static_cast<double>(significand) / ExactPowers[fractionDigits];
    value = negative ? -magnitude : magnitude;
    return true;
}

} // namespace

ParseResult ParseNumber(std::string_view text, DecimalSeparator sep)
{
    if (double value; sep.IsAscii() && ParsePlainNumber(text, sep.Text()[0], value))
        return {ParseStatus::Ok, value};

    const size_t n = text.size();
    size_t i = 0;
    while (i < n && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const size_t intBegin = i;
    while (i < n && IsDigit(text[i]))
        ++i;
    const size_t intEnd = i;
    size_t fracBegin = i, fracEnd = i;
    bool hasSeparator = false;
    if (text.substr(i).starts_with(sep.Text())) {
        hasSeparator = true;
        i += sep.Text().size();
        fracBegin = i;
        while (i < n && IsDigit(text[i]))
            ++i;
        fracEnd = i;
    }
    if (intBegin == intEnd && !hasSeparator)
        return {};  // no digit and no separator: "", "+", " - 1", "e5"
    int exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool exponentNegative = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            exponentNegative = text[i] == '-';
            ++i;
        }
        while (i < n && IsDigit(text[i]) && exponent < ExponentLimit) {
            exponent = exponent * 10 + (text[i] - '0');
            ++i;
        }
        if (exponentNegative)
            exponent = -exponent;
    }
    while (i < n && text[i] == ' ')
        ++i;
    if (i != n)
        return {};  // anything else, including a digit left after the exponent limit

    // The significant digits: integer and fraction digits without leading
    // and trailing zeros. value = digits * 10^scale.
    const std::string_view intDigits = text.substr(intBegin, intEnd - intBegin);
    const std::string_view fracDigits = text.substr(fracBegin, fracEnd - fracBegin);
    int64_t scale = int64_t{exponent} - static_cast<int64_t>(fracDigits.size());
    std::string_view head = intDigits, tail = fracDigits;
    while (!head.empty() && head.front() == '0')
        head.remove_prefix(1);
    if (head.empty())
        while (!tail.empty() && tail.front() == '0')
            tail.remove_prefix(1);
    if (!tail.empty()) {
        while (!tail.empty() && tail.back() == '0') {
            tail.remove_suffix(1);
            ++scale;
        }
    }
    if (tail.empty()) {
        while (!head.empty() && head.back() == '0') {
            head.remove_suffix(1);
            ++scale;
        }
    }
    const double zero = negative ? -0.0 : 0.0;
    const int64_t digitCount = static_cast<int64_t>(head.size() + tail.size());
    if (digitCount == 0)
        return {ParseStatus::Ok, zero};

    const int64_t order = digitCount - 1 + scale;
    if (order > ExtendedMaxOrder)
        return {};
    if (order > DoubleMaxOrder && order < ExtendedMaxOrder)
        return {ParseStatus::Overflow, 0.0};
    if (order < ZeroOrder)
        return {ParseStatus::Ok, zero};

    // Clinger's fast path: a significand below 2^53 and a power of ten up to
    // 10^22 are both exact doubles, so one multiplication or division rounds
    // correctly. Almost every typed number takes it.
    if (digitCount <= 15 && scale >= -22 && scale <= 22) {
        uint64_t significand = 0;
        for (char c : head)
            significand = significand * 10 + static_cast<uint64_t>(c - '0');
        for (char c : tail)
            significand = significand * 10 + static_cast<uint64_t>(c - '0');
        double magnitude = static_cast<double>(significand);
        magnitude = scale < 0 ? magnitude / ExactPowers[-scale] : magnitude * ExactPowers[scale];
        return {ParseStatus::Ok, negative ? -magnitude : magnitude};
    }

    // A plain "<digits>e<scale>" text that the C library reads the same in
    // every locale; the sign is applied afterwards (rounding is symmetric).
    std::string canonical;
    canonical.reserve(head.size() + tail.size() + 24);
    canonical += head;
    canonical += tail;
    canonical += 'e';
    canonical += std::to_string(scale);

    double magnitude = 0.0;
    const char *first = canonical.data();
    const char *last = first + canonical.size();
    const auto [ptr, ec] = std::from_chars(first, last, magnitude);
    if (ec == std::errc::result_out_of_range) {
        if (order < 0)
            return {ParseStatus::Ok, zero};  // rounds to zero
        // Beyond the double range; on the border of the extended range the
        // extended conversion decides whether it is still a number at all.
        if (order == ExtendedMaxOrder && std::isinf(std::strtold(first, nullptr)))
            return {};
        return {ParseStatus::Overflow, 0.0};
    }
    if (ec != std::errc() || ptr != last)
        return {};  // cannot happen for a canonical text; be safe
    return {ParseStatus::Ok, negative ? -magnitude : magnitude};
}

double StrToFloat(std::string_view text, DecimalSeparator sep)
{
    const ParseResult r = ParseNumber(text, sep);
    switch (r.status) {
    case ParseStatus::Ok:
        return r.value;
    case ParseStatus::Overflow:
        throw EOverflow();
    case ParseStatus::Invalid:
        break;
    }
    throw EConvertError::ForText(text);
}

// ---------------------------------------------------------------------------
// Writing

namespace {

// The value's decimal expansion rounded to 18 significant digits (ties to
// even): digits d[0..17] and the decimal exponent of d[0].
struct Decimal18 {
    char digits[18];
    int exponent;
};

Decimal18 ToDecimal18(double magnitude)
{
    // "d.ddddddddddddddddde+XX"
    char buffer[40];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 17);
    (void)ec;  // 40 bytes always suffice
    Decimal18 d{};
    d.digits[0] = buffer[0];
    for (int k = 1; k < 18; ++k)
        d.digits[k] = buffer[k + 1];
    const char *e = buffer + 19;  // the 'e'
    int exponent = 0;
    std::from_chars(e + 2, end, exponent);
    d.exponent = e[1] == '-' ? -exponent : exponent;
    return d;
}

// Adds one unit in the last place of a digit string; returns true when the
// carry runs out of the front ("999" -> "000", true).
bool IncrementDigits(char *digits, int count)
{
    for (int k = count - 1; k >= 0; --k) {
        if (digits[k] != '9') {
            ++digits[k];
            return false;
        }
        digits[k] = '0';
    }
    return true;
}

// The 18 significant digits as one integer, computed exactly with 128-bit
// integers for 0.001 <= magnitude < 1e17 (the values a surveyor sees):
// returns false outside that range. On success magnitude ~ q * 10^-k with
// 10^17 <= q < 10^18, rounded ties to even like ToDecimal18.
__extension__ typedef unsigned __int128 UInt128;

constexpr uint64_t Pow10[] = {1ULL,
                              10ULL,
                              100ULL,
                              1000ULL,
                              10000ULL,
                              100000ULL,
                              1000000ULL,
                              10000000ULL,
                              100000000ULL,
                              1000000000ULL,
                              10000000000ULL,
                              100000000000ULL,
                              1000000000000ULL,
                              10000000000000ULL,
                              100000000000000ULL,
                              1000000000000000ULL,
                              10000000000000000ULL,
                              100000000000000000ULL,
                              1000000000000000000ULL,
                              10000000000000000000ULL};

bool ToDecimal18Fast(double magnitude, uint64_t &q, int &k)
{
    if (!(magnitude >= 0.001 && magnitude < 1e17))
        return false;
    uint64_t bits;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const int biased = static_cast<int>(bits >> 52);
    const uint64_t m = (bits & ((1ULL << 52) - 1)) | (1ULL << 52);
    const int e = biased - 1075;  // magnitude = m * 2^e, -62 <= e <= 4 here
    // floor(log10(magnitude)) to within one, from the binary exponent.
    const int p = ((biased - 1023) * 78913) >> 18;
    k = 17 - p;
    for (;;) {
        const UInt128 power = k <= 19 ? UInt128{Pow10[k]} : UInt128{Pow10[19]} * Pow10[k - 19];
        const UInt128 n = UInt128{m} * power;
        UInt128 quotient, remainder = 0, half = 0;
        if (e >= 0) {
            quotient = n << e;
        } else {
            quotient = n >> -e;
            remainder = n & ((UInt128{1} << -e) - 1);
            half = UInt128{1} << (-e - 1);
        }
        if (quotient >= Pow10[18]) {
            --k;
            continue;
        }
        if (quotient < Pow10[17]) {
            ++k;
            continue;
        }
        q = static_cast<uint64_t>(quotient);
        if (remainder > half || (remainder == half && half != 0 && (q & 1)))
            ++q;
        if (q == Pow10[18]) {  // 999...9.5 rounded up to the next power of ten
            q = Pow10[17];
            --k;
        }
        return true;
    }
}

char *Append(char *out, std::string_view text)
{
    for (char c : text)
        *out++ = c;
    return out;
}

// "0.##" from the hundredths of the magnitude.
char *WriteHundredths(char *out, bool negative, uint64_t hundredths, DecimalSeparator sep)
{
    if (hundredths == 0) {
        *out++ = '0';
        return out;
    }
    if (negative)
        *out++ = '-';
    out = std::to_chars(out, out + 20, hundredths / 100).ptr;
    const unsigned fraction = static_cast<unsigned>(hundredths % 100);
    if (fraction != 0) {
        out = Append(out, sep.Text());
        *out++ = static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0)
            *out++ = static_cast<char>('0' + fraction % 10);
    }
    return out;
}

char *WriteScientific(char *out, bool negative, const Decimal18 &d, DecimalSeparator sep)
{
    // 15 significant digits, rounded by the first dropped digit alone.
    constexpr int Kept = 15;
    char digits[Kept];
    for (int k = 0; k < Kept; ++k)
        digits[k] = d.digits[k];
    int exponent = d.exponent;
    if (d.digits[Kept] >= '5' && IncrementDigits(digits, Kept)) {
        digits[0] = '1';
        ++exponent;
    }
    int count = Kept;
    while (count > 1 && digits[count - 1] == '0')
        --count;
    if (negative)
        *out++ = '-';
    *out++ = digits[0];
    if (count > 1) {
        out = Append(out, sep.Text());
        for (int k = 1; k < count; ++k)
            *out++ = digits[k];
    }
    *out++ = 'E';
    return std::to_chars(out, out + 8, exponent).ptr;
}

} // namespace

char *FormatFloatTo(char *out, double x, DecimalSeparator sep)
{
    if (std::isnan(x))
        return Append(out, "NAN");
    if (std::isinf(x))
        return Append(out, "INF");
    const bool negative = std::signbit(x);
    const double magnitude = std::fabs(x);
    // Below 0.001 nothing can round up to 0.005.
    if (magnitude < 0.001)
        return WriteHundredths(out, negative, 0, sep);
    uint64_t q;
    int k;
    if (ToDecimal18Fast(magnitude, q, k)) {
        // q * 10^-k with 18 digits; k >= 1 in the fast range.
        uint64_t hundredths;
        if (k >= 3) {
            const int dropped = k - 3;  // digits below the first dropped one
            const uint64_t thousandths = dropped <= 19 ? q / Pow10[dropped] : 0;
            hundredths = thousandths / 10 + (thousandths % 10 >= 5 ? 1 : 0);
        } else {
            hundredths = q * Pow10[2 - k];
        }
        return WriteHundredths(out, negative, hundredths, sep);
    }
    if (magnitude >= 1e18)
        return WriteScientific(out, negative, ToDecimal18(magnitude), sep);
    // 1e17 <= |x| < 1e18: an integer (doubles are from 2^53 on) of at most
    // 18 digits, so it is its own 18-digit expansion with nothing to round.
    if (negative)
        *out++ = '-';
    return std::to_chars(out, out + 20, static_cast<uint64_t>(magnitude)).ptr;
}

std::string FormatFloat(double x, DecimalSeparator sep)
{
    char buffer[FormatFloatMaxSize];
    return std::string(buffer, FormatFloatTo(buffer, x, sep));
}

std::string FormatShortest(double x, DecimalSeparator sep)
{
    if (std::isnan(x))
        return "NAN";
    if (std::isinf(x))
        return x < 0 ? "-INF" : "INF";
    char buffer[40];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x);
    (void)ec;
    std::string out;
    for (const char *p = buffer; p != end; ++p) {
        if (*p == '.')
            out += sep.Text();
        else
            out += *p;
    }
    return out;
}
