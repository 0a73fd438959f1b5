#pragma once
// The other ways of shifting a point between two datums given by a
// three-parameter geocentric translation, and what the batch program needs
// around them: one entry point for all methods, the reverse direction and the
// distance between two results.
//
// Conventions as in datumshift.h: angles in arc-seconds, never normalised on
// input; heights and Cartesian coordinates in meters; plain records in and
// out, no state. No input is validated. Every function reports the first
// floating-point fault in evaluation order exactly like TransformPoint:
// @exception EZeroDivide on a division of a non-zero finite value by zero
// @exception EOverflow when an intermediate value leaves the double range
// @exception EInvalidOp on 0/0, the square root of a negative number and the like
// NaN inputs, and angles of 2^53 radians or more, give NaN results silently.

#include "datumshift.h"

enum class ShiftMethod {
    Standard,    // the full Molodensky formulas (EPSG method 9604), TransformPoint
    Abridged,    // the abridged Molodensky formulas (EPSG method 9605)
    Geocentric,  // the exact geocentric translation (EPSG method 9603)
};

// A geocentric Cartesian position (meters): Z along the axis of rotation
// towards the north pole, X towards latitude 0, longitude 0.
struct TCartesian {
    double X = 0.0;
    double Y = 0.0;
    double Z = 0.0;
};

// The abridged Molodensky shift of `point`, given on ellipsoid A, to
// ellipsoid B. The curvature radii M and N and the flattening are those of A;
// the height does not enter the angle shifts. For the ED50 to WGS 84 shift it
// stays within 0.53 m of the exact geocentric translation up to 89 degrees
// and 10 km of height (the standard method within 0.09 m).
// At a pole (cos phi is about 6e-17 there, never 0) the longitude shift is a
// huge finite number and the latitude passes 90 degrees, as with
// TransformPoint, kept so for the two to agree: no fault, but not the
// shifted place (the geocentric method is exact there).
// An inverse flattening of 0 (A or B) is a division by zero; W = 0 (A with
// inverse flattening 1, at a pole) likewise.
TGeodeticPoint TransformPointAbridged(const TEllipsoid &A, const TEllipsoid &B,
                                      const TGeocentricShift &shift, const TGeodeticPoint &point);

// The exact geocentric translation: `point` to Cartesian on A, plus the
// shift, back to geodetic on B (CartesianToGeodetic). The result's longitude
// keeps the input's turn: it is the one within half a turn (648000") of the
// input longitude, so 359 degrees in gives about 359 degrees out.
// Accurate to a few units in the last place of the Cartesian coordinates
// for heights from -10 km to 10,000 km (see docs/design.md, "Methods").
TGeodeticPoint TransformPointGeocentric(const TEllipsoid &A, const TEllipsoid &B,
                                        const TGeocentricShift &shift, const TGeodeticPoint &point);

// Geodetic to Cartesian on ellipsoid E (EPSG Guidance Note 7-2, 2.2.1).
// Any latitude is accepted as it is (beyond 90 degrees the formulas continue
// over the pole). An inverse flattening of 0 is a division by zero; W = 0
// (inverse flattening 1, at a pole) likewise.
TCartesian GeodeticToCartesian(const TEllipsoid &E, const TGeodeticPoint &point);

// Cartesian to geodetic on ellipsoid E, to the last few bits of a double
// (Vermeille's closed form as arranged by Karney). Latitude in
// [-324000", 324000"], longitude in [-648000", 648000"] (-648000" only for Y = -0).
// Defined results where the answer is not unique:
// - on the axis of rotation (X = Y = 0) the longitude is 0;
// - the centre of the earth (X = Y = Z = 0) is latitude 324000" (the north
//   pole), longitude 0, height -b, with b = a (1 - f) the semi-minor axis:
//   the centre lies on the pole's normal, b below the pole;
// - inside the evolute near the centre (several normals pass through the
//   point) the solution with the greatest height, and of those the one with
//   positive latitude.
// Beyond 2a / 2^-52 from the centre (about 5.7e22 m for the earth) the earth
// is taken as a point: latitude and longitude are the geocentric ones and the
// height is the distance from the centre.
// A sphere (inverse flattening infinite) and prolate ellipsoids (negative
// inverse flattening) are handled; a zero inverse flattening is a division
// by zero.
TGeodeticPoint CartesianToGeodetic(const TEllipsoid &E, const TCartesian &point);

// CartesianToGeodetic, with the longitude taken in the turn of `nearLam`
// (arc-seconds): the one within half a turn (648000") of it, so a point
// shifted from 359 degrees comes back at about 359 degrees. The methods that
// pass through Cartesian coordinates end with it, `nearLam` being the input
// longitude. A NaN or infinite `nearLam` makes the longitude NaN or
// infinite, silently.
TGeodeticPoint CartesianToGeodeticNear(const TEllipsoid &E, const TCartesian &point,
                                       double nearLam);

// Shifts `point` from ellipsoid A to ellipsoid B by `method`. Standard calls
// TransformPoint and gives its results bit for bit.
TGeodeticPoint ShiftPoint(ShiftMethod method, const TEllipsoid &A, const TEllipsoid &B,
                          const TGeocentricShift &shift, const TGeodeticPoint &point);

// The parameters of the reverse direction (from B to A) for every method, as
// EPSG defines it for these methods: the ellipsoids exchanged and the signs of
// the shift reversed. Exact: only signs change. Call it on the parameters,
// then ShiftPoint as usual.
void ReverseDirection(TEllipsoid &A, TEllipsoid &B, TGeocentricShift &shift);

// The distance in meters between `result` and `exact` (two positions on
// ellipsoid B), both taken to Cartesian on B by GeodeticToCartesian.
double CartesianDistance(const TEllipsoid &B, const TGeodeticPoint &result,
                         const TGeodeticPoint &exact);
