#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "angletext.h"
#include "exceptions.h"
#include "numtext.h"

namespace {

const DecimalSeparator Dot;
const DecimalSeparator Comma = *DecimalSeparator::FromText(",");
const DecimalSeparator Arabic = *DecimalSeparator::FromText("\xD9\xAB");  // U+066B
constexpr auto Lat = AngleAxis::Latitude;
constexpr auto Lon = AngleAxis::Longitude;
constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// ---------------------------------------------------------------------------
// FormatFixed

TEST(FormatFixed, RoundingRuleForSeveralWidths) {
    struct Case {
        double value;
        int decimals;
        const char *expected;
    };
    // clang-format off
    const Case cases[] = {
        // value                   N   expected
        {2.675,                    2,  "2.67"},                 // stored just below the half
        {2.675,                    16, "2.6749999999999998"},
        {2.675,                    17, "2.67499999999999982"},  // the 18 digits themselves
        {0.3,                      16, "0.3"},                  // 0.29999999999999998|9 rounds up
        {0.3,                      17, "0.29999999999999999"},
        {0.125,                    2,  "0.13"},                 // an exact half rounds away
        {0.125,                    0,  "0"},
        {0.5,                      0,  "1"},
        {2.5,                      0,  "3"},                    // no ties to even at the last step
        {-2.5,                     0,  "-3"},
        {-0.4,                     0,  "0"},
        {-0.5,                     0,  "-1"},
        // 19 significant digits ending in 5: the 18-digit step ties to even.
        {1125899906842623.625,     2,  "1125899906842623.62"},
        {1125899906842623.875,     2,  "1125899906842623.88"},
        {1125899906842623.625,     3,  "1125899906842623.62"},
        {1125899906842623.625,     17, "1125899906842623.62"},
        {53.8101570833333,         8,  "53.81015708"},
        {-53.8101570833333,        0,  "-54"},
        {1.5,                      8,  "1.5"},                  // trailing zeros dropped
        // zeros leading the fraction kept, for each count of places
        {0.0000123,                7,  "0.0000123"},
        {-12.30405,                5,  "-12.30405"},
        {1.000001,                 6,  "1.000001"},
        {3.0405,                   4,  "3.0405"},
        {7.1,                      1,  "7.1"},
        {639.33944943,             8,  "639.33944943"},
        {99.999999996,             8,  "100"},
        {100,                      8,  "100"},
        {1e-5,                     8,  "0.00001"},
        {5e-9,                     8,  "0.00000001"},
        {4.9e-9,                   8,  "0"},
        {-4.9e-9,                  8,  "0"},
        {1e-17,                    17, "0.00000000000000001"},
        {5e-18,                    17, "0.00000000000000001"},
        {4.99e-18,                 17, "0"},
        {5e-324,                   17, "0"},
        {123456789012345678.0,     0,  "123456789012345680"},
        {123456789012345678.0,     17, "123456789012345680"},
        {99999999999999.99,        1,  "100000000000000"},
        {1e18,                     0,  "1E18"},
        {-1.5e20,                  8,  "-1.5E20"},
        {NaN,                      8,  "NAN"},
        {-Inf,                     8,  "INF"},
        {0.125,                    -3, "0"},                    // below 0 taken as 0
        {0.3,                      40, "0.29999999999999999"},  // above 17 taken as 17
    };
    // clang-format on
    for (const Case &c : cases)
        EXPECT_EQ(FormatFixed(c.value, c.decimals, Dot), c.expected)
            << "value " << c.value << " decimals " << c.decimals;
    EXPECT_EQ(FormatFixed(-3.94449, 4, Comma), "-3,9445");
    EXPECT_EQ(FormatFixed(0.05, 3, Arabic),
              "0\xD9\xAB"
              "05");
}

TEST(FormatFixed, TwoDecimalsIsFormatFloat) {
    // FormatFloat has its own quick path; it must stay FormatFixed(x, 2).
    std::mt19937_64 random(11);
    for (int i = 0; i < 200000; ++i) {
        double x;
        const uint64_t bits = random();
        if (i % 2 == 0) {
            std::memcpy(&x, &bits, sizeof x);
        } else {
            x = std::ldexp(static_cast<double>(bits >> 11), static_cast<int>(random() % 140) - 100);
        }
        ASSERT_EQ(FormatFloat(x, Dot), FormatFixed(x, 2, Dot)) << "value " << x;
    }
}

// ---------------------------------------------------------------------------
// Decimal degrees

// The rule written out the long way: printf's 18 significant digits of the
// exact binary value (rounded to nearest, ties to even), rounded to
// `decimals` places by the first dropped digit alone, trailing zeros
// dropped. For values whose rounded units stay below 10^19.
__extension__ typedef unsigned __int128 UInt128;

std::string FixedByTheRule(double x, int decimals) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17e", std::fabs(x));
    std::string digits = std::string(1, text[0]) + std::string(text + 2, 17);
    const int exponent = std::atoi(std::strchr(text, 'e') + 1);
    // digits is 0.d1..d18 times 10^(exponent + 1); keep that many whole
    // digits and `decimals` more.
    const int keep = exponent + 1 + decimals;
    UInt128 units = 0;
    for (int i = 0; i < keep && i < 18; ++i) units = units * 10 + (digits[i] - '0');
    for (int i = 18; i < keep; ++i) units *= 10;
    if (keep >= 0 && keep < 18 && digits[keep] >= '5') ++units;
    if (units == 0) return "0";
    std::string whole, fraction;
    for (int i = 0; i < decimals; ++i, units /= 10)
        fraction.insert(0, 1, char('0' + int(units % 10)));
    do {
        whole.insert(0, 1, char('0' + int(units % 10)));
        units /= 10;
    } while (units != 0);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    return (x < 0 ? "-" : "") + whole + (fraction.empty() ? "" : "." + fraction);
}

// Random values of every size a coordinate or a height has, and values a
// few units in the last place from a half unit of the last place written,
// where a shortcut in the rounding would go wrong first.
TEST(FormatFixed, FollowsTheRuleOnRandomValuesAndNearHalves) {
    std::mt19937_64 random(20261218);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    for (int i = 0; i < 400000; ++i) {
        const int decimals = static_cast<int>(random() % 9);
        const int scale = static_cast<int>(random() % 24) - 10;  // 1e-10 to 1e13
        double x = mantissa(random) * std::pow(10.0, scale);
        if (x * std::pow(10.0, decimals) >= 1e18) continue;
        if (i % 2 == 1) {
            // Next to (n + 1/2) / 10^decimals.
            const double p = std::floor(x * std::pow(10.0, decimals)) + 0.5;
            x = p / std::pow(10.0, decimals);
            for (int k = static_cast<int>(random() % 9) - 4; k != 0; k += k > 0 ? -1 : 1)
                x = std::nextafter(x, k > 0 ? Inf : 0.0);
        }
        if (random() % 2) x = -x;
        ASSERT_EQ(FormatFixed(x, decimals, Dot), FixedByTheRule(x, decimals))
            << "value " << std::hexfloat << x << std::defaultfloat << " (" << x << ") decimals "
            << decimals;
    }
}

TEST(Degrees, OneMultiplicationAndOneDivision) {
    struct Case {
        const char *text;
        double arcsec;
    };
    // clang-format off
    const Case cases[] = {
        {"53.5",     192600},
        {"-0.25",    -900},
        {"1,25",     4500},  // read with the comma below
        {"0.1",      0.1 * 3600},
        {"-0",       -0.0},
        {"4.9e304",  4.9e304 * 3600},
    };
    // clang-format on
    for (const Case &c : cases) {
        const DecimalSeparator sep = std::strchr(c.text, ',') ? Comma : Dot;
        const ParseResult r = ParseDegrees(c.text, sep);
        ASSERT_EQ(r.status, ParseStatus::Ok) << c.text;
        EXPECT_TRUE(SameBits(r.value, c.arcsec)) << c.text << " gave " << r.value;
    }
    EXPECT_EQ(ParseDegrees("1e305", Dot).status, ParseStatus::Overflow);  // the product overflows
    EXPECT_EQ(ParseDegrees("1e400", Dot).status, ParseStatus::Overflow);
    EXPECT_EQ(ParseDegrees("53d", Dot).status, ParseStatus::Invalid);
    EXPECT_THROW(ReadDegrees("1e305", Dot), EOverflow);
    try {
        ReadDegrees("53,5", Dot);
        FAIL() << "no exception";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), "'53,5' is not a valid floating point value");
    }

    EXPECT_EQ(FormatDegrees(193713.82, 8, Dot), "53.80939444");
    EXPECT_EQ(FormatDegrees(-1800, 8, Dot), "-0.5");
    EXPECT_EQ(FormatDegrees(-0.0000001, 8, Dot), "0");
    EXPECT_EQ(FormatDegrees(192600, 2, Comma), "53,5");
    // Exact products come back exactly.
    for (const char *text : {"53.5", "-179.75", "0.0625", "12.125"})
        EXPECT_EQ(FormatDegrees(ReadDegrees(text, Dot), 17, Dot), text);
}

// ---------------------------------------------------------------------------
// Reading degrees, minutes and seconds

TEST(ParseDms, AcceptedTexts) {
    struct Case {
        const char *text;
        DecimalSeparator sep;
        AngleAxis axis;
        double arcsec;
    };
    const double d53 = 53 * 3600.0;
    // clang-format off
    const Case cases[] = {
        // text                                   sep    axis value
        {"53d48'33.82\"N",                        Dot,   Lat, d53 + 48 * 60.0 + 33.82},
        {"53\xC2\xB0" "48\xE2\x80\xB2" "33.82\xE2\x80\xB3S", Dot, Lat, -(d53 + 48 * 60.0 + 33.82)},
        {"2d07'51.477\"E",                        Dot,   Lon, 7200 + 7 * 60.0 + 51.477},
        {"2d07'51.477\"w",                        Dot,   Lon, -(7200 + 7 * 60.0 + 51.477)},
        {"53:48:33.82",                           Dot,   Lat, d53 + 48 * 60.0 + 33.82},
        {"53:48:33.82n",                          Dot,   Lat, d53 + 48 * 60.0 + 33.82},
        {"53:48,5",                               Comma, Lat, d53 + 48.5 * 60.0},
        {"53d48'33,82\"",                         Comma, Lat, d53 + 48 * 60.0 + 33.82},
        {"53",                                    Dot,   Lat, d53},
        {"53d",                                   Dot,   Lat, d53},
        {"53.5",                                  Dot,   Lat, 53.5 * 3600},
        {"53,5N",                                 Comma, Lat, 53.5 * 3600},
        {"53.1d",                                 Dot,   Lat, 53.1 * 3600},
        {"53d48",                                 Dot,   Lat, d53 + 48 * 60.0},
        {"53d48.25'",                             Dot,   Lat, d53 + 48.25 * 60.0},
        {"53d48'",                                Dot,   Lat, d53 + 48 * 60.0},
        {"53d48'30",                              Dot,   Lat, d53 + 48 * 60.0 + 30},
        {"53d7'5\"s",                             Dot,   Lat, -(d53 + 7 * 60.0 + 5)},
        {"53dN",                                  Dot,   Lat, d53},
        {"-0d30'",                                Dot,   Lat, -1800},
        {"+53d",                                  Dot,   Lat, d53},
        {"180d00'00\"W",                          Dot,   Lon, -648000},
        {"100d",                                  Dot,   Lat, 360000},  // no range check
        {"0d0'59.99999\"",                        Dot,   Lat, 59.99999},
        {"0:59:59.999999",                        Dot,   Lat, 59 * 60.0 + 59.999999},
        {"007d05'",                               Dot,   Lat, 7 * 3600.0 + 300},
        {"-0",                                    Dot,   Lat, -0.0},
        {"0S",                                    Dot,   Lat, -0.0},
        {"0d00'00\"E",                            Dot,   Lon, 0.0},
        {"53e",                                   Dot,   Lon, d53},
        {"53d48'33\xD9\xAB" "82\"N",                  Arabic, Lat, d53 + 48 * 60.0 + 33.82},
    };
    // clang-format on
    for (const Case &c : cases) {
        const DmsResult r = ParseDms(c.text, c.sep, c.axis);
        EXPECT_EQ(r.fault, DmsFault::None) << c.text;
        EXPECT_TRUE(SameBits(r.arcsec, c.arcsec)) << c.text << " gave " << r.arcsec;
    }
}

TEST(ParseDms, RefusedTexts) {
    using F = DmsFault;
    struct Case {
        const char *text;
        DecimalSeparator sep;
        AngleAxis axis;
        DmsFault fault;
        std::size_t where;
    };
    const std::string hugeDegrees = "1" + std::string(305, '0') + "d";
    const std::string beyondDouble = std::string(400, '9');
    // clang-format off
    const Case cases[] = {
        // text               sep    axis fault                   where
        {"",                  Dot,   Lat, F::Empty,               0},
        {" 53",               Dot,   Lat, F::Blank,               0},
        {"53 d",              Dot,   Lat, F::Blank,               2},
        {"53d\t",             Dot,   Lat, F::Blank,               3},
        {"-",                 Dot,   Lat, F::NoDegrees,           1},
        {"N",                 Dot,   Lat, F::NoDegrees,           0},
        {"d30'",              Dot,   Lat, F::NoDegrees,           0},
        {"--5",               Dot,   Lat, F::NoDegrees,           1},
        {".5",                Dot,   Lat, F::NoDegrees,           0},
        {"53.d",              Dot,   Lat, F::NoFractionDigits,    3},
        {"53d48,'",           Comma, Lat, F::NoFractionDigits,    6},
        {"53.5d30'",          Dot,   Lat, F::FractionNotLast,     5},
        {"53:48.5:30",        Dot,   Lat, F::FractionNotLast,     8},
        {"53d480'",           Dot,   Lat, F::TooManyDigits,       3},
        {"53d48'300\"",       Dot,   Lat, F::TooManyDigits,       6},
        {"53:007",            Dot,   Lat, F::TooManyDigits,       3},
        {"53'",               Dot,   Lat, F::MarkerOutOfOrder,    2},
        {"53d30\"",           Dot,   Lat, F::MarkerOutOfOrder,    5},
        {"53d48'30'",         Dot,   Lat, F::MarkerOutOfOrder,    8},
        {"53dd",              Dot,   Lat, F::UnexpectedCharacter, 3},
        {"53d48:30",          Dot,   Lat, F::MarkersAndColons,    5},
        {"53:48'30",          Dot,   Lat, F::MarkersAndColons,    5},
        {"53:48:30\"",        Dot,   Lat, F::MarkersAndColons,    8},
        {"53:",               Dot,   Lat, F::NothingAfterColon,   3},
        {"53:48:",            Dot,   Lat, F::NothingAfterColon,   6},
        {"53::48",            Dot,   Lat, F::NothingAfterColon,   3},
        {"1:2:3:4",           Dot,   Lat, F::TooManyComponents,   5},
        {"53d48'30\"5",       Dot,   Lat, F::TooManyComponents,   9},
        {"-53N",              Dot,   Lat, F::SignAndHemisphere,   3},
        {"+53d48'E",          Dot,   Lon, F::SignAndHemisphere,   7},
        {"53E",               Dot,   Lat, F::WrongHemisphere,     2},
        {"53:48s",            Dot,   Lon, F::WrongHemisphere,     5},
        {"53dX",              Dot,   Lat, F::UnexpectedCharacter, 3},
        {"53NN",              Dot,   Lat, F::UnexpectedCharacter, 3},
        {"53d48'30\"N.",      Dot,   Lat, F::UnexpectedCharacter, 10},
        {"53D",               Dot,   Lat, F::UnexpectedCharacter, 2},
        {"53.5",              Comma, Lat, F::UnexpectedCharacter, 2},
        {"53,5",              Dot,   Lat, F::UnexpectedCharacter, 2},
        {"1e5",               Dot,   Lon, F::UnexpectedCharacter, 2},
        {"53d61'30\"N",       Dot,   Lat, F::MinutesRange,        3},
        {"53:60",             Dot,   Lat, F::MinutesRange,        3},
        {"53:48:60",          Dot,   Lat, F::SecondsRange,        6},
        {"53d59'60.0\"",      Dot,   Lat, F::SecondsRange,        6},
        {"53d99'99\"E",       Dot,   Lat, F::WrongHemisphere,     9},  // shape before ranges
        {hugeDegrees.c_str(), Dot,   Lat, F::Overflow,            0},
        {beyondDouble.c_str(), Dot,  Lat, F::Overflow,            0},
    };
    // clang-format on
    for (const Case &c : cases) {
        const DmsResult r = ParseDms(c.text, c.sep, c.axis);
        EXPECT_EQ(r.fault, c.fault) << c.text;
        EXPECT_EQ(r.where, c.where) << c.text;
    }
}

TEST(ReadDms, MessagesQuoteTheTextAndSayWhatIsWrong) {
    struct Case {
        const char *text;
        AngleAxis axis;
        const char *message;
    };
    // clang-format off
    const Case cases[] = {
        {"53d61'30\"N", Lat, "'53d61'30\"N' is not a valid latitude: minutes must be below 60"},
        {"%s%n",        Lon, "'%s%n' is not a valid longitude: the degrees are missing"},
        {"53N",         Lon, "'53N' is not a valid longitude: a longitude takes E or W"},
        {"53E",         Lat, "'53E' is not a valid latitude: a latitude takes N or S"},
        {"-2d07'W",     Lon, "'-2d07'W' is not a valid longitude: a sign and a hemisphere letter "
                             "cannot be used together"},
        {"53d\xE2\x82\xAC", Lat, "'53d\xE2\x82\xAC' is not a valid latitude: unexpected character "
                                 "'\xE2\x82\xAC'"},
        {"53d48:30",    Lat, "'53d48:30' is not a valid latitude: markers and colons cannot be "
                             "mixed"},
        {"",            Lat, "'' is not a valid latitude: the text is empty"},
    };
    // clang-format on
    for (const Case &c : cases) {
        try {
            ReadDms(c.text, Dot, c.axis);
            ADD_FAILURE() << "no exception for " << c.text;
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    EXPECT_THROW(ReadDms("1" + std::string(305, '0'), Dot, Lat), EOverflow);
    EXPECT_EQ(ReadDms("53d48'33.82\"N", Dot, Lat), 53 * 3600.0 + 48 * 60.0 + 33.82);
}

// ---------------------------------------------------------------------------
// Writing degrees, minutes and seconds

TEST(FormatDms, LayoutRoundingAndHemispheres) {
    struct Case {
        double arcsec;
        int decimals;
        AngleAxis axis;
        const char *expected;
    };
    // clang-format off
    const Case cases[] = {
        // arc-seconds           N  axis expected
        {193716.5654,            4, Lat, "53d48'36.5654\"N"},
        {7671.477,               4, Lon, "2d07'51.4770\"E"},
        {-7671.477,              4, Lon, "2d07'51.4770\"W"},
        {-193716.5654,           4, Lat, "53d48'36.5654\"S"},
        {59.99999,               4, Lat, "0d01'00.0000\"N"},   // rounded first, then split
        {3599.99996,             4, Lat, "1d00'00.0000\"N"},
        {-647999.99996,          4, Lon, "180d00'00.0000\"W"},
        {59.99994,               4, Lat, "0d00'59.9999\"N"},
        {59.99999,               5, Lat, "0d00'59.99999\"N"},
        {0.0,                    4, Lat, "0d00'00.0000\"N"},
        {-0.0,                   4, Lon, "0d00'00.0000\"E"},
        {-0.00004,               4, Lat, "0d00'00.0000\"N"},   // rounds to zero: no S
        {-0.00005,               4, Lat, "0d00'00.0001\"S"},
        {2.675,                  2, Lat, "0d00'02.67\"N"},     // the FormatFixed rule
        {0.125,                  2, Lon, "0d00'00.13\"E"},
        {360000,                 0, Lat, "100d00'00\"N"},      // no normalisation
        {1.5,                    0, Lat, "0d00'02\"N"},
        {1296000.25,             1, Lon, "360d00'00.3\"E"},
        {1125899906842623.625,   2, Lat, "312749974122d57'03.62\"N"},
        {3.5,                    17, Lat, "0d00'03.50000000000000000\"N"},
        {0.1,                    17, Lat, "0d00'00.10000000000000001\"N"},
        {1e20,                   4, Lat, "27777777777777776dN"},  // degrees alone
        {-1e300,                 0, Lon, "2.77777777777778E296dW"},
        {NaN,                    4, Lat, "NAN"},
        {-Inf,                   4, Lat, "INF"},
    };
    // clang-format on
    for (const Case &c : cases)
        EXPECT_EQ(FormatDms(c.arcsec, c.decimals, c.axis, Dot), c.expected)
            << "value " << c.arcsec << " decimals " << c.decimals;
    EXPECT_EQ(FormatDms(193716.5654, 4, Lat, Comma), "53d48'36,5654\"N");
}

// The form messages show for an angle written with blanks must be one the
// reader takes, with the value of the components given.
TEST(DmsTextOf, ComponentsInTheWritersLayoutReadBack) {
    struct Case {
        std::vector<std::string_view> components;
        std::string_view letter;
        AngleAxis axis;
        DecimalSeparator sep;
        const char *expected;
        double arcsec;
    };
    // clang-format off
    const Case cases[] = {
        {{"40", "24", "34.7"}, "N", Lat, Dot,   "40d24'34.7\"N", 40 * 3600.0 + 24 * 60.0 + 34.7},
        {{"40", "24", "34,7"}, "s", Lat, Comma, "40d24'34,7\"s", -(40 * 3600.0 + 24 * 60.0 + 34.7)},
        {{"3", "41"},          "w", Lon, Dot,   "3d41'w",        -(3 * 3600.0 + 41 * 60.0)},
        {{"179.5"},            "E", Lon, Dot,   "179.5dE",       179.5 * 3600.0},
    };
    // clang-format on
    for (const Case &c : cases) {
        const std::string text = DmsTextOf(c.components, c.letter);
        EXPECT_EQ(text, c.expected);
        const DmsResult read = ParseDms(text, c.sep, c.axis);
        EXPECT_EQ(read.fault, DmsFault::None) << text;
        EXPECT_EQ(read.arcsec, c.arcsec) << text;
    }
}

TEST(FormatDms, ReadsBackWithinHalfAUnit) {
    std::mt19937_64 random(5);
    for (int i = 0; i < 20000; ++i) {
        const double arcsec = (static_cast<double>(random() >> 11) * 0x1p-53 - 0.5) * 1296000;
        const int decimals = static_cast<int>(random() % 8);
        const AngleAxis axis = i % 2 ? Lat : Lon;
        const DecimalSeparator sep = i % 3 ? Dot : Comma;
        const std::string text = FormatDms(arcsec, decimals, axis, sep);
        const DmsResult r = ParseDms(text, sep, axis);
        ASSERT_EQ(r.fault, DmsFault::None) << text;
        // Half a unit of the last place, plus the rounding of the sum read back.
        const double tolerance = 0.5 * std::pow(10.0, -decimals) + 1e-15 * std::fabs(arcsec);
        EXPECT_LE(std::fabs(r.arcsec - arcsec), tolerance) << text << " from " << arcsec;
    }
}

}  // namespace
