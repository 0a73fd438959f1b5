#pragma once
// One input line of the batch program in, one output line out.
//
// The seven shift parameters are fixed for a whole run, so they are read once
// (in the Calculate command's order) and each line only reads its three point
// fields. Because the parameters come first in that order, they can never be
// the failure of a line: per line, the outcome is exactly what Calculate
// gives for the same ten texts.

#include <string>
#include <string_view>

#include "datumshift.h"
#include "numtext.h"

// The option texts that stand for the window's parameter fields.
struct ParameterTexts {
    std::string_view BRadius = "6378137";  // Edit7
    std::string_view BInvF = "298";        // Edit8
    std::string_view ARadius = "6378388";  // Edit19
    std::string_view AInvF = "297";        // Edit20
    std::string_view dX;                   // Edit4
    std::string_view dY;                   // Edit5
    std::string_view dZ;                   // Edit6
};

struct BatchParameters {
    TEllipsoid A;
    TEllipsoid B;
    TGeocentricShift Shift;
};

// Which of the ParameterTexts a failure of ReadParameters belongs to, for the
// message that names the option.
enum class ParameterField { BRadius, BInvF, ARadius, AInvF, dX, dY, dZ };

// Reads the seven texts in order: b-radius, b-invf, a-radius, a-invf, dx, dy, dz.
// @exception EConvertError, EOverflow for the first text that does not convert;
//            `failed` (when given) is set to that field before the throw.
BatchParameters ReadParameters(const ParameterTexts &texts, DecimalSeparator sep,
                               ParameterField *failed = nullptr);

enum class RecordKind {
    PassedThrough,  // a blank or comment line
    Good,           // three results (and any extra fields) were written
    Failed,         // "# " and the error text were written
};

// Turns input lines into output lines. Keeps no state between lines.
class RecordProcessor {
public:
    RecordProcessor(const BatchParameters &params, DecimalSeparator sep, bool full)
        : params_(params), sep_(sep), full_(full) {}

    // Appends the output for `line` to `out`, without a line end. `line` must
    // not contain "\n"; a trailing "\r" is dropped here. For a failed record,
    // `error` receives the error-box text of MessageForLog (the same text
    // that follows "# "): a quoted field is shortened and escaped.
    RecordKind Process(std::string_view line, std::string &out, std::string &error) const;

private:
    void AppendResult(double value, std::string &out) const;

    BatchParameters params_;
    DecimalSeparator sep_;
    bool full_;
};
