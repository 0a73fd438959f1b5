#include "datumshift.h"

#include <cmath>
#include <limits>

#include "exceptions.h"

namespace {

// Every operation below checks its own result, so the fault reported is the
// first one in evaluation order, exactly as trapping hardware would report
// it, without touching (or depending on) the floating-point status flags.
// A result is only examined when it is not finite, which keeps the common
// path to one well-predicted branch per operation.
//
// IEEE 754 rules applied: an operation with a NaN operand raises nothing
// (quiet NaNs propagate); a NaN from non-NaN operands is an invalid
// operation; an infinity from finite operands is a division by zero when
// dividing by zero and an overflow otherwise; an infinity from an infinite
// operand raises nothing.

[[noreturn, gnu::noinline, gnu::cold]] void RaiseFault(double r, bool divisionByZero)
{
    if (std::isnan(r))
        throw EInvalidOp();
    if (divisionByZero)
        throw EZeroDivide();
    throw EOverflow();
}

inline double Check(double r, double x, double y, bool isDivision = false)
{
    if (!std::isfinite(r)) [[unlikely]] {
        if (std::isnan(x) || std::isnan(y))
            return r;
        if (std::isinf(r) && (std::isinf(x) || std::isinf(y)))
            return r;
        RaiseFault(r, isDivision && y == 0.0);
    }
    return r;
}

inline double Add(double x, double y) { return Check(x + y, x, y); }
inline double Sub(double x, double y) { return Check(x - y, x, y); }
inline double Mul(double x, double y) { return Check(x * y, x, y); }
inline double Div(double x, double y) { return Check(x / y, x, y, true); }

inline double Sqrt(double x)
{
    const double r = std::sqrt(x);
    if (std::isnan(r) && !std::isnan(x)) [[unlikely]]
        throw EInvalidOp();  // a negative argument
    return r;
}

// From 2^53 on, a double carries no fraction of a turn any more; the result
// is defined as a silent NaN rather than whatever the library computes there.
constexpr double TrigLimit = 0x1p53;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

inline double Sin(double x) { return std::fabs(x) < TrigLimit ? std::sin(x) : NaN; }
inline double Cos(double x) { return std::fabs(x) < TrigLimit ? std::cos(x) : NaN; }

} // namespace

// Each statement performs its operations strictly left to right; no statement
// holds two checked operations as arguments of one call, because C++ leaves
// the order of argument evaluation open and the first fault must be the one
// reported.
TGeodeticPoint TransformPoint(const TEllipsoid &A, const TEllipsoid &B,
                              const TGeocentricShift &shift, const TGeodeticPoint &point)
{
    const double a = A.EquatorRadius;
    const double h = point.Height;
    const double dX = shift.dX;
    const double dY = shift.dY;
    const double dZ = shift.dZ;

    // 1. angles in radians
    const double phi = Mul(point.Phi, ArcSecToRad);
    const double lam = Mul(point.Lam, ArcSecToRad);
    // 2. difference of the equator radii
    const double da = Sub(B.EquatorRadius, A.EquatorRadius);
    // 3. difference of the flattenings
    const double fB = Div(1.0, B.InverseFlattening);
    const double df = Sub(fB, Div(1.0, A.InverseFlattening));
    // 4.
    const double sphi = Sin(phi);
    const double cphi = Cos(phi);
    const double slam = Sin(lam);
    const double clam = Cos(lam);
    // 5.
    const double s2 = Mul(sphi, sphi);
    // 6. flattening of A
    const double f = Div(1.0, A.InverseFlattening);
    // 7. first eccentricity squared of A
    const double twoF = Mul(2.0, f);
    const double e2 = Sub(twoF, Mul(f, f));
    // 8.
    const double W = Sub(1.0, Mul(e2, s2));
    // 9. prime-vertical radius of curvature
    const double N = Div(a, Sqrt(W));
    // 10. meridian radius of curvature: one square root of the cube
    const double mNumerator = Mul(Sub(1.0, e2), a);
    const double M = Div(mNumerator, Sqrt(Mul(Mul(W, W), W)));
    // 11. semi-minor axis of A
    const double b = Mul(Sub(1.0, f), a);

    // 12. latitude shift
    double latNumerator = Mul(Mul(-dX, sphi), clam);
    latNumerator = Sub(latNumerator, Mul(Mul(dY, sphi), slam));
    latNumerator = Add(latNumerator, Mul(dZ, cphi));
    latNumerator = Add(latNumerator, Div(Mul(Mul(Mul(Mul(N, e2), sphi), cphi), da), a));
    const double curvatureM = Div(Mul(M, a), b);
    double curvature = Add(curvatureM, Div(Mul(N, b), a));
    curvature = Mul(Mul(Mul(curvature, df), sphi), cphi);
    latNumerator = Add(latNumerator, curvature);
    const double dphi = Div(latNumerator, Add(M, h));

    // 13. longitude shift
    const double lamX = Mul(-dX, slam);
    const double lamNumerator = Add(lamX, Mul(dY, clam));
    const double dlam = Div(lamNumerator, Mul(Add(N, h), cphi));

    // 14. height shift
    double dh = Mul(Mul(dX, cphi), clam);
    dh = Add(dh, Mul(Mul(dY, cphi), slam));
    dh = Add(dh, Mul(dZ, sphi));
    dh = Sub(dh, Div(Mul(da, a), N));
    dh = Add(dh, Div(Mul(Mul(Mul(df, N), s2), b), a));

    // 15. shifted position
    const double phiB = Add(phi, dphi);
    const double lamB = Add(lam, dlam);
    const double hB = Add(h, dh);

    // 16. angles back in arc-seconds
    TGeodeticPoint result;
    result.Phi = Mul(phiB, RadToArcSec);
    result.Lam = Mul(lamB, RadToArcSec);
    result.Height = hB;
    return result;
}
