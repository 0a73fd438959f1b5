#include "point_dms_check.h"

#include <algorithm>
#include <vector>

#include "angletext.h"
#include "blankfields.h"

namespace {

bool IsHemisphere(std::string_view text) {
    return text.size() == 1 && std::string_view("NSEWnsew").find(text[0]) != std::string_view::npos;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether `numbers` (bare numbers) read as degrees [minutes [seconds]]
// without a sign: only the last one with a fraction, minutes and seconds of
// one or two digits below 60.
bool IsDmsRun(const std::vector<std::string_view> &numbers) {
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const std::string_view n = numbers[i];
        if (n[0] == '+' || n[0] == '-') return false;
        std::size_t digits = 0;
        while (digits < n.size() && IsDigit(n[digits])) ++digits;
        if (digits < n.size() && i + 1 < numbers.size()) return false;
        if (i > 0 && (digits > 2 || (digits == 2 && n[0] >= '6'))) return false;
    }
    return true;
}

// "40 24 34.7 N" (or "N 40 24 34.7" when the letter came first).
std::string AsWritten(const std::vector<std::string_view> &numbers, std::string_view letter,
                      bool letterFirst) {
    std::string text = letterFirst ? std::string(letter) : std::string();
    for (const std::string_view n : numbers) {
        if (!text.empty()) text += ' ';
        text += n;
    }
    if (!letterFirst) text += ' ' + std::string(letter);
    return text;
}

// A field holding a whole angle written with blanks: two to four parts, bare
// numbers and one hemisphere letter first or last. Empty when it is not one.
std::string AngleInOneField(std::string_view value, std::size_t index,
                            const DecimalSeparator &sep) {
    // Blanks inside a field: only a CSV field can hold them.
    std::vector<std::string_view> parts = SplitBlankFields(value);
    if (parts.size() < 2 || parts.size() > 4) return {};
    const bool letterFirst = IsHemisphere(parts.front());
    const std::string_view letter = letterFirst ? parts.front() : parts.back();
    if (!IsHemisphere(letter)) return {};
    if (letterFirst)
        parts.erase(parts.begin());
    else
        parts.pop_back();
    for (const std::string_view p : parts)
        if (!IsBareNumber(p, sep)) return {};
    if (!IsDmsRun(parts)) return {};
    return "field " + std::to_string(index + 1) + " holds the angle " +
           AsWritten(parts, letter, letterFirst) + " written with blanks; write it without (" +
           DmsTextOf(parts, letter) + ")";
}

}  // namespace

bool MayHoldLoneLetter(std::string_view record, const PointLayout &layout) {
    const bool csv = layout.Syntax == PointSyntax::Csv;
    const std::string_view delimiter = layout.Delimiter.Text();
    // Whether the `size` bytes ending before `end` are the delimiter.
    const auto delimiterBefore = [&](std::size_t end) {
        return csv && end >= delimiter.size() &&
               record.substr(end - delimiter.size(), delimiter.size()) == delimiter;
    };
    const auto edgeBefore = [&](std::size_t i) {  // what may stand before a lone letter
        if (i == 0) return true;
        const char c = record[i - 1];
        if (c == ' ' || c == '\t' || delimiterBefore(i)) return true;
        // An opening quote: the field's first byte.
        return csv && c == '"' && (i == 1 || delimiterBefore(i - 1));
    };
    const auto edgeAfter = [&](std::size_t i) {  // i: the byte after the letter
        if (i >= record.size()) return true;
        const char c = record[i];
        if (c == ' ' || c == '\t' || c == '\r') return true;
        if (csv && (c == '"' || record.substr(i, delimiter.size()) == delimiter)) return true;
        return false;
    };
    for (std::size_t i = 0; i < record.size(); ++i) {
        switch (record[i]) {
        case 'N':
        case 'S':
        case 'E':
        case 'W':
        case 'n':
        case 's':
        case 'e':
        case 'w':
            if (edgeBefore(i) && edgeAfter(i + 1)) return true;
            break;
        default: break;
        }
    }
    return false;
}

bool IsBareNumber(std::string_view text, const DecimalSeparator &sep) {
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
    std::size_t i = 0;
    while (i < text.size() && IsDigit(text[i])) ++i;
    if (i == 0) return false;
    if (i == text.size()) return true;
    if (text.substr(i, sep.Text().size()) != sep.Text()) return false;
    i += sep.Text().size();
    const std::size_t digits = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    return i == text.size() && i > digits;
}

std::string FindAnglesInParts(const PointLayout &layout, const DmsCheckFields &f) {
    const PointColumns &c = layout.Columns;
    const std::size_t coordinates[3] = {c.Latitude, c.Longitude, c.Height};
    const bool bareAngles = f.Present[0] && f.Present[1] &&
                            IsBareNumber(f.Values[0], layout.Separator) &&
                            IsBareNumber(f.Values[1], layout.Separator);

    // The fields to look at, in record order: the four near ones and the
    // coordinate fields.
    std::vector<std::size_t> indexes;
    for (std::size_t i = 0; i < f.Near.size(); ++i)
        if (f.Usable[i]) indexes.push_back(f.First + i);
    for (std::size_t k = 0; k < 3; ++k)
        if (f.Present[k]) indexes.push_back(coordinates[k]);
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());

    auto near = [&](std::size_t index, std::string_view &value) {
        if (index < f.First || index - f.First >= f.Near.size() || !f.Usable[index - f.First])
            return false;
        value = f.Near[index - f.First];
        return true;
    };
    for (const std::size_t index : indexes) {
        const std::size_t k =
            static_cast<std::size_t>(std::find(coordinates, coordinates + 3, index) - coordinates);
        std::string_view value;
        if (k < 3) {
            value = f.Values[k];
            if (k < 2) {
                std::string inField = AngleInOneField(value, index, layout.Separator);
                if (!inField.empty()) return inField;
            }
        } else if (!near(index, value)) {
            continue;
        }
        if (!IsHemisphere(value) || (k == 3 && !bareAngles)) continue;

        // The numbers right before the letter that read as degrees [minutes
        // [seconds]]; else those right after it (the letter written first).
        std::vector<std::string_view> numbers;
        std::string_view n;
        for (std::size_t i = index;
             i > 0 && numbers.size() < 3 && near(i - 1, n) && IsBareNumber(n, layout.Separator);
             --i)
            numbers.insert(numbers.begin(), n);
        while (!numbers.empty() && !IsDmsRun(numbers)) numbers.erase(numbers.begin());
        // Behind the coordinate fields, a letter without such numbers before
        // it is a name, not a hemisphere.
        if (k == 3 && numbers.size() < 2) continue;
        const bool letterFirst = numbers.empty();
        for (std::size_t i = index + 1;
             letterFirst && numbers.size() < 3 && near(i, n) && IsBareNumber(n, layout.Separator);
             ++i)
            numbers.push_back(n);
        while (!numbers.empty() && !IsDmsRun(numbers)) numbers.pop_back();
        const std::string lone =
            "field " + std::to_string(index + 1) + " is a lone '" + std::string(value) + "'";
        if (numbers.empty()) {
            return lone +
                   " as in an angle written with blanks; write each angle as one field "
                   "(40d24'34.7\"N)";
        }
        return lone + ": the angle " + AsWritten(numbers, value, letterFirst) +
               " is written with blanks, which splits it into fields; write it as one field (" +
               DmsTextOf(numbers, value) + ")";
    }
    return {};
}
