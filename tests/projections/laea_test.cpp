#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>

#include "laea.h"
#include "proj_reference.h"
#include "projection_checks.h"

namespace {

using projection_checks::ExpectComesBack;
using projection_checks::ExpectGridComesBack;

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180.0;

const char *const kAntipodeMessage =
    "point within 0.00001 degrees of the antipode of the projection centre, where the Lambert "
    "azimuthal equal area projection is singular";
const char *const kOutsideMessage =
    "grid point outside the Lambert azimuthal equal area map, beyond the image of the antipode "
    "of the projection centre";

ProjectionParameters Params(double a, double invf, double lat0, double lon0, double fe,
                            double fn) {
    ProjectionParameters p;
    p.Ellipsoid = {a, invf};
    p.Values = {{epsg::kLatitudeOfNaturalOrigin, lat0 * kDeg},
                {epsg::kLongitudeOfNaturalOrigin, lon0 * kDeg},
                {epsg::kFalseEasting, fe},
                {epsg::kFalseNorthing, fn}};
    return p;
}

const ProjectionParameters kLaeaEurope =
    Params(6378137.0, 298.257222101, 52.0, 10.0, 4321000.0, 3210000.0);
const ProjectionParameters kEaseNorth = Params(6378137.0, 298.257223563, 90.0, 0.0, 0.0, 0.0);
const ProjectionParameters kEaseSouth = Params(6378137.0, 298.257223563, -90.0, 0.0, 0.0, 0.0);
const ProjectionParameters kEquatorial =
    Params(6378137.0, 298.257223563, 0.0, 20.0, 1000000.0, 0.0);

// The guidance note's worked example (ETRS89 / LAEA Europe), forward and
// reverse from the printed grid coordinates, to the printed digits.
TEST(LambertAzimuthalEqualArea, GuidanceNoteExample) {
    const auto projection = MakeLambertAzimuthalEqualArea(kLaeaEurope);
    const GridPoint g = projection->Forward({50 * kDeg, 5 * kDeg});
    EXPECT_NEAR(g.Easting, 3962799.45, 0.005);
    EXPECT_NEAR(g.Northing, 2999718.85, 0.005);
    const GeographicPoint q = projection->Inverse({3962799.45, 2999718.85});
    EXPECT_NEAR(q.Lat, 50 * kDeg, 0.0005 / 3600 * kDeg);
    EXPECT_NEAR(q.Lon, 5 * kDeg, 0.0005 / 3600 * kDeg);
}

struct Named {
    const char *name;
    ProjectionParameters params;
    double lat0, lon0;  // degrees
};
const Named kProjections[] = {{"LAEA Europe", kLaeaEurope, 52.0, 10.0},
                              {"north polar", kEaseNorth, 90.0, 0.0},
                              {"south polar", kEaseSouth, -90.0, 0.0},
                              {"equatorial", kEquatorial, 0.0, 20.0}};

// Forward then inverse over the whole ellipsoid but 20 degrees around the
// antipode (where the map squeezes everything into its rim); inverse then
// forward over 5000 km around the centre. Poles and the centre included.
TEST(LambertAzimuthalEqualArea, RoundTrips) {
    for (const Named &c : kProjections) {
        SCOPED_TRACE(c.name);
        const auto projection = MakeLambertAzimuthalEqualArea(c.params);
        const double sinLat0 = std::sin(c.lat0 * kDeg), cosLat0 = std::cos(c.lat0 * kDeg);
        for (double lat = -90.0; lat <= 90.0; lat += 2.5) {
            for (double lon = -180.0; lon <= 180.0; lon += 7.5) {
                const double cosDistance =
                    sinLat0 * std::sin(lat * kDeg) +
                    cosLat0 * std::cos(lat * kDeg) * std::cos((lon - c.lon0) * kDeg);
                if (cosDistance < std::cos(160 * kDeg)) continue;
                const GeographicPoint p{lat * kDeg, lon * kDeg};
                ExpectComesBack(*projection, p);
            }
        }
        const GridPoint centre = projection->Forward({c.lat0 * kDeg, c.lon0 * kDeg});
        ExpectGridComesBack(*projection, centre, 5e6, 5e6);
    }
}

// The antipode of the centre and 0.00001 degrees around it are refused;
// grid points beyond the rim are off the map.
TEST(LambertAzimuthalEqualArea, AntipodeAndRim) {
    const double limit = 1e-5 * kDeg;
    struct Case {
        const char *name;
        ProjectionParameters params;
        GeographicPoint antipode;
        double towardsCentre;  // sign of the latitude step from the antipode
    };
    // The authalic latitude is odd in the geodetic one, so the antipode on
    // the authalic sphere is the geodetic (-lat0, lon0 + 180).
    const Case cases[] = {
        {"LAEA Europe", kLaeaEurope, {-52 * kDeg, -170 * kDeg}, 1.0},
        {"north polar", kEaseNorth, {-90 * kDeg, 0.0}, 1.0},
        {"south polar", kEaseSouth, {90 * kDeg, 0.0}, -1.0},
        {"equatorial", kEquatorial, {0.0, -160 * kDeg}, 1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto projection = MakeLambertAzimuthalEqualArea(c.params);
        // Latitude steps: authalic and geodetic latitude differ by under 0.5%.
        for (double steps : {0.0, 0.95}) {
            try {
                projection->Forward({c.antipode.Lat + c.towardsCentre * steps * limit,
                                     c.antipode.Lon});
                ADD_FAILURE() << "no error " << steps << " limits from the antipode";
            } catch (const ProjectionDomainError &e) {
                EXPECT_EQ(e.Message(), kAntipodeMessage);
            }
        }
        projection->Forward({c.antipode.Lat + c.towardsCentre * 1.05 * limit, c.antipode.Lon});
        // 1e-3 rad from the antipode the inverse still holds to some 1e-9 rad.
        const GeographicPoint near{c.antipode.Lat + c.towardsCentre * 1e-3, c.antipode.Lon};
        const GeographicPoint back = projection->Inverse(projection->Forward(near));
        EXPECT_NEAR(back.Lat, near.Lat, 1e-8);
        // The rim is at most 2 Rq D from the false origin: 13,000 km beyond.
        const GridPoint centre = projection->Forward({c.antipode.Lat * -1, 0.0});
        for (const GridPoint g : {GridPoint{centre.Easting + 2.6e7, centre.Northing},
                                  GridPoint{centre.Easting, centre.Northing - 2.6e7}}) {
            try {
                projection->Inverse(g);
                ADD_FAILURE() << "no error at " << g.Easting << " " << g.Northing;
            } catch (const ProjectionDomainError &e) {
                EXPECT_EQ(e.Message(), kOutsideMessage);
            }
        }
    }
    // On the polar aspect's rim, the circle rho = a sqrt(2 qP), lies the far
    // pole itself; a meter inside lies 0.045 degrees from it, a meter out is
    // off the map.
    const double a = 6378137.0, f = 1 / 298.257223563, e = std::sqrt(f * (2 - f));
    const double rim = a * std::sqrt(2 * (1 + (1 - e * e) * std::atanh(e) / e));
    const auto projection = MakeLambertAzimuthalEqualArea(kEaseNorth);
    EXPECT_NEAR(projection->Inverse({rim - 1.0, 0.0}).Lat, -89.955 * kDeg, 0.001 * kDeg);
    try {
        projection->Inverse({0.0, -rim});
        ADD_FAILURE() << "no error on the rim";
    } catch (const ProjectionDomainError &e) {
        EXPECT_TRUE(e.Message() == kAntipodeMessage || e.Message() == kOutsideMessage)
            << e.Message();
    }
    try {
        projection->Inverse({0.0, rim + 1.0});
        ADD_FAILURE() << "no error beyond the rim";
    } catch (const ProjectionDomainError &e) {
        EXPECT_EQ(e.Message(), kOutsideMessage);
    }
}

TEST(LambertAzimuthalEqualArea, ParametersOutOfRangeRefused) {
    ProjectionParameters missing = kLaeaEurope;
    missing.Values.erase(epsg::kFalseNorthing);
    const std::pair<ProjectionParameters, const char *> cases[] = {
        {Params(6378137.0, 298.257223563, 90.5, 0.0, 0.0, 0.0), "beyond a pole"},
        {missing, "EPSG:8807"},
    };
    for (const auto &[params, fragment] : cases) {
        try {
            MakeLambertAzimuthalEqualArea(params);
            ADD_FAILURE() << "accepted; expected " << fragment;
        } catch (const Exception &e) {
            EXPECT_NE(e.Message().find(fragment), std::string::npos) << e.Message();
        }
    }
}

// PROJ's laea has the guidance note's formulas forwards, but takes beta as
// asin(q / qP) with cos(beta) = sqrt(1 - sin^2(beta)), and the polar rho from
// qP - q subtracted: both lose digits near the poles, 2e-5 m at 0.001 degrees
// from one and growing as the inverse of the distance. So PROJ is held to
// 1e-6 m up to 89 degrees of latitude, and near the poles we are held to
// values computed with 40 digits (below). Backwards PROJ stops at the series
// in beta', to e^6: its latitudes are off by up to 2.48e-10 rad (1.6 mm),
// largest near latitude 21 degrees; longitudes agree to rounding.
TEST(LambertAzimuthalEqualArea, AgreesWithProj) {
    struct Case {
        const char *name;
        ProjectionParameters params;
        std::string proj;
        double lat0, lon0;
    };
    const Case cases[] = {
        {"ETRS89-extended / LAEA Europe (EPSG:3035)", kLaeaEurope,
         "+proj=laea +lat_0=52 +lon_0=10 +x_0=4321000 +y_0=3210000 +ellps=GRS80", 52.0, 10.0},
        {"WGS 84 / NSIDC EASE-Grid 2.0 North (EPSG:6931)", kEaseNorth,
         "+proj=laea +lat_0=90 +lon_0=0 +ellps=WGS84", 90.0, 0.0},
        {"WGS 84 / NSIDC EASE-Grid 2.0 South (EPSG:6932)", kEaseSouth,
         "+proj=laea +lat_0=-90 +lon_0=0 +ellps=WGS84", -90.0, 0.0},
        {"equatorial, centre 0 N 20 E", kEquatorial,
         "+proj=laea +lat_0=0 +lon_0=20 +x_0=1000000 +ellps=WGS84", 0.0, 20.0},
    };
    std::mt19937_64 random(3035);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto projection = MakeLambertAzimuthalEqualArea(c.params);
        double maxGrid = 0.0, maxLat = 0.0, maxLon = 0.0;
        int n = 0;
        while (n < 2000) {
            const double lat = 89.0 * unit(random);
            const double lon = 180.0 * unit(random);
            const double cosDistance =
                std::sin(c.lat0 * kDeg) * std::sin(lat * kDeg) +
                std::cos(c.lat0 * kDeg) * std::cos(lat * kDeg) * std::cos((lon - c.lon0) * kDeg);
            if (cosDistance < std::cos(120 * kDeg)) continue;
            ++n;
            const GridPoint g = projection->Forward({lat * kDeg, lon * kDeg});
            const auto [e, north] = proj_reference::Forward(c.proj, lat, lon);
            maxGrid = std::max({maxGrid, std::fabs(g.Easting - e), std::fabs(g.Northing - north)});
            ASSERT_NEAR(g.Easting, e, 1e-6) << lat << " " << lon;
            ASSERT_NEAR(g.Northing, north, 1e-6) << lat << " " << lon;
            const GeographicPoint q = projection->Inverse(g);
            const auto [plat, plon] = proj_reference::Inverse(c.proj, g.Easting, g.Northing);
            const double dLon = std::remainder(q.Lon - plon * kDeg, 2 * kPi);
            maxLat = std::max(maxLat, std::fabs(q.Lat - plat * kDeg));
            maxLon = std::max(maxLon, std::fabs(dLon) * std::cos(q.Lat));
            ASSERT_NEAR(q.Lat, plat * kDeg, 2.6e-10) << lat << " " << lon;
            ASSERT_NEAR(dLon * std::cos(q.Lat), 0.0, 1e-11) << lat << " " << lon;
        }
        std::printf("%s: max %.3g m, lat %.3g rad, lon %.3g rad\n", c.name, maxGrid, maxLat,
                    maxLon);
    }
}

// Near the poles, against the formulas evaluated with 40 significant digits
// (PROJ is off by 1e-5 m here).
TEST(LambertAzimuthalEqualArea, NearThePolesToTheLastDigits) {
    struct Case {
        const char *name;
        ProjectionParameters params;
        double lat, lon;  // degrees
        double e, n;
    };
    const Case cases[] = {
        {"north polar, 0.001 degrees from the centre", kEaseNorth, 89.999, 30.0,
         55.846989778797593, -96.729823746657207},
        {"north polar, 0.01 degrees from the centre", kEaseNorth, 89.99, 30.0,
         558.46989702947955, -967.29823615281781},
        {"LAEA Europe (WGS 84), 0.001 degrees from the north pole",
         Params(6378137.0, 298.257223563, 52.0, 10.0, 4321000.0, 3210000.0), 89.999, 30.0,
         4321040.4350206024, 7369617.0948667331},
        {"LAEA Europe (WGS 84), 0.1 degrees from the south pole",
         Params(6378137.0, 298.257223563, 52.0, 10.0, 4321000.0, 3210000.0), -89.9, 30.0,
         4332674.0502841142, -8824737.8740964249},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto projection = MakeLambertAzimuthalEqualArea(c.params);
        const GridPoint g = projection->Forward({c.lat * kDeg, c.lon * kDeg});
        EXPECT_NEAR(g.Easting, c.e, 1e-8);
        EXPECT_NEAR(g.Northing, c.n, 1e-8);
    }
}

}  // namespace
