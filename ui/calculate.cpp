#include "calculate.h"

#include "pipeline.h"

CalculateOutput Calculate(const CalculateInput &in, DecimalSeparator sep) {
    // The window's reading order: both ellipsoids, the point, then the shift.
    ParameterTexts texts;
    texts.BRadius = in.Edit7;
    texts.BInvF = in.Edit8;
    texts.ARadius = in.Edit19;
    texts.AInvF = in.Edit20;
    texts.dX = in.Edit4;
    texts.dY = in.Edit5;
    texts.dZ = in.Edit6;
    ShiftParameters params;
    ReadEllipsoids(texts, sep, params);
    const PointFormat format{sep};
    const TGeodeticPoint point = ReadPoint({in.Edit1, in.Edit2, in.Edit3}, format);
    ReadShift(texts, sep, params);

    const PointPipeline pipeline(params, format);
    const TGeodeticPoint result = pipeline.Shift(point);

    CalculateOutput out;
    pipeline.AppendLatitude(result.Phi, out.Edit21);
    pipeline.AppendLongitude(result.Lam, out.Edit22);
    pipeline.AppendHeight(result.Height, out.Edit23);
    return out;
}
