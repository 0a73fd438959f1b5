// Cassini-Soldner, EPSG method 9806.
//
// Formulas: IOGP Geomatics Guidance Note 7-2, "Cassini-Soldner", the
// series in A = (lon - lon0) cos(lat) to A^5 forward and in D to D^5 in
// reverse, as in J. P. Snyder, "Map Projections - A Working Manual", USGS
// Professional Paper 1395 (1987), chapter 13. PROJ's "+proj=cass" evaluates
// the same series.
//
// Where this file departs from the guidance note, and why:
// - The meridian arc M and the footpoint latitude of the reverse use the
//   rectifying latitude's series in the third flattening n to n^6
//   (Helmert's, carried to n^6 as in C. F. F. Karney, "On auxiliary
//   latitudes", 2022; checked here against the arc integrated to 40
//   digits), exact to 1e-12 m, where the guidance note's series in e^2 stop
//   at e^6 and are good to about 0.2 mm.
// - The reverse series is not the exact inverse of the forward one (they
//   disagree by up to a millimetre at the domain's edge), so Inverse
//   corrects its result by iteration until Forward gives the grid point
//   back; a grid point then makes the round trip to a nanometre, and a
//   geographic position to 1e-15 rad. PROJ does the same (a Newton
//   iteration after the series).
//
// Domain: the series stands for the projection defined by geodesics square
// to the central meridian (Soldner's); measured against that projection
// (GeographicLib's GeodesicProj -c, WGS 84, every 0.1 degree of latitude)
// it departs by at most 0.04 mm at 1 degree of longitude from the central
// meridian, 0.49 mm at 2, 0.96 mm at 2.5, 1.6 mm at 3, 5.3 mm at 4 and 27 mm
// at 5. The limit is put at 2.5 degrees, where the formulas are still
// Cassini-Soldner's to a millimetre; the grids that use this projection
// span a degree or two.

#include "cassini.h"

#include <cmath>
#include <string>

#include "tmerc.h"

namespace {

using namespace projection_detail;

constexpr double kLimitDegrees = 2.5;
constexpr double kLimit = kLimitDegrees * kDegree;
// |D| (the easting over nu1, about the longitude difference times the
// cosine of the latitude) beyond which no point is within the limit, so
// the reverse refuses it before iterating on nonsense.
constexpr double kDBeyondDomain = 0.05;

constexpr int kOrder = 6;

// x + sum_j c_j sin(2 j x), j = 1..6, by Clenshaw's recurrence.
double PlusSineSeries(const double (&c)[kOrder], double x) {
    const double twoCos2x = 2 * std::cos(2 * x);
    double b1 = 0, b2 = 0;
    for (int j = kOrder - 1; j >= 0; --j) {
        const double b = c[j] + twoCos2x * b1 - b2;
        b2 = b1;
        b1 = b;
    }
    return x + std::sin(2 * x) * b1;
}

struct Plane {
    double X, Y;  // from the natural origin, before the false origin
};
struct Angles {
    double Lat, Lambda;  // lambda from the central meridian
};

class CassiniSoldner final : public Projection {
public:
    explicit CassiniSoldner(const ProjectionParameters &p) {
        const Shape shape = EllipsoidShape(p.Ellipsoid);
        a_ = shape.a;
        e2_ = shape.e * shape.e;
        const double n = shape.n;
        const double lat0 = Parameter(p, epsg::kLatitudeOfNaturalOrigin);
        lon0_ = Normalised(Parameter(p, epsg::kLongitudeOfNaturalOrigin));
        fe_ = Parameter(p, epsg::kFalseEasting);
        fn_ = Parameter(p, epsg::kFalseNorthing);
        if (!(std::fabs(lat0) <= kPi / 2))
            throw Exception("the latitude of origin of a Cassini-Soldner is beyond a pole");

        // Rectifying radius: M = A mu, mu the rectifying latitude.
        const double n2 = n * n;
        rectifyingRadius_ = a_ / (1 + n) * Poly<4>({1, 1.0 / 4, 1.0 / 64, 1.0 / 256}, n2);
        // mu of phi, and phi of mu, as sums of sin(2 j .) with
        // coefficients in n.
        muOfPhi_[0] = Poly<6>({0, -3.0 / 2, 0, 9.0 / 16, 0, -3.0 / 32}, n);
        muOfPhi_[1] = Poly<7>({0, 0, 15.0 / 16, 0, -15.0 / 32, 0, 135.0 / 2048}, n);
        muOfPhi_[2] = Poly<6>({0, 0, 0, -35.0 / 48, 0, 105.0 / 256}, n);
        muOfPhi_[3] = Poly<7>({0, 0, 0, 0, 315.0 / 512, 0, -189.0 / 512}, n);
        muOfPhi_[4] = Poly<6>({0, 0, 0, 0, 0, -693.0 / 1280}, n);
        muOfPhi_[5] = Poly<7>({0, 0, 0, 0, 0, 0, 1001.0 / 2048}, n);
        phiOfMu_[0] = Poly<6>({0, 3.0 / 2, 0, -27.0 / 32, 0, 269.0 / 512}, n);
        phiOfMu_[1] = Poly<7>({0, 0, 21.0 / 16, 0, -55.0 / 32, 0, 6759.0 / 4096}, n);
        phiOfMu_[2] = Poly<6>({0, 0, 0, 151.0 / 96, 0, -417.0 / 128}, n);
        phiOfMu_[3] = Poly<7>({0, 0, 0, 0, 1097.0 / 512, 0, -15543.0 / 2560}, n);
        phiOfMu_[4] = Poly<6>({0, 0, 0, 0, 0, 8011.0 / 2560}, n);
        phiOfMu_[5] = Poly<7>({0, 0, 0, 0, 0, 0, 293393.0 / 61440}, n);

        m0_ = MeridianArc(lat0);
    }

    GridPoint Forward(const GeographicPoint &point) const override {
        if (!(std::fabs(point.Lat) <= kPi / 2))
            throw ProjectionDomainError("latitude " + Degrees(point.Lat) +
                                        " degrees lies beyond a pole");
        const double lambda = Normalised(point.Lon - lon0_);
        if (!(std::fabs(lambda) <= kLimit + kMargin))
            throw ProjectionDomainError(Degrees(std::fabs(lambda)) + " degrees" + Beyond());
        const Plane plane = Series({point.Lat, lambda});
        return {fe_ + plane.X, fn_ + plane.Y};
    }

    GeographicPoint Inverse(const GridPoint &grid) const override {
        const Plane target{grid.Easting - fe_, grid.Northing - fn_};
        const Angles first = ReverseSeries(target, grid);
        // The reverse series undoes the forward one only approximately; the
        // difference between the two, carried back through the reverse
        // series, is the correction. Each step shrinks the error by a factor
        // of about D^4, so two steps are the most it takes in the domain.
        Angles point = first;
        constexpr int kMaxSteps = 6;
        for (int i = 0; i < kMaxSteps; ++i) {
            const Angles back = ReverseSeries(Series(point), grid);
            const double dLat = first.Lat - back.Lat, dLambda = first.Lambda - back.Lambda;
            point.Lat += dLat;
            point.Lambda += dLambda;
            if (!(std::fabs(dLat) > 1e-14 || std::fabs(dLambda) > 1e-14)) break;
        }
        if (!(std::fabs(point.Lambda) <= kLimit + kMargin && std::fabs(point.Lat) <= kPi / 2))
            throw OutsideGrid(grid);
        return {point.Lat, Normalised(lon0_ + point.Lambda)};
    }

private:
    // Meridian arc from the equator, M = A mu(phi).
    double MeridianArc(double phi) const {
        return rectifyingRadius_ * PlusSineSeries(muOfPhi_, phi);
    }

    // The guidance note's forward series, from the natural origin.
    Plane Series(const Angles &p) const {
        const double sinPhi = std::sin(p.Lat), cosPhi = std::cos(p.Lat), tanPhi = std::tan(p.Lat);
        const double nu = a_ / std::sqrt(1 - e2_ * sinPhi * sinPhi);
        const double T = tanPhi * tanPhi;
        const double C = e2_ * cosPhi * cosPhi / (1 - e2_);
        const double A = p.Lambda * cosPhi;
        const double A2 = A * A;
        const double X = nu * (A - T * A * A2 / 6 - (8 - T + 8 * C) * T * A * A2 * A2 / 120);
        const double Y =
            MeridianArc(p.Lat) - m0_ + nu * tanPhi * (A2 / 2 + (5 - T + 6 * C) * A2 * A2 / 24);
        return {X, Y};
    }

    // The guidance note's reverse series. `grid` only names the point in
    // a refusal.
    Angles ReverseSeries(const Plane &plane, const GridPoint &grid) const {
        const double M1 = m0_ + plane.Y;
        const double mu1 = M1 / rectifyingRadius_;
        if (!(std::fabs(mu1) <= kPi / 2))
            throw ProjectionDomainError("easting " + Number(grid.Easting, 3) + " m, northing " +
                                        Number(grid.Northing, 3) +
                                        " m lies beyond a pole of this Cassini-Soldner");
        const double phi1 = PlusSineSeries(phiOfMu_, mu1);
        const double sinPhi1 = std::sin(phi1), tanPhi1 = std::tan(phi1);
        const double w = 1 - e2_ * sinPhi1 * sinPhi1;
        const double nu1 = a_ / std::sqrt(w);
        const double rho1 = a_ * (1 - e2_) / (w * std::sqrt(w));
        const double T1 = tanPhi1 * tanPhi1;
        const double D = plane.X / nu1;
        if (!(std::fabs(D) <= kDBeyondDomain)) throw OutsideGrid(grid);
        const double D2 = D * D;
        const double lat = phi1 - (nu1 * tanPhi1 / rho1) * (D2 / 2 - (1 + 3 * T1) * D2 * D2 / 24);
        const double lambda =
            (D - T1 * D * D2 / 3 + (1 + 3 * T1) * T1 * D * D2 * D2 / 15) / std::cos(phi1);
        return {lat, lambda};
    }

    std::string Beyond() const {
        return " from the central meridian " + Meridian(lon0_) +
               " of this Cassini-Soldner; its formulas hold within " + Number(kLimitDegrees, 1) +
               " degrees";
    }

    ProjectionDomainError OutsideGrid(const GridPoint &grid) const {
        return ProjectionDomainError("easting " + Number(grid.Easting, 3) + " m, northing " +
                                     Number(grid.Northing, 3) + " m lies more than " +
                                     Number(kLimitDegrees, 1) + " degrees" + Beyond());
    }

    double a_ = 0, e2_ = 0;
    double lon0_ = 0, fe_ = 0, fn_ = 0;
    double rectifyingRadius_ = 0;
    double muOfPhi_[kOrder] = {};
    double phiOfMu_[kOrder] = {};
    double m0_ = 0;  // meridian arc of the latitude of origin
};

}  // namespace

std::unique_ptr<Projection> MakeCassiniSoldner(const ProjectionParameters &p) {
    return std::make_unique<CassiniSoldner>(p);
}
