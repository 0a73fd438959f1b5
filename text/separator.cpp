// The decimal separator: which characters can be one, and the locale's.
// The character classes follow the Unicode Standard's general categories
// (unicode_classes.h).
#include "numtext.h"

#include <langinfo.h>
#include <locale.h>

#include "msgtext.h"
#include "unicode_classes.h"

namespace {

// The first rule a character breaks, in the order of SeparatorFault.
SeparatorFault CharacterFault(char32_t c) {
    using F = SeparatorFault;
    if (c == '\t') return F::Blank;  // a control, but it is a blank first
    if (!IsPrintableChar(c)) return F::NotPrintable;
    if (IsUnassignedCode(c)) return F::Unassigned;
    if (IsSpaceCode(c)) return F::Blank;
    if (IsDecimalDigitCode(c)) return F::Digit;
    if (IsCombiningMarkCode(c)) return F::CombiningMark;
    if (IsJoiningLetterCode(c)) return F::JoiningLetter;
    if (c == '+' || c == '-') return F::Sign;
    if (c == 'e' || c == 'E') return F::ExponentLetter;
    if (c == '#') return F::CommentMark;
    return F::None;
}

}  // namespace

std::string SeparatorFaultReason(SeparatorFault fault) {
    switch (fault) {
    case SeparatorFault::None: return {};
    case SeparatorFault::NotOneCharacter: return "not exactly one character";
    case SeparatorFault::NotUtf8: return "not valid UTF-8";
    case SeparatorFault::NotPrintable:
        return "not printable (a control, an invisible format character or a noncharacter)";
    case SeparatorFault::Unassigned:
        return std::string("no character in Unicode ") + kUnicodeClassesVersion +
               " (a terminal may show nothing for it)";
    case SeparatorFault::Blank: return "a blank, which separates fields";
    case SeparatorFault::Digit:
        return "a decimal digit (digits of every script are refused: they read as part of the "
               "number)";
    case SeparatorFault::CombiningMark:
        return "a combining mark, which joins the digit before it on screen";
    case SeparatorFault::JoiningLetter:
        return "a Hangul jamo or filler, which a terminal shows with no width of its own or as a "
               "blank";
    case SeparatorFault::Sign: return "a sign, which starts a number or its exponent";
    case SeparatorFault::ExponentLetter: return "an exponent letter";
    case SeparatorFault::CommentMark: return "'#', which starts a comment line";
    }
    return {};
}

SeparatorCheck DecimalSeparator::Check(std::string_view utf8) {
    const Utf8Char ch = DecodeUtf8(utf8);
    if (utf8.empty()) return {{}, SeparatorFault::NotOneCharacter};
    if (ch.length == 0) return {{}, SeparatorFault::NotUtf8};
    if (ch.length != utf8.size()) {
        // A second character, or bytes that are not UTF-8 behind the first.
        for (std::size_t at = ch.length; at < utf8.size();) {
            const std::size_t length = DecodeUtf8(utf8.substr(at)).length;
            if (length == 0) return {{}, SeparatorFault::NotUtf8};
            at += length;
        }
        return {{}, SeparatorFault::NotOneCharacter};
    }
    if (const SeparatorFault fault = CharacterFault(ch.code); fault != SeparatorFault::None)
        return {{}, fault};
    SeparatorCheck result;
    for (std::size_t i = 0; i < ch.length; ++i) result.sep.bytes_[i] = utf8[i];
    result.sep.size_ = static_cast<unsigned char>(ch.length);
    return result;
}

std::optional<DecimalSeparator> DecimalSeparator::FromText(std::string_view utf8) {
    const SeparatorCheck check = Check(utf8);
    if (!check.Ok()) return std::nullopt;
    return check.sep;
}

DecimalSeparator DecimalSeparator::FromLocaleText(std::string_view utf8) {
    return FromText(utf8).value_or(DecimalSeparator());
}

DecimalSeparator DecimalSeparatorFromLocale() {
    // The locale a C program gets from setlocale(LC_ALL, ""), the way printf
    // and the rest of the system read numbers: all categories from the
    // environment, or, when any one of them names a locale that is not
    // installed (generated), none at all, i.e. "C" with ".". A private
    // locale object: the process locale stays untouched.
    locale_t numeric = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
    if (numeric == static_cast<locale_t>(nullptr)) return DecimalSeparator();
    const char *radix = nl_langinfo_l(RADIXCHAR, numeric);
    const DecimalSeparator sep = DecimalSeparator::FromLocaleText(radix ? radix : ".");
    freelocale(numeric);
    return sep;
}
