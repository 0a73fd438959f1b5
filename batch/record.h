#pragma once
// One input line of the batch program in, one output line out.
//
// The shift parameters are fixed for a whole run, so they are read once (in
// the Calculate command's order) and each line only reads its three point
// fields through the same point pipeline as the window. Because a bad
// parameter ends the run before any line is read, a parameter can never be
// the failure of a line: per line, the outcome is exactly what Calculate
// gives for the same ten texts.

#include <string>
#include <string_view>

#include "pipeline.h"

enum class RecordKind {
    PassedThrough,  // a blank or comment line
    Good,           // three results (and any extra fields) were written
    Failed,         // "# " and the error text were written
};

// Turns input lines into output lines. Keeps no state between lines.
class RecordProcessor {
public:
    // With `compare`, a good record gets one more field right after its three
    // results: the distance in meters from the exact geocentric translation
    // (PointPipeline::DistanceFromExact).
    explicit RecordProcessor(const PointPipeline &pipeline, bool compare = false)
        : pipeline_(pipeline), compare_(compare) {}

    // Appends the output for `line` to `out`, without a line end. `line` must
    // not contain "\n"; a trailing "\r" is dropped here. For a failed record,
    // `error` receives the error-box text of MessageForLog (the same text
    // that follows "# "): a quoted field is shortened and escaped. For a good
    // record, `input` (when given) receives the point as read, in arc-seconds
    // and meters.
    RecordKind Process(std::string_view line, std::string &out, std::string &error,
                       TGeodeticPoint *input = nullptr) const;

    const PointPipeline &Pipeline() const { return pipeline_; }

private:
    PointPipeline pipeline_;
    bool compare_;
};
