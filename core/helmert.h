#pragma once
// The seven-parameter similarity (Helmert) transformation between geocentric
// Cartesian coordinates and, with an evaluation point, the Molodensky-Badekas
// transformation; both also between two geodetic datums, through Cartesian
// coordinates as in TransformPointGeocentric.
//
// Conventions as in methods.h: angles in arc-seconds, never normalised on
// input; heights and Cartesian coordinates in meters; plain records in and
// out, no state. No input is validated. Every function reports the first
// floating-point fault in evaluation order like the other methods:
// @exception EZeroDivide on a division of a non-zero finite value by zero
// @exception EOverflow when an intermediate value leaves the double range
// @exception EInvalidOp on 0/0, infinity - infinity, 0 * infinity and the like
// NaN inputs give NaN results silently.

#include "methods.h"

// The sense of the three rotations. The two conventions differ only in the
// signs of the rotations: parameters given in one convention give the same
// transformation in the other with rX, rY, rZ negated.
enum class RotationConvention {
    // A positive rotation turns the position vector anticlockwise seen from
    // the axis' positive end: rZ > 0 moves a point on the X axis towards +Y.
    // EPSG methods 1033/1037/9606 (Helmert), 1061/1062/1063 (Molodensky-Badekas).
    PositionVector,
    // A positive rotation turns the coordinate frame anticlockwise, so the
    // point clockwise: rZ > 0 moves a point on the X axis towards -Y.
    // EPSG methods 1032/1038/9607 (Helmert), 1034/1039/9636 (Molodensky-Badekas).
    CoordinateFrame,
};

// The parameters of a seven-parameter transformation from a source to a
// target frame, and of a Molodensky-Badekas one when HasPivot is set.
struct THelmert {
    double tX = 0.0, tY = 0.0, tZ = 0.0;  // translations (meters)
    double rX = 0.0, rY = 0.0, rZ = 0.0;  // rotations (arc-seconds), in Convention's sense
    double dS = 0.0;                      // scale difference (parts per million): M = 1 + dS 1e-6
    RotationConvention Convention = RotationConvention::PositionVector;
    bool HasPivot = false;  // Molodensky-Badekas: rotate and scale about Pivot
    TCartesian Pivot{};     // the evaluation point (meters, in the source frame);
                            // not read unless HasPivot
};

// The transformation of the Cartesian position `p` (source frame) to the
// target frame, with the linearised rotation matrix EPSG defines these
// methods by (position vector convention; the coordinate frame one has the
// rotations' signs reversed), r the rotations in radians:
//
//   | X_T |       |  1   -rZ   rY | | X_S - X_P |   | X_P |   | tX |
//   | Y_T | = M * |  rZ   1   -rX | | Y_S - Y_P | + | Y_P | + | tY |
//   | Z_T |       | -rY   rX   1  | | Z_S - Z_P |   | Z_P |   | tZ |
//
// with M = 1 + dS 1e-6 and the pivot P = 0 without HasPivot.
// The matrix is a rotation only to first order: it stretches lengths by up
// to sqrt(1 + rX^2 + rY^2 + rZ^2), 1 + 3.5e-11 for rotations of 1" about
// each axis (0.2 mm at the earth's surface) and 1 + 3.5e-9 for 10"
// (2.2 cm); EPSG's parameters were determined with it and are meant to be
// applied with it. Any values are accepted; M = 0 (dS = -1e6) takes every
// point to the pivot plus the translation.
// Evaluated X_T, then Y_T, then Z_T, each left to right as written (the
// rotations converted to radians and M formed first). Faults: overflow
// when a product or sum leaves the double range; an infinite parameter or
// coordinate gives infinities silently until it meets a zero (0 * infinity)
// or an opposite infinity, which is EInvalidOp. There is no division.
TCartesian HelmertTransform(const THelmert &h, const TCartesian &p);

// The parameters of the reverse direction (target to source) as EPSG
// defines it for these methods: the seven parameters with their signs
// reversed, the convention and the evaluation point unchanged (the pivot
// stays the source frame's coordinates; it is not moved into the target
// frame). Exact: only signs change. It is the inverse only to first order:
// there and back misses the start by about |r| |T| + |dS 1e-6| |T| +
// |r|^2 |X - X_P| (the rotations r in radians), 9 mm for the DHDN to WGS 84
// parameters (EPSG:1777) and 1.3 cm for La Canoa to REGVEN (EPSG:1771) in
// their areas; see docs/registry.md for the comparison with PROJ's inverse.
THelmert ReverseHelmert(const THelmert &h);

// The reverse direction between two datums: the ellipsoids exchanged and
// ReverseHelmert applied to `h`. Call it on the parameters, then
// TransformPointHelmert as usual.
void ReverseDirection(TEllipsoid &A, TEllipsoid &B, THelmert &h);

// The transformation between two geodetic datums (EPSG methods 9606, 9607,
// 1037, 1038, 9636, 1039, 1063, 1062): `point` on ellipsoid A to Cartesian
// (GeodeticToCartesian), HelmertTransform, back to geodetic on ellipsoid B;
// the result's longitude keeps the input's turn (CartesianToGeodeticNear).
// Faults in that order: A's (an inverse flattening of 0; W = 0 at a pole
// of an ellipsoid with inverse flattening 1), the transformation's, B's.
TGeodeticPoint TransformPointHelmert(const TEllipsoid &A, const TEllipsoid &B, const THelmert &h,
                                     const TGeodeticPoint &point);
