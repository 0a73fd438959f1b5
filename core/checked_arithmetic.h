#pragma once
// Internal to the core: arithmetic that reports the first floating-point
// fault in evaluation order as EZeroDivide, EOverflow or EInvalidOp, shared by
// every shift method so that all of them fail in the same way.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "exceptions.h"

namespace fault_checked {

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

// Where the squares of x and y can neither overflow nor lose the smaller one
// to underflow, the square root of their sum is within an ulp of hypot and a
// fraction of its cost; elsewhere hypot's own scaling is needed.
inline bool SquaresAreSafe(double x, double y) {
    const double ax = std::fabs(x), ay = std::fabs(y);
    return ax < 0x1p500 && ay < 0x1p500 &&
           (ax > 0x1p-500 || ay > 0x1p-500 || (x == 0.0 && y == 0.0));
}

// The real cube root, within a few ulps: the classic libm method (as in
// glibc's dbl-64 s_cbrt.c: a degree-6 polynomial start for the mantissa in
// [0.5, 1), one Halley step, the exponent's third taken apart), with the
// mantissa and exponent read off the bits rather than by frexp and ldexp
// calls. The same bits as that library's cbrt, at about half its cost, and
// the same on every platform, whatever its libm. Zero, subnormal, infinite
// and NaN arguments, rare here, go to std::cbrt.
inline double CubeRoot(double x) {
    constexpr double kCbrt2 = 1.2599210498948731648;     // 2^(1/3)
    constexpr double kSqrCbrt2 = 1.5874010519681994748;  // 2^(2/3)
    constexpr double kFactor[5] = {1.0 / kSqrCbrt2, 1.0 / kCbrt2, 1.0, kCbrt2, kSqrCbrt2};
    constexpr std::uint64_t kMantissa = (std::uint64_t{1} << 52) - 1;
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    if (biased == 0 || biased == 0x7ff) [[unlikely]]
        return std::cbrt(x);
    // |x| = xm 2^xe with xm in [0.5, 1)
    const int xe = biased - 1022;
    const double xm = std::bit_cast<double>((bits & kMantissa) | (std::uint64_t{1022} << 52));
    const double u =
        0.354895765043919860 +
        (1.50819193781584896 +
         (-2.11499494167371287 +
          (2.44693122563534430 +
           (-1.83469277483613086 + (0.784932344976639262 - 0.145263899385486377 * xm) * xm) * xm) *
              xm) *
             xm) *
            xm;
    const double t2 = u * u * u;
    // xe % 3 and xe / 3 truncate towards zero, for negative exponents too.
    const double ym = u * (t2 + 2.0 * xm) / (2.0 * t2 + xm) * kFactor[2 + xe % 3];
    // 2^(xe/3) is a normal number for every normal x: the product is exact.
    const double scale = std::bit_cast<double>(static_cast<std::uint64_t>(1023 + xe / 3) << 52);
    const double root = ym * scale;
    return x > 0.0 ? root : -root;
}

[[noreturn, gnu::noinline, gnu::cold]] inline void RaiseFault(double r, bool divisionByZero) {
    if (std::isnan(r)) throw EInvalidOp();
    if (divisionByZero) throw EZeroDivide();
    throw EOverflow();
}

inline double Check(double r, double x, double y, bool isDivision = false) {
    if (!std::isfinite(r)) [[unlikely]] {
        if (std::isnan(x) || std::isnan(y)) return r;
        if (std::isinf(r) && (std::isinf(x) || std::isinf(y))) return r;
        RaiseFault(r, isDivision && y == 0.0);
    }
    return r;
}

// The reference arithmetic: every operation examines its own result and
// throws the fault it raised.
//
// The library functions are classified by the same rules as the operators:
// hypot of finite arguments can only overflow; atan2 and cbrt of finite
// arguments are always finite and never fault (atan2(0, 0) is 0, as IEEE 754
// defines it); sqrt of a negative number is an invalid operation. sin and cos
// go through SinCos below, whose range limit makes them silent.
struct CheckedArithmetic {
    static double Add(double x, double y) { return Check(x + y, x, y); }
    static double Sub(double x, double y) { return Check(x - y, x, y); }
    static double Mul(double x, double y) { return Check(x * y, x, y); }
    static double Div(double x, double y) { return Check(x / y, x, y, true); }
    static double Sqrt(double x) {
        const double r = std::sqrt(x);
        if (std::isnan(r) && !std::isnan(x)) [[unlikely]]
            throw EInvalidOp();  // a negative argument
        return r;
    }
    static double Hypot(double x, double y) {
        if (SquaresAreSafe(x, y)) return std::sqrt(x * x + y * y);
        return Check(std::hypot(x, y), x, y);
    }
    static double Hypot(double x, double y, double z) {
        const double r = std::hypot(x, y, z);
        // Check looks at two operands; an infinite or NaN third one is the
        // same as an infinite or NaN second one for the rules above.
        return Check(r, x, std::isfinite(y) ? z : y);
    }
    static double Atan2(double y, double x) { return Check(std::atan2(y, x), y, x); }
    static double Cbrt(double x) { return CubeRoot(x); }
};

// The same operations without checks, except that a division by zero or by a
// non-finite value is noted, and so is an infinite argument of atan2 (which
// can turn it into a finite angle). A fault makes its result an infinity or
// a NaN, and every later operation keeps it non-finite (NaN never turns
// finite; an infinity only by being a divisor or an argument of atan2). A
// computation that uses it must have every intermediate result feed its
// outputs, and may branch on a value only where a NaN or an infinity keeps
// the outputs non-finite on the branch taken. Then, when nothing was noted
// and all outputs are finite, no operation faulted and the result is
// exactly the checked one.
struct PlainArithmetic {
    bool suspect = false;
    static double Add(double x, double y) { return x + y; }
    static double Sub(double x, double y) { return x - y; }
    static double Mul(double x, double y) { return x * y; }
    double Div(double x, double y) {
        if (!(std::isfinite(y) && y != 0.0)) [[unlikely]]
            suspect = true;
        return x / y;
    }
    static double Sqrt(double x) { return std::sqrt(x); }
    static double Hypot(double x, double y) {
        return SquaresAreSafe(x, y) ? std::sqrt(x * x + y * y) : std::hypot(x, y);
    }
    double Atan2(double y, double x) {
        if (std::isinf(y) || std::isinf(x)) [[unlikely]]
            suspect = true;
        return std::atan2(y, x);
    }
    static double Cbrt(double x) { return CubeRoot(x); }
};

// From 2^53 on, a double carries no fraction of a turn any more; the result
// is defined as a silent NaN rather than whatever the library computes there.
constexpr double TrigLimit = 0x1p53;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// sin and cos of one angle. glibc's sincos gives the same bits as its sin and
// cos (checked on 60 million arguments) at a little more than the cost of one.
inline void SinCos(double x, double &sine, double &cosine) {
    if (std::fabs(x) < TrigLimit) {
        ::sincos(x, &sine, &cosine);
    } else {
        sine = NaN;
        cosine = NaN;
    }
}

}  // namespace fault_checked
