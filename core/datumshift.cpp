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

// The reference arithmetic: every operation examines its own result and
// throws the fault it raised.
struct CheckedArithmetic {
    static double Add(double x, double y) { return Check(x + y, x, y); }
    static double Sub(double x, double y) { return Check(x - y, x, y); }
    static double Mul(double x, double y) { return Check(x * y, x, y); }
    static double Div(double x, double y) { return Check(x / y, x, y, true); }
    static double Sqrt(double x)
    {
        const double r = std::sqrt(x);
        if (std::isnan(r) && !std::isnan(x)) [[unlikely]]
            throw EInvalidOp();  // a negative argument
        return r;
    }
};

// The same operations without checks, except that a division by zero or by a
// non-finite value is noted. A fault makes its result an infinity or a NaN,
// and every later operation keeps it non-finite (NaN never turns finite; an
// infinity only by being a divisor). Every intermediate result feeds the
// three outputs. So when no division was noted and all outputs are finite,
// no operation faulted and the result is exactly the checked one.
struct PlainArithmetic {
    bool suspect = false;
    static double Add(double x, double y) { return x + y; }
    static double Sub(double x, double y) { return x - y; }
    static double Mul(double x, double y) { return x * y; }
    double Div(double x, double y)
    {
        if (!(std::isfinite(y) && y != 0.0)) [[unlikely]]
            suspect = true;
        return x / y;
    }
    static double Sqrt(double x) { return std::sqrt(x); }
};

// From 2^53 on, a double carries no fraction of a turn any more; the result
// is defined as a silent NaN rather than whatever the library computes there.
constexpr double TrigLimit = 0x1p53;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// sin and cos of one angle. glibc's sincos gives the same bits as its sin and
// cos (checked on 60 million arguments) at a little more than the cost of one.
inline void SinCos(double x, double &sine, double &cosine)
{
    if (std::fabs(x) < TrigLimit) {
        ::sincos(x, &sine, &cosine);
    } else {
        sine = NaN;
        cosine = NaN;
    }
}

// Each statement performs its operations strictly left to right; no statement
// holds two arithmetic operations as arguments of one call, because C++ leaves
// the order of argument evaluation open and the first fault must be the one
// reported.
template <class Arithmetic>
TGeodeticPoint Shift(Arithmetic &ops, const TEllipsoid &A, const TEllipsoid &B,
                     const TGeocentricShift &shift, const TGeodeticPoint &point)
{
    const double a = A.EquatorRadius;
    const double h = point.Height;
    const double dX = shift.dX;
    const double dY = shift.dY;
    const double dZ = shift.dZ;

    // 1. angles in radians
    const double phi = ops.Mul(point.Phi, ArcSecToRad);
    const double lam = ops.Mul(point.Lam, ArcSecToRad);
    // 2. difference of the equator radii
    const double da = ops.Sub(B.EquatorRadius, A.EquatorRadius);
    // 3. difference of the flattenings
    const double fB = ops.Div(1.0, B.InverseFlattening);
    const double df = ops.Sub(fB, ops.Div(1.0, A.InverseFlattening));
    // 4.
    double sphi, cphi, slam, clam;
    SinCos(phi, sphi, cphi);
    SinCos(lam, slam, clam);
    // 5.
    const double s2 = ops.Mul(sphi, sphi);
    // 6. flattening of A
    const double f = ops.Div(1.0, A.InverseFlattening);
    // 7. first eccentricity squared of A
    const double twoF = ops.Mul(2.0, f);
    const double e2 = ops.Sub(twoF, ops.Mul(f, f));
    // 8.
    const double W = ops.Sub(1.0, ops.Mul(e2, s2));
    // 9. prime-vertical radius of curvature
    const double N = ops.Div(a, ops.Sqrt(W));
    // 10. meridian radius of curvature: one square root of the cube
    const double mNumerator = ops.Mul(ops.Sub(1.0, e2), a);
    const double M = ops.Div(mNumerator, ops.Sqrt(ops.Mul(ops.Mul(W, W), W)));
    // 11. semi-minor axis of A
    const double b = ops.Mul(ops.Sub(1.0, f), a);

    // 12. latitude shift
    double latNumerator = ops.Mul(ops.Mul(-dX, sphi), clam);
    latNumerator = ops.Sub(latNumerator, ops.Mul(ops.Mul(dY, sphi), slam));
    latNumerator = ops.Add(latNumerator, ops.Mul(dZ, cphi));
    latNumerator = ops.Add(latNumerator, ops.Div(ops.Mul(ops.Mul(ops.Mul(ops.Mul(N, e2), sphi), cphi), da), a));
    const double curvatureM = ops.Div(ops.Mul(M, a), b);
    double curvature = ops.Add(curvatureM, ops.Div(ops.Mul(N, b), a));
    curvature = ops.Mul(ops.Mul(ops.Mul(curvature, df), sphi), cphi);
    latNumerator = ops.Add(latNumerator, curvature);
    const double dphi = ops.Div(latNumerator, ops.Add(M, h));

    // 13. longitude shift
    const double lamX = ops.Mul(-dX, slam);
    const double lamNumerator = ops.Add(lamX, ops.Mul(dY, clam));
    const double dlam = ops.Div(lamNumerator, ops.Mul(ops.Add(N, h), cphi));

    // 14. height shift
    double dh = ops.Mul(ops.Mul(dX, cphi), clam);
    dh = ops.Add(dh, ops.Mul(ops.Mul(dY, cphi), slam));
    dh = ops.Add(dh, ops.Mul(dZ, sphi));
    dh = ops.Sub(dh, ops.Div(ops.Mul(da, a), N));
    dh = ops.Add(dh, ops.Div(ops.Mul(ops.Mul(ops.Mul(df, N), s2), b), a));

    // 15. shifted position
    const double phiB = ops.Add(phi, dphi);
    const double lamB = ops.Add(lam, dlam);
    const double hB = ops.Add(h, dh);

    // 16. angles back in arc-seconds
    TGeodeticPoint result;
    result.Phi = ops.Mul(phiB, RadToArcSec);
    result.Lam = ops.Mul(lamB, RadToArcSec);
    result.Height = hB;
    return result;
}

} // namespace

TGeodeticPoint TransformPoint(const TEllipsoid &A, const TEllipsoid &B,
                              const TGeocentricShift &shift, const TGeodeticPoint &point)
{
    PlainArithmetic plain;
    const TGeodeticPoint r = Shift(plain, A, B, shift, point);
    if (!plain.suspect && std::isfinite(r.Phi) && std::isfinite(r.Lam) && std::isfinite(r.Height))
        return r;
    // Something was not finite: go again with every operation checked, which
    // reports the first fault, or gives the same (NaN) result when none was.
    CheckedArithmetic checked;
    return Shift(checked, A, B, shift, point);
}
