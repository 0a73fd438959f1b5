// Angle texts. Sexagesimal angles: one degree is 60 minutes and 3600 seconds
// of arc, so D degrees M minutes S seconds are D * 3600 + M * 60 + S
// arc-seconds.
#include "angletext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "dmslayout.h"
#include "exceptions.h"
#include "msgtext.h"
#include "numtext_detail.h"

namespace {

constexpr double SecondsPerDegree = 3600.0;

}  // namespace

// ---------------------------------------------------------------------------
// Decimal degrees

ParseResult ParseDegrees(std::string_view text, DecimalSeparator sep) {
    ParseResult r = ParseNumber(text, sep);
    if (r.status != ParseStatus::Ok) return r;
    const double arcsec = r.value * SecondsPerDegree;
    // The one multiplication overflows for |degrees| above DBL_MAX / 3600.
    if (std::isinf(arcsec)) return {ParseStatus::Overflow, 0.0};
    return {ParseStatus::Ok, arcsec};
}

double ReadDegrees(std::string_view text, DecimalSeparator sep) {
    return ValueOrThrow(ParseDegrees(text, sep), text);
}

char *FormatDegreesTo(char *out, double arcsec, int decimals, DecimalSeparator sep) {
    const double degrees = arcsec / SecondsPerDegree;
    return FormatFixedTo(out, degrees, decimals, sep);
}

std::string FormatDegrees(double arcsec, int decimals, DecimalSeparator sep) {
    char buffer[FormatFixedMaxSize];
    return std::string(buffer, FormatDegreesTo(buffer, arcsec, decimals, sep));
}

// ---------------------------------------------------------------------------
// Reading degrees, minutes and seconds

namespace {

// A component marker at p: which component it closes (0 degrees, 1 minutes,
// 2 seconds, Colon for ":") and its length in bytes; length 0 for none.
constexpr int Colon = 3;
struct Marker {
    int kind = 0;
    int length = 0;
};

Marker MarkerAt(const char *p, const char *end) {
    switch (*p) {
    case 'd': return {0, 1};
    case '\'': return {1, 1};
    case '"': return {2, 1};
    case ':': return {Colon, 1};
    default: break;
    }
    if (StartsWith(p, end, "\xC2\xB0"))  // U+00B0 degree sign
        return {0, 2};
    if (StartsWith(p, end, "\xE2\x80\xB2"))  // U+2032 prime
        return {1, 3};
    if (StartsWith(p, end, "\xE2\x80\xB3"))  // U+2033 double prime
        return {2, 3};
    return {};
}

struct Component {
    std::string_view whole, fraction;
    uint64_t digits = 0;  // whole and fraction digits as one integer, when few
};

// The nearest double to a component; false only for degrees beyond the
// double range.
bool ComponentValue(const Component &c, double &value) {
    // Clinger's fast path as in the number reader, else the general one.
    const size_t count = c.whole.size() + c.fraction.size();
    if (count <= FastPathDigits && c.fraction.size() <= FastPathMaxScale) {
        const double power = ExactPowerOfTen(static_cast<int>(c.fraction.size()));
        value = static_cast<double>(c.digits) / power;
        return true;
    }
    const ParseResult r = DecimalToDouble(c.whole, c.fraction, 0, false);
    value = r.value;
    return r.status == ParseStatus::Ok;
}

// The number of a two-digit (or one-digit) component's whole part.
int SmallValue(std::string_view digits) {
    int value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return value;
}

}  // namespace

DmsSeparatorClash DmsSeparatorClashOf(DecimalSeparator sep) {
    const std::string_view text = sep.Text();
    // Every marker MarkerAt knows, read the way the reader reads them.
    if (MarkerAt(text.data(), text.data() + text.size()).length == static_cast<int>(text.size()))
        return DmsSeparatorClash::Marker;
    if (text.size() == 1 && std::strchr("NSEWnsew", text[0]) != nullptr)
        return DmsSeparatorClash::HemisphereLetter;
    return DmsSeparatorClash::None;
}

std::string_view DmsSeparatorClashReason(DmsSeparatorClash clash) {
    switch (clash) {
    case DmsSeparatorClash::None: return {};
    case DmsSeparatorClash::Marker:
        return "a DMS marker (d \xC2\xB0 ' \xE2\x80\xB2 \" \xE2\x80\xB3 :)";
    case DmsSeparatorClash::HemisphereLetter:
        return "a hemisphere letter (N S E W, in either case)";
    }
    return {};
}

DmsResult ParseDms(std::string_view text, DecimalSeparator sep, AngleAxis axis) {
    const char *const begin = text.data();
    const char *const end = begin + text.size();
    // A blank anywhere is the first fault to report. The scan stops at a
    // blank at the latest, so it is enough to look for one on the way out
    // of a failed reading; a good text costs no extra pass.
    const auto fail = [begin, end](DmsFault fault, const char *at) {
        for (const char *q = begin; q != end; ++q)
            if (*q == ' ' || *q == '\t')
                return DmsResult{DmsFault::Blank, 0.0, static_cast<std::size_t>(q - begin)};
        return DmsResult{fault, 0.0, static_cast<std::size_t>(at - begin)};
    };
    if (text.empty()) return fail(DmsFault::Empty, begin);

    const char *p = begin;
    bool hasSign = false, negative = false;
    if (*p == '+' || *p == '-') {
        hasSign = true;
        negative = *p == '-';
        ++p;
    }

    enum class Style { Open, Markers, Colons };
    Style style = Style::Open;
    Component parts[3];
    int count = 0;
    bool fractionSeen = false;
    const std::string_view sepText = sep.Text();
    for (;;) {
        // A component starts here: at the beginning, after a colon, or
        // after a marker that digits follow.
        if (p == end || !IsDigit(*p))
            return fail(count == 0 ? DmsFault::NoDegrees : DmsFault::NothingAfterColon, p);
        if (fractionSeen) return fail(DmsFault::FractionNotLast, p);
        if (count == 3) return fail(DmsFault::TooManyComponents, p);
        const char *const wholeBegin = p;
        Component &part = parts[count];
        // The integer wraps beyond 19 digits; ComponentValue then reads the text.
        uint64_t digits = 0;
        while (p != end && IsDigit(*p)) {
            digits = digits * 10 + static_cast<unsigned>(*p - '0');
            ++p;
        }
        part.whole = {wholeBegin, static_cast<size_t>(p - wholeBegin)};
        if (count > 0 && part.whole.size() > 2) return fail(DmsFault::TooManyDigits, wholeBegin);
        if (StartsWith(p, end, sepText)) {
            p += sepText.size();
            const char *const fractionBegin = p;
            while (p != end && IsDigit(*p)) {
                digits = digits * 10 + static_cast<unsigned>(*p - '0');
                ++p;
            }
            if (p == fractionBegin) return fail(DmsFault::NoFractionDigits, p);
            part.fraction = {fractionBegin, static_cast<size_t>(p - fractionBegin)};
            fractionSeen = true;
        }
        part.digits = digits;
        ++count;
        if (p == end) break;
        const Marker marker = MarkerAt(p, end);
        if (marker.length == 0) break;  // a hemisphere letter or something wrong, below
        if (marker.kind == Colon) {
            if (style == Style::Markers) return fail(DmsFault::MarkersAndColons, p);
            if (count == 3) return fail(DmsFault::TooManyComponents, p);
            style = Style::Colons;
            ++p;
            continue;
        }
        if (style == Style::Colons) return fail(DmsFault::MarkersAndColons, p);
        if (marker.kind != count - 1) return fail(DmsFault::MarkerOutOfOrder, p);
        style = Style::Markers;
        p += marker.length;
        if (p == end || !IsDigit(*p)) break;
    }

    if (p != end) {
        const char letter = *p;
        const char upper = letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 32) : letter;
        const bool latitudeLetter = upper == 'N' || upper == 'S';
        const bool longitudeLetter = upper == 'E' || upper == 'W';
        if (!latitudeLetter && !longitudeLetter) return fail(DmsFault::UnexpectedCharacter, p);
        if (hasSign) return fail(DmsFault::SignAndHemisphere, p);
        if (latitudeLetter != (axis == AngleAxis::Latitude))
            return fail(DmsFault::WrongHemisphere, p);
        negative = upper == 'S' || upper == 'W';
        ++p;
        if (p != end) return fail(DmsFault::UnexpectedCharacter, p);
    }

    if (count > 1 && SmallValue(parts[1].whole) >= 60)
        return fail(DmsFault::MinutesRange, parts[1].whole.data());
    if (count > 2 && SmallValue(parts[2].whole) >= 60)
        return fail(DmsFault::SecondsRange, parts[2].whole.data());

    // D * 3600 + M * 60 + S, left to right, each component the nearest double.
    double degrees, minutes = 0, seconds = 0;
    if (!ComponentValue(parts[0], degrees)) return fail(DmsFault::Overflow, parts[0].whole.data());
    if (count > 1) ComponentValue(parts[1], minutes);  // below 60: always a double
    if (count > 2) ComponentValue(parts[2], seconds);
    const double arcsec = DmsSum(degrees, minutes, seconds);
    // Only the degrees can be large enough: D * 3600 beyond the double range.
    if (std::isinf(arcsec)) return fail(DmsFault::Overflow, parts[0].whole.data());
    return {DmsFault::None, negative ? -arcsec : arcsec, 0};
}

std::string DmsFaultMessage(std::string_view text, AngleAxis axis, const DmsResult &result) {
    const bool latitude = axis == AngleAxis::Latitude;
    std::string message;
    message.reserve(text.size() + 80);
    message += '\'';
    message += text;  // data, never a format
    message += latitude ? "' is not a valid latitude: " : "' is not a valid longitude: ";
    switch (result.fault) {
    case DmsFault::None: message += "no fault"; break;
    case DmsFault::Empty: message += "the text is empty"; break;
    case DmsFault::Blank: message += "blanks are not allowed"; break;
    case DmsFault::NoDegrees: message += "the degrees are missing"; break;
    case DmsFault::NoFractionDigits: message += "a digit must follow the decimal separator"; break;
    case DmsFault::FractionNotLast: message += "only the last component may have a fraction"; break;
    case DmsFault::TooManyDigits: message += "minutes and seconds have one or two digits"; break;
    case DmsFault::MarkerOutOfOrder:
        message += "markers must come in the order degrees, minutes, seconds";
        break;
    case DmsFault::MarkersAndColons: message += "markers and colons cannot be mixed"; break;
    case DmsFault::NothingAfterColon: message += "a colon must be followed by a number"; break;
    case DmsFault::TooManyComponents: message += "at most degrees, minutes and seconds"; break;
    case DmsFault::SignAndHemisphere:
        message += "a sign and a hemisphere letter cannot be used together";
        break;
    case DmsFault::WrongHemisphere:
        message += latitude ? "a latitude takes N or S" : "a longitude takes E or W";
        break;
    case DmsFault::UnexpectedCharacter: {
        // The whole UTF-8 character at the fault; a byte that starts no
        // valid character stands alone.
        const size_t at = std::min(result.where, text.size());
        const size_t length = std::max<size_t>(DecodeUtf8(text.substr(at)).length, 1);
        message += "unexpected character '";
        message += text.substr(at, length);
        message += '\'';
        break;
    }
    case DmsFault::MinutesRange: message += "minutes must be below 60"; break;
    case DmsFault::SecondsRange: message += "seconds must be below 60"; break;
    case DmsFault::Overflow: message += "the value is too large"; break;
    }
    return message;
}

double ReadDms(std::string_view text, DecimalSeparator sep, AngleAxis axis) {
    const DmsResult r = ParseDms(text, sep, axis);
    if (r.fault == DmsFault::None) return r.arcsec;
    if (r.fault == DmsFault::Overflow) throw EOverflow();
    // The message quotes the text first, so a log can shorten and escape it.
    const std::string message = DmsFaultMessage(text, axis, r);
    throw EConvertError::ForText(text, std::string_view(message).substr(text.size() + 2));
}

// ---------------------------------------------------------------------------
// Writing degrees, minutes and seconds

char *FormatDmsTo(char *out, double arcsec, int decimals, AngleAxis axis, DecimalSeparator sep) {
    if (std::isnan(arcsec)) return Append(out, "NAN");
    if (std::isinf(arcsec)) return Append(out, "INF");
    decimals = std::clamp(decimals, 0, MaxDecimals);
    const double magnitude = std::fabs(arcsec);
    if (magnitude >= 1e18) {
        // Whole seconds would not fit 64 bits; degrees alone say all the
        // double still knows.
        out = FormatDegreesTo(out, magnitude, decimals, sep);
        return EndDegreesOnly(out, HemisphereLetter(std::signbit(arcsec), axis));
    }
    // Below 10^-(decimals+1) nothing can round up (see FormatFixedTo).
    const double scaled = magnitude * ExactPowerOfTen(decimals + 1);
    const RoundedDecimal rounded =
        scaled < 1.0 ? RoundedDecimal{0, 0} : RoundToDecimals(magnitude, decimals);
    // rounded.units * 10^-places, places <= decimals: the whole seconds and
    // the fraction digits, the missing places being zeros.
    const uint64_t unit = Pow10[rounded.places];
    const uint64_t seconds = rounded.units / unit;
    uint64_t fraction = rounded.units - seconds * unit;
    const bool negative = std::signbit(arcsec) && rounded.units != 0;
    char digits[MaxDecimals];
    for (int k = rounded.places - 1; k >= 0; --k) {
        digits[k] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    return WriteDmsText(out, seconds,
                        std::string_view(digits, static_cast<std::size_t>(rounded.places)),
                        decimals, HemisphereLetter(negative, axis), sep);
}

std::string FormatDms(double arcsec, int decimals, AngleAxis axis, DecimalSeparator sep) {
    char buffer[FormatDmsMaxSize];
    return std::string(buffer, FormatDmsTo(buffer, arcsec, decimals, axis, sep));
}

std::string DmsTextOf(std::span<const std::string_view> components, std::string_view letter) {
    std::string text;
    for (std::size_t i = 0; i < components.size() && i < std::size(kDmsMarkers); ++i) {
        text += components[i];
        text += kDmsMarkers[i];
    }
    text += letter;
    return text;
}
