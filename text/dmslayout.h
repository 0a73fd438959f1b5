#pragma once
// The layout every DMS text is written in, for the writers that round
// (FormatDms), that read back exactly (FormatDmsShortest) and for messages
// that show how a text is to be written. Internal to the angle texts.
//
//   degrees "d" minutes "'" seconds ["separator" fraction] "\"" letter
//
// Degrees in plain digits, minutes and seconds two digits each, the
// hemisphere letter instead of a sign; from 1e18 arc-seconds on, degrees
// alone: degrees "d" letter.

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "angletext.h"
#include "numtext_detail.h"

// What closes the degrees, the minutes and the seconds.
inline constexpr char kDmsMarkers[3] = {'d', '\'', '"'};

// The letter written for a value: S or W for a negative one, else N or E.
inline char HemisphereLetter(bool negative, AngleAxis axis) {
    if (axis == AngleAxis::Latitude) return negative ? 'S' : 'N';
    return negative ? 'W' : 'E';
}

// Writes the text of `whole` arc-seconds and the fraction digits
// `fraction`, padded with zeros to `places` digits (none, and no separator,
// for 0); returns the end.
inline char *WriteDmsText(char *out, std::uint64_t whole, std::string_view fraction, int places,
                          char letter, DecimalSeparator sep) {
    const auto twoDigits = [&out](unsigned value) {
        *out++ = static_cast<char>('0' + value / 10);
        *out++ = static_cast<char>('0' + value % 10);
    };
    out = std::to_chars(out, out + 20, whole / 3600).ptr;
    *out++ = kDmsMarkers[0];
    twoDigits(static_cast<unsigned>(whole / 60 % 60));
    *out++ = kDmsMarkers[1];
    twoDigits(static_cast<unsigned>(whole % 60));
    if (places > 0) {
        out = Append(out, sep.Text());
        std::memcpy(out, fraction.data(), fraction.size());
        out += fraction.size();
        for (int k = static_cast<int>(fraction.size()); k < places; ++k) *out++ = '0';
    }
    *out++ = kDmsMarkers[2];
    *out++ = letter;
    return out;
}

// Ends the text of degrees alone, its digits written up to `out`.
inline char *EndDegreesOnly(char *out, char letter) {
    *out++ = kDmsMarkers[0];
    *out++ = letter;
    return out;
}
