#pragma once
// Pieces the number texts share with the angle texts; not part of the
// library's public interface.

#include <array>
#include <cstdint>
#include <string_view>

#include "numtext.h"

// The one table of powers of ten: 10^k for 0 <= k <= 19, every one that fits
// 64 bits.
inline constexpr uint64_t Pow10[] = {1ULL,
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

// Clinger's fast path: an integer of at most FastPathDigits digits (below
// 2^53) and 10^k for k up to FastPathMaxScale are exact doubles, so one
// multiplication or division of them rounds correctly.
inline constexpr int FastPathDigits = 15;
inline constexpr int FastPathMaxScale = 22;  // 5^22 < 2^53 < 5^23

// 10^k as a double for 0 <= k <= FastPathMaxScale, computed from Pow10 at
// compile time (a load is quicker than a conversion).
inline constexpr auto ExactPowersOfTen = [] {
    std::array<double, FastPathMaxScale + 1> powers{};
    for (int k = 0; k <= FastPathMaxScale; ++k)
        powers[k] = k <= 19 ? static_cast<double>(Pow10[k])
                            : static_cast<double>(Pow10[19]) * static_cast<double>(Pow10[k - 19]);
    return powers;
}();
inline double ExactPowerOfTen(int k) { return ExactPowersOfTen[k]; }

// The nearest double to +-(intDigits "." fracDigits) * 10^exponent, with the
// statuses of ParseNumber. The views hold ASCII digits only (either may be
// empty); any number of them.
ParseResult DecimalToDouble(std::string_view intDigits, std::string_view fracDigits, int exponent,
                            bool negative);

// A magnitude (finite, 0 <= magnitude < 1e18) rounded by the written rule:
// its decimal expansion taken to 18 significant digits (ties to even), then
// to `decimals` (0..17) places by the first dropped digit alone (5 or more
// rounds up). The result is units * 10^-places with places <= decimals;
// places is smaller when the 18 digits end before `decimals` places.
struct RoundedDecimal {
    uint64_t units;  // below 10^18 + 1
    int places;
};
RoundedDecimal RoundToDecimals(double magnitude, int decimals);

// The DMS reader's value in arc-seconds of its components, each already the
// nearest double to its digits (magnitudes, the sign applied afterwards):
// D * 3600 + M * 60 + S in doubles, left to right. The one definition for
// the reader and the writer that must read back through it (0 for the
// components a text leaves out changes nothing: the sums are of magnitudes).
inline double DmsSum(double degrees, double minutes, double seconds) {
    double arcsec = degrees * 3600.0;
    arcsec = arcsec + minutes * 60.0;
    return arcsec + seconds;
}

// Small text helpers of the readers and writers.
inline bool IsDigit(char c) { return static_cast<unsigned>(c - '0') < 10; }

// Whether [p, end) starts with `prefix` (a separator: 1 to 4 bytes). A byte
// loop rather than memcmp: a call would cost the reader its quick entry.
inline bool StartsWith(const char *p, const char *end, std::string_view prefix) {
    if (static_cast<size_t>(end - p) < prefix.size()) return false;
    for (size_t k = 0; k < prefix.size(); ++k)
        if (p[k] != prefix[k]) return false;
    return true;
}

// Copies `text` to `out`; returns the end.
inline char *Append(char *out, std::string_view text) {
    for (char c : text) *out++ = c;
    return out;
}
