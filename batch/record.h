#pragma once
// One input record of the batch program in, one output record out.
//
// The operation is fixed for a whole run, so its parameters are read once
// and each record only reads its point fields through the same point texts
// as the window. Because a bad parameter ends the run before any record is
// read, a parameter can never be the failure of a record: per record, with
// the window's parameters, the outcome is exactly what Calculate gives for
// the same ten texts.
//
// Where the point fields stand and how the output record is put together
// is the layout's (point_record.h): blank-separated lines with the results
// first (the default), the results in place of the coordinate fields
// (--columns), or CSV records (--csv).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "operation.h"
#include "pipeline.h"
#include "point_record.h"

enum class RecordKind {
    PassedThrough,  // a blank or comment line
    Good,           // the results (and any extra fields) were written
    Failed,         // "# " and the error text were written (CSV: the row, coordinates empty)
};

// What the records of a run share, read only.
struct RecordRules {
    PointFormat Format;
    std::shared_ptr<const Operation> Op;
    // One field after the results: the distance in meters from the exact
    // geocentric translation (OperationWorker::ApplyExact).
    bool Compare = false;
    // One more field: the operation each point was shifted with.
    bool ShowOp = false;
    // The point is shifted at its own height, and its height field is
    // written back as it came, text for text (--keep-height).
    bool KeepHeight = false;
    // What each operation the run may use (OperationWorker::Chosen) means
    // for a record; one entry unless the run chooses per point.
    struct Candidate {
        std::optional<TEllipsoid> CompareOn;  // --compare's ellipsoid; none: "-"
        std::string Label;                    // --show-op's field
        bool PoleWarnings = false;            // its Molodensky steps move points sideways
    };
    std::vector<Candidate> Candidates{1};

    // How records are laid out: the syntax, the coordinate fields (--columns
    // by number, or the first fields), 2D points, the error column.
    PointLayout Layout;
    // --header: the first record of each input is a header (AppendHeader).
    bool Header = false;
    // --columns as given, to be found in each input's header (with Header).
    std::optional<std::string> Columns;
    // The names of the fields after the results (--compare, --show-op), for
    // the header.
    static constexpr std::string_view kDistanceName = "distance";
    static constexpr std::string_view kOperationName = "operation";
};

// What a record gives beside its output.
struct RecordResult {
    TGeodeticPoint Input;    // the point as read, in arc-seconds and meters; only when Read
    std::size_t Chosen = 0;  // the candidate that shifted it (a good record)
    // Whether the point was read: always for a good record; for a failed
    // one, when only its shift failed.
    bool Read = false;
    // A record with coordinate texts (a point, good or failed): those texts
    // ("0" for the height of a 2D point), views valid until the next record;
    // empty for any other.
    PointTexts Texts;
};

// Turns input records into output records with one worker of the run's
// operation, so one processor serves one thread. Keeps no state between
// records but the count of points each candidate shifted.
class RecordProcessor {
public:
    // @exception Exception when the operation's worker cannot be set up.
    explicit RecordProcessor(const RecordRules &rules)
        : rules_(rules),
          writer_(rules.Format),
          worker_(rules.Op->NewWorker()),
          shifted_(rules.Candidates.size(), 0),
          passedOver_(rules.Candidates.size(), 0),
          layout_(&rules.Layout) {}

    // Appends the output for `record` to `out`, without a line end. `record`
    // is one line, or for CSV one record, whose line breaks inside quotes
    // are data; a trailing "\r" is dropped here. For a failed record,
    // `error` receives the error-box text of MessageForLog or of the
    // record's fault (the same text that follows "# ", or that the error
    // column holds): a quoted field is shortened and escaped. For a good
    // record, `result` (when given) receives the point as read (height 0
    // for 2D points) and the candidate that shifted it; for a failed one,
    // what of it was read (RecordResult).
    RecordKind Process(std::string_view record, std::string &out, std::string &error,
                       RecordResult *result = nullptr);

    // Appends the output of an input's header record (--header): the header
    // unchanged, with the names of the fields the records get appended
    // (distance, operation, the error column) where those fields go.
    void AppendHeader(std::string_view header, std::string &out) const;
    // Appends the output of a record that could not be read, longer than
    // the record limit, whose failure text is `error`: "# " and the text,
    // or for CSV a row of empty fields with the text in the error column.
    void AppendUnread(std::string_view error, std::string &out) const;

    // Lays records out by `layout` from now on instead of the rules' own
    // (an input whose header names the columns); it must stay valid, and
    // unchanged while records are processed.
    void UseLayout(const PointLayout &layout) { layout_ = &layout; }

    // How many points each candidate shifted, and for how many each was
    // passed over because it cannot run here (OperationWorker::PassedOver).
    const std::vector<std::uint64_t> &Shifted() const { return shifted_; }
    const std::vector<std::uint64_t> &PassedOver() const { return passedOver_; }
    const RecordRules &Rules() const { return rules_; }

private:
    // How many fields follow the results: the distance, the operation.
    std::size_t ExtraCount() const;
    // The --compare field of a point shifted by candidate `chosen`.
    void AppendDistance(const TGeodeticPoint &point, const TGeodeticPoint &shifted,
                        std::size_t chosen, std::string &out);
    // A good record's output: the results first, then the extra fields and
    // the rest of the line (blank-separated, not in place); or the record
    // with the results in place of the coordinate fields.
    void AppendFirst(const TGeodeticPoint &point, const TGeodeticPoint &shifted, std::size_t chosen,
                     std::string &out);
    void AppendInPlace(const TGeodeticPoint &point, const TGeodeticPoint &shifted,
                       std::size_t chosen, std::string &out);

    const RecordRules &rules_;
    PointWriter writer_;
    std::unique_ptr<OperationWorker> worker_;
    std::vector<std::uint64_t> shifted_;
    std::vector<std::uint64_t> passedOver_;
    const PointLayout *layout_;
    // Scratch space, reused from record to record.
    PointRecord record_;
    std::string results_;
    std::string distance_;
};

// The rules for the window's parameters: a three-parameter translation from
// A to B by `method`; with `compare`, the distance field on B; blank-separated
// records with the coordinates first.
RecordRules TranslationRules(const ShiftParameters &params, const PointFormat &format,
                             ShiftMethod method = ShiftMethod::Standard, bool compare = false);
