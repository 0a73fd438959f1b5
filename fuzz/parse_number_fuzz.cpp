// Fuzzes the number reader (texts up to 512 bytes: the regular expression
// engine recurses per character; longer texts are covered by unit tests): it must never crash, and
// every verdict must agree with a second, independent reading of the accepted form (a regular
// expression plus the exponent rule) and of the value (the C library).
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <string_view>

#include "numtext.h"

namespace {

const char *const Separators[] = {".", ",", "\xD9\xAB"};

[[noreturn]] void Disagree(const char *what, std::string_view text) {
    fprintf(stderr, "disagreement (%s) on text [%.*s]\n", what, static_cast<int>(text.size()),
            text.data());
    std::abort();
}

std::string Escape(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (std::strchr(".^$|()[]{}*+?\\", c)) out += '\\';
        out += c;
    }
    return out;
}

// The exponent digits are valid when all of them are read before the
// exponent reaches 500 or exactly the last one takes it there.
bool ExponentDigitsValid(const std::string &digits) {
    const size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return true;
    const std::string significant = digits.substr(first);
    if (significant.size() <= 3) return true;
    return significant.size() == 4 && std::stoi(significant.substr(0, 3)) < 500;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0 || size > 512) return 0;
    const char *sepText = Separators[data[0] % 3];
    const DecimalSeparator sep = *DecimalSeparator::FromText(sepText);
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);

    const ParseResult result = ParseNumber(text, sep);

    static const std::regex dot(R"(^ *([+-]?)([0-9]*)(\.([0-9]*))?([eE]([+-]?)([0-9]*))? *$)");
    static const std::regex comma(R"(^ *([+-]?)([0-9]*)(,([0-9]*))?([eE]([+-]?)([0-9]*))? *$)");
    static const std::regex arabic("^ *([+-]?)([0-9]*)(" + Escape(Separators[2]) +
                                   R"(([0-9]*))?([eE]([+-]?)([0-9]*))? *$)");
    const std::regex &form = data[0] % 3 == 0 ? dot : data[0] % 3 == 1 ? comma : arabic;
    std::smatch m;
    const bool shaped = std::regex_match(text, m, form) && (m[2].length() > 0 || m[3].matched) &&
                        ExponentDigitsValid(m[7].str());
    if (!shaped) {
        if (result.status != ParseStatus::Invalid) Disagree("accepted a malformed text", text);
        return 0;
    }

    // The same number for the C library: digits, ".", digits, "e", exponent.
    std::string plain = m[1].str() + (m[2].length() ? m[2].str() : "0") + "." +
                        (m[4].length() ? m[4].str() : "0") + "e" + m[6].str() +
                        (m[7].length() ? m[7].str() : "0");
    errno = 0;
    const double expected = std::strtod(plain.c_str(), nullptr);
    const long double extended = std::strtold(plain.c_str(), nullptr);
    if (std::isinf(extended)) {
        if (result.status != ParseStatus::Invalid)
            Disagree("accepted a number beyond the extended range", text);
    } else if (std::isinf(expected)) {
        if (result.status != ParseStatus::Overflow)
            Disagree("no overflow for a number beyond the double range", text);
    } else {
        if (result.status != ParseStatus::Ok) Disagree("rejected a well-formed number", text);
        if (std::memcmp(&expected, &result.value, sizeof expected) != 0)
            Disagree("value differs", text);
    }
    return 0;
}
