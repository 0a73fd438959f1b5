#include "calculate.h"

#include "datumshift.h"

CalculateOutput Calculate(const CalculateInput &in, DecimalSeparator sep)
{
    // Each conversion is its own statement: the first bad text in this order
    // is the one reported.
    TEllipsoid B;
    B.EquatorRadius = StrToFloat(in.Edit7, sep);
    B.InverseFlattening = StrToFloat(in.Edit8, sep);
    TEllipsoid A;
    A.EquatorRadius = StrToFloat(in.Edit19, sep);
    A.InverseFlattening = StrToFloat(in.Edit20, sep);
    TGeodeticPoint point;
    point.Phi = StrToFloat(in.Edit1, sep);
    point.Lam = StrToFloat(in.Edit2, sep);
    point.Height = StrToFloat(in.Edit3, sep);
    TGeocentricShift shift;
    shift.dX = StrToFloat(in.Edit4, sep);
    shift.dY = StrToFloat(in.Edit5, sep);
    shift.dZ = StrToFloat(in.Edit6, sep);

    const TGeodeticPoint result = TransformPoint(A, B, shift, point);

    CalculateOutput out;
    out.Edit21 = FormatFloat(result.Phi, sep);
    out.Edit22 = FormatFloat(result.Lam, sep);
    out.Edit23 = FormatFloat(result.Height, sep);
    return out;
}
