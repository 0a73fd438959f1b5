#include "point_record.h"

#include <algorithm>
#include <cstring>

#include "blankfields.h"
#include "msgtext.h"
#include "point_dms_check.h"

namespace {

constexpr const char *kNames[] = {"latitude", "longitude", "height"};

// Which coordinate field `index` is: 0, 1, 2, or 3 for none.
std::size_t RoleOf(const PointColumns &c, std::size_t index) {
    if (index == c.Latitude) return 0;
    if (index == c.Longitude) return 1;
    if (index == c.Height) return 2;
    return 3;
}

std::size_t FirstColumn(const PointColumns &c) {
    return c.TwoD() ? std::min(c.Latitude, c.Longitude)
                    : std::min({c.Latitude, c.Longitude, c.Height});
}

std::size_t LastColumn(const PointColumns &c) {
    return c.TwoD() ? std::max(c.Latitude, c.Longitude)
                    : std::max({c.Latitude, c.Longitude, c.Height});
}

std::string FieldCount(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " field" : " fields");
}

bool IsInPlace(const PointLayout &layout) {
    return layout.Syntax == PointSyntax::Csv || layout.InPlace;
}

// Writes into a string through one resize to a bound given up front, then
// cuts it to what was written: one capacity check instead of one per piece.
class Output {
public:
    Output(std::string &out, std::size_t bound) : out_(out) {
        const std::size_t start = out.size();
        out.resize(start + bound);
        p_ = out.data() + start;
    }
    ~Output() { out_.resize(static_cast<std::size_t>(p_ - out_.data())); }
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;

    void Put(char c) { *p_++ = c; }
    void Put(std::string_view text) {
        if (!text.empty()) std::memcpy(p_, text.data(), text.size());
        p_ += text.size();
    }
    void PutCsv(std::string_view value, const CsvDelimiter &d) {
        p_ = WriteCsvFieldTo(p_, value, d);
    }

private:
    std::string &out_;
    char *p_;
};

}  // namespace

// The functions that fill and read a PointRecord's parts.
struct PointRecordAccess {
    static void Start(PointRecord &r, std::string_view record) {
        r.crlf_ = !record.empty() && record.back() == '\r';
        if (r.crlf_) record.remove_suffix(1);
        r.text_ = record;
        r.message_.clear();
        // Take() fills a slot whole; clearing the flags is enough (and costs
        // less than clearing the slots).
        for (PointRecord::Slot &slot : r.slots_) slot.Present = false;
        r.taken_ = 0;
        r.rest_ = record.size();
        r.fields_ = 0;
        r.width_ = 0;
    }

    static void Take(PointRecord &r, std::size_t k, std::size_t begin, std::size_t end,
                     std::size_t valueBegin, std::size_t valueEnd) {
        r.slots_[k] = {true, false, {begin, end}, {valueBegin, valueEnd}};
        r.order_[r.taken_++] = static_cast<unsigned char>(k);
    }

    // The fields the check for angles written with blanks looks at besides
    // the coordinates: a second look at the record, paid for only with
    // --angles dms.
    static void Near(const PointLayout &layout, const PointRecord &r, DmsCheckFields &check) {
        const std::string_view text = r.text_;
        check.First = FirstColumn(layout.Columns);
        const std::size_t stop = check.First + check.Near.size();
        if (layout.Syntax == PointSyntax::Csv) {
            CsvFieldScanner scanner(text, layout.Delimiter);
            std::string unused;
            std::size_t index = 0;
            for (CsvField field; index < stop && scanner.Next(field); ++index) {
                if (index < check.First || field.Escaped) continue;
                check.Near[index - check.First] = CsvFieldValue(field, unused);
                check.Usable[index - check.First] = true;
            }
            return;
        }
        BlankFieldScanner scanner(text);
        std::size_t index = 0;
        for (BlankField field; index < stop && scanner.Next(field); ++index) {
            if (index < check.First) continue;
            check.Near[index - check.First] = field.Text;
            check.Usable[index - check.First] = true;
        }
    }

    // Decides the kind once the coordinate fields are taken.
    static void Finish(const PointLayout &layout, PointRecord &r) {
        const PointColumns &c = layout.Columns;
        if (layout.DmsAngles && MayHoldLoneLetter(r.text_, layout)) {
            DmsCheckFields check;
            Near(layout, r, check);
            for (std::size_t k = 0; k < 3; ++k) {
                check.Present[k] = r.slots_[k].Present;
                check.Values[k] = r.Value(k);
            }
            r.message_ = FindAnglesInParts(layout, check);
            if (!r.message_.empty()) {
                r.kind_ = PointRecordKind::AnglesInParts;
                return;
            }
        }
        const bool twoD = c.TwoD();
        const std::size_t needed = twoD ? 2 : 3;
        bool complete = true;
        for (std::size_t k = 0; k < needed; ++k) complete = complete && r.slots_[k].Present;
        if (complete) {
            r.kind_ = PointRecordKind::Point;
            return;
        }
        r.kind_ = PointRecordKind::TooFewFields;
        if (!IsInPlace(layout)) {
            r.message_ = twoD ? "Expected latitude and longitude, found "
                              : "Expected latitude, longitude and height, found ";
        } else {
            r.message_ = "Expected ";
            for (std::size_t k = 0; k < needed; ++k) {
                const std::size_t index = k == 0 ? c.Latitude : k == 1 ? c.Longitude : c.Height;
                if (k > 0) r.message_ += k + 1 == needed ? " and " : ", ";
                r.message_ += std::string(kNames[k]) + " in field " + std::to_string(index + 1);
            }
            r.message_ += ", found ";
        }
        r.message_ += FieldCount(r.fields_);
        if (!twoD && r.slots_[0].Present && r.slots_[1].Present)
            r.message_ += "; --2d reads points without a height";
        // One field: the delimiter is not the one the file uses (a ',' file
        // read with the ';' of a decimal-comma locale, or the reverse).
        if (layout.Syntax == PointSyntax::Csv && r.fields_ == 1) {
            r.message_ += ", as the record holds no " + MessageQuoted(layout.Delimiter.Text()) +
                          " (the field delimiter, set by --delimiter)";
        }
    }

    static void SplitBlanks(const PointLayout &layout, PointRecord &r) {
        const std::string_view text = r.text_;
        const PointColumns &c = layout.Columns;
        const std::size_t last = LastColumn(c);
        BlankFieldScanner scanner(text);
        std::size_t index = 0;
        for (BlankField field; index <= last && scanner.Next(field); ++index) {
            if (index == 0 && field.Text[0] == '#') {
                r.kind_ = PointRecordKind::Comment;
                return;
            }
            if (const std::size_t k = RoleOf(c, index); k < 3)
                Take(r, k, field.Begin, field.End(), field.Begin, field.End());
        }
        if (index == 0) {
            r.kind_ = PointRecordKind::Blank;
            return;
        }
        r.fields_ = index;
        // The rest of the line: from the first non-blank after the last
        // coordinate field.
        if (!layout.InPlace) r.rest_ = scanner.NextStart();
        Finish(layout, r);
    }

    static void SplitCsv(const PointLayout &layout, PointRecord &r) {
        const std::string_view text = r.text_;
        if (text.empty() || (IsBlank(text[0]) && text.find_first_not_of(" \t") == text.npos)) {
            r.kind_ = PointRecordKind::Blank;
            return;
        }
        const PointColumns &c = layout.Columns;
        const std::string_view d = layout.Delimiter.Text();
        if (d.size() == 1 && text.find('"') == std::string_view::npos) {
            // The common record: no quote anywhere, so each field is the bytes
            // between two delimiters (found by memchr: fewer mispredicted
            // branches than a loop over the bytes). The fields after the
            // coordinates matter only for padding.
            const std::size_t last = LastColumn(c);
            const char delimiter = d[0];
            const char *const bytes = text.data();
            const std::size_t size = text.size();
            std::size_t begin = 0, index = 0;
            while (true) {
                const void *hit = std::memchr(bytes + begin, delimiter, size - begin);
                const std::size_t i =
                    hit ? static_cast<std::size_t>(static_cast<const char *>(hit) - bytes) : size;
                if (const std::size_t k = RoleOf(c, index); k < 3) Take(r, k, begin, i, begin, i);
                ++index;
                if (index == layout.FieldCount) r.width_ = i;
                if (i == size || (index > last && layout.FieldCount == 0)) break;
                begin = i + 1;
            }
            r.fields_ = index;
            if (!TooWide(layout, r)) Finish(layout, r);
            return;
        }
        CsvFieldScanner scanner(text, layout.Delimiter);
        CsvField field, faulty;
        std::size_t index = 0, faultyIndex = 0;
        std::string unused;  // the values taken here need no unescaping
        for (; scanner.Next(field); ++index) {
            if (field.Fault != CsvFault::None && faulty.Fault == CsvFault::None) {
                faulty = field;
                faultyIndex = index;
            }
            if (index + 1 == layout.FieldCount) r.width_ = field.Begin + field.Raw.size();
            const std::size_t k = RoleOf(c, index);
            if (k == 3) continue;
            const std::size_t end = field.Begin + field.Raw.size();
            if (field.Escaped) {
                r.slots_[k] = {true, true, {field.Begin, end}, {}};
                r.order_[r.taken_++] = static_cast<unsigned char>(k);
                CsvFieldValue(field, r.owned_[k]);
            } else {
                const std::string_view value = CsvFieldValue(field, unused);
                const auto valueBegin = static_cast<std::size_t>(value.data() - text.data());
                Take(r, k, field.Begin, end, valueBegin, valueBegin + value.size());
            }
        }
        r.fields_ = index;
        if (faulty.Fault != CsvFault::None) {
            r.kind_ = PointRecordKind::BadCsv;
            const std::string where = "field " + std::to_string(faultyIndex + 1);
            r.message_ = faulty.Fault == CsvFault::UnclosedQuote
                             ? where + " starts with a quote that is never closed"
                             : where + " has text after its closing quote ('" +
                                   MessageQuote(faulty.Raw) +
                                   "'); a quote inside a quoted field is written twice";
            return;
        }
        if (!TooWide(layout, r)) Finish(layout, r);
    }

    // Makes a CSV record with more fields than the header TooManyFields.
    static bool TooWide(const PointLayout &layout, PointRecord &r) {
        if (layout.FieldCount == 0 || r.fields_ <= layout.FieldCount) return false;
        r.kind_ = PointRecordKind::TooManyFields;
        const std::string_view d = layout.Delimiter.Text();
        r.message_ = "the record has " + std::to_string(r.fields_) + " fields, the header " +
                     std::to_string(layout.FieldCount) + ": ";
        // Why: "40,5,-3,7,700" with ',' for both would read as 40, 5 and -3
        // without a word; the field count gives it away.
        if (d == layout.Separator.Text()) {
            r.message_ += "with " + MessageQuoted(d) +
                          " as both delimiter and decimal separator, a number with decimals is "
                          "written in quotes (\"40" +
                          std::string(d) + "5\")";
        } else {
            r.message_ += "a field that holds the delimiter " + MessageQuoted(d) +
                          " is written in quotes, and each field needs its name in the header";
        }
        return true;
    }

    // The record with each coordinate field replaced by results[k] (or
    // emptied when `results` is empty), then the CSV padding. `w` has room
    // for the record and ReplacedBound of the results.
    static void Replaced(const PointLayout &layout, const PointRecord &r,
                         std::span<const std::string_view> results, Output &w) {
        const bool csv = layout.Syntax == PointSyntax::Csv;
        std::size_t pos = 0;
        for (std::size_t j = 0; j < r.taken_; ++j) {
            const std::size_t k = r.order_[j];
            const PointRecord::Range raw = r.slots_[k].Raw;
            w.Put(r.text_.substr(pos, raw.Begin - pos));
            if (k < results.size()) {
                if (csv && !layout.PlainResults)
                    w.PutCsv(results[k], layout.Delimiter);
                else
                    w.Put(results[k]);
            }
            pos = raw.End;
        }
        w.Put(r.text_.substr(pos));
        if (csv)
            for (std::size_t n = r.fields_; n < layout.FieldCount; ++n)
                w.Put(layout.Delimiter.Text());
    }

    // Room for the record, its padding and `results` in place of fields.
    static std::size_t ReplacedBound(const PointLayout &layout, const PointRecord &r,
                                     std::span<const std::string_view> results) {
        std::size_t bound = r.text_.size() + layout.FieldCount * layout.Delimiter.Text().size();
        for (const std::string_view result : results) bound += CsvFieldMaxSize(result);
        return bound;
    }

    // Whether a record holds more fields than the header: its appended
    // fields go right after the header's width, before the record's fields
    // past it, and none of its fields is emptied (which are the coordinates
    // cannot be told).
    static bool Wide(const PointLayout &layout, const PointRecord &r) {
        return layout.FieldCount > 0 && r.fields_ > layout.FieldCount;
    }

    // The fields a failed CSV record gets appended: `extraCount` empty ones,
    // then the error field holding `message` when asked for.
    static void Appended(const PointLayout &layout, std::size_t extraCount,
                         std::string_view message, std::string &out) {
        for (std::size_t n = 0; n < extraCount; ++n) out += layout.Delimiter.Text();
        if (layout.ErrorColumn) {
            out += layout.Delimiter.Text();
            AppendCsvField(message, layout.Delimiter, out);
        }
    }

    // A BadCsv record with its coordinate fields emptied (unless Wide) and
    // each faulty field written from its value, so that the output is
    // well-formed CSV (a quote left open would swallow the records after it
    // in any reader); with the appended fields.
    static void Repaired(const PointLayout &layout, const PointRecord &r, std::size_t extraCount,
                         std::string_view message, std::string &out) {
        const bool wide = Wide(layout, r);
        CsvFieldScanner scanner(r.text_, layout.Delimiter);
        std::string scratch;
        std::size_t index = 0;
        for (CsvField field; scanner.Next(field); ++index) {
            if (wide && index == layout.FieldCount) Appended(layout, extraCount, message, out);
            if (index > 0) out += layout.Delimiter.Text();
            if (!wide && RoleOf(layout.Columns, index) < 3) continue;
            if (field.Fault == CsvFault::None)
                out += field.Raw;
            else
                AppendCsvField(CsvFieldValue(field, scratch), layout.Delimiter, out);
        }
        if (wide) return;
        for (; index < layout.FieldCount; ++index) out += layout.Delimiter.Text();
        Appended(layout, extraCount, message, out);
    }

    static void Point(const PointLayout &layout, const PointRecord &r,
                      std::span<const std::string_view> results,
                      std::span<const std::string_view> extras, std::string &out) {
        const bool csv = layout.Syntax == PointSyntax::Csv;
        const std::string_view d = csv ? layout.Delimiter.Text() : "\t";
        std::size_t bound = ReplacedBound(layout, r, results) + d.size();  // + the error field
        for (const std::string_view extra : extras) bound += d.size() + CsvFieldMaxSize(extra);
        Output w(out, bound);
        if (!IsInPlace(layout)) {
            for (std::size_t k = 0; k < results.size(); ++k) {
                if (k > 0) w.Put('\t');
                w.Put(results[k]);
            }
            for (const std::string_view extra : extras) {
                w.Put('\t');
                w.Put(extra);
            }
            if (r.rest_ < r.text_.size()) {
                w.Put('\t');
                w.Put(r.text_.substr(r.rest_));
            }
            return;
        }
        Replaced(layout, r, results, w);
        for (const std::string_view extra : extras) {
            w.Put(d);
            if (csv)
                w.PutCsv(extra, layout.Delimiter);
            else
                w.Put(extra);
        }
        if (csv && layout.ErrorColumn) w.Put(d);
    }

    static void Failed(const PointLayout &layout, const PointRecord &r, std::size_t extraCount,
                       std::string_view message, std::string &out) {
        if (layout.Syntax != PointSyntax::Csv) {
            out += "# ";
            out += message;
            return;
        }
        if (r.kind_ == PointRecordKind::BadCsv) {
            Repaired(layout, r, extraCount, message, out);
            return;
        }
        if (r.kind_ == PointRecordKind::TooManyFields) {
            out += r.text_.substr(0, r.width_);
            Appended(layout, extraCount, message, out);
            out += r.text_.substr(r.width_);
            return;
        }
        {
            Output w(out, ReplacedBound(layout, r, {}));
            Replaced(layout, r, {}, w);
        }
        Appended(layout, extraCount, message, out);
    }
};

void SplitPointRecord(const PointLayout &layout, std::string_view record, PointRecord &out) {
    PointRecordAccess::Start(out, record);
    if (layout.Syntax == PointSyntax::Csv)
        PointRecordAccess::SplitCsv(layout, out);
    else
        PointRecordAccess::SplitBlanks(layout, out);
}

void AssemblePoint(const PointLayout &layout, const PointRecord &record,
                   std::span<const std::string_view> results,
                   std::span<const std::string_view> extras, std::string &out) {
    PointRecordAccess::Point(layout, record, results, extras, out);
}

void AssembleFailedPoint(const PointLayout &layout, const PointRecord &record,
                         std::size_t extraCount, std::string_view message, std::string &out) {
    PointRecordAccess::Failed(layout, record, extraCount, message, out);
}

void AssemblePassThrough(const PointRecord &record, std::string &out) {
    if (record.Kind() == PointRecordKind::Comment) out += record.Text();
}

void AssembleUnreadRecord(const PointLayout &layout, std::size_t extraCount,
                          std::string_view message, std::string &out) {
    if (layout.Syntax != PointSyntax::Csv) {
        out += "# ";
        out += message;
        return;
    }
    const std::size_t fields = std::max(layout.FieldCount, LastColumn(layout.Columns) + 1);
    for (std::size_t n = 1; n < fields + extraCount; ++n) out += layout.Delimiter.Text();
    if (layout.ErrorColumn) {
        out += layout.Delimiter.Text();
        AppendCsvField(message, layout.Delimiter, out);
    }
}
