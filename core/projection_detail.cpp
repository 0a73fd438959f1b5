#include "projection_detail.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace projection_detail {

double Normalised(double angle) {
    // Most angles are in range already, and remainder() returns those as
    // they are (also -pi and pi: the quotient's tie rounds to 0).
    if (std::fabs(angle) < kPi) return angle;
    double r = std::remainder(angle, 2 * kPi);
    if (r <= -kPi) r += 2 * kPi;
    return r;
}

std::string Number(double v, int decimals) {
    char text[64];
    if (!(std::fabs(v) < 1e15)) {
        // Huge, infinite or not a number: the shortest text that reads back.
        const auto end = std::to_chars(text, text + sizeof text, v).ptr;
        return std::string(text, end);
    }
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    std::string s(text);
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

std::string Degrees(double radians) { return Number(radians / kDegree, 10); }

std::string Latitude(double lat, int decimals) {
    return Number(std::fabs(lat) / kDegree, decimals) + (lat < 0 ? " degrees S" : " degrees N");
}

std::string Longitude(double lon, int decimals) {
    lon = Normalised(lon);
    return Number(std::fabs(lon) / kDegree, decimals) + (lon < 0 ? " degrees W" : " degrees E");
}

std::string Meridian(double lon) {
    const std::string magnitude = Degrees(std::fabs(lon));
    if (magnitude == "0" || magnitude == "180") return magnitude + " degrees";
    return magnitude + (lon > 0 ? " degrees E" : " degrees W");
}

double Parameter(const ProjectionParameters &p, int code) {
    const double v = p.At(code);
    if (!std::isfinite(v))
        throw Exception("the projection's parameter EPSG:" + std::to_string(code) +
                        " is not a finite number");
    return v;
}

double Eccentricity(const TEllipsoid &ellipsoid) {
    const double f = 1.0 / ellipsoid.InverseFlattening;
    return std::sqrt(f * (2.0 - f));
}

Shape EllipsoidShape(const TEllipsoid &ellipsoid) {
    const double a = ellipsoid.EquatorRadius, rf = ellipsoid.InverseFlattening;
    if (!(std::isfinite(a) && a > 0 && std::isfinite(rf) && rf > 1))
        throw Exception(
            "the ellipsoid of the projection needs a semi-major axis above 0 and an "
            "inverse flattening above 1");
    const double f = 1 / rf;
    return {a, std::sqrt(f * (2 - f)), f / (2 - f)};
}

}  // namespace projection_detail

namespace conformal {

double TauPrime(double tau, double e) {
    // eq. 9 with sigma = sinh(e atanh(e tau / sqrt(1 + tau^2))) (eq. 8).
    const double secPhi = std::hypot(1.0, tau);
    const double sigma = std::sinh(e * std::atanh(e * tau / secPhi));
    return std::hypot(1.0, sigma) * tau - sigma * secPhi;
}

double Tau(double tauPrime, double e) {
    // Newton's method on tau'(tau) = tau', with the derivative of eq. 21;
    // from the start below it converges to the last bit in two or three
    // steps (Karney 2011, 2.2).
    const double e2m = 1 - e * e;
    constexpr int kMaxSteps = 5;
    // A step this small leaves an error of about its square.
    const double tolerance = 1.5e-9 * std::fmax(1.0, std::fabs(tauPrime));
    // Near the poles tau' -> tau exp(-e atanh e); elsewhere tau ~ tau'/(1-e^2).
    double tau = std::fabs(tauPrime) > 70 ? tauPrime * std::exp(e * std::atanh(e)) : tauPrime / e2m;
    // Beyond 2/sqrt(epsilon) tau'(tau) is tau times a constant to the last
    // bit, so the start is already the answer (and infinities stay as they
    // are).
    if (!(std::fabs(tau) < 1.35e8)) return tau;
    for (int i = 0; i < kMaxSteps; ++i) {
        const double tauPrimeI = TauPrime(tau, e);
        const double step = (tauPrime - tauPrimeI) * (1 + e2m * tau * tau) /
                            (e2m * std::hypot(1.0, tau) * std::hypot(1.0, tauPrimeI));
        tau += step;
        if (!(std::fabs(step) >= tolerance)) break;
    }
    return tau;
}

}  // namespace conformal

namespace projection_detail {

bool NearFarPole(double lat, int farPole) {
    return (farPole < 0 && lat < -kPi / 2.0 + kFarPoleLimit) ||
           (farPole > 0 && lat > kPi / 2.0 - kFarPoleLimit);
}

void RefuseFarPole(double lat, int farPole, const char *projection) {
    if (!NearFarPole(lat, farPole)) return;
    throw ProjectionDomainError(std::string(farPole < 0 ? "latitude beyond 89.99999 S: the south"
                                                        : "latitude beyond 89.99999 N: the north") +
                                " pole is at infinity on this " + projection + " projection");
}

}  // namespace projection_detail
