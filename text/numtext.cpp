// Number texts. Reading: Clinger's fast path (W. D. Clinger, "How to read
// floating point numbers accurately", PLDI 1990) for short texts, the C++
// library's correctly rounded from_chars for the rest. Writing: the exact
// decimal expansion of a double from its binary significand and exponent.
#include "numtext.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "exceptions.h"
#include "numtext_detail.h"

// ---------------------------------------------------------------------------
// Reading

namespace {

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

}  // namespace

ParseResult DecimalToDouble(std::string_view intDigits, std::string_view fracDigits, int exponent,
                            bool negative) {
    // The significant digits: integer and fraction digits without leading
    // and trailing zeros. value = digits * 10^scale.
    int64_t scale = int64_t{exponent} - static_cast<int64_t>(fracDigits.size());
    std::string_view head = intDigits, tail = fracDigits;
    while (!head.empty() && head.front() == '0') head.remove_prefix(1);
    if (head.empty())
        while (!tail.empty() && tail.front() == '0') tail.remove_prefix(1);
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
    if (digitCount == 0) return {ParseStatus::Ok, zero};

    const int64_t order = digitCount - 1 + scale;
    if (order > ExtendedMaxOrder) return {};
    if (order > DoubleMaxOrder && order < ExtendedMaxOrder) return {ParseStatus::Overflow, 0.0};
    if (order < ZeroOrder) return {ParseStatus::Ok, zero};

    // Clinger's fast path: a significand below 2^53 and a power of ten up to
    // 10^22 are both exact doubles, so one multiplication or division rounds
    // correctly.
    if (digitCount <= FastPathDigits && scale >= -FastPathMaxScale && scale <= FastPathMaxScale) {
        uint64_t significand = 0;
        for (char c : head) significand = significand * 10 + static_cast<uint64_t>(c - '0');
        for (char c : tail) significand = significand * 10 + static_cast<uint64_t>(c - '0');
        double magnitude = static_cast<double>(significand);
        const int k = static_cast<int>(scale < 0 ? -scale : scale);
        magnitude = scale < 0 ? magnitude / ExactPowerOfTen(k) : magnitude * ExactPowerOfTen(k);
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
        if (order < 0) return {ParseStatus::Ok, zero};  // rounds to zero
        // Beyond the double range; on the border of the extended range the
        // extended conversion decides whether it is still a number at all.
        if (order == ExtendedMaxOrder && std::isinf(std::strtold(first, nullptr))) return {};
        return {ParseStatus::Overflow, 0.0};
    }
    if (ec != std::errc() || ptr != last) return {};  // cannot happen for a canonical text; be safe
    return {ParseStatus::Ok, negative ? -magnitude : magnitude};
}

ParseResult ParseNumber(std::string_view text, DecimalSeparator sep) {
    // One pass over the text checks its form and, on the way, gathers the
    // digits as one integer for the fast path.
    const char *p = text.data();
    const char *const end = p + text.size();
    if (p != end && *p == ' ') [[unlikely]] {  // typed numbers seldom have blanks
        while (p != end && *p == ' ') ++p;
    }
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // The integer wraps beyond 19 digits; the digit count then rules it out.
    uint64_t significand = 0;
    const char *const intBegin = p;
    while (p != end && IsDigit(*p)) {
        significand = significand * 10 + static_cast<unsigned>(*p - '0');
        ++p;
    }
    const char *const intEnd = p;
    const char *fracBegin = p;
    const std::string_view sepText = sep.Text();
    const bool hasSeparator =
        p != end && *p == sepText[0] && (sepText.size() == 1 || StartsWith(p, end, sepText));
    if (hasSeparator) {
        p += sepText.size();
        fracBegin = p;
        while (p != end && IsDigit(*p)) {
            significand = significand * 10 + static_cast<unsigned>(*p - '0');
            ++p;
        }
    }
    const char *const fracEnd = p;
    if (intBegin == intEnd && !hasSeparator)
        return {};  // no digit and no separator: "", "+", " - 1", "e5"
    int exponent = 0;
    if (p != end) [[unlikely]] {  // most texts end with their digits
        if (*p == 'e' || *p == 'E') {
            ++p;
            bool exponentNegative = false;
            if (p != end && (*p == '+' || *p == '-')) {
                exponentNegative = *p == '-';
                ++p;
            }
            while (p != end && IsDigit(*p) && exponent < ExponentLimit) {
                exponent = exponent * 10 + (*p - '0');
                ++p;
            }
            if (exponentNegative) exponent = -exponent;
        }
        while (p != end && *p == ' ') ++p;
        if (p != end) return {};  // anything else, including a digit left after the exponent limit
    }

    // Almost every typed number takes Clinger's fast path straight from the
    // scan: at most 15 digits and a power of ten up to 10^22, both exact
    // doubles, so one multiplication or division rounds correctly.
    const size_t digits = static_cast<size_t>((intEnd - intBegin) + (fracEnd - fracBegin));
    const int64_t scale = int64_t{exponent} - (fracEnd - fracBegin);
    // (One unsigned comparison tests -22 <= scale <= 22.)
    if (digits <= FastPathDigits &&
        static_cast<uint64_t>(scale + FastPathMaxScale) <= 2 * FastPathMaxScale) {
        double magnitude = static_cast<double>(significand);
        if (scale < 0)
            magnitude /= ExactPowerOfTen(static_cast<int>(-scale));
        else
            magnitude *= ExactPowerOfTen(static_cast<int>(scale));
        return {ParseStatus::Ok, negative ? -magnitude : magnitude};
    }
    const std::string_view intDigits(intBegin, static_cast<size_t>(intEnd - intBegin));
    const std::string_view fracDigits(fracBegin, static_cast<size_t>(fracEnd - fracBegin));
    return DecimalToDouble(intDigits, fracDigits, exponent, negative);
}

double StrToFloat(std::string_view text, DecimalSeparator sep) {
    return ValueOrThrow(ParseNumber(text, sep), text);
}

double ValueOrThrow(const ParseResult &r, std::string_view text) {
    switch (r.status) {
    case ParseStatus::Ok: return r.value;
    case ParseStatus::Overflow: throw EOverflow();
    case ParseStatus::Invalid: break;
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

Decimal18 ToDecimal18(double magnitude) {
    // "d.ddddddddddddddddde+XX"
    char buffer[40];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 17);
    (void)ec;  // 40 bytes always suffice
    Decimal18 d{};
    d.digits[0] = buffer[0];
    for (int k = 1; k < 18; ++k) d.digits[k] = buffer[k + 1];
    const char *e = buffer + 19;  // the 'e'
    int exponent = 0;
    std::from_chars(e + 2, end, exponent);
    d.exponent = e[1] == '-' ? -exponent : exponent;
    return d;
}

// Adds one unit in the last place of a digit string; returns true when the
// carry runs out of the front ("999" -> "000", true).
bool IncrementDigits(char *digits, int count) {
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

bool ToDecimal18Fast(double magnitude, uint64_t &q, int &k) {
    if (!(magnitude >= 0.001 && magnitude < 1e17)) return false;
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
        if (remainder > half || (remainder == half && half != 0 && (q & 1))) ++q;
        if (q == Pow10[18]) {  // 999...9.5 rounded up to the next power of ten
            q = Pow10[17];
            --k;
        }
        return true;
    }
}

// The value rounded to `decimals` places by the written rule, as
// units = round(magnitude * 10^decimals), straight from the binary value:
// magnitude = m * 2^-s exactly, so magnitude * 10^decimals = n * 2^-s with
// n = m * 10^decimals, whose whole part and remainder are exact integers.
// The 18-digit pre-rounding can only matter when the value lies just below
// a half unit of the last place: then it returns false and the caller takes
// the full path. Valid for 10^-(decimals+1) <= magnitude < 10^(17-decimals),
// where the half unit itself has at most 18 significant digits.
inline bool RoundQuick(double magnitude, int decimals, uint64_t &units) {
    uint64_t bits;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const int biased = static_cast<int>(bits >> 52);
    const int s = 1075 - biased;  // magnitude = m * 2^-s
    // Whole numbers from 2^53 on, and subnormals, take the full path.
    if (s <= 0 || s >= 128 || biased == 0) return false;
    const uint64_t m = (bits & ((1ULL << 52) - 1)) | (1ULL << 52);
    const UInt128 n = UInt128{m} * Pow10[decimals];
    const UInt128 q = n >> s;
    const UInt128 r = n & ((UInt128{1} << s) - 1);
    const UInt128 half = UInt128{1} << (s - 1);
    if (r >= half) {
        // At or above the half unit: so is the 18-digit rounding of the
        // value, since the half unit is one of the values it can take.
        units = static_cast<uint64_t>(q) + 1;
        return true;
    }
    // Why: the 18-digit rounding moves the value by at most half a unit of
    // its 18th digit, n * 10^-17 / 2 in units of 2^-s here, below
    // (n >> 57) + 1 since 2 * 10^17 > 2^57. Closer to the half unit than
    // that, it might reach it.
    if (half - r <= (n >> 57) + 2) return false;
    units = static_cast<uint64_t>(q);
    return true;
}

// "00" to "99", the two digits of each number below 100.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// units / 10^places with a constant divisor for each count of places (the
// compiler turns those into multiplications; a divisor from a table costs a
// real division).
uint64_t DivPow10(uint64_t units, int places) {
    switch (places) {
    case 0: return units;
    case 1: return units / 10;
    case 2: return units / 100;
    case 3: return units / 1000;
    case 4: return units / 10000;
    case 5: return units / 100000;
    case 6: return units / 1000000;
    case 7: return units / 10000000;
    case 8: return units / 100000000;
    case 9: return units / 1000000000;
    case 10: return units / 10000000000;
    case 11: return units / 100000000000;
    case 12: return units / 1000000000000;
    case 13: return units / 10000000000000;
    case 14: return units / 100000000000000;
    case 15: return units / 1000000000000000;
    case 16: return units / 10000000000000000;
    case 17: return units / 100000000000000000;
    default: return units / Pow10[places];
    }
}

// The eight decimal digits of `value` (< 10^8), with leading zeros, as
// text in a register on a little-endian machine (the first digit in the
// lowest byte). Four pairs from two halves, so that no division waits for
// another, put together in a register and stored at once (pairs stored one
// by one and read back as one word would stall): this runs for every
// number a run writes.
inline std::uint64_t EightDigits(std::uint32_t value) {
    const std::uint32_t high = value / 10000, low = value % 10000;
    const std::uint32_t pairs[4] = {high / 100, high % 100, low / 100, low % 100};
    std::uint64_t digits = 0;
    for (int i = 0; i < 4; ++i) {
        std::uint16_t two;
        std::memcpy(&two, kDigitPairs + 2 * pairs[i], 2);
        digits |= std::uint64_t{two} << (16 * i);
    }
    return digits;
}

constexpr std::uint64_t kEightZeros = 0x3030303030303030u;  // "00000000"
constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// The last `count` (1 to 8) decimal digits of `fraction` (0 < fraction <
// 10^8) at `out` with leading zeros, and then without the zeros that end
// them: returns the end of the digits kept. Writes 8 bytes at `out` (those
// past the end returned are scratch): the writers' buffers have that room,
// as a sign, 18 digits at the most, a separator of 4 bytes and 8 make 31
// (FormatFloatMaxSize is 32).
inline char *WriteFractionDigits(char *out, std::uint32_t fraction, int count) {
    if constexpr (kLittleEndian) {
        std::uint64_t digits = EightDigits(fraction);
        // The last digit is the highest byte; a "0" there and below is a
        // zero byte once every digit has "0" taken off, and a digit other
        // than 0 is among them since the fraction is not zero.
        const int zeros = std::countl_zero(digits ^ kEightZeros) / 8;
        digits >>= 8 * (8 - count);
        std::memcpy(out, &digits, 8);
        return out + (count - zeros);
    } else {
        char digits[9];
        std::snprintf(digits, sizeof digits, "%08u", static_cast<unsigned>(fraction));
        std::memcpy(out, digits + 8 - count, static_cast<std::size_t>(count));
        out += count;
        while (out[-1] == '0') --out;
        return out;
    }
}

// `whole` in decimal at `out`; returns the end. Below 10^8 (every
// coordinate in degrees, metres or feet) from the digit pairs, writing 8
// bytes at `out` (room as for WriteFractionDigits); beyond by to_chars.
inline char *WriteWhole(char *out, uint64_t whole) {
    if (whole < 10) {
        *out = static_cast<char>('0' + whole);
        return out + 1;
    }
    if (!kLittleEndian || whole >= 100000000) return std::to_chars(out, out + 20, whole).ptr;
    std::uint64_t digits = EightDigits(static_cast<std::uint32_t>(whole));
    // The leading zeros are the lowest bytes, zero once "0" is taken off;
    // whole is not 0, so a digit other than 0 stops them.
    const int zeros = std::countr_zero(digits ^ kEightZeros) / 8;
    digits >>= 8 * zeros;
    std::memcpy(out, &digits, 8);
    return out + (8 - zeros);
}

// `units` * 10^-places written "0.##"-style: trailing fraction zeros and a
// bare separator dropped, "0" without sign for zero.
char *WriteUnits(char *out, bool negative, uint64_t units, int places, DecimalSeparator sep) {
    if (units == 0) {
        *out++ = '0';
        return out;
    }
    if (negative) *out++ = '-';
    const uint64_t whole = DivPow10(units, places);
    uint64_t fraction = units - whole * Pow10[places];
    out = WriteWhole(out, whole);
    if (fraction == 0) return out;
    out = Append(out, sep.Text());
    if (places <= 8) return WriteFractionDigits(out, static_cast<std::uint32_t>(fraction), places);
    // Two digits at a time from the right, then the odd one.
    int k = places;
    for (; k >= 2; k -= 2) {
        const auto pair = static_cast<std::size_t>(fraction % 100) * 2;
        out[k - 2] = kDigitPairs[pair];
        out[k - 1] = kDigitPairs[pair + 1];
        fraction /= 100;
    }
    if (k == 1) out[0] = static_cast<char>('0' + fraction);
    // The fraction is not zero, so a digit other than 0 ends it.
    out += places;
    while (out[-1] == '0') --out;
    return out;
}

// "0.##" from the hundredths of the magnitude: WriteUnits with two places,
// with constant divisors for the common case.
char *WriteHundredths(char *out, bool negative, uint64_t hundredths, DecimalSeparator sep) {
    if (hundredths == 0) {
        *out++ = '0';
        return out;
    }
    if (negative) *out++ = '-';
    out = WriteWhole(out, hundredths / 100);
    const unsigned fraction = static_cast<unsigned>(hundredths % 100);
    if (fraction != 0) {
        out = Append(out, sep.Text());
        *out++ = static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0) *out++ = static_cast<char>('0' + fraction % 10);
    }
    return out;
}

char *WriteScientific(char *out, bool negative, const Decimal18 &d, DecimalSeparator sep) {
    // 15 significant digits, rounded by the first dropped digit alone.
    constexpr int Kept = 15;
    char digits[Kept];
    for (int k = 0; k < Kept; ++k) digits[k] = d.digits[k];
    int exponent = d.exponent;
    if (d.digits[Kept] >= '5' && IncrementDigits(digits, Kept)) {
        digits[0] = '1';
        ++exponent;
    }
    int count = Kept;
    while (count > 1 && digits[count - 1] == '0') --count;
    if (negative) *out++ = '-';
    *out++ = digits[0];
    if (count > 1) {
        out = Append(out, sep.Text());
        for (int k = 1; k < count; ++k) *out++ = digits[k];
    }
    *out++ = 'E';
    return std::to_chars(out, out + 8, exponent).ptr;
}

// The value rounded to `decimals` places by one multiplication, for the
// common case: p = magnitude * 10^decimals (10^decimals is exact) is the
// exact product rounded to nearest, and below 2^52 its fraction is exact.
// The rule's 18-digit pre-rounding moves the exact product by at most 5e-18
// of itself, less than half an ulp of p (at least 2^-54 p): whenever it
// could carry the product onto the half unit, p is that half itself. So a
// fraction of p farther from 1/2 than 2^-52 p (a margin beyond that bound)
// decides the rounding as the rule does. Returns false otherwise, and from
// 2^52 on, where RoundQuick decides.
inline bool RoundByProduct(double magnitude, int decimals, uint64_t &units) {
    const double p = magnitude * ExactPowerOfTen(decimals);
    if (!(p < 0x1p52)) return false;
    const uint64_t whole = static_cast<uint64_t>(p);  // floor: p >= 0
    const double fraction = p - static_cast<double>(whole);
    const double fromHalf = fraction - 0.5;
    if (!(std::fabs(fromHalf) > p * 0x1p-52)) return false;
    units = whole + (fromHalf > 0.0 ? 1 : 0);
    return true;
}

// RoundToDecimals, inlined into the writers.
inline RoundedDecimal RoundDecimals(double magnitude, int decimals) {
    uint64_t q;
    if (RoundByProduct(magnitude, decimals, q)) return {q, decimals};
    if (magnitude < ExactPowerOfTen(17 - decimals) && RoundQuick(magnitude, decimals, q))
        return {q, decimals};
    int k;
    if (!ToDecimal18Fast(magnitude, q, k)) {
        const Decimal18 d = ToDecimal18(magnitude);
        q = 0;
        for (char c : d.digits) q = q * 10 + static_cast<uint64_t>(c - '0');
        k = 17 - d.exponent;  // >= 0 below 1e18
    }
    // q * 10^-k holds the 18 significant digits.
    if (k <= decimals) return {q, k};      // nothing to round away
    const int dropped = k - decimals - 1;  // digits below the first dropped one
    // q < 10^18: dividing by 10^19 or more leaves nothing.
    const uint64_t tenths = dropped <= 19 ? q / Pow10[dropped] : 0;
    return {tenths / 10 + (tenths % 10 >= 5 ? 1 : 0), decimals};
}

}  // namespace

RoundedDecimal RoundToDecimals(double magnitude, int decimals) {
    return RoundDecimals(magnitude, decimals);
}

char *FormatFixedTo(char *out, double x, int decimals, DecimalSeparator sep) {
    if (std::isnan(x)) return Append(out, "NAN");
    if (std::isinf(x)) return Append(out, "INF");
    decimals = std::clamp(decimals, 0, MaxDecimals);
    const bool negative = std::signbit(x);
    const double magnitude = std::fabs(x);
    if (magnitude >= 1e18) return WriteScientific(out, negative, ToDecimal18(magnitude), sep);
    // Below 10^-(decimals+1) nothing can round up to half a unit of the last
    // place. The product only rounds upwards across 1 when the exact one is 1
    // or more, so the test never sends a value that shows digits here.
    if (magnitude * ExactPowerOfTen(decimals + 1) < 1.0)
        return WriteUnits(out, negative, 0, 0, sep);
    const RoundedDecimal r = RoundDecimals(magnitude, decimals);
    return WriteUnits(out, negative, r.units, r.places, sep);
}

std::string FormatFixed(double x, int decimals, DecimalSeparator sep) {
    char buffer[FormatFixedMaxSize];
    return std::string(buffer, FormatFixedTo(buffer, x, decimals, sep));
}

char *FormatFloatTo(char *out, double x, DecimalSeparator sep) {
    // FormatFixedTo(out, x, 2, sep) written out for two places, the width of
    // every default result: the same steps with constant divisors.
    if (std::isnan(x)) return Append(out, "NAN");
    if (std::isinf(x)) return Append(out, "INF");
    const bool negative = std::signbit(x);
    const double magnitude = std::fabs(x);
    // Below 0.001 nothing can round up to 0.005.
    if (magnitude < 0.001) return WriteHundredths(out, negative, 0, sep);
    uint64_t q;
    if (magnitude < 1e15 && RoundQuick(magnitude, 2, q))
        return WriteHundredths(out, negative, q, sep);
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
    return FormatFixedTo(out, x, 2, sep);
}

std::string FormatFloat(double x, DecimalSeparator sep) {
    char buffer[FormatFloatMaxSize];
    return std::string(buffer, FormatFloatTo(buffer, x, sep));
}

std::string FormatShortest(double x, DecimalSeparator sep) {
    if (std::isnan(x)) return "NAN";
    if (std::isinf(x)) return x < 0 ? "-INF" : "INF";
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
