#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "checked_arithmetic.h"
#include "exceptions.h"
#include "fault_of.h"
#include "methods.h"

namespace {

const TEllipsoid International1924{6378388, 297};
const TEllipsoid Wgs84{6378137, 298.257223563};
const TGeocentricShift Ed50ToWgs84{-87, -98, -121};
const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();
const double big = 1.7e308;  // two of them overflow

const ShiftMethod allMethods[] = {ShiftMethod::Standard, ShiftMethod::Abridged,
                                  ShiftMethod::Geocentric};

const char *Name(ShiftMethod m) {
    if (m == ShiftMethod::Standard) return "standard";
    return m == ShiftMethod::Abridged ? "abridged" : "geocentric";
}

// The worked example of EPSG Guidance Note 7-2 for both Molodensky methods:
// WGS 84 to ED50 (International 1924), dX 84.87, dY 96.49, dZ 116.95, from
// 53d48'33.82"N 2d07'46.38"E 73.0 m. Published results, to their last digit:
//   standard 53d48'36.565"N 2d07'51.477"E 28.02 m
//   abridged 53d48'36.563"N 2d07'51.477"E 28.09 m
// The exact geocentric translation lies within millimetres of the first.
TEST(ShiftPoint, EpsgWorkedExample) {
    const TGeocentricShift shift{84.87, 96.49, 116.95};
    const TGeodeticPoint p{53 * 3600 + 48 * 60 + 33.82, 2 * 3600 + 7 * 60 + 46.38, 73.0};
    struct Case {
        ShiftMethod method;
        double phiSeconds, lamSeconds, height;  // the printed seconds of arc
        double distanceToExact;                 // meters, on ED50
    };
    const Case cases[] = {
        {ShiftMethod::Standard, 36.565, 51.477, 28.02, 0.01},
        {ShiftMethod::Abridged, 36.563, 51.477, 28.09, 0.15},
    };
    const TGeodeticPoint exact =
        ShiftPoint(ShiftMethod::Geocentric, Wgs84, International1924, shift, p);
    for (const Case &c : cases) {
        const TGeodeticPoint r = ShiftPoint(c.method, Wgs84, International1924, shift, p);
        EXPECT_NEAR(r.Phi - (53 * 3600 + 48 * 60), c.phiSeconds, 0.0005) << Name(c.method);
        EXPECT_NEAR(r.Lam - (2 * 3600 + 7 * 60), c.lamSeconds, 0.0005) << Name(c.method);
        EXPECT_NEAR(r.Height, c.height, 0.005) << Name(c.method);
        EXPECT_LT(CartesianDistance(International1924, r, exact), c.distanceToExact)
            << Name(c.method);
    }
}

TEST(ShiftPoint, StandardIsTransformPointToTheBit) {
    const TGeodeticPoint points[] = {
        {187200, 18000, 0}, {-300000.5, 600000.25, 8000}, {0, 0, -6000}};
    for (const TGeodeticPoint &p : points) {
        const TGeodeticPoint a =
            ShiftPoint(ShiftMethod::Standard, International1924, Wgs84, Ed50ToWgs84, p);
        const TGeodeticPoint b = TransformPoint(International1924, Wgs84, Ed50ToWgs84, p);
        EXPECT_EQ(std::bit_cast<uint64_t>(a.Phi), std::bit_cast<uint64_t>(b.Phi)) << p.Phi;
        EXPECT_EQ(std::bit_cast<uint64_t>(a.Lam), std::bit_cast<uint64_t>(b.Lam)) << p.Phi;
        EXPECT_EQ(std::bit_cast<uint64_t>(a.Height), std::bit_cast<uint64_t>(b.Height)) << p.Phi;
    }
}

TEST(ReverseDirection, ExchangesEllipsoidsAndNegatesTheShift) {
    TEllipsoid A = International1924, B = Wgs84;
    TGeocentricShift s = Ed50ToWgs84;
    ReverseDirection(A, B, s);
    EXPECT_EQ(A.EquatorRadius, Wgs84.EquatorRadius);
    EXPECT_EQ(A.InverseFlattening, Wgs84.InverseFlattening);
    EXPECT_EQ(B.EquatorRadius, International1924.EquatorRadius);
    EXPECT_EQ(B.InverseFlattening, International1924.InverseFlattening);
    EXPECT_EQ(s.dX, 87);
    EXPECT_EQ(s.dY, 98);
    EXPECT_EQ(s.dZ, 121);
}

// The geocentric translation is exactly invertible, so there and back must
// return to the start to the precision of the coordinates, at any height;
// the Molodensky methods are approximations whose round trip stays within
// a centimetre or two at terrestrial heights.
TEST(ReverseDirection, RoundTrip) {
    struct Case {
        ShiftMethod method;
        TGeodeticPoint point;
        double tolerance;  // meters, as the distance on ellipsoid A
    };
    // clang-format off
    const Case cases[] = {
        {ShiftMethod::Geocentric, {193713.82, 7666.38, 73.0},        1e-8},
        {ShiftMethod::Geocentric, {-323999.0, 647999.0, -10000},     1e-8},
        {ShiftMethod::Geocentric, {1.5, -0.25, 36e6},                5e-8},
        {ShiftMethod::Geocentric, {100000, 1200000, 1e7},            5e-8},
        {ShiftMethod::Standard,   {193713.82, 7666.38, 73.0},        0.02},
        {ShiftMethod::Abridged,   {193713.82, 7666.38, 73.0},        0.02},
    };
    // clang-format on
    for (const Case &c : cases) {
        TEllipsoid A = International1924, B = Wgs84;
        TGeocentricShift s = Ed50ToWgs84;
        const TGeodeticPoint there = ShiftPoint(c.method, A, B, s, c.point);
        ReverseDirection(A, B, s);
        const TGeodeticPoint back = ShiftPoint(c.method, A, B, s, there);
        EXPECT_LT(CartesianDistance(International1924, back, c.point), c.tolerance)
            << Name(c.method) << " at " << c.point.Phi << " " << c.point.Lam << " "
            << c.point.Height;
        EXPECT_NEAR(back.Lam, c.point.Lam, 1) << "the longitude keeps its turn";
    }
}

// The conversions both ways on ellipsoids of every kind the formulas allow:
// there and back lands on the start.
TEST(CartesianToGeodetic, InvertsGeodeticToCartesian) {
    struct Case {
        const char *what;
        TEllipsoid E;
        TGeodeticPoint point;
    };
    // clang-format off
    const Case cases[] = {
        {"earth, surface",        Wgs84,               {193713.82, 7666.38, 73.0}},
        {"earth, deep",           Wgs84,               {-200000, -600000, -10000}},
        {"earth, geostationary",  Wgs84,               {3600, 300000, 35786e3}},
        {"earth, near the pole",  Wgs84,               {323999.9999, 5000, 100}},
        {"earth, on the equator", Wgs84,               {0, -100000, 20}},
        {"sphere",                {6371000, inf},      {100000, 200000, 500}},
        {"prolate",               {6378137, -298},     {100000, 200000, 500}},
        {"prolate, near the axis",{6378137, -298},     {323999.9, 0, 500}},
        {"very flat",             {6378137, 1.5},      {100000, 200000, 500}},
    };
    // clang-format on
    for (const Case &c : cases) {
        const TCartesian xyz = GeodeticToCartesian(c.E, c.point);
        const TGeodeticPoint back = CartesianToGeodetic(c.E, xyz);
        const double r = std::hypot(xyz.X, xyz.Y, xyz.Z);
        EXPECT_NEAR(back.Phi, c.point.Phi, 4e-16 * RadToArcSec) << c.what;
        EXPECT_NEAR(back.Lam, c.point.Lam, 4e-16 * RadToArcSec) << c.what;
        EXPECT_NEAR(back.Height, c.point.Height, 8e-16 * r) << c.what;
    }
}

// There and back at random places and heights, deep inside the earth, at
// its surface, a few thousand kilometres up and far out, on the ellipsoids
// of the registry's extremes: each way lands on the start to the rounding
// of the coordinates.
TEST(CartesianToGeodetic, InvertsAtEveryHeight) {
    const TEllipsoid ellipsoids[] = {
        Wgs84, International1924, {6377397.155, 299.1528128}, {6378160, 298.25}};
    // Height ranges (meters).
    const double ranges[][2] = {{-3.3e6, -3.1e6}, {-1e4, 1e4}, {6.2e6, 6.5e6}, {1e7, 4e7}};
    // 8e-16 radians (5 nm on the ground), or two units in the last place of the arc-seconds
    // where those are coarser.
    const auto angleTolerance = [](double arcsec) {
        const double ulp = std::nextafter(std::fabs(arcsec), INFINITY) - std::fabs(arcsec);
        return std::max(8e-16 * RadToArcSec, 2 * ulp);
    };
    std::mt19937_64 random(20261218);
    const auto uniform = [&](double lo, double hi) {
        return lo + (hi - lo) * (static_cast<double>(random() >> 11) * 0x1p-53);
    };
    for (const TEllipsoid &E : ellipsoids) {
        for (const auto &range : ranges) {
            for (int i = 0; i < 20000; ++i) {
                const TGeodeticPoint p{uniform(-324000, 324000), uniform(-648000, 648000),
                                       uniform(range[0], range[1])};
                const TCartesian xyz = GeodeticToCartesian(E, p);
                const TGeodeticPoint back = CartesianToGeodetic(E, xyz);
                // Inside the earth the height is N + h less N, N the radius
                // of curvature: its rounding is that of N.
                const double r = std::max(std::hypot(xyz.X, xyz.Y, xyz.Z), E.EquatorRadius);
                ASSERT_NEAR(back.Phi, p.Phi, angleTolerance(p.Phi))
                    << p.Phi << " " << p.Lam << " " << p.Height << " on 1/f "
                    << E.InverseFlattening;
                ASSERT_NEAR(back.Lam, p.Lam, angleTolerance(p.Lam))
                    << p.Phi << " " << p.Lam << " " << p.Height << " on 1/f "
                    << E.InverseFlattening;
                ASSERT_NEAR(back.Height, p.Height, 8e-16 * r)
                    << p.Phi << " " << p.Lam << " " << p.Height << " on 1/f "
                    << E.InverseFlattening;
            }
        }
    }
}

// The cube root the way back from Cartesian coordinates rests on: within a
// few ulps (the method's own bound; 1.7 measured), the library's answer for
// the special values, and, on glibc, whose method it follows, the library's
// bits, so that no result changed when it replaced the library's cbrt.
TEST(CubeRoot, WithinAFewUlpsAndLikeTheLibrary) {
    using fault_checked::CubeRoot;
    const double specials[] = {0.0, -0.0, 4.9e-324, -1e-310, inf, -inf, NAN, 27.0, -8.0};
    for (const double x : specials) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(CubeRoot(x)),
                  std::bit_cast<std::uint64_t>(std::cbrt(x)))
            << x;
    }
    // Every exponent, both signs, mantissas from a fixed sequence.
    std::uint64_t state = 0x9e3779b97f4a7c15u;
    for (int i = 0; i < 400000; ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        const std::uint64_t exponent = 1 + (state >> 33) % 2046;
        const std::uint64_t bits =
            (state >> 63 << 63) | exponent << 52 | (state & ((std::uint64_t{1} << 52) - 1));
        const double x = std::bit_cast<double>(bits);
        const double root = CubeRoot(x);
        const long double exact = std::cbrt(static_cast<long double>(x));
        const double ulp = std::fabs(root - std::nextafter(root, 0.0));
        ASSERT_LE(std::fabs(static_cast<long double>(root) - exact), 4.0L * ulp)
            << std::hexfloat << x;
#ifdef __GLIBC__
        ASSERT_EQ(std::bit_cast<std::uint64_t>(root), std::bit_cast<std::uint64_t>(std::cbrt(x)))
            << std::hexfloat << x;
#endif
    }
}

// Where the answer is not unique, the defined one.
TEST(CartesianToGeodetic, DefinedResults) {
    const double bWgs84 = Wgs84.EquatorRadius * (1 - 1 / Wgs84.InverseFlattening);
    struct Case {
        const char *what;
        TEllipsoid E;
        TCartesian xyz;
        TGeodeticPoint expected;
        double heightTolerance;
    };
    // clang-format off
    const Case cases[] = {
        {"centre: the north pole, -b",   Wgs84,               {0, 0, 0},             {324000, 0, -bWgs84},   1e-8},
        {"centre of a sphere",           {6371000, inf},      {0, 0, 0},             {324000, 0, -6371000},  0},
        {"centre of a prolate one: -a",  {6378137, -298},     {0, 0, 0},             {0, 0, -6378137},       1e-8},
        {"north on the axis: lon 0",     Wgs84,               {0, 0, bWgs84 + 10},   {324000, 0, 10},        1e-8},
        {"south on the axis",            Wgs84,               {0, 0, -bWgs84 - 10},  {-324000, 0, 10},       1e-8},
        {"negative zeros",               Wgs84,               {-0.0, -0.0, bWgs84},  {324000, 0, 0},         1e-8},
        {"west on the equator",          Wgs84,               {-6378147, 0, 0},      {0, 648000, 10},        1e-8},
        {"far: geocentric, distance",    Wgs84,               {0, 1e30, 1e30},       {162000, 324000, std::sqrt(2.0) * 1e30}, 1e15},
    };
    // clang-format on
    for (const Case &c : cases) {
        const TGeodeticPoint r = CartesianToGeodetic(c.E, c.xyz);
        EXPECT_NEAR(r.Phi, c.expected.Phi, 1e-9) << c.what;
        EXPECT_NEAR(r.Lam, c.expected.Lam, 1e-9) << c.what;
        EXPECT_NEAR(r.Height, c.expected.Height, c.heightTolerance) << c.what;
    }
}

// A point at a pole. The Molodensky formulas divide the longitude shift by
// cos(phi), about 6e-17 there: the standard method (unchanged) and the
// abridged one give a huge finite longitude and a latitude past 90 degrees,
// a place off by up to the horizontal shift. The geocentric method gives
// the shifted point exactly, with its own longitude.
TEST(ShiftPoint, Pole) {
    for (const double phi : {324000.0, -324000.0}) {
        const TGeodeticPoint p{phi, 36000, 50};
        const TGeodeticPoint exact =
            ShiftPoint(ShiftMethod::Geocentric, International1924, Wgs84, Ed50ToWgs84, p);
        // 87 m towards longitude 0 and 98 m towards 90 degrees east, seen
        // from either pole: about 131 m from it, towards 48.4 degrees east.
        // (the radius of curvature at the pole is a^2 / b, 6399594 m for WGS 84)
        const double fromPole = (324000 - std::fabs(exact.Phi)) / RadToArcSec * 6399594;
        EXPECT_NEAR(fromPole, std::hypot(87.0, 98.0), 0.5) << phi;
        EXPECT_NEAR(exact.Lam, std::atan2(-98.0, -87.0) * RadToArcSec, 1) << phi;
        const TCartesian onA = GeodeticToCartesian(International1924, p);
        const TCartesian onB = GeodeticToCartesian(Wgs84, exact);
        EXPECT_NEAR(onB.X - onA.X, -87, 1e-6) << phi;
        EXPECT_NEAR(onB.Y - onA.Y, -98, 1e-6) << phi;
        EXPECT_NEAR(onB.Z - onA.Z, -121, 1e-6) << phi;
        for (ShiftMethod m : {ShiftMethod::Standard, ShiftMethod::Abridged}) {
            const TGeodeticPoint r = ShiftPoint(m, International1924, Wgs84, Ed50ToWgs84, p);
            EXPECT_GT(std::fabs(r.Lam), 1e15) << Name(m) << " " << phi;
            EXPECT_GT(std::fabs(r.Phi), 324000) << Name(m) << " " << phi;
            EXPECT_TRUE(std::isfinite(r.Height)) << Name(m) << " " << phi;
        }
    }
}

TEST(ShiftPoint, GeocentricCentreOfTheEarthIsTheNorthPoleBelowIt) {
    // Height -N on the equator is the centre of A; with no shift and B = A
    // it stays there.
    const TGeodeticPoint centre{0, 1296000.5, -Wgs84.EquatorRadius};
    const TGeodeticPoint r = ShiftPoint(ShiftMethod::Geocentric, Wgs84, Wgs84, {0, 0, 0}, centre);
    EXPECT_EQ(r.Phi, 324000);
    EXPECT_EQ(r.Lam, 1296000) << "longitude 0, in the input's turn";
    EXPECT_NEAR(r.Height, -Wgs84.EquatorRadius * (1 - 1 / Wgs84.InverseFlattening), 1e-8);
}

TEST(ShiftPoint, GeocentricLongitudeKeepsTheInputTurn) {
    struct Case {
        double lam;      // input longitude, arc-seconds
        double turnLam;  // where the result must be within a few arc-seconds
    };
    // clang-format off
    const Case cases[] = {
        {647999.0, 648000},  {-647999.0, -648000}, {1292400, 1292400}, {-1300000, -1300000},
        {2 * 1296000 + 10, 2 * 1296000 + 10},
    };
    // clang-format on
    for (const Case &c : cases) {
        const TGeodeticPoint r = ShiftPoint(ShiftMethod::Geocentric, International1924, Wgs84,
                                            Ed50ToWgs84, {180000, c.lam, 0});
        EXPECT_NEAR(r.Lam, c.turnLam, 10) << c.lam;
    }
}

// The faults of the new methods, each the first in evaluation order. The
// messages are the fixed ones of the exception classes.
TEST(ShiftPoint, Faults) {
    const TEllipsoid zeroInvF{6378137, 0};
    const TEllipsoid invFOne{6378137, 1};
    struct Case {
        const char *what;
        ShiftMethod method;
        TEllipsoid A, B;
        TGeocentricShift shift;
        TGeodeticPoint point;
        Fault expected;
    };
    // clang-format off
    const Case cases[] = {
        {"abridged: A 1/f = 0",               ShiftMethod::Abridged,   zeroInvF, Wgs84,    {0, 0, 0},       {0, 0, 0},         Fault::ZeroDivide},
        {"abridged: B 1/f = 0",               ShiftMethod::Abridged,   Wgs84,    zeroInvF, {0, 0, 0},       {0, 0, 0},         Fault::ZeroDivide},
        {"abridged: W = 0 at the pole",       ShiftMethod::Abridged,   invFOne,  Wgs84,    {0, 0, 0},       {324000, 0, 0},    Fault::ZeroDivide},
        {"abridged: shift sum overflows",     ShiftMethod::Abridged,   Wgs84,    Wgs84,    {big, big, 0},   {0, 162000, 0},    Fault::Overflow},
        {"abridged: zero radius, 0/0",        ShiftMethod::Abridged,   {0, 298}, Wgs84,    {0, 0, 0},       {0, 0, 0},         Fault::InvalidOp},
        {"geocentric: A 1/f = 0",             ShiftMethod::Geocentric, zeroInvF, Wgs84,    {0, 0, 0},       {0, 0, 0},         Fault::ZeroDivide},
        {"geocentric: B 1/f = 0",             ShiftMethod::Geocentric, Wgs84,    zeroInvF, {0, 0, 0},       {0, 0, 0},         Fault::ZeroDivide},
        {"geocentric: W = 0 at the pole",     ShiftMethod::Geocentric, invFOne,  Wgs84,    {0, 0, 0},       {324000, 0, 0},    Fault::ZeroDivide},
        {"geocentric: shifted X overflows",   ShiftMethod::Geocentric, Wgs84,    Wgs84,    {big, 0, 0},     {0, 0, big},       Fault::Overflow},
        {"geocentric: far away, no fault",    ShiftMethod::Geocentric, Wgs84,    Wgs84,    {0, 0, 0},       {162000, 0, big},  Fault::None},
        {"geocentric: centre, no fault",      ShiftMethod::Geocentric, Wgs84,    Wgs84,    {0, 0, 0},       {0, 0, -6378137},  Fault::None},
        {"geocentric: distance beyond range", ShiftMethod::Geocentric, Wgs84,    Wgs84,    {big, big, 0},   {0, 0, 0},         Fault::Overflow},
        // The first fault wins: the sum overflows before B's 1/f = 0 is
        // reached; A's 1/f = 0 comes before the sum.
        {"geocentric: sum before B",          ShiftMethod::Geocentric, Wgs84,    zeroInvF, {big, 0, 0},     {0, 0, big},       Fault::Overflow},
        {"geocentric: A before the sum",      ShiftMethod::Geocentric, zeroInvF, zeroInvF, {big, 0, 0},     {0, 0, big},       Fault::ZeroDivide},
        // The standard method reports an overflow for da * a here; the
        // abridged one never forms that product.
        {"standard: B radius beyond range",   ShiftMethod::Standard,   Wgs84,    {-1e308, 298}, {0, 0, 0},  {0, 0, 0},         Fault::Overflow},
        {"abridged: the same, no fault",      ShiftMethod::Abridged,   Wgs84,    {-1e308, 298}, {0, 0, 0},  {0, 0, 0},         Fault::None},
    };
    // clang-format on
    for (const Case &c : cases)
        EXPECT_EQ(FaultOf([&] { ShiftPoint(c.method, c.A, c.B, c.shift, c.point); }), c.expected)
            << c.what;
}

// NaN inputs and angles of 2^53 radians or more: NaN results, no fault,
// for every method, even where a division by zero would follow.
TEST(ShiftPoint, NaNsAreSilent) {
    const double huge = 0x1p53 * RadToArcSec * (1 + 1e-15);
    struct Case {
        const char *what;
        TGeocentricShift shift;
        TGeodeticPoint point;
    };
    // clang-format off
    const Case cases[] = {
        {"NaN shift",          {nan, 0, 0}, {0, 0, 0}},
        {"NaN latitude",       {0, 0, 0},   {nan, 0, 0}},
        {"NaN height",         {0, 0, 0},   {0, 0, nan}},
        {"huge latitude",      {0, 0, 0},   {huge, 0, 0}},
        {"huge longitude",     {0, 0, 0},   {0, -huge, -6378137}},
    };
    // clang-format on
    for (const Case &c : cases) {
        for (ShiftMethod m : allMethods) {
            TGeodeticPoint r;
            ASSERT_NO_THROW(r = ShiftPoint(m, Wgs84, Wgs84, c.shift, c.point))
                << Name(m) << ": " << c.what;
            EXPECT_TRUE(std::isnan(r.Phi) || std::isnan(r.Lam) || std::isnan(r.Height))
                << Name(m) << ": " << c.what;
        }
    }
}

TEST(CartesianDistance, MeasuresInMeters) {
    const TGeodeticPoint p{193713.82, 7666.38, 73.0};
    EXPECT_EQ(CartesianDistance(Wgs84, p, p), 0);
    EXPECT_NEAR(CartesianDistance(Wgs84, p, {p.Phi, p.Lam, p.Height + 1}), 1, 1e-9);
    // One arc-second of longitude on the equator: a / 206264.8 meters.
    EXPECT_NEAR(CartesianDistance(Wgs84, {0, 0, 0}, {0, 1, 0}), 30.92, 0.005);
    // A whole turn of longitude is the same place.
    EXPECT_LT(CartesianDistance(Wgs84, {0, 10, 0}, {0, 10 + 1296000, 0}), 1e-8);
    EXPECT_THROW(CartesianDistance({6378137, 0}, p, p), EZeroDivide);
}

}  // namespace
