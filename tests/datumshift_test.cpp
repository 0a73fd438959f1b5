/*
 * Checks TransformPoint on plain numbers, from exact bit patterns through simple geometry to the
 * exceptions it throws. A call takes the ellipsoid to convert from, the one to convert to, the
 * shift and the point, with angles in arc-seconds. Two kinds of bad result are kept apart: NaN,
 * from NaN input or angles too large for the sine, passes through silently, while a division by
 * zero, an overflow or an invalid operation surfaces as an exception. FaultOf turns those
 * exceptions into values that the tests can compare.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "datumshift.h"
#include "exceptions.h"

namespace {

const TEllipsoid International1924{6378388, 297};
const TEllipsoid Wgs1984Rounded{6378137, 298};

// The constants are pi/648000 and its inverse, about 4.848e-6 and 206264.8. A change in the last
// bit of either would carry into the angles, so they are pinned separately from the results.
TEST(TransformPoint, ConversionConstantsHaveTheirBitPatterns) {
    EXPECT_EQ(std::bit_cast<uint64_t>(ArcSecToRad), 0x3ED455A5B2FF8F9DULL);
    EXPECT_EQ(std::bit_cast<uint64_t>(RadToArcSec), 0x41092DC67331AD7BULL);
}

// Results pinned to the bit (values from tests/tools/molodensky_reference.py,
// a separate transcription of the formulas): any change in operation order,
// contraction into fused multiply-adds or extra precision shows up here.
TEST(TransformPoint, KnownResultsToTheBit) {
    struct Case {
        TGeodeticPoint point;
        TGeocentricShift shift;
        uint64_t phi, lam, height;  // bit patterns of the expected result
    };
    // clang-format off
    const Case cases[] = {
        {{0, 0, 0},          {0, 0, 0},          0x0000000000000000ULL, 0x0000000000000000ULL, 0x406F600000000000ULL},
        {{0, 0, 0},          {-87, -98, -121},   0xC00F83DF3A1C6DDEULL, 0xC0095A61AC04B1FCULL, 0x4064800000000000ULL},
        {{187200, 18000, 0}, {-87, -98, -121},   0x4106D9EDCFCC396DULL, 0x40D192D1EF3A32DAULL, 0x4049E85C26B10935ULL},
    };
    // clang-format on
    for (const Case &c : cases) {
        const TGeodeticPoint r =
            TransformPoint(International1924, Wgs1984Rounded, c.shift, c.point);
        // Comparing bits is stricter than comparing doubles: it also tells 0 from -0. The message
        // prints the decimal value, since a bit pattern alone says little about how far off a
        // result is.
        EXPECT_EQ(std::bit_cast<uint64_t>(r.Phi), c.phi)
            << "phi at " << c.point.Phi << "," << c.point.Lam << " is " << r.Phi;
        EXPECT_EQ(std::bit_cast<uint64_t>(r.Lam), c.lam)
            << "lam at " << c.point.Phi << "," << c.point.Lam << " is " << r.Lam;
        EXPECT_EQ(std::bit_cast<uint64_t>(r.Height), c.height)
            << "height at " << c.point.Phi << "," << c.point.Lam << " is " << r.Height;
    }
}

// At the origin each axis of the shift acts on one coordinate alone. X points straight up, so dX =
// 100 adds 100 to the height. Y points east: 100 / 6378137 radians is 3.23 arc-seconds. Z points
// north, where the radius of curvature is smaller, about 6335402.5, which gives the slightly
// larger 3.26.
TEST(TransformPoint, IdenticalEllipsoidsMoveOnlyByTheShift) {
    const TGeodeticPoint origin{0, 0, 0};
    const TGeodeticPoint x = TransformPoint(Wgs1984Rounded, Wgs1984Rounded, {100, 0, 0}, origin);
    EXPECT_DOUBLE_EQ(x.Height, 100);
    EXPECT_EQ(x.Phi, 0);
    EXPECT_EQ(x.Lam, 0);
    const TGeodeticPoint y = TransformPoint(Wgs1984Rounded, Wgs1984Rounded, {0, 100, 0}, origin);
    EXPECT_NEAR(y.Lam, 3.23, 0.005);
    const TGeodeticPoint z = TransformPoint(Wgs1984Rounded, Wgs1984Rounded, {0, 0, 100}, origin);
    EXPECT_NEAR(z.Phi, 3.26, 0.005);
    // No shift: the position comes back unchanged.
    const TGeodeticPoint p{187200.25, -18000.5, 1234.5};
    const TGeodeticPoint same = TransformPoint(Wgs1984Rounded, Wgs1984Rounded, {0, 0, 0}, p);
    // The angles are allowed a tiny rounding error; the height must come back exactly.
    EXPECT_NEAR(same.Phi, p.Phi, 1e-9);
    EXPECT_NEAR(same.Lam, p.Lam, 1e-9);
    EXPECT_EQ(same.Height, p.Height);
}

// 324000 arc-seconds are 90 degrees. The cosine of the nearest double to a right angle is about
// 6e-17, not 0, so the division for the longitude gives a huge finite number instead of a division
// by zero.
TEST(TransformPoint, PoleGivesHugeLongitudeWithoutFault) {
    for (double phi : {324000.0, -324000.0}) {
        const TGeodeticPoint r =
            TransformPoint(International1924, Wgs1984Rounded, {-87, -98, -121}, {phi, 0, 0});
        EXPECT_GT(std::fabs(r.Lam), 1e15) << "phi " << phi;
        EXPECT_TRUE(std::isfinite(r.Lam));
    }
}

TEST(TransformPoint, HugeAnglesGiveNaNSilently) {
    // 2^53 radians in arc-seconds, rounded up so the product reaches 2^53.
    const double huge = 0x1p53 * RadToArcSec * (1 + 1e-15);
    // One huge angle, in either coordinate and of either sign, must turn all three results into
    // NaN, not just its own.
    for (const TGeodeticPoint p : {TGeodeticPoint{huge, 0, 0}, TGeodeticPoint{0, -huge, 0}}) {
        const TGeodeticPoint r =
            TransformPoint(International1924, Wgs1984Rounded, {-87, -98, -121}, p);
        EXPECT_TRUE(std::isnan(r.Phi));
        EXPECT_TRUE(std::isnan(r.Lam));
        EXPECT_TRUE(std::isnan(r.Height));
    }
    // NaN from the sine must not turn into a fault later, even where a
    // division by zero follows (Height = -N at the equator).
    const TGeodeticPoint r =
        TransformPoint(Wgs1984Rounded, Wgs1984Rounded, {0, 0, 0}, {0, huge, -6378137});
    EXPECT_TRUE(std::isnan(r.Lam));
}

enum class Fault { ZeroDivide, Overflow, InvalidOp };

// Exceptions other than these three escape and fail the test. When nothing is thrown, ADD_FAILURE
// has already marked the test as failed, so the value returned after it is only a filler, even
// where InvalidOp is expected.
Fault FaultOf(const TEllipsoid &A, const TEllipsoid &B, const TGeocentricShift &s,
              const TGeodeticPoint &p) {
    try {
        TransformPoint(A, B, s, p);
    } catch (const EZeroDivide &) {
        return Fault::ZeroDivide;
    } catch (const EOverflow &) {
        return Fault::Overflow;
    } catch (const EInvalidOp &) {
        return Fault::InvalidOp;
    }
    ADD_FAILURE() << "no fault";
    return Fault::InvalidOp;
}

// Each row reaches one fault by a chosen value. Inverse flattening 1 makes e2 = 1, so W is 0 where
// the sine is 1. Height = -N makes the divisor of the longitude 0: dY = 1 then gives a division by
// zero, dY = 0 gives 0/0, an invalid operation; Height = -M does the same to the latitude with dZ.
// An inverse flattening of 1e-200 gives a flattening of 1e200, whose square is beyond double.
TEST(TransformPoint, Faults) {
    // Fits in a double alone, but two of them add up to 2e308, above the largest double of about
    // 1.8e308.
    const double big = 1e308;
    // Height of -M at the equator for the 6378137/298 ellipsoid.
    const double f = 1.0 / 298;
    const double e2 = 2 * f - f * f;
    // Must equal the computed M to the last bit, or M + Height would not be exactly 0 and no fault
    // would follow. That is why the formula is written out, with W = 1 at the equator, instead of
    // a rounded decimal.
    const double minusM = -((1 - e2) * 6378137 / std::sqrt(1.0 * 1.0 * 1.0));
    struct Case {
        const char *what;
        TEllipsoid A, B;
        TGeocentricShift shift;
        TGeodeticPoint point;
        Fault expected;
    };
    // clang-format off
    const Case cases[] = {
        {"B inverse flattening 0",      {6378388, 297}, {6378137, 0},   {0, 0, 0},  {0, 0, 0},            Fault::ZeroDivide},
        {"A inverse flattening 0",      {6378388, 0},   {6378137, 298}, {0, 0, 0},  {0, 0, 0},            Fault::ZeroDivide},
        {"W = 0 at the pole",           {6378388, 1},   {6378137, 298}, {0, 0, 0},  {324000.0 * 1, 0, 0}, Fault::ZeroDivide},
        {"Height = -N, dY != 0",        {6378137, 298}, {6378137, 298}, {0, 1, 0},  {0, 0, -6378137},     Fault::ZeroDivide},
        {"Height = -N, 0/0",            {6378137, 298}, {6378137, 298}, {0, 0, 0},  {0, 0, -6378137},     Fault::InvalidOp},
        {"Height = -M, 0/0",            {6378137, 298}, {6378137, 298}, {0, 0, 0},  {0, 0, minusM},       Fault::InvalidOp},
        {"Height = -M, dZ != 0",        {6378137, 298}, {6378137, 298}, {0, 0, 1},  {0, 0, minusM},       Fault::ZeroDivide},
        {"radius beyond range",         {6378388, 297}, {-big, 298},    {0, 0, 0},  {0, 0, 0},            Fault::Overflow},
        {"tiny inverse flattening",     {6378388, 1e-200}, {6378137, 298}, {0, 0, 0}, {0, 0, 0},          Fault::Overflow},
        {"shift sum beyond range",      {6378137, 298}, {6378137, 298}, {big, big, 0}, {0, 0, big},       Fault::Overflow},
        {"zero radius: 0/0",            {0, 297},       {6378137, 298}, {0, 0, 0},  {0, 0, 0},            Fault::InvalidOp},
    };
    // clang-format on
    for (const Case &c : cases)
        EXPECT_EQ(FaultOf(c.A, c.B, c.shift, c.point), c.expected) << c.what;
}

TEST(TransformPoint, FirstFaultInEvaluationOrderIsReported) {
    // An inverse flattening of 1 makes M = 0 and b = 0, so the curvature term
    // M*a/b of the latitude numerator is 0/0. With an opposite dX and dZ the
    // running sum of the numerator overflows before that term is reached.
    const double big = 1.7e308;
    const TEllipsoid sphereLike{6378137, 1};
    // At 162000 arc-seconds, 45 degrees, dX and dZ each contribute 1.7e308 * 0.707, about 1.2e308,
    // with the same sign. Each fits, their sum of 2.4e308 does not. Without a shift, in the next
    // check, the sum stays finite and the 0/0 is reached.
    EXPECT_EQ(FaultOf(sphereLike, Wgs1984Rounded, {-big, 0, big}, {162000, 0, 0}), Fault::Overflow);
    EXPECT_EQ(FaultOf(sphereLike, Wgs1984Rounded, {0, 0, 0}, {162000, 0, 0}), Fault::InvalidOp);
}

// An exception here would fail the test too, so this also checks that NaN input is not reported as
// an invalid operation.
TEST(TransformPoint, NaNInputsFlowThroughSilently) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const TGeodeticPoint r =
        TransformPoint(International1924, Wgs1984Rounded, {nan, 0, 0}, {0, 0, 0});
    EXPECT_TRUE(std::isnan(r.Height));
}

}  // namespace
