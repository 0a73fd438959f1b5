// Dispatch between the shift methods, the reverse direction and the distance
// between two results. The reversal is the one the EPSG dataset defines for
// methods 9603, 9604 and 9605 (IOGP Publication 373-7-2, 2.4.4): the same
// formulas with the ellipsoids exchanged and the translation negated.

#include <utility>

#include "checked_arithmetic.h"
#include "methods.h"

using namespace fault_checked;

TGeodeticPoint ShiftPoint(ShiftMethod method, const TEllipsoid &A, const TEllipsoid &B,
                          const TGeocentricShift &shift, const TGeodeticPoint &point) {
    switch (method) {
    case ShiftMethod::Abridged: return TransformPointAbridged(A, B, shift, point);
    case ShiftMethod::Geocentric: return TransformPointGeocentric(A, B, shift, point);
    case ShiftMethod::Standard: break;
    }
    return TransformPoint(A, B, shift, point);
}

void ReverseDirection(TEllipsoid &A, TEllipsoid &B, TGeocentricShift &shift) {
    std::swap(A, B);
    shift.dX = -shift.dX;
    shift.dY = -shift.dY;
    shift.dZ = -shift.dZ;
}

double CartesianDistance(const TEllipsoid &B, const TGeodeticPoint &result,
                         const TGeodeticPoint &exact) {
    using ops = CheckedArithmetic;
    const TCartesian r = GeodeticToCartesian(B, result);
    const TCartesian e = GeodeticToCartesian(B, exact);
    const double dX = ops::Sub(r.X, e.X);
    const double dY = ops::Sub(r.Y, e.Y);
    const double dZ = ops::Sub(r.Z, e.Z);
    return ops::Hypot(dX, dY, dZ);
}
