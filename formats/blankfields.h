#pragma once
// Blank-separated fields, as kestrano-batch has always read its lines and
// headers: a field is a run of characters other than blank (' ') and tab.
// - Only those two separate: "\r", "\n", other control characters and
//   every byte of a multi-byte character belong to a field ("1\r" is one
//   field, the CR in it).
// - Blanks before the first field, between fields (any number) and after
//   the last one separate only: no field is ever empty, and a text of
//   nothing but blanks, or nothing, has no field.
// The scan reads each byte once; the point records take their fields
// through it on every line.

#include <cstddef>
#include <string_view>
#include <vector>

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// One field: its bytes and where it starts in the text scanned.
struct BlankField {
    std::string_view Text;  // never empty
    std::size_t Begin = 0;
    std::size_t End() const { return Begin + Text.size(); }
};

// Walks the blank-separated fields of a text, left to right, without copying.
class BlankFieldScanner {
public:
    explicit BlankFieldScanner(std::string_view text) : text_(text) {}

    // The next field into `field`; false, `field` untouched, when only
    // blanks (or nothing) remain.
    bool Next(BlankField &field) {
        const std::size_t begin = NextStart();
        if (begin == text_.size()) return false;
        while (pos_ < text_.size() && !IsBlank(text_[pos_])) ++pos_;
        field.Text = text_.substr(begin, pos_ - begin);
        field.Begin = begin;
        return true;
    }

    // Where the next field starts, past the blanks behind the last field
    // given (or from the start): the text's size when no field is left.
    std::size_t NextStart() {
        while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
        return pos_;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// All the fields of `text` (views into it), for callers that want them at once.
std::vector<std::string_view> SplitBlankFields(std::string_view text);
