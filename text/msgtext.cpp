// UTF-8 decoding follows the Unicode Standard, chapter 3, table 3-7
// (well-formed UTF-8 byte sequences); the invisible format characters are
// those of general category Cf, with U+2028/U+2029 (Zl, Zp); the default
// ignorable code points are those of the Unicode Character Database,
// DerivedCoreProperties.txt, Default_Ignorable_Code_Point (Unicode 15.0).

#include "msgtext.h"

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

Utf8Char DecodeUtf8(std::string_view text) {
    if (text.empty()) return {};
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) return {lead, 1};

    std::size_t length = 0;
    char32_t code = 0;
    // The range the second byte must lie in; narrower than 80..BF after the
    // leads that could otherwise start an overlong form (E0, F0), a
    // surrogate (ED) or a code beyond U+10FFFF (F4).
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {};  // a continuation byte, C0/C1 (overlong) or F5..FF
    }
    if (text.size() < length) return {};
    const auto second = static_cast<unsigned char>(text[1]);
    if (second < low || second > high) return {};
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!IsContinuation(byte)) return {};
        code = (code << 6) | (byte & 0x3F);
    }
    return {code, length};
}

bool IsPrintableChar(char32_t c) {
    struct Range {
        char32_t first, last;
    };
    // clang-format off
    static constexpr Range hidden[] = {
        {0x0000, 0x001F},   {0x007F, 0x009F},   // controls
        {0x00AD, 0x00AD},                       // soft hyphen
        {0x0600, 0x0605},   {0x061C, 0x061C},   // Arabic number signs, Arabic letter mark
        {0x06DD, 0x06DD},   {0x070F, 0x070F},   // end of ayah, Syriac abbreviation mark
        {0x0890, 0x0891},   {0x08E2, 0x08E2},   // Arabic pound/piastre marks, disputed end of ayah
        {0x180E, 0x180E},                       // Mongolian vowel separator
        {0x200B, 0x200F},                       // zero-width blanks and joiners, LRM, RLM
        {0x2028, 0x202E},                       // line/paragraph separators, bidi embeddings
        {0x2060, 0x206F},                       // word joiner, invisible operators, bidi isolates
        {0xFDD0, 0xFDEF},                       // noncharacters
        {0xFEFF, 0xFEFF},                       // byte order mark
        {0xFFF9, 0xFFFB},                       // interlinear annotation
        {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, // Kaithi number signs
        {0x13430, 0x1343F},                     // Egyptian hieroglyph format controls
        {0x1BCA0, 0x1BCA3},                     // shorthand format controls
        {0x1D173, 0x1D17A},                     // musical symbol format controls
        {0xE0000, 0xE007F},                     // tags
    };
    // clang-format on
    for (const Range &r : hidden)
        if (c >= r.first && c <= r.last) return false;
    // The last two codes of every plane are noncharacters.
    if ((c & 0xFFFE) == 0xFFFE) return false;
    return c <= 0x10FFFF;
}

std::string MessageQuoted(std::string_view text) {
    // Appended piece by piece: "'" + a temporary string trips GCC 12's -Wrestrict.
    std::string quoted = "'";
    quoted += MessageQuote(text);
    quoted += '\'';
    return quoted;
}

std::string MessageQuote(std::string_view text, std::size_t maxChars) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    std::size_t chars = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (chars == maxChars) {
            out += "...";
            break;
        }
        const Utf8Char ch = DecodeUtf8(text.substr(pos));
        // An invalid byte is shown alone; the decoder tries again after it.
        const std::size_t length = ch.length == 0 ? 1 : ch.length;
        if (ch.length != 0 && ch.code == '\\') {
            out += "\\\\";
        } else if (ch.length != 0 && IsPrintableChar(ch.code)) {
            out.append(text, pos, length);
        } else {
            for (std::size_t i = pos; i < pos + length; ++i) {
                const auto byte = static_cast<unsigned char>(text[i]);
                out += "\\x";
                out += hex[byte >> 4];
                out += hex[byte & 0x0F];
            }
        }
        pos += length;
        ++chars;
    }
    return out;
}

bool IsVisibleChar(char32_t c) {
    struct Range {
        char32_t first, last;
    };
    // The default ignorable code points that IsPrintableChar lets through.
    // clang-format off
    static constexpr Range ignorable[] = {
        {0x034F, 0x034F},                       // combining grapheme joiner
        {0x115F, 0x1160},   {0x3164, 0x3164},   // Hangul choseong/jungseong fillers, Hangul filler
        {0xFFA0, 0xFFA0},                       // halfwidth Hangul filler
        {0x17B4, 0x17B5},                       // Khmer inherent vowels
        {0x180B, 0x180D},   {0x180F, 0x180F},   // Mongolian free variation selectors
        {0xFE00, 0xFE0F},                       // variation selectors
        {0xFFF0, 0xFFF8},                       // unassigned, reserved as ignorable
        {0xE0080, 0xE0FFF},                     // variation selectors supplement and reserved
    };
    // clang-format on
    if (!IsPrintableChar(c)) return false;
    for (const Range &r : ignorable)
        if (c >= r.first && c <= r.last) return false;
    return true;
}

std::string WindowQuote(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const Utf8Char ch = DecodeUtf8(text.substr(pos));
        if (ch.length != 0 && IsVisibleChar(ch.code)) {
            out.append(text, pos, ch.length);
            pos += ch.length;
            continue;
        }
        if (ch.length == 0) {
            // An invalid byte alone; the decoder tries again after it.
            const auto byte = static_cast<unsigned char>(text[pos]);
            out += "<0x";
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
            out += '>';
            ++pos;
            continue;
        }
        std::string digits;
        for (char32_t code = ch.code; code != 0 || digits.size() < 4; code >>= 4)
            digits.insert(digits.begin(), hex[code & 0x0F]);
        out += "<U+";
        out += digits;
        out += '>';
        pos += ch.length;
    }
    return out;
}
