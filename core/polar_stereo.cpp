// Polar stereographic.
//
// Formulas: IOGP Geomatics Guidance Note 7-2, "Polar Stereographic" (EPSG
// 9810 variant A, 9829 variant B, 9830 variant C), with its names t, rho,
// k0, tF, mF, rhoF. The three variants are one map,
//   rho = 2 a k0 t / sqrt((1 + e)^(1 + e) (1 - e)^(1 - e)),
// centred on the pole; B finds k0 from the standard parallel, C also moves
// the false origin from the pole onto that parallel.
//
// The south polar case is the north one reflected: its t is the north
// formula's at -phi and its northing runs the other way.
//
// The reverse latitude: the guidance note's series in the conformal latitude
// chi stops at e^8, about 1e-12 rad; we iterate
//   phi = pi/2 - 2 atan(t ((1 - e sin phi) / (1 + e sin phi))^(e/2))
// to convergence instead, so that round trips close.

#include "polar_stereo.h"

#include "projection_detail.h"

#include <cmath>
#include <string>

namespace {

using namespace projection_detail;

// t of the north polar case: tan(pi/4 - phi/2) ((1 + e sin phi) / (1 - e sin phi))^(e/2).
double T(double phi, double e) {
    const double s = e * std::sin(phi);
    return std::tan(kPi / 4.0 - phi / 2.0) * std::pow((1.0 + s) / (1.0 - s), e / 2.0);
}

// The latitude whose north polar t is `t`.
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

// sqrt((1 + e)^(1 + e) (1 - e)^(1 - e)).
double PoleFactor(double e) {
    return std::sqrt(std::pow(1.0 + e, 1.0 + e) * std::pow(1.0 - e, 1.0 - e));
}

struct Polar {
    double a = 0.0;
    double e = 0.0;
    double pole = 1.0;  // +1 north polar, -1 south polar
    double k0 = 1.0;
    double lon0 = 0.0;
    double fe = 0.0;  // the pole's grid coordinates
    double fn = 0.0;
};

class PolarStereographic final : public Projection {
public:
    explicit PolarStereographic(const Polar &c)
        : c_(c), twoAk0_(2.0 * c.a * c.k0 / PoleFactor(c.e)) {}

    GridPoint Forward(const GeographicPoint &p) const override {
        CheckFarPole(p.Lat);
        const double t = T(c_.pole * p.Lat, c_.e);
        const double rho = twoAk0_ * t;
        const double dLon = Normalised(p.Lon - c_.lon0);
        return {c_.fe + rho * std::sin(dLon), c_.fn - c_.pole * rho * std::cos(dLon)};
    }

    GeographicPoint Inverse(const GridPoint &g) const override {
        const double dE = g.Easting - c_.fe;
        const double dN = g.Northing - c_.fn;
        const double rho = std::hypot(dE, dN);
        const double phi = c_.pole * LatitudeOfT(rho / twoAk0_, c_.e);
        CheckFarPole(phi);
        const double dLon = rho == 0.0 ? 0.0 : std::atan2(dE, -c_.pole * dN);
        return {phi, Normalised(c_.lon0 + dLon)};
    }

private:
    void CheckFarPole(double phi) const {
        RefuseFarPole(phi, c_.pole > 0.0 ? -1 : c_.pole < 0.0 ? 1 : 0,
                      c_.pole > 0.0 ? "north polar stereographic" : "south polar stereographic");
    }

    Polar c_;
    double twoAk0_;  // 2 a k0 / sqrt((1 + e)^(1 + e) (1 - e)^(1 - e))
};

// Variants B and C: the pole, k0 and mF from the standard parallel.
Polar FromStandardParallel(const ProjectionParameters &p, double *mF) {
    const double phiF = p.At(epsg::kLatitudeOfStandardParallel);
    if (!(std::fabs(phiF) <= kPi / 2.0) || phiF == 0.0)
        throw Exception(
            "Polar stereographic: the latitude of standard parallel must lie between the equator "
            "and a pole (its sign picks the pole)");
    Polar c;
    c.a = p.Ellipsoid.EquatorRadius;
    c.e = Eccentricity(p.Ellipsoid);
    c.pole = phiF > 0.0 ? 1.0 : -1.0;
    c.lon0 = p.At(epsg::kLongitudeOfOrigin);
    const double s = c.e * std::sin(phiF);
    *mF = std::cos(phiF) / std::sqrt(1.0 - s * s);
    const double tF = T(c.pole * phiF, c.e);
    // At the pole itself mF / tF is 0 / 0; its limit makes k0 = 1.
    c.k0 = std::fabs(phiF) == kPi / 2.0 ? 1.0 : *mF * PoleFactor(c.e) / (2.0 * tF);
    return c;
}

}  // namespace

std::unique_ptr<Projection> MakePolarStereographicA(const ProjectionParameters &p) {
    const double phi0 = p.At(epsg::kLatitudeOfNaturalOrigin);
    if (!(std::fabs(std::fabs(phi0) - kPi / 2.0) < 1e-10))
        throw Exception(
            "Polar stereographic (variant A): the latitude of natural origin must be 90 N or "
            "90 S");
    Polar c;
    c.a = p.Ellipsoid.EquatorRadius;
    c.e = Eccentricity(p.Ellipsoid);
    c.pole = phi0 > 0.0 ? 1.0 : -1.0;
    c.k0 = p.At(epsg::kScaleFactorAtNaturalOrigin);
    if (!(c.k0 > 0.0))
        throw Exception("Polar stereographic (variant A): the scale factor must be above 0");
    c.lon0 = p.At(epsg::kLongitudeOfNaturalOrigin);
    c.fe = p.At(epsg::kFalseEasting);
    c.fn = p.At(epsg::kFalseNorthing);
    return std::make_unique<PolarStereographic>(c);
}

std::unique_ptr<Projection> MakePolarStereographicB(const ProjectionParameters &p) {
    double mF = 0.0;
    Polar c = FromStandardParallel(p, &mF);
    c.fe = p.At(epsg::kFalseEasting);
    c.fn = p.At(epsg::kFalseNorthing);
    return std::make_unique<PolarStereographic>(c);
}

std::unique_ptr<Projection> MakePolarStereographicC(const ProjectionParameters &p) {
    double mF = 0.0;
    Polar c = FromStandardParallel(p, &mF);
    // The pole lies rhoF = a mF from the false origin along the longitude of
    // origin, which runs grid south from the pole on a north polar grid and
    // grid north on a south polar one.
    const double rhoF = c.a * mF;
    c.fe = p.At(epsg::kEastingAtFalseOrigin);
    c.fn = p.At(epsg::kNorthingAtFalseOrigin) + c.pole * rhoF;
    return std::make_unique<PolarStereographic>(c);
}
