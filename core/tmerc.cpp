// Transverse Mercator, EPSG methods 9807 and 9808.
//
// Formulas: C. F. F. Karney, "Transverse Mercator with an accuracy of a few
// nanometers", J. Geodesy 85 (2011) 475-485 -- Krüger's series to sixth
// order in the third flattening n:
//   conformal latitude as tangents, tau' of tau ........... eqs. 7-9
//   Gauss-Schreiber (conformal sphere to the plane) ........ eqs. 10, 13
//   rectifying radius A .................................... eq. 14
//   forward xi + i eta = zeta' + sum alpha_j sin(2 j zeta')  eq. 11
//   reverse zeta' = zeta - sum beta_j sin(2 j zeta) ........ eq. 15
//   alpha_j and beta_j to n^6 .............................. eqs. 35-36
// The conformal latitude chi and the geodetic latitude phi, each of the
// other, by the trigonometric series to sixth order in n of K. Engsager and
// K. Poder, "A highly accurate world wide algorithm for the transverse
// Mercator mapping (almost)", Proc. XXIII Int. Cartographic Conf. (2007),
// after W. Koenig and K. H. Weise, "Mathematische Grundlagen der hoeheren
// Geodaesie und Kartographie" (1951), pp. 186-191, eqs. (51)-(52) and
// (61)-(62): chi = phi + sum c_j sin(2 j phi), and back. Truncated after
// n^6 they are off by about n^7, 1e-19 radians: the same to a fraction of
// a nanometre as Karney's exact expression for tau' (eqs. 7-9) and his
// Newton iteration for its inverse (eqs. 19-21), at a fraction of the cost.
// IOGP Geomatics Guidance Note 7-2, "Transverse Mercator", gives the same
// series to n^4 (its "h" coefficients); the two further orders bring the
// truncation error within 35 degrees of the central meridian down to 5 nm
// (Karney, section 4). PROJ's "+proj=tmerc +algo=poder_engsager" sums the
// same series to the same order.
//
// The south-orientated form (9808, the guidance note's "Transverse Mercator
// (South Orientated)") negates the projected coordinates before the false
// origin is added: W = FE - x, S = FN - y.
//
// The complex series are summed in powers of cos 2 zeta (see SineSeries),
// which needs sin, cos, sinh and cosh of the argument once rather
// than once per term. Each way takes one sine and cosine pair, one
// arctangent and one hyperbolic function of the point's own coordinates;
// every other sine, cosine and hyperbolic function it needs follows from
// those by the double-angle and addition theorems, the small corrections'
// by their Taylor series.

#include "tmerc.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

namespace {

using namespace projection_detail;

// Within this far of the central meridian the sixth-order series stays
// within 5 nm of the exact projection (Karney 2011, section 4).
constexpr double kLimitDegrees = 35.0;
constexpr double kLimit = kLimitDegrees * kDegree;
// |eta| of the grid beyond which no point is within the limit: at the
// equator, 35 degrees from the central meridian is eta' = atanh(sin 35) =
// 0.653 and eta differs from eta' by less than n; beyond 1 the series'
// hyperbolic terms could overflow long before the result means anything.
constexpr double kEtaBeyondDomain = 1.0;
// |xi| beyond pi/2 is beyond a pole. Up to pi such a grid point comes back
// more than 90 degrees from the central meridian and the longitude test
// refuses it; farther out the series, periodic in xi, would bring it back
// to the equator, so it is refused before.
constexpr double kXiBeyondDomain = kPi;

constexpr int kOrder = 6;

// The series are summed in powers of cos 2 theta: sin(2 j theta) =
// sin(2 theta) U_(j-1)(cos 2 theta), U the Chebyshev polynomials of the
// second kind, so sum_j c_j sin(2 j theta) = sin(2 theta) P(cos 2 theta)
// with P of degree 5, its coefficients from the c_j once per projection
// (SeriesInPowers). Estrin's scheme sums P in three steps that wait on each
// other where Clenshaw's recurrence takes six: a point's projection is a
// chain of such steps, so their number, not their count of operations, sets
// its time. The coefficients of P stay within 32 times the c_j, and every
// c_j after the first is below 1e-5 (n < 0.0034 for any earth ellipsoid):
// the rounding moves the sum by under 1e-19 radians.
struct Complex {
    double re, im;
};

Complex operator+(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }
Complex operator*(Complex a, Complex b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
Complex operator*(double a, Complex b) { return {a * b.re, a * b.im}; }

// P's coefficients, d_k of w^k, from the series' c_j of sin(2 j theta):
// U_0 = 1, U_1 = 2w, U_(j+1) = 2w U_j - U_(j-1).
void SeriesInPowers(const double (&c)[kOrder], double (&d)[kOrder]) {
    double previous[kOrder] = {}, current[kOrder] = {1};
    for (double &v : d) v = 0;
    for (int j = 0; j < kOrder; ++j) {
        for (int k = 0; k < kOrder; ++k) d[k] += c[j] * current[k];
        double next[kOrder] = {};
        for (int k = 0; k < kOrder; ++k) next[k] = (k > 0 ? 2 * current[k - 1] : 0) - previous[k];
        for (int k = 0; k < kOrder; ++k) {
            previous[k] = current[k];
            current[k] = next[k];
        }
    }
}

// sum_j c_j sin(2 j zeta), j = 1..6, for zeta = xi + i eta, from P's
// coefficients `d`: the real part is sum c_j sin(2 j xi) cosh(2 j eta), the
// imaginary part sum c_j cos(2 j xi) sinh(2 j eta). Given sin and cos of
// 2 xi and sinh and cosh of 2 eta.
Complex SineSeries(const double (&d)[kOrder], double sin2xi, double cos2xi, double sinh2eta,
                   double cosh2eta) {
    const Complex w{cos2xi * cosh2eta, -sin2xi * sinh2eta};  // cos 2 zeta
    const Complex w2 = w * w;
    const Complex low = Complex{d[0], 0} + d[1] * w;
    const Complex middle = Complex{d[2], 0} + d[3] * w;
    const Complex high = Complex{d[4], 0} + d[5] * w;
    const Complex sum = low + w2 * (middle + w2 * high);
    const Complex sin2zeta{sin2xi * cosh2eta, cos2xi * sinh2eta};
    return sin2zeta * sum;
}

Complex SineSeries(const double (&c)[kOrder], double xi, double eta) {
    // sinh and cosh of 2 eta from one exponential, written with expm1 so
    // that sinh keeps its relative accuracy near the central meridian.
    const double em = std::expm1(2 * eta);
    const double sinh2eta = em * (em + 2) / (2 * (em + 1));
    return SineSeries(c, std::sin(2 * xi), std::cos(2 * xi), sinh2eta, sinh2eta + 1 / (em + 1));
}

// angle + sum c_j sin(2 j angle), j = 1..6, from P's coefficients `d`
// (SeriesInPowers), given sin and cos of 2 angle.
double LatitudeSeries(const double (&d)[kOrder], double angle, double sin2, double cos2) {
    const double w2 = cos2 * cos2;
    const double sum =
        (d[0] + d[1] * cos2) + w2 * ((d[2] + d[3] * cos2) + w2 * (d[4] + d[5] * cos2));
    return angle + sin2 * sum;
}

// sin, cos, sinh and cosh of a small angle x by their Taylor series: the
// differences between the latitudes, and between the series' arguments,
// stay below 2.5 n (0.0043 for GRS 80), and below 0.01 the terms left out
// are under 1e-16 of the first one (x^8 / 9! < 3e-22).
struct Small {
    explicit Small(double x) {
        const double x2 = x * x;
        Sin = x * (1 - x2 / 6 * (1 - x2 / 20 * (1 - x2 / 42)));
        Sinh = x * (1 + x2 / 6 * (1 + x2 / 20 * (1 + x2 / 42)));
        Cos = 1 - x2 / 2 * (1 - x2 / 12 * (1 - x2 / 30));
        Cosh = 1 + x2 / 2 * (1 + x2 / 12 * (1 + x2 / 30));
    }
    double Sin, Cos, Sinh, Cosh;
};

class TransverseMercator final : public Projection {
public:
    TransverseMercator(const ProjectionParameters &p, bool southOrientated)
        : south_(southOrientated) {
        const Shape shape = EllipsoidShape(p.Ellipsoid);
        const double n = shape.n;
        const double lat0 = Parameter(p, epsg::kLatitudeOfNaturalOrigin);
        lon0_ = Parameter(p, epsg::kLongitudeOfNaturalOrigin);
        const double k0 = Parameter(p, epsg::kScaleFactorAtNaturalOrigin);
        fe_ = Parameter(p, epsg::kFalseEasting);
        fn_ = Parameter(p, epsg::kFalseNorthing);
        if (!(k0 > 0)) throw Exception("the scale factor of a transverse Mercator must be above 0");
        if (!(std::fabs(lat0) <= kPi / 2))
            throw Exception("the latitude of origin of a transverse Mercator is beyond a pole");
        lon0_ = Normalised(lon0_);

        // Rectifying radius (eq. 14): the meridian's length is 2 pi A.
        const double A = shape.a / (1 + n) * Poly<4>({1, 1.0 / 4, 1.0 / 64, 1.0 / 256}, n * n);
        k0A_ = k0 * A;

        // Krüger's coefficients (eqs. 35 and 36), each a polynomial in n.
        const double n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n, n6 = n5 * n;
        alpha_[0] =
            n / 2 - 2 * n2 / 3 + 5 * n3 / 16 + 41 * n4 / 180 - 127 * n5 / 288 + 7891 * n6 / 37800;
        alpha_[1] =
            13 * n2 / 48 - 3 * n3 / 5 + 557 * n4 / 1440 + 281 * n5 / 630 - 1983433 * n6 / 1935360;
        alpha_[2] = 61 * n3 / 240 - 103 * n4 / 140 + 15061 * n5 / 26880 + 167603 * n6 / 181440;
        alpha_[3] = 49561 * n4 / 161280 - 179 * n5 / 168 + 6601661 * n6 / 7257600;
        alpha_[4] = 34729 * n5 / 80640 - 3418889 * n6 / 1995840;
        alpha_[5] = 212378941 * n6 / 319334400;
        beta_[0] =
            n / 2 - 2 * n2 / 3 + 37 * n3 / 96 - n4 / 360 - 81 * n5 / 512 + 96199 * n6 / 604800;
        beta_[1] = n2 / 48 + n3 / 15 - 437 * n4 / 1440 + 46 * n5 / 105 - 1118711 * n6 / 3870720;
        beta_[2] = 17 * n3 / 480 - 37 * n4 / 840 - 209 * n5 / 4480 + 5569 * n6 / 90720;
        beta_[3] = 4397 * n4 / 161280 - 11 * n5 / 504 - 830251 * n6 / 7257600;
        beta_[4] = 4583 * n5 / 161280 - 108847 * n6 / 3991680;
        beta_[5] = 20648693 * n6 / 638668800;
        // Geodetic to conformal latitude (Koenig and Weise eq. 51), and back
        // (eq. 61), by Horner's rule in n.
        toConformal_[0] = n * (-2 + n * (2.0 / 3 + n * (4.0 / 3 + n * (-82.0 / 45 +
                              n * (32.0 / 45 + n * (4642.0 / 4725))))));
        toConformal_[1] = n2 * (5.0 / 3 + n * (-16.0 / 15 + n * (-13.0 / 9 + n * (904.0 / 315 +
                               n * (-1522.0 / 945)))));
        toConformal_[2] = n3 * (-26.0 / 15 + n * (34.0 / 21 + n * (8.0 / 5 + n * (-12686.0 / 2835))));
        toConformal_[3] = n4 * (1237.0 / 630 + n * (-12.0 / 5 + n * (-24832.0 / 14175)));
        toConformal_[4] = n5 * (-734.0 / 315 + n * (109598.0 / 31185));
        toConformal_[5] = n6 * (444337.0 / 155925);
        toGeodetic_[0] = n * (2 + n * (-2.0 / 3 + n * (-2 + n * (116.0 / 45 + n * (26.0 / 45 +
                             n * (-2854.0 / 675))))));
        toGeodetic_[1] = n2 * (7.0 / 3 + n * (-8.0 / 5 + n * (-227.0 / 45 + n * (2704.0 / 315 +
                              n * (2323.0 / 945)))));
        toGeodetic_[2] = n3 * (56.0 / 15 + n * (-136.0 / 35 + n * (-1262.0 / 105 +
                              n * (73814.0 / 2835))));
        toGeodetic_[3] = n4 * (4279.0 / 630 + n * (-332.0 / 35 + n * (-399572.0 / 14175)));
        toGeodetic_[4] = n5 * (4174.0 / 315 + n * (-144838.0 / 6237));
        toGeodetic_[5] = n6 * (601676.0 / 22275);
        for (double(*series)[kOrder] : {&alpha_, &beta_, &toConformal_, &toGeodetic_}) {
            double powers[kOrder];
            SeriesInPowers(*series, powers);
            std::copy(std::begin(powers), std::end(powers), std::begin(*series));
        }

        // The natural origin's distance from the equator along the central
        // meridian, k0 A xi0 (at lambda = 0, eta = 0 and xi is the
        // rectifying latitude).
        const double xi0Prime = Conformal(lat0);
        const double xi0 = xi0Prime + SineSeries(alpha_, xi0Prime, 0).re;
        y0_ = k0A_ * xi0;
    }

    GridPoint Forward(const GeographicPoint &point) const override {
        if (!(std::fabs(point.Lat) <= kPi / 2))
            throw ProjectionDomainError("latitude " + Degrees(point.Lat) +
                                        " degrees lies beyond a pole");
        const double lambda = Normalised(point.Lon - lon0_);
        if (!(std::fabs(lambda) <= kLimit + kMargin))
            throw ProjectionDomainError(Degrees(std::fabs(lambda)) + " degrees" + Beyond());

        // Conformal latitude chi = phi + delta. sin and cos of chi follow
        // from those of phi and of the small delta, and the doubled angle
        // from phi's.
        const double sinPhi = std::sin(point.Lat), cosPhi = std::cos(point.Lat);
        const double delta = LatitudeSeries(toConformal_, 0, 2 * sinPhi * cosPhi,
                                            (cosPhi - sinPhi) * (cosPhi + sinPhi));
        const Small d(delta);
        const double sinChi = sinPhi * d.Cos + cosPhi * d.Sin;
        const double cosChi = cosPhi * d.Cos - sinPhi * d.Sin;

        // The Gauss-Schreiber projection of the conformal sphere (eq. 10,
        // multiplied through by cos chi): tan xi' = sin chi / (cos chi cos
        // lambda), sinh eta' = q = sin lambda cos chi / r.
        const double cosChiCosLambda = cosChi * std::cos(lambda);
        // Both at most 1 and never both near 0 (sin chi is 1 at the pole):
        // the plain square root is safe, and much cheaper than hypot.
        const double r2 = sinChi * sinChi + cosChiCosLambda * cosChiCosLambda;
        const double q = std::sin(lambda) * cosChi / std::sqrt(r2);
        const double xiPrime = std::atan2(sinChi, cosChiCosLambda);
        // cosh eta' = sqrt(1 + q^2), and eta' = asinh q by the form that
        // keeps every digit for small q, log1p(|q| + q^2 / (1 + cosh eta'))
        // with the sign of q: one square root for both.
        const double coshEtaPrime = std::sqrt(1 + q * q);
        const double absQ = std::fabs(q);
        const double etaPrime =
            std::copysign(std::log1p(absQ + absQ * absQ / (1 + coshEtaPrime)), q);

        // Krüger's series (eq. 11), its doubled angles from the same
        // quantities: sin 2xi' = 2 sin chi cos chi cos lambda / r^2.
        const Complex sum = SineSeries(
            alpha_, 2 * sinChi * cosChiCosLambda / r2,
            (cosChiCosLambda - sinChi) * (cosChiCosLambda + sinChi) / r2,
            2 * q * coshEtaPrime, 1 + 2 * q * q);
        const double xi = xiPrime + sum.re, eta = etaPrime + sum.im;

        const double x = k0A_ * eta;
        const double y = k0A_ * xi - y0_;
        if (south_) return {fe_ - x, fn_ - y};
        return {fe_ + x, fn_ + y};
    }

    GeographicPoint Inverse(const GridPoint &grid) const override {
        const double x = south_ ? fe_ - grid.Easting : grid.Easting - fe_;
        const double y = south_ ? fn_ - grid.Northing : grid.Northing - fn_;
        const double xi = (y + y0_) / k0A_, eta = x / k0A_;
        if (!(std::fabs(eta) <= kEtaBeyondDomain && std::fabs(xi) <= kXiBeyondDomain))
            throw OutsideGrid(grid);

        // Krüger's reverse series (eq. 15): xi' = xi - dXi, eta' = eta - dEta.
        const double sinXi = std::sin(xi), cosXi = std::cos(xi);
        // sinh and cosh of eta from one exponential, written with expm1 so
        // that sinh keeps its relative accuracy near the central meridian;
        // those of 2 eta by the double-angle theorems.
        const double em = std::expm1(eta);
        const double sinhEta = em * (em + 2) / (2 * (em + 1));
        const double coshEta = sinhEta + 1 / (em + 1);
        const double sinh2eta = 2 * sinhEta * coshEta;
        const double cosh2eta = 1 + 2 * sinhEta * sinhEta;
        const Complex sum = SineSeries(beta_, 2 * sinXi * cosXi, (cosXi - sinXi) * (cosXi + sinXi),
                                       sinh2eta, cosh2eta);
        const Small dXi(sum.re), dEta(sum.im);

        // Back to the conformal sphere (eq. 18), then the geodetic latitude;
        // sin and cos of xi' and sinh of eta' by the addition theorems.
        const double sinXiPrime = sinXi * dXi.Cos - cosXi * dXi.Sin;
        const double cosXiPrime = cosXi * dXi.Cos + sinXi * dXi.Sin;
        const double sinhEtaPrime = sinhEta * dEta.Cosh - coshEta * dEta.Sinh;
        // r = cos(chi) cosh(eta'), chi the conformal latitude: near a pole,
        // the distance from it on the conformal sphere.
        // |eta'| stays below 1.1 in the domain, so the squares neither
        // overflow nor, with cos xi' at least 6e-17, underflow.
        const double r =
            std::sqrt(sinhEtaPrime * sinhEtaPrime + cosXiPrime * cosXiPrime);
        double lambda = std::atan2(sinhEtaPrime, cosXiPrime);
        // A grid point beyond a pole comes back with |lambda| > pi/2, so
        // this one test also refuses those.
        if (!(std::fabs(lambda) <= kLimit + kMargin)) {
            // Within kMargin of a pole (6 micrometres) the longitude is
            // rounding noise, and the pole itself, which Forward maps there
            // from any longitude in the domain, has to come back: such a
            // point is taken at the edge of the domain.
            if (!(r <= kMargin)) throw OutsideGrid(grid);
            lambda = std::copysign(kLimit, lambda);
        }
        // The conformal latitude chi = atan(sin xi' / r); sin and cos of
        // 2 chi follow from r and sinh eta' without more trigonometry
        // (cos^2 chi = r^2 / cosh^2 eta').
        const double chi = std::atan2(sinXiPrime, r);
        const double twoRSech2 = 2 * r / (sinhEtaPrime * sinhEtaPrime + 1);
        const double lat =
            LatitudeSeries(toGeodetic_, chi, sinXiPrime * twoRSech2, twoRSech2 * r - 1);
        return {lat, Normalised(lon0_ + lambda)};
    }

private:
    // The conformal latitude of the geodetic latitude `lat` (radians).
    double Conformal(double lat) const {
        return LatitudeSeries(toConformal_, lat, std::sin(2 * lat), std::cos(2 * lat));
    }

    std::string Beyond() const {
        return " from the central meridian " + Meridian(lon0_) +
               " of this transverse Mercator; its formulas hold within " +
               Number(kLimitDegrees, 0) + " degrees";
    }

    ProjectionDomainError OutsideGrid(const GridPoint &grid) const {
        return ProjectionDomainError("easting " + Number(grid.Easting, 3) + " m, northing " +
                                     Number(grid.Northing, 3) + " m lies more than " +
                                     Number(kLimitDegrees, 0) + " degrees" + Beyond());
    }

    bool south_;
    double lon0_ = 0, fe_ = 0, fn_ = 0;
    double k0A_ = 0;  // k0 times the rectifying radius
    double y0_ = 0;   // northing of the natural origin from the equator, unshifted
    // Each series as its c_j are set above, then in powers of cos 2 theta
    // (SeriesInPowers) for the rest of the projection's life.
    double alpha_[kOrder] = {};
    double beta_[kOrder] = {};
    double toConformal_[kOrder] = {};  // chi = phi + sum toConformal_j sin(2 j phi)
    double toGeodetic_[kOrder] = {};   // phi = chi + sum toGeodetic_j sin(2 j chi)
};

}  // namespace

std::unique_ptr<Projection> MakeTransverseMercator(const ProjectionParameters &p) {
    return std::make_unique<TransverseMercator>(p, false);
}

std::unique_ptr<Projection> MakeTransverseMercatorSouthOrientated(const ProjectionParameters &p) {
    return std::make_unique<TransverseMercator>(p, true);
}
