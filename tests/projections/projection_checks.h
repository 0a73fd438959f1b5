#pragma once
// What every projection's tests hold it to: points that come back from a
// round trip, and the seeded random points of the comparisons with PROJ.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>

#include <gtest/gtest.h>

#include "projection.h"

namespace projection_checks {

// Uniform in [lo, hi), the same sequence on every platform.
struct Random {
    std::mt19937_64 engine;
    explicit Random(std::uint64_t seed) : engine(seed) {}
    double Uniform(double lo, double hi) {
        return lo + (hi - lo) * (static_cast<double>(engine() >> 11) * 0x1p-53);
    }
};

// The difference of two longitudes (radians), reduced into (-pi, pi].
inline double LonDiff(double a, double b) { return std::remainder(a - b, 2 * std::numbers::pi); }

// Inverse(Forward(p)) is p: the latitude within 1e-12 radians; the
// longitude too, in any turn, and reduced into (-pi, pi], except at a
// pole, where any longitude is the pole.
inline void ExpectComesBack(const Projection &projection, const GeographicPoint &p) {
    constexpr double pi = std::numbers::pi;
    const double latDeg = p.Lat * 180 / pi, lonDeg = p.Lon * 180 / pi;
    const GeographicPoint q = projection.Inverse(projection.Forward(p));
    ASSERT_NEAR(q.Lat, p.Lat, 1e-12) << latDeg << " " << lonDeg;
    if (std::fabs(std::fabs(p.Lat) - pi / 2) < 1e-15) return;
    ASSERT_NEAR(LonDiff(q.Lon, p.Lon), 0.0, 1e-12) << latDeg << " " << lonDeg;
    ASSERT_GT(q.Lon, -pi);
    ASSERT_LE(q.Lon, pi);
}

// Forward(Inverse(g)) is g, within `tolerance` meters, for the grid
// points centre + (i halfE / 10, j halfN / 10), i and j from -10 to 10.
inline void ExpectGridComesBack(const Projection &projection, const GridPoint &centre,
                                double halfE, double halfN, double tolerance = 1e-8) {
    for (int i = -10; i <= 10; ++i) {
        for (int j = -10; j <= 10; ++j) {
            const double dE = i * halfE / 10, dN = j * halfN / 10;
            const GridPoint g{centre.Easting + dE, centre.Northing + dN};
            const GridPoint h = projection.Forward(projection.Inverse(g));
            ASSERT_NEAR(h.Easting, g.Easting, tolerance) << dE << " " << dN;
            ASSERT_NEAR(h.Northing, g.Northing, tolerance) << dE << " " << dN;
        }
    }
}

}  // namespace projection_checks
