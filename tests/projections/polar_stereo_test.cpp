#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <random>
#include <sstream>
#include <string>

#include "polar_stereo.h"
#include "proj_reference.h"
#include "projection_checks.h"

namespace {

using projection_checks::ExpectComesBack;
using projection_checks::ExpectGridComesBack;

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180.0;

double Dms(double d, double m, double s) {
    const double sign = d < 0 ? -1.0 : 1.0;
    return sign * (std::fabs(d) + m / 60.0 + s / 3600.0) * kDeg;
}

using Factory = std::function<std::unique_ptr<Projection>(const ProjectionParameters &)>;

ProjectionParameters ParamsA(double a, double invf, double lat0, double lon0, double k0,
                             double fe, double fn) {
    ProjectionParameters p;
    p.Ellipsoid = {a, invf};
    p.Values = {{epsg::kLatitudeOfNaturalOrigin, lat0 * kDeg},
                {epsg::kLongitudeOfNaturalOrigin, lon0 * kDeg},
                {epsg::kScaleFactorAtNaturalOrigin, k0},
                {epsg::kFalseEasting, fe},
                {epsg::kFalseNorthing, fn}};
    return p;
}

ProjectionParameters ParamsB(double a, double invf, double latF, double lon0, double fe,
                             double fn) {
    ProjectionParameters p;
    p.Ellipsoid = {a, invf};
    p.Values = {{epsg::kLatitudeOfStandardParallel, latF * kDeg},
                {epsg::kLongitudeOfOrigin, lon0 * kDeg},
                {epsg::kFalseEasting, fe},
                {epsg::kFalseNorthing, fn}};
    return p;
}

ProjectionParameters ParamsC(double a, double invf, double latF, double lon0, double eF,
                             double nF) {
    ProjectionParameters p;
    p.Ellipsoid = {a, invf};
    p.Values = {{epsg::kLatitudeOfStandardParallel, latF * kDeg},
                {epsg::kLongitudeOfOrigin, lon0 * kDeg},
                {epsg::kEastingAtFalseOrigin, eF},
                {epsg::kNorthingAtFalseOrigin, nF}};
    return p;
}

const ProjectionParameters kUpsNorth =
    ParamsA(6378137.0, 298.257223563, 90.0, 0.0, 0.994, 2000000.0, 2000000.0);
const ProjectionParameters kUpsSouth =
    ParamsA(6378137.0, 298.257223563, -90.0, 0.0, 0.994, 2000000.0, 2000000.0);
const ProjectionParameters kAustralianAntarctic =
    ParamsB(6378137.0, 298.257223563, -71.0, 70.0, 6000000.0, 6000000.0);
const ProjectionParameters kAntarcticPolar =
    ParamsB(6378137.0, 298.257223563, -71.0, 0.0, 0.0, 0.0);
const ProjectionParameters kNsidcNorth =
    ParamsB(6378137.0, 298.257223563, 70.0, -45.0, 0.0, 0.0);
const ProjectionParameters kTerreAdelie =
    ParamsC(6378388.0, 297.0, -67.0, 140.0, 300000.0, 200000.0);

// The guidance note's worked examples, forward and reverse from the printed
// grid coordinates, to the printed digits.
TEST(PolarStereographic, GuidanceNoteExamples) {
    struct Case {
        const char *name;
        Factory make;
        ProjectionParameters params;
        double lat, lon;  // radians
        double e, n;      // meters, printed to 0.01
        double angleTol;  // half the last printed digit, radians
    };
    const Case cases[] = {
        {"EPSG 9810 WGS 84 / UPS North", MakePolarStereographicA, kUpsNorth, 73 * kDeg,
         44 * kDeg, 3320416.75, 632668.43, 0.0005 / 3600 * kDeg},
        {"EPSG 9829 WGS 84 / Australian Antarctic Polar Stereographic",
         MakePolarStereographicB, kAustralianAntarctic, -75 * kDeg, 120 * kDeg, 7255380.79,
         7053389.56, 0.0005 / 3600 * kDeg},
        {"EPSG 9830 Petrels 1972 / Terre Adelie Polar Stereographic", MakePolarStereographicC,
         kTerreAdelie, Dms(-66, 36, 18.820), Dms(140, 4, 17.040), 303169.52, 244055.72,
         0.0005 / 3600 * kDeg},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto projection = c.make(c.params);
        const GridPoint g = projection->Forward({c.lat, c.lon});
        EXPECT_NEAR(g.Easting, c.e, 0.005);
        EXPECT_NEAR(g.Northing, c.n, 0.005);
        const GeographicPoint q = projection->Inverse({c.e, c.n});
        EXPECT_NEAR(q.Lat, c.lat, c.angleTol);
        EXPECT_NEAR(q.Lon, c.lon, c.angleTol);
    }
}

struct Named {
    const char *name;
    Factory make;
    ProjectionParameters params;
    double pole;  // +1 north polar, -1 south polar
};
const Named kProjections[] = {
    {"UPS North", MakePolarStereographicA, kUpsNorth, 1.0},
    {"UPS South", MakePolarStereographicA, kUpsSouth, -1.0},
    {"Australian Antarctic (B)", MakePolarStereographicB, kAustralianAntarctic, -1.0},
    {"NSIDC north (B)", MakePolarStereographicB, kNsidcNorth, 1.0},
    {"Terre Adelie (C)", MakePolarStereographicC, kTerreAdelie, -1.0},
    {"B at the pole itself", MakePolarStereographicB,
     ParamsB(6378137.0, 298.257223563, 90.0, 10.0, 0.0, 0.0), 1.0},
};

// Forward then inverse from the pole to within 5 degrees of the far pole;
// inverse then forward over 4000 km around the pole.
TEST(PolarStereographic, RoundTrips) {
    for (const Named &c : kProjections) {
        SCOPED_TRACE(c.name);
        const auto projection = c.make(c.params);
        for (double lat = -85.0; lat <= 90.0; lat += 2.5) {
            for (double lon = -180.0; lon <= 180.0; lon += 7.5) {
                const GeographicPoint p{c.pole * lat * kDeg, lon * kDeg};
                ExpectComesBack(*projection, p);
            }
        }
        const GridPoint pole = projection->Forward({c.pole * kPi / 2, 0.0});
        ExpectGridComesBack(*projection, pole, 4e6, 4e6);
    }
}

// The far pole and 0.00001 degrees around it are refused both ways; the
// rest of the far hemisphere is accepted.
TEST(PolarStereographic, FarPoleRefused) {
    const double limit = 1e-5 * kDeg;
    struct Case {
        const char *name;
        Factory make;
        ProjectionParameters params;
        double farPole;
        const char *message;
    };
    const Case cases[] = {
        {"north polar", MakePolarStereographicA, kUpsNorth, -kPi / 2,
         "latitude beyond 89.99999 S: the south pole is at infinity on this north polar "
         "stereographic projection"},
        {"south polar", MakePolarStereographicB, kAntarcticPolar, kPi / 2,
         "latitude beyond 89.99999 N: the north pole is at infinity on this south polar "
         "stereographic projection"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto projection = c.make(c.params);
        const double towardsEquator = c.farPole < 0 ? 1.0 : -1.0;
        const GeographicPoint inside{c.farPole + towardsEquator * 1.01 * limit, 0.7};
        const GridPoint g = projection->Forward(inside);
        const GeographicPoint back = projection->Inverse(g);
        EXPECT_NEAR(back.Lat, inside.Lat, 1e-12);
        EXPECT_NEAR(back.Lon, inside.Lon, 1e-9);
        for (double lat : {c.farPole, c.farPole + towardsEquator * 0.99 * limit}) {
            try {
                projection->Forward({lat, 0.7});
                ADD_FAILURE() << "no error at " << lat;
            } catch (const ProjectionDomainError &e) {
                EXPECT_EQ(e.Message(), c.message);
            }
        }
        const GridPoint pole = projection->Forward({-c.farPole, 0.0});
        try {
            projection->Inverse({pole.Easting + 1e15, pole.Northing});
            ADD_FAILURE() << "no error 1e15 m from the pole";
        } catch (const ProjectionDomainError &e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST(PolarStereographic, ParametersOutOfRangeRefused) {
    ProjectionParameters missing = kTerreAdelie;
    missing.Values.erase(epsg::kEastingAtFalseOrigin);
    const std::tuple<const char *, Factory, ProjectionParameters, const char *> cases[] = {
        {"A origin off the pole", MakePolarStereographicA,
         ParamsA(6378137.0, 298.257223563, 89.0, 0.0, 0.994, 0.0, 0.0), "90 N or 90 S"},
        {"A scale factor 0", MakePolarStereographicA,
         ParamsA(6378137.0, 298.257223563, 90.0, 0.0, 0.0, 0.0, 0.0), "scale factor"},
        {"B standard parallel on the equator", MakePolarStereographicB,
         ParamsB(6378137.0, 298.257223563, 0.0, 0.0, 0.0, 0.0), "sign picks the pole"},
        {"C standard parallel beyond a pole", MakePolarStereographicC,
         ParamsC(6378137.0, 298.257223563, -91.0, 0.0, 0.0, 0.0), "sign picks the pole"},
        {"C missing parameter", MakePolarStereographicC, missing, "EPSG:8826"},
    };
    for (const auto &[name, make, params, fragment] : cases) {
        SCOPED_TRACE(name);
        try {
            make(params);
            ADD_FAILURE() << "accepted";
        } catch (const Exception &e) {
            EXPECT_NE(e.Message().find(fragment), std::string::npos) << e.Message();
        }
    }
}

std::string Num(double v) {
    std::ostringstream s;
    s.precision(17);
    s << v;
    return s.str();
}

// PROJ's stere uses the same closed formulas forwards and a fixed-point
// iteration backwards (stopping at 1e-10 per step; the last step's error is
// some e^2 smaller). PROJ 9.1 writes no string for variant C: it is its
// variant B with the pole's northing, y_0 = northing at false origin -+ a mF.
TEST(PolarStereographic, AgreesWithProj) {
    const double a = 6378388.0, f = 1 / 297.0, phiF = -67 * kDeg;
    const double rhoF =
        a * std::cos(phiF) / std::sqrt(1 - f * (2 - f) * std::sin(phiF) * std::sin(phiF));
    struct Case {
        const char *name;
        Factory make;
        ProjectionParameters params;
        std::string proj;
        double pole;
    };
    const Case cases[] = {
        {"WGS 84 / UPS North (EPSG:32661)", MakePolarStereographicA, kUpsNorth,
         "+proj=stere +lat_0=90 +lon_0=0 +k=0.994 +x_0=2000000 +y_0=2000000 +ellps=WGS84", 1.0},
        {"WGS 84 / UPS South (EPSG:32761)", MakePolarStereographicA, kUpsSouth,
         "+proj=stere +lat_0=-90 +lon_0=0 +k=0.994 +x_0=2000000 +y_0=2000000 +ellps=WGS84",
         -1.0},
        {"WGS 84 / Antarctic Polar Stereographic (EPSG:3031)", MakePolarStereographicB,
         kAntarcticPolar, "+proj=stere +lat_0=-90 +lat_ts=-71 +lon_0=0 +ellps=WGS84", -1.0},
        {"WGS 84 / NSIDC Sea Ice Polar Stereographic North (EPSG:3413)",
         MakePolarStereographicB, kNsidcNorth,
         "+proj=stere +lat_0=90 +lat_ts=70 +lon_0=-45 +ellps=WGS84", 1.0},
        {"Petrels 1972 / Terre Adelie Polar Stereographic (EPSG:2986)", MakePolarStereographicC,
         kTerreAdelie,
         "+proj=stere +lat_0=-90 +lat_ts=-67 +lon_0=140 +x_0=300000 +y_0=" +
             Num(200000.0 - rhoF) + " +ellps=intl",
         -1.0},
    };
    std::mt19937_64 random(32661);
    std::uniform_real_distribution<double> colatitude(0.0, 40.0), longitude(-180.0, 180.0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto projection = c.make(c.params);
        double maxGrid = 0.0, maxAngle = 0.0;
        for (int i = 0; i < 2000; ++i) {
            const double lat = c.pole * (90.0 - colatitude(random));
            const double lon = longitude(random);
            const GridPoint g = projection->Forward({lat * kDeg, lon * kDeg});
            const auto [e, n] = proj_reference::Forward(c.proj, lat, lon);
            maxGrid = std::max({maxGrid, std::fabs(g.Easting - e), std::fabs(g.Northing - n)});
            ASSERT_NEAR(g.Easting, e, 1e-6) << lat << " " << lon;
            ASSERT_NEAR(g.Northing, n, 1e-6) << lat << " " << lon;
            const GeographicPoint q = projection->Inverse(g);
            const auto [plat, plon] = proj_reference::Inverse(c.proj, g.Easting, g.Northing);
            maxAngle = std::max({maxAngle, std::fabs(q.Lat - plat * kDeg),
                                 std::fabs(std::remainder(q.Lon - plon * kDeg, 2 * kPi))});
            ASSERT_NEAR(q.Lat, plat * kDeg, 1e-11) << lat << " " << lon;
            ASSERT_NEAR(std::remainder(q.Lon - plon * kDeg, 2 * kPi), 0.0, 1e-11)
                << lat << " " << lon;
        }
        std::printf("%s: max %.3g m, %.3g rad\n", c.name, maxGrid, maxAngle);
    }
}

}  // namespace
