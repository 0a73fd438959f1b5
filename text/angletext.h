#pragma once
// Angle texts: latitudes and longitudes in decimal degrees and in degrees,
// minutes and seconds, read into and written from arc-seconds (the unit of
// the computation). Pure functions of their arguments, like the number texts.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "numtext.h"

// Which coordinate an angle text holds; it decides the hemisphere letters.
enum class AngleAxis {
    Latitude,   // N (positive) or S
    Longitude,  // E (positive) or W
};

// ---------------------------------------------------------------------------
// Decimal degrees

// Reads a number text (the ParseNumber grammar) as degrees and returns
// arc-seconds: the nearest double to the text, times 3600 in one
// multiplication, so degrees and arc-seconds of the same value agree to the
// last bit wherever that product is exact. Overflow when the text overflows
// or the product does (|degrees| above about 5e304).
ParseResult ParseDegrees(std::string_view text, DecimalSeparator sep);

// ParseDegrees as a conversion:
// @exception EConvertError for Invalid ("'<text>' is not a valid floating point value")
// @exception EOverflow for Overflow ("Floating point overflow")
double ReadDegrees(std::string_view text, DecimalSeparator sep);

// Writes arc-seconds as degrees: one division by 3600, then FormatFixed with
// `decimals` places (0 to 17).
// The buffer form needs room for FormatFixedMaxSize bytes and returns the end.
std::string FormatDegrees(double arcsec, int decimals, DecimalSeparator sep);
char *FormatDegreesTo(char *out, double arcsec, int decimals, DecimalSeparator sep);

// ---------------------------------------------------------------------------
// Degrees, minutes and seconds

// One field without blanks:
//
//   [sign] degrees [minutes [seconds]] [hemisphere]
//
// - sign: "+" or "-"; it negates the whole angle ("-0d30'" is -1800").
// - Components are written with markers, degrees "d" or "°", minutes "'" or
//   "′" (U+2032), seconds "\"" or "″" (U+2033): 53d48'33.82"; or with colons
//   between them: 53:48:33.82. One text uses one style: markers and colons
//   mixed are refused. Minutes come only after degrees and seconds only after
//   minutes ("53d30\"" is refused).
// - The marker of the last component present may be left out: "53", "53d",
//   "53d48", "53d48'" and "53d48'30" are all valid. Colons always separate,
//   so "53:" and "53:48:" are refused.
// - Degrees are one or more digits; minutes and seconds one or two digits,
//   below 60. Only the last component present may have a fraction: the
//   decimal separator in force followed by one or more digits ("53.5",
//   "53d48.25'"; never "53.d" or "53d.5'"). No exponent.
// - Hemisphere: one letter at the very end, N or S for a latitude, E or W
//   for a longitude, upper or lower case; S and W negate. It follows the
//   last marker or the last digits, in either style ("53:48:30N" is valid).
//   A sign together with a letter, and the other axis's letters, are refused.
// - Value in arc-seconds: D * 3600 + M * 60 + S in double arithmetic, left
//   to right, each component read as the nearest double, then the sign.
//   "-0", "-0d00'00\"" and "0S" give -0. No range check on the degrees (a
//   latitude of 100 degrees reads as such); a value beyond the double range
//   is Overflow.
// - The separator is recognised after the digits of a component before any
//   marker, so a separator that is also a marker character hides the marker.

// Why a decimal separator cannot be used where DMS texts are read or
// written: the DMS reader would mistake one for the other, so texts written
// with it would not read back ("53d48'36d5654\"N" with "d") and texts read
// with it would be refused ("53d48'30N" with "N", its last marker left out).
enum class DmsSeparatorClash {
    None,
    Marker,            // d, °, ', ′, ", ″ or : (U+00B0, U+2032, U+2033): every marker read
    HemisphereLetter,  // N, S, E or W, in either case
};

// The clash of a separator (one that DecimalSeparator::Check accepted) with
// the DMS texts, None when there is none.
DmsSeparatorClash DmsSeparatorClashOf(DecimalSeparator sep);

// The reason after "bad decimal separator 'X' for DMS angles: ", e.g. "a
// DMS marker (d ° ' ′ \" ″ :)"; empty for None.
std::string_view DmsSeparatorClashReason(DmsSeparatorClash clash);

// What is wrong with a DMS text. A blank anywhere is reported first; then
// checks run left to right and the first fault found is the one reported;
// the minute and second ranges are checked once the whole text has the
// right shape, and the value last.
enum class DmsFault {
    None,
    Empty,                // "the text is empty"
    Blank,                // "blanks are not allowed"
    NoDegrees,            // "the degrees are missing"
    NoFractionDigits,     // "a digit must follow the decimal separator"
    FractionNotLast,      // "only the last component may have a fraction"
    TooManyDigits,        // "minutes and seconds have one or two digits"
    MarkerOutOfOrder,     // "markers must come in the order degrees, minutes, seconds"
    MarkersAndColons,     // "markers and colons cannot be mixed"
    NothingAfterColon,    // "a colon must be followed by a number"
    TooManyComponents,    // "at most degrees, minutes and seconds"
    SignAndHemisphere,    // "a sign and a hemisphere letter cannot be used together"
    WrongHemisphere,      // "a latitude takes N or S" / "a longitude takes E or W"
    UnexpectedCharacter,  // "unexpected character 'X'"
    MinutesRange,         // "minutes must be below 60"
    SecondsRange,         // "seconds must be below 60"
    Overflow,             // the value is beyond the double range
};

struct DmsResult {
    DmsFault fault = DmsFault::None;
    double arcsec = 0.0;    // valid when fault is None
    std::size_t where = 0;  // byte offset of the fault in the text
};

// The non-throwing reader.
DmsResult ParseDms(std::string_view text, DecimalSeparator sep, AngleAxis axis);

// The message for a fault (not None, not Overflow): "'<text>' is not a valid
// latitude: minutes must be below 60". The text is inserted as data.
std::string DmsFaultMessage(std::string_view text, AngleAxis axis, const DmsResult &result);

// ParseDms as a conversion returning arc-seconds:
// @exception EConvertError with DmsFaultMessage for a malformed text
// @exception EOverflow ("Floating point overflow") for Overflow
double ReadDms(std::string_view text, DecimalSeparator sep, AngleAxis axis);

// Writes arc-seconds as degrees, minutes and seconds: 53d48'36.5654"N,
// 2d07'51.4770"E. The value is first rounded to `decimals` (0 to 17)
// places of arc-seconds by the FormatFixed rule (18 significant digits, ties
// to even, then the first dropped digit), then split, so 60 seconds never
// appear: 59.99996" with four places is written 1'00.0000". Minutes and
// seconds have two digits, seconds exactly `decimals` places (no separator
// for 0), then the hemisphere letter instead of a sign: S or W for a
// negative value, N or E for a positive one and for one that rounds to zero
// (-0.00001" with four places is 0d00'00.0000"N). No normalisation: 100
// degrees of latitude are written as they are. NaN is "NAN", infinities
// "INF". From 1e18 arc-seconds on (2.8e14 degrees, far beyond any angle,
// where the double's own precision is coarser than a minute) the value is
// written as degrees alone: FormatFixed of |arcsec| / 3600, "d" and the
// letter, which ReadDms reads back up to 3.6e21 arc-seconds (1e18 degrees,
// where FormatFixed turns to the scientific form).
std::string FormatDms(double arcsec, int decimals, AngleAxis axis, DecimalSeparator sep);

// FormatDms written into `out`, which must have room for FormatDmsMaxSize
// bytes; returns the end of the text (no terminating zero).
inline constexpr std::size_t FormatDmsMaxSize = 64;
char *FormatDmsTo(char *out, double arcsec, int decimals, AngleAxis axis, DecimalSeparator sep);

// Components as some text holds them, put in FormatDms's layout, for
// messages that show how an angle is to be written: each of `components`
// (degrees [minutes [seconds]], one to three, copied as they are) followed
// by its marker, then `letter`: {"40", "24", "34.7"} and "N" give
// 40d24'34.7"N, {"3", "41"} and "w" give 3d41'w.
std::string DmsTextOf(std::span<const std::string_view> components, std::string_view letter);

// ---------------------------------------------------------------------------
// Texts that read back exactly (kestrano-batch --full)

// Writes arc-seconds as the shortest decimal-degrees text that ParseDegrees
// reads back to the very same double, in FormatShortest's form ("53.5",
// "-0", "1e+300"). Reading multiplies by 3600, so the text is that of a
// degrees double whose product by 3600 is the value: of arcsec / 3600 and
// its two neighbours, those whose product is the value, the one with the
// shortest text (the separator counting as one character; arcsec / 3600
// first on a tie, then the one below). The products by 3600 miss some
// doubles: in the upper quarter of every binade (from 3600 * 2^k to
// 2^(k+12)) 43% of the doubles are no product, about 8% of the angles up to
// 360 degrees. For those no degrees text reads back; the text is
// FormatShortest of arcsec / 3600, which reads back to a neighbour, one unit
// in the last place off. NaN is "NAN", infinities "INF" and "-INF".
std::string FormatDegreesShortest(double arcsec, DecimalSeparator sep);

// Writes arc-seconds as the DMS text with the fewest decimals of seconds that
// ParseDms, with the same separator and axis, reads back to the very same
// double, the sign of zero included: FormatDms's layout (minutes and seconds
// with two digits, a hemisphere letter; S or W for every negative value, -0
// too), with as many decimals as that takes and no trailing zero:
// 0.012345678901234568" is 0d00'00.012345678901234568"N, 3.5" is
// 0d00'03.5"N, 5e-324" takes 324 decimals. Of the texts with that many
// decimals, the one nearest the value (on an exact tie, the even last digit).
// - Below 2^53 arc-seconds (2.5e12 degrees) such a text always exists: below
//   60" its seconds are the shortest decimal that reads back to the value
//   (at most 324 decimals), from 60" on at most 16 decimals do.
// - From 2^53 to 1e18 every double is a whole number of seconds, and the
//   reader's sums round (a text a second on may read back to a smaller
//   value): the text is the whole number of seconds nearest the value whose
//   text reads back to it (the lower of two as near), or the value's own
//   when none within four units in the last place does.
// - From 1e18 on, degrees alone as FormatDms writes them, in plain digits
//   ("1000000000000000000dN" for 3.6e21"): of arcsec / 3600 and its two
//   neighbours, those whose product by 3600 is the value, the shortest text
//   (the first on a tie), else arcsec / 3600 (see FormatDegreesShortest:
//   there may be none).
// NaN is "NAN", infinities "INF".
std::string FormatDmsShortest(double arcsec, AngleAxis axis, DecimalSeparator sep);

// FormatDmsShortest written into `out`, which must have room for
// FormatDmsShortestMaxSize bytes; returns the end of the text.
inline constexpr std::size_t FormatDmsShortestMaxSize = 400;
char *FormatDmsShortestTo(char *out, double arcsec, AngleAxis axis, DecimalSeparator sep);
