#pragma once
// The Unicode character classes the decimal separator rules need. The
// platform layer has no ICU: the ranges are tables generated from Python's
// unicodedata by make_unicode_classes.py (unicode_classes.cpp). Each
// function takes any code point; codes above U+10FFFF are unassigned.

// The Unicode version the tables follow, e.g. "14.0.0".
extern const char *const kUnicodeClassesVersion;

// General category Nd: the decimal digits of every script ("0" to "9",
// Arabic-Indic, Devanagari, fullwidth, mathematical, ...).
bool IsDecimalDigitCode(char32_t code);

// General categories Mn, Mc and Me: marks that join the character before
// them (accents, vowel signs, variation selectors, enclosing circles).
bool IsCombiningMarkCode(char32_t code);

// General category Zs: U+0020 and the other space characters (no tab).
bool IsSpaceCode(char32_t code);

// General category Cn: codes with no character in this Unicode version,
// the noncharacters included.
bool IsUnassignedCode(char32_t code);

// Letters a terminal shows with no width of their own or as a blank: the
// Hangul vowel and final consonant jamo (U+1160..U+11FF, U+D7B0..U+D7FB),
// which join the syllable before them, and the Hangul fillers.
bool IsJoiningLetterCode(char32_t code);
