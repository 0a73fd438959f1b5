#include "point_header.h"

#include <algorithm>

#include "blankfields.h"
#include "msgtext.h"

namespace {

constexpr const char *kNames[] = {"latitude", "longitude", "height"};

// No record within the line limit holds more fields than this.
constexpr std::size_t kMaxColumn = kCsvMaxRecordBytes + 1;

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view WithoutLineEnd(std::string_view text) {
    text.remove_suffix(LineEndOf(text).size());
    return text;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

// Where the blank-separated field `index` of `text` ends; npos when the text
// has no such field.
std::size_t FieldEnd(std::string_view text, std::size_t index) {
    BlankFieldScanner scanner(text);
    BlankField field;
    for (std::size_t n = 0; scanner.Next(field); ++n)
        if (n == index) return field.End();
    return std::string_view::npos;
}

// "columns 2 ('Lat') and 5 ('LAT')", "column 1 ('2')": the header columns in
// `found`.
std::string ListColumns(const std::vector<std::size_t> &found,
                        const std::vector<std::string> &header) {
    std::string list;
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (i > 0) list += i + 1 == found.size() ? " and " : ", ";
        list += std::to_string(found[i] + 1) + " (" + MessageQuoted(Trim(header[found[i]])) + ")";
    }
    return (found.size() == 1 ? "column " : "columns ") + list;
}

// The header columns whose name is `text` (blanks around names aside).
std::vector<std::size_t> Named(std::string_view text, const std::vector<std::string> &header) {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < header.size(); ++i)
        if (Trim(header[i]) == text) found.push_back(i);
    return found;
}

// One --columns text: the 0-based column, or the error; `warning` gets the
// reading taken when a number is a header name too.
std::string ResolveOne(std::string_view text, std::size_t role,
                       const std::vector<std::string> *header, std::size_t &column,
                       std::string &warning) {
    const std::string what = std::string(" (") + kNames[role] + ")";
    if (text.empty()) return std::string("--columns: the ") + kNames[role] + " column is empty";
    if (std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const std::size_t limit = header ? header->size() : kMaxColumn;
        std::size_t number = 0;
        for (const char c : text) {
            number = number * 10 + static_cast<std::size_t>(c - '0');
            if (number > limit) break;
        }
        const std::vector<std::size_t> named =
            header ? Named(text, *header) : std::vector<std::size_t>();
        if (number == 0 || number > limit) {
            // Not a column: a header name it must be, when it is one.
            if (named.size() == 1) {
                column = named[0];
                return {};
            }
            if (named.size() > 1)
                return "--columns: " + MessageQuoted(text) + what + " names " +
                       ListColumns(named, *header);
        }
        if (number == 0)
            return "--columns: column " + MessageQuoted(text) + what + ": columns count from 1";
        if (number > limit) {
            if (!header)
                return "--columns: column " + MessageQuoted(text) + what + " is past any record";
            return "--columns: column " + MessageQuoted(text) + what + " is past the header's " +
                   std::to_string(header->size()) + (header->size() == 1 ? " column" : " columns");
        }
        column = number - 1;
        if (!named.empty() && !(named.size() == 1 && named[0] == column)) {
            std::vector<std::size_t> others;
            for (const std::size_t i : named)
                if (i != column) others.push_back(i);
            warning = "--columns: " + MessageQuoted(text) + what + " is taken as column number " +
                      std::to_string(number) + " (" + MessageQuoted(Trim((*header)[column])) +
                      "), not as the header name of " + ListColumns(others, *header);
            if (others.size() == 1)
                warning += "; give " + std::to_string(others[0] + 1) + " to take that one";
        }
        return {};
    }
    if (!header)
        return "--columns: " + MessageQuoted(text) + what +
               " is not a column number; names need --header";
    const std::vector<std::size_t> exact = Named(text, *header);
    std::vector<std::size_t> folded;
    for (std::size_t i = 0; i < header->size(); ++i) {
        if (EqualIgnoringCase(Trim((*header)[i]), text)) folded.push_back(i);
    }
    if (exact.size() == 1 || (exact.empty() && folded.size() == 1)) {
        column = exact.empty() ? folded[0] : exact[0];
        return {};
    }
    if (!exact.empty())
        return "--columns: " + MessageQuoted(text) + what + " names " + ListColumns(exact, *header);
    if (!folded.empty()) {
        return "--columns: " + MessageQuoted(text) + what + " matches " +
               ListColumns(folded, *header) + " when case is ignored; write it exactly";
    }
    return "--columns: no column " + MessageQuoted(text) + what + " in the header";
}

}  // namespace

std::string_view SkipByteOrderMark(std::string_view text) {
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    return text;
}

std::string_view WideEncodingOf(std::string_view text) {
    using namespace std::string_view_literals;
    // UTF-32's little-endian mark starts with UTF-16's: it is looked for first.
    if (text.starts_with("\xFF\xFE\0\0"sv)) return "UTF-32 (little-endian)";
    if (text.starts_with("\0\0\xFE\xFF"sv)) return "UTF-32 (big-endian)";
    if (text.starts_with("\xFF\xFE"sv)) return "UTF-16 (little-endian)";
    if (text.starts_with("\xFE\xFF"sv)) return "UTF-16 (big-endian)";
    return {};
}

std::vector<std::string> HeaderNames(const PointLayout &layout, std::string_view header) {
    header = WithoutLineEnd(SkipByteOrderMark(header));
    std::vector<std::string> names;
    if (layout.Syntax == PointSyntax::Csv) {
        std::string scratch;
        CsvFieldScanner scanner(header, layout.Delimiter);
        for (CsvField field; scanner.Next(field);)
            names.emplace_back(CsvFieldValue(field, scratch));
        return names;
    }
    for (const std::string_view name : SplitBlankFields(header)) names.emplace_back(name);
    return names;
}

void AssembleHeader(const PointLayout &layout, std::string_view header,
                    std::span<const std::string_view> extraNames, std::string &out) {
    header = WithoutLineEnd(header);
    if (layout.Syntax == PointSyntax::Csv) {
        out += header;
        const std::string_view d = layout.Delimiter.Text();
        const std::size_t fields =
            SplitCsvRecord(SkipByteOrderMark(header), layout.Delimiter).size();
        for (std::size_t n = fields; n < layout.FieldCount; ++n) out += d;
        for (const std::string_view name : extraNames) {
            out += d;
            AppendCsvField(name, layout.Delimiter, out);
        }
        if (layout.ErrorColumn) {
            out += d;
            AppendCsvField(*layout.ErrorColumn, layout.Delimiter, out);
        }
        return;
    }
    std::size_t at = header.size();
    if (!layout.InPlace) {
        const PointColumns &c = layout.Columns;
        const std::size_t last = c.TwoD() ? std::max(c.Latitude, c.Longitude)
                                          : std::max({c.Latitude, c.Longitude, c.Height});
        const std::string_view body = SkipByteOrderMark(header);
        const std::size_t end = FieldEnd(body, last);
        if (end != std::string_view::npos) at = header.size() - body.size() + end;
    }
    out.append(header.substr(0, at));
    for (const std::string_view name : extraNames) {
        out += '\t';
        out += name;
    }
    out.append(header.substr(at));
}

ColumnsChoice ResolveColumns(std::string_view option, const std::vector<std::string> *header,
                             bool twoD) {
    ColumnsChoice choice;
    const std::size_t needed = twoD ? 2 : 3;
    std::vector<std::string> texts;
    std::string scratch;
    CsvFieldScanner scanner(option, CsvDelimiter());
    for (CsvField field; scanner.Next(field);) {
        if (field.Fault != CsvFault::None) {
            choice.Error = "--columns: " + MessageQuoted(option) + " has a quote out of place";
            return choice;
        }
        texts.emplace_back(Trim(CsvFieldValue(field, scratch)));
    }
    if (texts.size() != needed) {
        choice.Error = "--columns names " + std::to_string(texts.size()) +
                       (texts.size() == 1 ? " column" : " columns") +
                       (twoD ? "; with --2d it takes latitude and longitude"
                             : "; it takes latitude, longitude and height");
        if (!twoD && texts.size() == 2) choice.Error += " (--2d reads points without a height)";
        return choice;
    }
    std::size_t columns[3] = {kNoColumn, kNoColumn, kNoColumn};
    for (std::size_t k = 0; k < needed; ++k) {
        std::string warning;
        choice.Error = ResolveOne(texts[k], k, header, columns[k], warning);
        if (!choice.Error.empty()) return choice;
        if (!warning.empty()) choice.Warnings.push_back(std::move(warning));
        for (std::size_t j = 0; j < k; ++j) {
            if (columns[j] == columns[k]) {
                choice.Error = std::string("--columns: ") + kNames[j] + " and " + kNames[k] +
                               " are both column " + std::to_string(columns[k] + 1);
                return choice;
            }
        }
    }
    choice.Columns = {columns[0], columns[1], columns[2]};
    return choice;
}
