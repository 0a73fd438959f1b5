#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <sstream>
#include <string>

#include "albers.h"
#include "proj_reference.h"
#include "projection_checks.h"

namespace {

using projection_checks::ExpectComesBack;
using projection_checks::ExpectGridComesBack;

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180.0;

// Albers parameters in degrees and meters.
struct Albers {
    double a, invf, latF, lonF, lat1, lat2, eF, nF;
};

ProjectionParameters Params(const Albers &s) {
    ProjectionParameters p;
    p.Ellipsoid = {s.a, s.invf};
    p.Values = {{epsg::kLatitudeOfFalseOrigin, s.latF * kDeg},
                {epsg::kLongitudeOfFalseOrigin, s.lonF * kDeg},
                {epsg::kLatitudeOf1stStandardParallel, s.lat1 * kDeg},
                {epsg::kLatitudeOf2ndStandardParallel, s.lat2 * kDeg},
                {epsg::kEastingAtFalseOrigin, s.eF},
                {epsg::kNorthingAtFalseOrigin, s.nF}};
    return p;
}

std::string Num(double v) {
    std::ostringstream s;
    s.precision(17);
    s << v;
    return s.str();
}

std::string ProjAea(const Albers &s) {
    return "+proj=aea +a=" + Num(s.a) + " +rf=" + Num(s.invf) + " +lat_0=" + Num(s.latF) +
           " +lon_0=" + Num(s.lonF) + " +lat_1=" + Num(s.lat1) + " +lat_2=" + Num(s.lat2) +
           " +x_0=" + Num(s.eF) + " +y_0=" + Num(s.nF);
}

const Albers kSnyderClarke1866 = {6378206.4, 294.9786982, 23.0, -96.0, 29.5, 45.5, 0.0, 0.0};
const Albers kConusAlbers = {6378137.0, 298.257222101, 23.0, -96.0, 29.5, 45.5, 0.0, 0.0};
const Albers kBcAlbers = {6378137.0, 298.257222101, 45.0, -126.0, 50.0, 58.5, 1000000.0, 0.0};
const Albers kAustralianAlbers = {6378137.0, 298.257222101, 0.0, 132.0, -18.0, -36.0, 0.0, 0.0};
const Albers kTangent = {6378137.0, 298.257223563, 40.0, 10.0, 40.0, 40.0, 500000.0, 0.0};

// The guidance note's Albers section has no worked example of its own; this
// is the ellipsoidal one of Snyder (1987), p. 292, to its printed 0.1 m.
TEST(AlbersEqualArea, SnyderExample) {
    const auto projection = MakeAlbersEqualArea(Params(kSnyderClarke1866));
    const GridPoint g = projection->Forward({35 * kDeg, -75 * kDeg});
    EXPECT_NEAR(g.Easting, 1885472.7, 0.05);
    EXPECT_NEAR(g.Northing, 1535925.0, 0.05);
    const GeographicPoint q = projection->Inverse({1885472.7, 1535925.0});
    EXPECT_NEAR(q.Lat, 35 * kDeg, 1e-8);  // 0.05 m on the ground
    EXPECT_NEAR(q.Lon, -75 * kDeg, 1e-8);
}

struct Named {
    const char *name;
    Albers params;
};
const Named kProjections[] = {{"Conus", kConusAlbers},
                              {"BC", kBcAlbers},
                              {"Australia (southern cone)", kAustralianAlbers},
                              {"tangent cone at 40 N", kTangent}};

// Forward then inverse over the whole ellipsoid but the polar caps, where the
// pole's arc squeezes latitude; inverse then forward over the grid.
TEST(AlbersEqualArea, RoundTrips) {
    for (const Named &c : kProjections) {
        SCOPED_TRACE(c.name);
        const auto projection = MakeAlbersEqualArea(Params(c.params));
        for (double lat = -85.0; lat <= 85.0; lat += 2.5) {
            for (double lon = -180.0; lon <= 180.0; lon += 7.5) {
                const GeographicPoint p{lat * kDeg, lon * kDeg};
                ExpectComesBack(*projection, p);
            }
        }
        const GridPoint origin =
            projection->Forward({c.params.latF * kDeg + 0.2, c.params.lonF * kDeg});
        // C - rho^2 n^2 / a^2 cancels a digit or two far from the
        // origin: some 1e-8 m at 2000 km.
        ExpectGridComesBack(*projection, origin, 2e6, 1e6, 5e-8);
    }
}

// Both poles map to arcs; points on them come back to the pole. Grid points
// inside the apex pole's arc or beyond the far pole's arc are off the map.
TEST(AlbersEqualArea, PolesAndTheEdgeOfTheMap) {
    struct Case {
        const char *name;
        Albers params;
        double apexPole, farPole;  // radians
        const char *apexMessage, *farMessage;
    };
    const char *north =
        "grid point outside the Albers equal area map: beyond the arc of the north pole";
    const char *south =
        "grid point outside the Albers equal area map: beyond the arc of the south pole";
    const Case cases[] = {
        {"northern cone", kConusAlbers, kPi / 2, -kPi / 2, north, south},
        {"southern cone", kAustralianAlbers, -kPi / 2, kPi / 2, south, north},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto projection = MakeAlbersEqualArea(Params(c.params));
        const double lon0 = c.params.lonF * kDeg;
        for (double pole : {c.apexPole, c.farPole}) {
            const GridPoint g = projection->Forward({pole, lon0 + 0.5});
            // The arc squeezes latitude: rounding of alpha near the pole
            // leaves some 1e-8 rad.
            EXPECT_NEAR(projection->Inverse(g).Lat, pole, 1e-7);
        }
        // Along the central meridian: the apex pole's arc crossed towards the
        // apex by 1 m, and the far pole's arc crossed outwards by 1 m.
        const GridPoint apex = projection->Forward({c.apexPole, lon0});
        const GridPoint far = projection->Forward({c.farPole, lon0});
        const double outwards = far.Northing > apex.Northing ? 1.0 : -1.0;
        const std::pair<GridPoint, const char *> outside[] = {
            {{apex.Easting, apex.Northing - outwards}, c.apexMessage},
            {{far.Easting, far.Northing + outwards}, c.farMessage}};
        for (const auto &[g, message] : outside) {
            try {
                projection->Inverse(g);
                ADD_FAILURE() << "no error at " << g.Easting << " " << g.Northing;
            } catch (const ProjectionDomainError &e) {
                EXPECT_EQ(e.Message(), message);
            }
        }
    }
}

TEST(AlbersEqualArea, ParametersOutOfRangeRefused) {
    Albers symmetric = kConusAlbers;
    symmetric.lat2 = -29.5;
    Albers beyondPole = kConusAlbers;
    beyondPole.lat1 = 91.0;
    ProjectionParameters missing = Params(kConusAlbers);
    missing.Values.erase(epsg::kNorthingAtFalseOrigin);
    const std::pair<ProjectionParameters, const char *> cases[] = {
        {Params(symmetric), "cylinder"},
        {Params(beyondPole), "beyond a pole"},
        {missing, "EPSG:8827"},
    };
    for (const auto &[params, fragment] : cases) {
        try {
            MakeAlbersEqualArea(params);
            ADD_FAILURE() << "accepted; expected " << fragment;
        } catch (const Exception &e) {
            EXPECT_NE(e.Message().find(fragment), std::string::npos) << e.Message();
        }
    }
}

// PROJ's aea has the same closed formulas forwards; it inverts alpha by
// Snyder's iteration (to 1e-10 per step) where we refine the series by
// Newton's method; both land on the rounding level.
TEST(AlbersEqualArea, AgreesWithProj) {
    struct Case {
        const char *name;
        Albers params;
        double lat0, lon0, latSpan, lonSpan;  // degrees sampled around
    };
    const Case cases[] = {
        {"NAD83 / Conus Albers (EPSG:5070)", kConusAlbers, 38.0, -96.0, 20.0, 40.0},
        {"NAD83 / BC Albers (EPSG:3005)", kBcAlbers, 55.0, -126.0, 12.0, 25.0},
        {"GDA94 / Australian Albers (EPSG:3577)", kAustralianAlbers, -27.0, 132.0, 20.0, 40.0},
    };
    std::mt19937_64 random(5070);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto projection = MakeAlbersEqualArea(Params(c.params));
        const std::string proj = ProjAea(c.params);
        double maxGrid = 0.0, maxAngle = 0.0;
        for (int i = 0; i < 2000; ++i) {
            const double lat = c.lat0 + c.latSpan * unit(random);
            const double lon = c.lon0 + c.lonSpan * unit(random);
            const GridPoint g = projection->Forward({lat * kDeg, lon * kDeg});
            const auto [e, n] = proj_reference::Forward(proj, lat, lon);
            maxGrid = std::max({maxGrid, std::fabs(g.Easting - e), std::fabs(g.Northing - n)});
            ASSERT_NEAR(g.Easting, e, 1e-6) << lat << " " << lon;
            ASSERT_NEAR(g.Northing, n, 1e-6) << lat << " " << lon;
            const GeographicPoint q = projection->Inverse(g);
            const auto [plat, plon] = proj_reference::Inverse(proj, g.Easting, g.Northing);
            maxAngle = std::max({maxAngle, std::fabs(q.Lat - plat * kDeg),
                                 std::fabs(q.Lon - plon * kDeg)});
            ASSERT_NEAR(q.Lat, plat * kDeg, 1e-11) << lat << " " << lon;
            ASSERT_NEAR(q.Lon, plon * kDeg, 1e-11) << lat << " " << lon;
        }
        std::printf("%s: max %.3g m, %.3g rad\n", c.name, maxGrid, maxAngle);
    }
}

}  // namespace
