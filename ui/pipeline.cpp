#include "pipeline.h"

namespace {

// Each conversion is its own statement, so the first bad text in reading
// order is the one reported, and `failed` names it.
double Read(std::string_view text, DecimalSeparator sep, ParameterField field,
            ParameterField *failed) {
    if (failed) *failed = field;
    return StrToFloat(text, sep);
}

}  // namespace

void ReadEllipsoids(const ParameterTexts &t, DecimalSeparator sep, ShiftParameters &p,
                    ParameterField *failed) {
    using F = ParameterField;
    p.B.EquatorRadius = Read(t.BRadius, sep, F::BRadius, failed);
    p.B.InverseFlattening = Read(t.BInvF, sep, F::BInvF, failed);
    p.A.EquatorRadius = Read(t.ARadius, sep, F::ARadius, failed);
    p.A.InverseFlattening = Read(t.AInvF, sep, F::AInvF, failed);
}

void ReadShift(const ParameterTexts &t, DecimalSeparator sep, ShiftParameters &p,
               ParameterField *failed) {
    using F = ParameterField;
    p.Shift.dX = Read(t.dX, sep, F::dX, failed);
    p.Shift.dY = Read(t.dY, sep, F::dY, failed);
    p.Shift.dZ = Read(t.dZ, sep, F::dZ, failed);
}

ShiftParameters ReadParameters(const ParameterTexts &texts, DecimalSeparator sep,
                               ParameterField *failed) {
    ShiftParameters p;
    ReadEllipsoids(texts, sep, p, failed);
    ReadShift(texts, sep, p, failed);
    return p;
}

int PointFormat::DecimalsWritten() const {
    if (Decimals >= 0) return Decimals;
    switch (OutAngles) {
    case AngleUnit::ArcSeconds: return 2;
    case AngleUnit::Degrees: return 8;
    case AngleUnit::Dms: return 4;
    }
    return 2;
}

namespace {

// Writes a text straight onto the end of `out`: `write(p)` writes at most
// `bound` bytes from p and returns their end. Cheaper than a copy from a
// buffer of its own, for texts written a million times a run.
template <class Write>
void AppendWritten(std::string &out, std::size_t bound, Write write) {
    const std::size_t start = out.size();
    out.resize(start + bound);
    char *const end = write(out.data() + start);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

double ReadAngle(std::string_view text, const PointFormat &format, AngleAxis axis) {
    switch (format.InAngles) {
    case AngleUnit::ArcSeconds: return StrToFloat(text, format.Sep);
    case AngleUnit::Degrees: return ReadDegrees(text, format.Sep);
    case AngleUnit::Dms: return ReadDms(text, format.Sep, axis);
    }
    return StrToFloat(text, format.Sep);
}

}  // namespace

TGeodeticPoint ReadPoint(const PointTexts &texts, const PointFormat &format) {
    TGeodeticPoint point;
    point.Phi = ReadAngle(texts.Phi, format, AngleAxis::Latitude);
    point.Lam = ReadAngle(texts.Lam, format, AngleAxis::Longitude);
    point.Height = StrToFloat(texts.Height, format.Sep);
    return point;
}

TGeodeticPoint PointPipeline::Shift(const TGeodeticPoint &point) const {
    return ShiftPoint(method_, params_.A, params_.B, params_.Shift, point);
}

void PointWriter::AppendDistance(double meters, std::string &out) const {
    // Millimetres say all a comparison of methods can say, also with --full.
    AppendWritten(out, FormatFixedMaxSize,
                  [&](char *p) { return FormatFixedTo(p, meters, 3, format_.Sep); });
}

void PointWriter::AppendAngle(double arcsec, AngleAxis axis, std::string &out) const {
    switch (format_.OutAngles) {
    case AngleUnit::ArcSeconds: AppendNumber(arcsec, decimals_, out); return;
    case AngleUnit::Degrees:
        if (format_.Full) {
            out += FormatDegreesShortest(arcsec, format_.Sep);
        } else {
            AppendWritten(out, FormatFixedMaxSize, [&](char *p) {
                return FormatDegreesTo(p, arcsec, decimals_, format_.Sep);
            });
        }
        return;
    case AngleUnit::Dms:
        if (format_.Full) {
            AppendWritten(out, FormatDmsShortestMaxSize, [&](char *p) {
                return FormatDmsShortestTo(p, arcsec, axis, format_.Sep);
            });
        } else {
            AppendWritten(out, FormatDmsMaxSize, [&](char *p) {
                return FormatDmsTo(p, arcsec, decimals_, axis, format_.Sep);
            });
        }
        return;
    }
}

void PointWriter::AppendNumber(double value, int decimals, std::string &out) const {
    if (format_.Full) {
        out += FormatShortest(value, format_.Sep);
        return;
    }
    if (decimals == 2) {
        // The window's "0.##", on its own quick path.
        AppendWritten(out, FormatFloatMaxSize,
                      [&](char *p) { return FormatFloatTo(p, value, format_.Sep); });
        return;
    }
    AppendWritten(out, FormatFixedMaxSize,
                  [&](char *p) { return FormatFixedTo(p, value, decimals, format_.Sep); });
}
