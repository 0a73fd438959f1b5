// Angle texts that read back exactly. A text is tested through the very
// arithmetic of its reader: the nearest double to each component's digits,
// then D * 3600 + M * 60 + S in doubles (DmsSum), or the degrees times 3600.
// Below 2^53 arc-seconds the reading only grows with the text's exact value
// (D * 3600 + M * 60 is exact there, the seconds' rounding and the sum's
// are monotonic, and a larger minute or degree outweighs any seconds), so
// the texts that read back to a value form an interval around it, and with
// N decimals the one nearest the value from below or from above is in it if
// any is. The shortest digits of a double come from the C++ library's
// to_chars, which gives the shortest decimal that reads back to the double
// (nearest the double on a tie of length).
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "angletext.h"
#include "dmslayout.h"
#include "numtext_detail.h"

namespace {

__extension__ typedef unsigned __int128 UInt128;

constexpr double kSecondsPerDegree = 3600.0;
constexpr double kTwoTo53 = 9007199254740992.0;
constexpr double kDegreesOnlyFrom = 1e18;  // FormatDms's switch to degrees alone

// 10^k as a 128-bit integer, 0 <= k <= 38.
UInt128 Power10(int k) {
    UInt128 p = 1;
    for (; k >= 19; k -= 19) p *= Pow10[19];
    return p * Pow10[k];
}

// The shortest decimal that reads back to `magnitude` (finite, >= 0):
// digits d[0..count) and the decimal exponent of d[0].
struct ShortestDigits {
    char digits[24];
    int count;
    int exponent;
};

ShortestDigits Shortest(double magnitude) {
    char buffer[40];
    const char *end =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific).ptr;
    ShortestDigits d{};
    const char *p = buffer;
    for (; p != end && *p != 'e'; ++p)
        if (*p != '.') d.digits[d.count++] = *p;
    int exponent = 0;
    std::from_chars(p + 2, end, exponent);  // "e+NN" or "e-NN"
    d.exponent = p[1] == '-' ? -exponent : exponent;
    return d;
}

// Below 60": the reader's value is the nearest double to the seconds, so
// the seconds are the shortest decimal of the value itself.
char *WriteBelowAMinute(char *out, double magnitude, char letter, DecimalSeparator sep) {
    const ShortestDigits d = Shortest(magnitude);
    // value = 0.d[0]d[1]... * 10^(exponent + 1)
    uint64_t whole = 0;
    char fraction[FormatDmsShortestMaxSize];
    int places = 0;
    const int wholeDigits = d.exponent + 1;  // at most 2 below 60; 0 or fewer below 1
    for (int k = 0; k < wholeDigits; ++k)
        whole = whole * 10 + static_cast<uint64_t>(k < d.count ? d.digits[k] - '0' : 0);
    for (int k = wholeDigits; k < 0; ++k) fraction[places++] = '0';
    for (int k = wholeDigits > 0 ? wholeDigits : 0; k < d.count; ++k)
        fraction[places++] = d.digits[k];
    return WriteDmsText(out, whole, std::string_view(fraction, static_cast<std::size_t>(places)),
                        places, letter, sep);
}

// `units` * 10^-places seconds (places <= 17, units below 2^53 * 10^17) as
// whole seconds and the fraction's units. A 64-bit division where the units
// fit 64 bits, as for every angle up to 360 degrees: a 128-bit one is a
// library call several times slower.
struct Seconds {
    uint64_t whole, fraction;
};

Seconds SplitUnits(UInt128 units, int places) {
    const uint64_t unit = Pow10[places];
    if ((units >> 64) == 0) {
        const uint64_t small = static_cast<uint64_t>(units);
        return {small / unit, small % unit};
    }
    return {static_cast<uint64_t>(units / unit), static_cast<uint64_t>(units % unit)};
}

// The reader's value of a text of `units` * 10^-places seconds in all,
// written with WriteDmsText (places <= 17, so the seconds and their fraction
// fit 64 bits).
double ReadingOf(UInt128 units, int places) {
    const Seconds s = SplitUnits(units, places);
    const uint64_t secondsUnits = s.whole % 60 * Pow10[places] + s.fraction;
    double seconds;
    if (secondsUnits < (uint64_t{1} << 53)) {
        // Clinger: both exact doubles, one correctly rounded division.
        seconds = static_cast<double>(secondsUnits) / ExactPowerOfTen(places);
    } else {
        char digits[24];
        const char *end = std::to_chars(digits, digits + sizeof digits, secondsUnits).ptr;
        const std::string_view all(digits, static_cast<std::size_t>(end - digits));
        seconds = DecimalToDouble(all, {}, -places, false).value;
    }
    return DmsSum(static_cast<double>(s.whole / 3600), static_cast<double>(s.whole / 60 % 60),
                  seconds);
}

// Writes `units` * 10^-places seconds with WriteDmsText.
char *WriteUnits(char *out, UInt128 units, int places, char letter, DecimalSeparator sep) {
    const Seconds s = SplitUnits(units, places);
    uint64_t fraction = s.fraction;
    char digits[24];
    for (int k = places - 1; k >= 0; --k) {
        digits[k] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    return WriteDmsText(out, s.whole, std::string_view(digits, static_cast<std::size_t>(places)),
                        places, letter, sep);
}

// Whether some text with `places` decimals reads back to `magnitude` (60 <=
// magnitude < 2^53, = m * 2^-shift); if so, `units` holds the nearest one.
// A text that reads back lies within a unit in the last place of the value
// (the seconds, below 60, round by at most half of one, the sum by at most
// half of one), so a farther one is not read.
bool FindWithPlaces(uint64_t m, int shift, double magnitude, int places, UInt128 &units) {
    // In units of 10^-places * 2^-shift: the value, and a unit in its last place.
    const UInt128 scaled = UInt128{m} * Power10(places);
    const UInt128 ulp = Pow10[places];
    const UInt128 below = scaled >> shift;
    const UInt128 rest = scaled - (below << shift);
    if (rest == 0) {
        units = below;
        return ReadingOf(below, places) == magnitude;  // the value itself: always true
    }
    const UInt128 half = UInt128{1} << (shift - 1), toAbove = (UInt128{1} << shift) - rest;
    const bool upFirst = rest > half || (rest == half && (below & 1) != 0);
    const UInt128 first = upFirst ? below + 1 : below, second = upFirst ? below : below + 1;
    const UInt128 firstDistance = upFirst ? toAbove : rest,
                  secondDistance = upFirst ? rest : toAbove;
    if (firstDistance <= ulp && ReadingOf(first, places) == magnitude) {
        units = first;
        return true;
    }
    if (secondDistance <= ulp && ReadingOf(second, places) == magnitude) {
        units = second;
        return true;
    }
    return false;
}

// 60 <= magnitude < 2^53.
char *WriteFractional(char *out, double magnitude, char letter, DecimalSeparator sep) {
    uint64_t bits;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const int shift = 1075 - static_cast<int>(bits >> 52);  // magnitude = m * 2^-shift
    const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    if (shift <= 0)  // 2^52 and up: a whole number, whose own text is exact
        return WriteUnits(out, static_cast<UInt128>(magnitude), 0, letter, sep);
    // Start from the decimals of the value's own shortest decimal; the
    // reader's two roundings can move the answer by a place either way.
    const ShortestDigits d = Shortest(magnitude);
    int places = d.count - 1 - d.exponent;
    if (places < 0) places = 0;
    // From 60" on, 16 places always find a text: the nearest one is within
    // 0.5e-16 of the value and the seconds' own rounding within a quarter
    // unit in the last place of the value, so their sum rounds back to it.
    // 17 bounds the loop and the arithmetic.
    constexpr int kMaxPlaces = 17;
    UInt128 units = 0;
    while (!FindWithPlaces(m, shift, magnitude, places, units)) {
        if (places == kMaxPlaces) {  // cannot happen; the nearest text then
            units = (UInt128{m} * Power10(places) + (UInt128{1} << (shift - 1))) >> shift;
            return WriteUnits(out, units, places, letter, sep);
        }
        ++places;
    }
    for (UInt128 fewer; places > 0 && FindWithPlaces(m, shift, magnitude, places - 1, fewer);) {
        --places;
        units = fewer;
    }
    return WriteUnits(out, units, places, letter, sep);
}

// 2^53 <= magnitude < 1e18: whole seconds. The reader's sums round here,
// so a text one second on can read back to a smaller value (when the minute
// changes); the nearest text is searched on both sides.
char *WriteWhole(char *out, double magnitude, char letter, DecimalSeparator sep) {
    const uint64_t own = static_cast<uint64_t>(magnitude);
    uint64_t found = own;
    if (ReadingOf(own, 0) != magnitude) {
        // The reader's three roundings stay within two units in the last
        // place; four bound the search.
        const uint64_t limit =
            4 * static_cast<uint64_t>(std::ldexp(1.0, std::ilogb(magnitude) - 52));
        for (uint64_t step = 1; step <= limit; ++step) {
            if (ReadingOf(own - step, 0) == magnitude) {
                found = own - step;
                break;
            }
            if (ReadingOf(own + step, 0) == magnitude) {
                found = own + step;
                break;
            }
        }
    }
    return WriteUnits(out, found, 0, letter, sep);
}

// The degrees doubles that ParseDegrees and the DMS reader turn into
// `arcsec` (finite): of q = arcsec / 3600 and its two neighbours (between
// them they hold every double whose product by 3600 can round to arcsec),
// those whose product is arcsec, q first; none where no product is.
struct DegreesCandidates {
    double values[3];
    int count = 0;
};

DegreesCandidates DegreesReadingBackTo(double arcsec) {
    const double q = arcsec / kSecondsPerDegree;
    const double around[] = {q, std::nextafter(q, -std::numeric_limits<double>::infinity()),
                             std::nextafter(q, std::numeric_limits<double>::infinity())};
    DegreesCandidates c;
    for (double degrees : around)
        if (degrees * kSecondsPerDegree == arcsec) c.values[c.count++] = degrees;
    return c;
}

// Plain digits of `degrees` (no exponent), the fewest that read back to it.
char *WritePlainDegrees(char *out, double degrees, DecimalSeparator sep) {
    char buffer[FormatDmsShortestMaxSize];
    const char *end =
        std::to_chars(buffer, buffer + sizeof buffer, degrees, std::chars_format::fixed).ptr;
    for (const char *p = buffer; p != end; ++p) {
        if (*p == '.')
            out = Append(out, sep.Text());
        else
            *out++ = *p;
    }
    return out;
}

// From 1e18 on: the degrees alone, the shortest text of the candidates
// (the first on a tie; the separator counts as one character), else that of
// arcsec / 3600.
char *WriteDegreesOnly(char *out, double magnitude, char letter, DecimalSeparator sep) {
    const DegreesCandidates c = DegreesReadingBackTo(magnitude);
    double best = c.count ? c.values[0] : magnitude / kSecondsPerDegree;
    char text[FormatDmsShortestMaxSize];
    std::ptrdiff_t bestSize = WritePlainDegrees(text, best, DecimalSeparator()) - text;
    for (int k = 1; k < c.count; ++k) {
        const std::ptrdiff_t size = WritePlainDegrees(text, c.values[k], DecimalSeparator()) - text;
        if (size < bestSize) {
            best = c.values[k];
            bestSize = size;
        }
    }
    out = WritePlainDegrees(out, best, sep);
    return EndDegreesOnly(out, letter);
}

}  // namespace

char *FormatDmsShortestTo(char *out, double arcsec, AngleAxis axis, DecimalSeparator sep) {
    if (std::isnan(arcsec)) return Append(out, "NAN");
    if (std::isinf(arcsec)) return Append(out, "INF");
    // -0 too: the reader gives -0 for 0d00'00"S.
    const char letter = HemisphereLetter(std::signbit(arcsec), axis);
    const double magnitude = std::fabs(arcsec);
    if (magnitude < 60) return WriteBelowAMinute(out, magnitude, letter, sep);
    if (magnitude < kTwoTo53) return WriteFractional(out, magnitude, letter, sep);
    if (magnitude < kDegreesOnlyFrom) return WriteWhole(out, magnitude, letter, sep);
    return WriteDegreesOnly(out, magnitude, letter, sep);
}

std::string FormatDmsShortest(double arcsec, AngleAxis axis, DecimalSeparator sep) {
    char buffer[FormatDmsShortestMaxSize];
    return std::string(buffer, FormatDmsShortestTo(buffer, arcsec, axis, sep));
}

std::string FormatDegreesShortest(double arcsec, DecimalSeparator sep) {
    if (!std::isfinite(arcsec)) return FormatShortest(arcsec / kSecondsPerDegree, sep);
    const DegreesCandidates c = DegreesReadingBackTo(arcsec);
    if (c.count == 0) return FormatShortest(arcsec / kSecondsPerDegree, sep);
    // FormatShortest's length, the separator counting as one character.
    const auto length = [](double degrees) {
        char buffer[32];
        return std::to_chars(buffer, buffer + sizeof buffer, degrees).ptr - buffer;
    };
    double best = c.values[0];
    if (c.count > 1) {
        std::ptrdiff_t bestLength = length(best);
        for (int k = 1; k < c.count; ++k) {
            const std::ptrdiff_t size = length(c.values[k]);
            if (size < bestLength) {
                best = c.values[k];
                bestLength = size;
            }
        }
    }
    return FormatShortest(best, sep);
}
