#pragma once
// The point records of kestrano-batch's input and output: which fields of a
// record hold latitude, longitude and height, and the output record with the
// results put in. Two syntaxes: blank-separated (fields are runs of
// non-blanks, as the batch program has always read them) and CSV (csv.h).
//
// Pure functions of their arguments. A PointRecord is the scratch space of
// one thread, reused from record to record; the layout is shared.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "csv.h"
#include "numtext.h"

enum class PointSyntax : unsigned char {
    Blanks,  // fields as blankfields.h splits them; '#' starts a comment line
    Csv,     // RFC 4180 records (csv.h)
};

// A field index that is not there: the height of a 2D point.
inline constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);

// Where the coordinates stand: 0-based field indexes, all different.
struct PointColumns {
    std::size_t Latitude = 0;
    std::size_t Longitude = 1;
    std::size_t Height = 2;  // kNoColumn for 2D points: shifted at height 0, no height written

    bool TwoD() const { return Height == kNoColumn; }
};

// How the records of one input are laid out; fixed for the input.
struct PointLayout {
    PointSyntax Syntax = PointSyntax::Blanks;
    CsvDelimiter Delimiter;  // CSV only
    PointColumns Columns;
    // Blank-separated only (CSV is always in place): the results replace the
    // coordinate fields where they stand and every other byte stays
    // (--columns). Without it, the results come first, joined by tabs, and
    // the rest of the line after the last coordinate field follows (the
    // coordinates are then the first fields, as Columns' defaults name them).
    bool InPlace = false;
    // The angles are DMS texts (--angles dms): a lone hemisphere letter near
    // the coordinates fails the record (see SplitPointRecord).
    bool DmsAngles = false;
    // The decimal separator in force; it tells the bare numbers of an angle
    // written with blanks (40 24 34,7 N) from other texts.
    DecimalSeparator Separator;
    // CSV: one more last field, after any extra fields, holding the failure
    // message (empty for a good record); the header gets this name there.
    std::optional<std::string> ErrorColumn;
    // CSV: the results never need quotes (the texts they are written as
    // cannot hold the delimiter: not DMS, a delimiter that is no digit, sign,
    // letter of a number text or decimal separator), so they are written
    // without looking.
    bool PlainResults = false;
    // CSV: the header's field count (0: no header). A record with fewer
    // fields is padded with empty ones to this many before fields are
    // appended, so that appended fields stand under their names; a record
    // with more fails (TooManyFields).
    std::size_t FieldCount = 0;
};

enum class PointRecordKind : unsigned char {
    Blank,          // nothing but blanks and tabs (or nothing): written back empty
    Comment,        // blank-separated, first non-blank '#': written back as it is
    Point,          // the coordinate texts are there (whether they read is the caller's)
    TooFewFields,   // a coordinate field is missing; Message() names it
    AnglesInParts,  // DmsAngles: an angle written with blanks; Message() shows the form to use
    BadCsv,         // CSV fields not written by the rules; Message() says which and how
    TooManyFields,  // CSV, more fields than the header (FieldCount); Message() says so
};

// One record taken apart. Views into the record text given to
// SplitPointRecord: valid while that text is.
class PointRecord {
public:
    PointRecordKind Kind() const { return kind_; }
    // Why the record failed (TooFewFields, AnglesInParts, BadCsv); empty
    // otherwise. User text in it is quoted by MessageQuote; no final period.
    const std::string &Message() const { return message_; }

    // The coordinate texts of a Point: CSV values unescaped. The height is
    // empty for 2D points.
    std::string_view Latitude() const { return Value(0); }
    std::string_view Longitude() const { return Value(1); }
    std::string_view Height() const { return Value(2); }

    // The record without its line end's "\r".
    std::string_view Text() const { return text_; }
    // Whether the record ended in "\r", i.e. its line end was CRLF.
    bool Crlf() const { return crlf_; }
    // Blank-separated, not in place: the rest of the line behind the last
    // coordinate field, from its first non-blank to the end (what
    // AssemblePoint copies behind the results); empty otherwise.
    std::string_view Rest() const { return text_.substr(rest_); }
    // The fields counted: all of them in a CSV record split with a
    // FieldCount, else those up to the last coordinate field (or fewer).
    std::size_t Fields() const { return fields_; }

private:
    friend struct PointRecordAccess;

    struct Range {
        std::size_t Begin = 0, End = 0;
    };
    struct Slot {
        bool Present = false;
        bool Owned = false;  // the value is unescaped into owned_, not a part of text_
        Range Raw;           // the field's bytes in text_
        Range Value;         // its value in text_ unless Owned
    };
    std::string_view Value(std::size_t k) const {
        const Slot &c = slots_[k];
        if (!c.Present) return {};
        if (c.Owned) return owned_[k];
        return text_.substr(c.Value.Begin, c.Value.End - c.Value.Begin);
    }

    PointRecordKind kind_ = PointRecordKind::Blank;
    std::string message_;
    std::string_view text_;
    bool crlf_ = false;
    std::array<Slot, 3> slots_{};           // latitude, longitude, height
    std::array<unsigned char, 3> order_{};  // the slots present, in record order
    unsigned char taken_ = 0;               // how many of them
    std::array<std::string, 3> owned_;
    std::size_t rest_ = 0;    // Blanks, not in place: where the copied rest starts (size: none)
    std::size_t fields_ = 0;  // fields counted: through the coordinates; all when padding
    std::size_t width_ = 0;   // TooManyFields: where the header's last field ends in text_
};

// Takes `record` (a whole record without its "\n"; a final "\r" is taken as
// part of the line end) apart by `layout` into `out`:
// - Blank and Comment as described at PointRecordKind (comments only in the
//   blank-separated syntax; a CSV record holds data whatever it starts with);
// - BadCsv for text after a closing quote or a quote never closed;
// - TooManyFields for a CSV record with more fields than FieldCount (when
//   not 0): its fields do not line up with the header's, so none can be
//   trusted to be the coordinate its column names. The message says how
//   such a record comes about: a field holding the delimiter not quoted, or
//   with the delimiter the decimal separator (layout.Separator), a number
//   with decimals not quoted;
// - AnglesInParts, with DmsAngles, for a field that is a lone hemisphere
//   letter (N, S, E, W, either case) among the coordinate fields, or among
//   the four fields from the first coordinate field on when both angle
//   fields are bare numbers; and for an angle field of bare numbers and one
//   such letter separated by blanks (CSV). The message shows the form to use,
//   built from the numbers next to the letter (40d24'34.7"N);
// - TooFewFields when a coordinate field is missing;
// - Point otherwise.
// A UTF-8 byte order mark is data here: strip it first (SkipByteOrderMark).
void SplitPointRecord(const PointLayout &layout, std::string_view record, PointRecord &out);

// Appends the output record of a Point to `out` (no line end). `results`:
// latitude, longitude and, unless 2D, height, as written; `extras`: fields to
// append (a distance, a code).
// - Blank-separated, not in place: the results joined by tabs, then each
//   extra after a tab, then a tab and the rest of the line after the last
//   coordinate field from its first non-blank on, copied unchanged.
// - In place: the record with each coordinate field replaced by its result
//   and every other byte as it was; then each extra after a tab
//   (blank-separated) or after the delimiter (CSV, quoted where needed, after
//   padding to FieldCount), then the empty error field when asked for. CSV
//   results are quoted where needed (a DMS text holds '"').
void AssemblePoint(const PointLayout &layout, const PointRecord &record,
                   std::span<const std::string_view> results,
                   std::span<const std::string_view> extras, std::string &out);

// Appends the output record of a record that failed (TooFewFields,
// AnglesInParts, BadCsv, TooManyFields, or a Point whose texts did not read
// or shift): blank-separated, "# " and `message`; CSV, the record with its
// coordinate fields emptied and everything else kept, padded to FieldCount,
// `extraCount` empty fields, then the message in the error field when asked
// for. The appended fields always come right after the header's width, so
// they stand under their names: in a record wider than the header, before
// its fields past the header's, which follow them. A TooManyFields record
// is kept whole, no field emptied: which of its fields are the coordinates
// is what cannot be told. The faulty fields of a BadCsv record are written
// from their values (csv.h), so that the output stays well-formed: "a"b
// becomes ab, and a quote left open is closed.
void AssembleFailedPoint(const PointLayout &layout, const PointRecord &record,
                         std::size_t extraCount, std::string_view message, std::string &out);

// Appends the output of a Blank (nothing) or Comment (the record) record.
void AssemblePassThrough(const PointRecord &record, std::string &out);

// Appends the output for a record that could not be kept (longer than the
// record limit): blank-separated, "# " and `message`; CSV, a record of empty
// fields (FieldCount of them, or as many as the coordinates need), the empty
// extra fields and the message in the error field when asked for.
void AssembleUnreadRecord(const PointLayout &layout, std::size_t extraCount,
                          std::string_view message, std::string &out);
