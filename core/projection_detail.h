#pragma once
// What the projection files share: the conformal latitude, angle reduction,
// the texts of messages, parameters and the ellipsoid's shape.

#include <string>

#include "projection.h"

// The conformal latitude, shared with the Mercator projections, as tangents
// (Karney 2011, eqs. 7-9 and 19-21): tau = tan(phi) and
// tau' = tan(chi), chi the conformal latitude of phi on an ellipsoid of
// eccentricity e. Both are exact to a few ulps, at any latitude.
namespace conformal {
// tau' of tau; tau may be as large as tan(pi/2) of a double.
double TauPrime(double tau, double e);
// tau of tau' by Newton's method; an infinite tau' gives the same infinity.
double Tau(double tauPrime, double e);
}  // namespace conformal

// Helpers the projection files share.
namespace projection_detail {
inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kDegree = kPi / 180.0;
// Slack on a domain's limit for the caller's conversion of degrees to
// radians and for an inverse's own rounding: 1e-12 rad is 6 micrometres on
// the ground, and keeps a refused value's text apart from the limit's.
inline constexpr double kMargin = 1e-12;

// An angle reduced into (-pi, pi].
double Normalised(double angle);
// A value with up to `decimals` decimals, without trailing zeros: "35",
// "61.3333333333", "-12.5"; from 1e15 up, and for infinities and NaN, the
// shortest text that reads back ("1e+300", "inf", "nan").
std::string Number(double v, int decimals);
// An angle in degrees, to 10 decimals: "80", "35.0000001".
std::string Degrees(double radians);
// A meridian: "3 degrees E", "2 degrees W", "0 degrees".
std::string Meridian(double lon);
// A latitude or longitude with up to `decimals` decimals of a degree:
// "59.757599 degrees N", "24.833333 degrees E" (the longitude reduced into
// (-180, 180] first).
std::string Latitude(double lat, int decimals);
std::string Longitude(double lon, int decimals);
// The value of parameter `code`. @exception Exception when it is missing or
// not finite.
double Parameter(const ProjectionParameters &p, int code);

// The first eccentricity e = sqrt(f (2 - f)) of an ellipsoid, unchecked.
double Eccentricity(const TEllipsoid &ellipsoid);

// The ellipsoid's semi-major axis, eccentricity and third flattening.
struct Shape {
    double a, e, n;
};
// @exception Exception unless a > 0 and 1/f > 1, both finite.
Shape EllipsoidShape(const TEllipsoid &ellipsoid);

// A polynomial in n, coefficients from the constant term up.
template <int N>
double Poly(const double (&c)[N], double n) {
    double r = 0;
    for (int i = N - 1; i >= 0; --i) r = r * n + c[i];
    return r;
}

// How near a pole that a projection puts at infinity (the far pole of a
// conic or polar projection) Forward goes: 0.00001 degrees, about a meter
// on the ground; nearer, the grid coordinates pass 1e12 m and mean nothing.
inline constexpr double kFarPoleLimit = 1e-5 * kDegree;
// Whether `lat` (radians) lies within kFarPoleLimit of the far pole:
// farPole +1 the north pole, -1 the south pole, 0 none.
bool NearFarPole(double lat, int farPole);
// Refuses a latitude within kFarPoleLimit of the far pole (farPole as for
// NearFarPole), naming `projection` ("Lambert conic conformal"): "latitude
// beyond 89.99999 S: the south pole is at infinity on this ... projection".
// @exception ProjectionDomainError
void RefuseFarPole(double lat, int farPole, const char *projection);
}  // namespace projection_detail
