#pragma once
// The full (standard) three-parameter Molodensky datum shift.
// Plain records in, a plain record out; no state.

// One reference ellipsoid.
struct TEllipsoid {
    double EquatorRadius = 0.0;      // semi-major axis a (meters)
    double InverseFlattening = 0.0;  // 1/f (dimensionless)
};

// A position on an ellipsoid. Angles in arc-seconds, never normalised or wrapped.
struct TGeodeticPoint {
    double Phi = 0.0;     // geodetic latitude (arc-seconds, signed)
    double Lam = 0.0;     // geodetic longitude (arc-seconds, signed)
    double Height = 0.0;  // height above the ellipsoid (meters)
};

// Translation from the geocentre of datum A to that of datum B (meters),
// along the axes where the outward normal at (phi, lam) is
// (cos phi cos lam, cos phi sin lam, sin phi).
struct TGeocentricShift {
    double dX = 0.0;
    double dY = 0.0;
    double dZ = 0.0;
};

// Radians per arc-second (pi/648000), bit pattern 0x3ED455A5B2FF8F9D.
inline constexpr double ArcSecToRad = 4.84813681109536e-06;
// Arc-seconds per radian (648000/pi), bit pattern 0x41092DC67331AD7B.
// A separate constant: converting back multiplies by it, never divides by ArcSecToRad.
inline constexpr double RadToArcSec = 206264.80624709636;

// Shifts `point`, given on ellipsoid A, to ellipsoid B. The curvature radii
// and eccentricity are those of A; B enters only through the differences of
// the equator radii and flattenings. Every named quantity is a double and is
// evaluated in the written order, so the result is the same bit for bit on
// every build. No input is validated.
//
// An angle of 2^53 radians or more in magnitude makes every result NaN,
// silently; NaN inputs flow through silently as well.
// @exception EZeroDivide on a division of a non-zero finite value by zero
//            (an inverse flattening of 0; W = 0; Height = -M or -N)
// @exception EOverflow when an intermediate value leaves the double range
// @exception EInvalidOp on 0/0, the square root of a negative number and the like
// The first fault in evaluation order is the one reported; nothing is returned then.
TGeodeticPoint TransformPoint(const TEllipsoid &A, const TEllipsoid &B,
                              const TGeocentricShift &shift, const TGeodeticPoint &point);
