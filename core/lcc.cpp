// Lambert conic conformal.
//
// Formulas: IOGP Geomatics Guidance Note 7-2, "Lambert Conic Conformal
// (2SP)" (EPSG 9802), "Lambert Conic Conformal (1SP)" (EPSG 9801) and
// "Lambert Conic Conformal (2SP Belgium)" (EPSG 9803), with their names for
// the intermediate quantities: m, t, n, F, r, rF, theta. All three are one
// cone r = a F t^n (times k0 for the 1SP) about the apex pole; they differ
// only in how n, F and the origin are found, and the Belgian variant turns
// theta by a fixed angle.
//
// The reverse latitude is the guidance note's fixed-point iteration
//   phi = pi/2 - 2 atan(t' ((1 - e sin phi) / (1 + e sin phi))^(e/2))
// run until it no longer moves (each step gains about two digits).

#include "lcc.h"

#include "projection_detail.h"

#include <cmath>
#include <string>

namespace {

using namespace projection_detail;
// The Belgian correction of EPSG 9803: 29.2985 arc-seconds.
constexpr double kBelgianAngle = 29.2985 / 3600.0 * kDegree;

// m = cos(phi) / sqrt(1 - e^2 sin^2(phi)).
double M(double phi, double e) {
    const double s = e * std::sin(phi);
    return std::cos(phi) / std::sqrt(1.0 - s * s);
}

// t = tan(pi/4 - phi/2) / ((1 - e sin(phi)) / (1 + e sin(phi)))^(e/2).
double T(double phi, double e) {
    const double s = e * std::sin(phi);
    return std::tan(kPi / 4.0 - phi / 2.0) / std::pow((1.0 - s) / (1.0 + s), e / 2.0);
}

// The latitude whose t is `t` (0 at the north pole, infinite at the south).
double LatitudeOfT(double t, double e) {
    double phi = kPi / 2.0 - 2.0 * std::atan(t);
    for (int i = 0; i < 50; ++i) {
        const double s = e * std::sin(phi);
        const double next =
            kPi / 2.0 - 2.0 * std::atan(t * std::pow((1.0 - s) / (1.0 + s), e / 2.0));
        const bool done = std::fabs(next - phi) <= 1e-15;
        phi = next;
        if (done) break;
    }
    return phi;
}

struct Cone {
    double e = 0.0;
    double n = 0.0;      // the cone constant, sign of the apex pole
    double aF = 0.0;     // a F (times k0 for the 1SP): r = aF t^n
    double rF = 0.0;     // r at the (false or natural) origin
    double lonF = 0.0;   // longitude of the origin
    double angle = 0.0;  // the Belgian correction, 0 elsewhere
    double fe = 0.0;
    double fn = 0.0;
};

// The pole a cone puts at infinity: the south pole for a cone that opens
// northwards (n > 0), the north pole for n < 0.
int FarPole(const Cone &c) { return c.n > 0.0 ? -1 : c.n < 0.0 ? 1 : 0; }

class LambertConicConformal final : public Projection {
public:
    explicit LambertConicConformal(const Cone &c) : c_(c) {}

    GridPoint Forward(const GeographicPoint &p) const override {
        CheckFarPole(p.Lat);
        const double t = T(p.Lat, c_.e);
        const double r = c_.aF * std::pow(t, c_.n);
        const double theta = c_.n * Normalised(p.Lon - c_.lonF) - c_.angle;
        return {c_.fe + r * std::sin(theta), c_.fn + c_.rF - r * std::cos(theta)};
    }

    GeographicPoint Inverse(const GridPoint &g) const override {
        // r' and theta' take the sign of n, so that a southern cone reads
        // its grid turned half a turn.
        const double sign = c_.n > 0.0 ? 1.0 : -1.0;
        const double dE = g.Easting - c_.fe;
        const double dN = c_.rF - (g.Northing - c_.fn);
        const double r = sign * std::hypot(dE, dN);
        const double t = std::pow(r / c_.aF, 1.0 / c_.n);
        const double phi = LatitudeOfT(t, c_.e);
        CheckFarPole(phi);
        const double theta = r == 0.0 ? 0.0 : std::atan2(sign * dE, sign * dN);
        return {phi, Normalised((theta + c_.angle) / c_.n + c_.lonF)};
    }

private:
    void CheckFarPole(double phi) const {
        RefuseFarPole(phi, FarPole(c_), "Lambert conic conformal");
    }

    Cone c_;
};

void CheckLatitude(double phi, const char *what) {
    if (!(std::fabs(phi) < kPi / 2.0))
        throw Exception(std::string("Lambert conic conformal: the ") + what +
                        " must lie strictly between the poles");
}

// The origin's r, refusing an origin at the far pole.
double OriginRadius(const Cone &c, double phiF) {
    if (NearFarPole(phiF, FarPole(c)))
        throw Exception(
            "Lambert conic conformal: the origin is at the far pole, which the cone puts at "
            "infinity");
    return c.aF * std::pow(T(phiF, c.e), c.n);
}

Cone TwoStandardParallels(const ProjectionParameters &p) {
    const double phiF = p.At(epsg::kLatitudeOfFalseOrigin);
    const double phi1 = p.At(epsg::kLatitudeOf1stStandardParallel);
    const double phi2 = p.At(epsg::kLatitudeOf2ndStandardParallel);
    CheckLatitude(phi1, "first standard parallel");
    CheckLatitude(phi2, "second standard parallel");
    if (!(std::fabs(phiF) <= kPi / 2.0))
        throw Exception("Lambert conic conformal: the latitude of false origin is beyond a pole");
    if (std::fabs(phi1 + phi2) < 1e-10)
        throw Exception(
            "Lambert conic conformal: standard parallels symmetric about the equator make a "
            "cylinder, not a cone");
    Cone c;
    c.e = Eccentricity(p.Ellipsoid);
    const double m1 = M(phi1, c.e);
    const double m2 = M(phi2, c.e);
    const double t1 = T(phi1, c.e);
    const double t2 = T(phi2, c.e);
    // One standard parallel twice is the tangent cone, where the quotient of
    // logarithms becomes 0/0; its limit is sin(phi1).
    c.n = std::fabs(phi1 - phi2) < 1e-10
              ? std::sin(phi1)
              : (std::log(m1) - std::log(m2)) / (std::log(t1) - std::log(t2));
    const double F = m1 / (c.n * std::pow(t1, c.n));
    c.aF = p.Ellipsoid.EquatorRadius * F;
    c.rF = OriginRadius(c, phiF);
    c.lonF = p.At(epsg::kLongitudeOfFalseOrigin);
    c.fe = p.At(epsg::kEastingAtFalseOrigin);
    c.fn = p.At(epsg::kNorthingAtFalseOrigin);
    return c;
}

}  // namespace

std::unique_ptr<Projection> MakeLambertConicConformal1SP(const ProjectionParameters &p) {
    const double phi0 = p.At(epsg::kLatitudeOfNaturalOrigin);
    const double k0 = p.At(epsg::kScaleFactorAtNaturalOrigin);
    CheckLatitude(phi0, "latitude of natural origin");
    if (std::fabs(phi0) < 1e-10)
        throw Exception(
            "Lambert conic conformal: a natural origin on the equator makes a cylinder, not a "
            "cone");
    if (!(k0 > 0.0)) throw Exception("Lambert conic conformal: the scale factor must be above 0");
    Cone c;
    c.e = Eccentricity(p.Ellipsoid);
    c.n = std::sin(phi0);
    const double m0 = M(phi0, c.e);
    const double t0 = T(phi0, c.e);
    const double F = m0 / (c.n * std::pow(t0, c.n));
    c.aF = p.Ellipsoid.EquatorRadius * F * k0;
    c.rF = c.aF * std::pow(t0, c.n);
    c.lonF = p.At(epsg::kLongitudeOfNaturalOrigin);
    c.fe = p.At(epsg::kFalseEasting);
    c.fn = p.At(epsg::kFalseNorthing);
    return std::make_unique<LambertConicConformal>(c);
}

std::unique_ptr<Projection> MakeLambertConicConformal2SP(const ProjectionParameters &p) {
    return std::make_unique<LambertConicConformal>(TwoStandardParallels(p));
}

std::unique_ptr<Projection> MakeLambertConicConformal2SPBelgium(const ProjectionParameters &p) {
    Cone c = TwoStandardParallels(p);
    c.angle = kBelgianAngle;
    return std::make_unique<LambertConicConformal>(c);
}
