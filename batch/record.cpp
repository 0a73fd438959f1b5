#include "record.h"

#include <array>
#include <cstddef>

#include "exceptions.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The next run of non-blank characters from `p` on (empty at the end);
// `p` is left just behind it.
inline std::string_view NextField(const char *&p, const char *end) {
    while (p != end && IsBlank(*p)) ++p;
    const char *start = p;
    while (p != end && !IsBlank(*p)) ++p;
    return {start, static_cast<std::size_t>(p - start)};
}

double Read(std::string_view text, DecimalSeparator sep, ParameterField field,
            ParameterField *failed) {
    if (failed) *failed = field;
    return StrToFloat(text, sep);
}

}  // namespace

BatchParameters ReadParameters(const ParameterTexts &t, DecimalSeparator sep,
                               ParameterField *failed) {
    using F = ParameterField;
    BatchParameters p;
    p.B.EquatorRadius = Read(t.BRadius, sep, F::BRadius, failed);
    p.B.InverseFlattening = Read(t.BInvF, sep, F::BInvF, failed);
    p.A.EquatorRadius = Read(t.ARadius, sep, F::ARadius, failed);
    p.A.InverseFlattening = Read(t.AInvF, sep, F::AInvF, failed);
    p.Shift.dX = Read(t.dX, sep, F::dX, failed);
    p.Shift.dY = Read(t.dY, sep, F::dY, failed);
    p.Shift.dZ = Read(t.dZ, sep, F::dZ, failed);
    return p;
}

void RecordProcessor::AppendResult(double value, std::string &out) const {
    if (full_) {
        out += FormatShortest(value, sep_);
        return;
    }
    char text[FormatFloatMaxSize];
    out.append(text, FormatFloatTo(text, value, sep_));
}

RecordKind RecordProcessor::Process(std::string_view line, std::string &out,
                                    std::string &error) const {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    const char *pos = line.data();
    const char *const end = pos + line.size();
    std::array<std::string_view, 3> fields;
    std::size_t count = 0;
    for (; count < fields.size(); ++count) {
        fields[count] = NextField(pos, end);
        if (fields[count].empty()) break;
        if (count == 0 && fields[0].front() == '#') {
            out += line;
            return RecordKind::PassedThrough;
        }
    }
    if (count == 0) return RecordKind::PassedThrough;  // blank: written back empty

    try {
        if (count < fields.size()) {
            throw Exception(count == 1
                                ? "Expected latitude, longitude and height, found 1 field"
                                : "Expected latitude, longitude and height, found 2 fields");
        }
        TGeodeticPoint point;
        point.Phi = StrToFloat(fields[0], sep_);
        point.Lam = StrToFloat(fields[1], sep_);
        point.Height = StrToFloat(fields[2], sep_);
        const TGeodeticPoint result = TransformPoint(params_.A, params_.B, params_.Shift, point);

        AppendResult(result.Phi, out);
        out += '\t';
        AppendResult(result.Lam, out);
        out += '\t';
        AppendResult(result.Height, out);
    } catch (const Exception &e) {
        // Shortened and escaped: the text goes to a terminal and a log.
        error = ErrorBoxText(MessageForLog(e));
        out += "# ";
        out += error;
        return RecordKind::Failed;
    }

    // Anything after the third field (a point name, a code) rides along.
    for (std::string_view extra = NextField(pos, end); !extra.empty();
         extra = NextField(pos, end)) {
        out += '\t';
        out += extra;
    }
    return RecordKind::Good;
}
