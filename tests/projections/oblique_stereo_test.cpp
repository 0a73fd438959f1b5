#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <sstream>
#include <string>

#include "oblique_stereo.h"
#include "proj_reference.h"
#include "projection_checks.h"

namespace {

using projection_checks::ExpectComesBack;
using projection_checks::ExpectGridComesBack;

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180.0;

const char *const kAntipodeMessage =
    "point within 0.00001 degrees of the antipode of the projection centre, which this oblique "
    "stereographic projection puts at infinity";

double Dms(double d, double m, double s) { return (d + m / 60.0 + s / 3600.0) * kDeg; }

ProjectionParameters Params(double a, double invf, double lat0, double lon0, double k0,
                            double fe, double fn) {
    ProjectionParameters p;
    p.Ellipsoid = {a, invf};
    p.Values = {{epsg::kLatitudeOfNaturalOrigin, lat0},
                {epsg::kLongitudeOfNaturalOrigin, lon0},
                {epsg::kScaleFactorAtNaturalOrigin, k0},
                {epsg::kFalseEasting, fe},
                {epsg::kFalseNorthing, fn}};
    return p;
}

const ProjectionParameters kRdNew = Params(6377397.155, 299.1528128, Dms(52, 9, 22.178),
                                           Dms(5, 23, 15.5), 0.9999079, 155000.0, 463000.0);
// Stereo 70 (Romania): Krassowsky, 46 N 25 E, k0 0.99975.
const ProjectionParameters kStereo70 =
    Params(6378245.0, 298.3, 46 * kDeg, 25 * kDeg, 0.99975, 500000.0, 500000.0);
// An equatorial centre and a southern one.
const ProjectionParameters kEquatorial =
    Params(6378137.0, 298.257223563, 0.0, -60 * kDeg, 1.0, 0.0, 0.0);
const ProjectionParameters kSouthern =
    Params(6378137.0, 298.257223563, -70 * kDeg, 140 * kDeg, 0.9999, 300000.0, 200000.0);

// The guidance note's worked example (Amersfoort / RD New), forward and
// reverse from the printed grid coordinates, to the printed digits.
TEST(ObliqueStereographic, GuidanceNoteExample) {
    const auto projection = MakeObliqueStereographic(kRdNew);
    const GridPoint g = projection->Forward({53 * kDeg, 6 * kDeg});
    EXPECT_NEAR(g.Easting, 196105.283, 0.0005);
    EXPECT_NEAR(g.Northing, 557057.739, 0.0005);
    const GeographicPoint q = projection->Inverse({196105.283, 557057.739});
    EXPECT_NEAR(q.Lat, 53 * kDeg, 0.0005 / 3600 * kDeg);
    EXPECT_NEAR(q.Lon, 6 * kDeg, 0.0005 / 3600 * kDeg);
}

struct Named {
    const char *name;
    ProjectionParameters params;
};
const Named kProjections[] = {{"RD New", kRdNew},
                              {"Stereo 70", kStereo70},
                              {"equatorial", kEquatorial},
                              {"southern", kSouthern}};

// Forward then inverse over the whole ellipsoid but the seam and 30 degrees
// around the antipode; inverse then forward over 3000 km around the centre.
TEST(ObliqueStereographic, RoundTrips) {
    for (const Named &c : kProjections) {
        SCOPED_TRACE(c.name);
        const auto projection = MakeObliqueStereographic(c.params);
        const double lat0 = c.params.At(epsg::kLatitudeOfNaturalOrigin);
        const double lon0 = c.params.At(epsg::kLongitudeOfNaturalOrigin);
        for (double lat = -90.0; lat <= 90.0; lat += 2.5) {
            for (double lon = -177.5; lon <= 177.5; lon += 7.5) {
                const GeographicPoint p{lat * kDeg, lon0 + lon * kDeg};
                const double cosDistance = std::sin(lat0) * std::sin(p.Lat) +
                                           std::cos(lat0) * std::cos(p.Lat) * std::cos(lon * kDeg);
                if (cosDistance < std::cos(150 * kDeg)) continue;
                ExpectComesBack(*projection, p);
            }
        }
        const GridPoint centre = projection->Forward({lat0, lon0});
        ExpectGridComesBack(*projection, centre, 3e6, 3e6);
    }
}

// The antipode on the conformal sphere is at chi = -chi0, Lambda - Lambda0 =
// pi: on the meridian pi / n from the longitude of origin. Grid points far
// out along grid south lie on that meridian (past the pole), at an angular
// distance d ~ 4 R k0 / rho from the antipode; two of them give its latitude.
TEST(ObliqueStereographic, AntipodeAndSeam) {
    const double limit = 1e-5 * kDeg;
    for (const Named &c : kProjections) {
        SCOPED_TRACE(c.name);
        const auto projection = MakeObliqueStereographic(c.params);
        const double lon0 = c.params.At(epsg::kLongitudeOfNaturalOrigin);
        const GridPoint centre =
            projection->Forward({c.params.At(epsg::kLatitudeOfNaturalOrigin), lon0});
        const GeographicPoint nearAntipode =
            projection->Inverse({centre.Easting, centre.Northing - 1e11});
        const double seam = std::fabs(std::remainder(nearAntipode.Lon - lon0, 2 * kPi));
        EXPECT_LT(seam, kPi);
        EXPECT_GT(seam, kPi - 0.02);
        const GridPoint far = projection->Forward(nearAntipode);
        EXPECT_NEAR(far.Northing, centre.Northing - 1e11, 1.0);
        // At 2e11 m the distance left is half that at 1e11 m.
        const double step = nearAntipode.Lat -
                            projection->Inverse({centre.Easting, centre.Northing - 2e11}).Lat;
        const double antipodeLat = nearAntipode.Lat - 2 * step;
        // Latitude and conformal latitude steps differ by under 1%.
        projection->Forward({antipodeLat + 1.05 * limit, nearAntipode.Lon});
        for (double steps : {0.95, 0.0}) {
            try {
                projection->Forward({antipodeLat + steps * limit, nearAntipode.Lon});
                ADD_FAILURE() << "no error " << steps << " limits from the antipode";
            } catch (const ProjectionDomainError &e) {
                EXPECT_EQ(e.Message(), kAntipodeMessage);
            }
        }
        try {
            projection->Inverse({centre.Easting + 1e16, centre.Northing});
            ADD_FAILURE() << "no error 1e16 m out";
        } catch (const ProjectionDomainError &e) {
            EXPECT_EQ(e.Message(), kAntipodeMessage);
        }
        // Past the seam: refused, naming pi / n in degrees.
        projection->Forward({0.1, lon0 + seam * 0.999999});
        std::ostringstream limitText;
        limitText.setf(std::ios::fixed);
        limitText.precision(6);
        limitText << seam / kDeg;
        for (double side : {1.0, -1.0}) {
            try {
                projection->Forward({0.1, lon0 + side * (seam + 1e-6)});
                ADD_FAILURE() << "no error past the seam";
            } catch (const ProjectionDomainError &e) {
                EXPECT_EQ(e.Message(), "longitude more than " + limitText.str() +
                                           " degrees from the longitude of origin, where the "
                                           "conformal sphere of this oblique stereographic "
                                           "projection laps over itself");
            }
        }
    }
}

TEST(ObliqueStereographic, ParametersOutOfRangeRefused) {
    ProjectionParameters missing = kRdNew;
    missing.Values.erase(epsg::kScaleFactorAtNaturalOrigin);
    const std::pair<ProjectionParameters, const char *> cases[] = {
        {Params(6378137.0, 298.257223563, 90 * kDeg, 0.0, 1.0, 0.0, 0.0), "polar stereographic"},
        {Params(6378137.0, 298.257223563, 45 * kDeg, 0.0, -1.0, 0.0, 0.0), "scale factor"},
        {missing, "EPSG:8805"},
    };
    for (const auto &[params, fragment] : cases) {
        try {
            MakeObliqueStereographic(params);
            ADD_FAILURE() << "accepted; expected " << fragment;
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

// PROJ's sterea is the same double projection (Gauss's conformal sphere with
// the same n, c and chi0) forwards; backwards it iterates the conformal
// latitude by a fixed point to 1e-14 where we take the guidance note's
// Newton steps. Within 90 degrees of the centre both agree to 3e-8 m and
// 5e-13 rad.
// (PROJ also maps the points past the seam, onto the grid points of others.)
TEST(ObliqueStereographic, AgreesWithProj) {
    struct Case {
        const char *name;
        ProjectionParameters params;
        std::string ellipsoid;
    };
    const Case cases[] = {
        {"Amersfoort / RD New (EPSG:28992)", kRdNew, "+a=6377397.155 +rf=299.1528128"},
        {"Pulkovo 1942(58) / Stereo70 (EPSG:3844)", kStereo70, "+a=6378245 +rf=298.3"},
        {"equatorial, 0 N 60 W", kEquatorial, "+ellps=WGS84"},
        {"southern, 70 S 140 E", kSouthern, "+ellps=WGS84"},
    };
    std::mt19937_64 random(28992);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto projection = MakeObliqueStereographic(c.params);
        const double lat0 = c.params.At(epsg::kLatitudeOfNaturalOrigin);
        const double lon0 = c.params.At(epsg::kLongitudeOfNaturalOrigin);
        const std::string proj = "+proj=sterea +lat_0=" + Num(lat0 / kDeg) +
                                 " +lon_0=" + Num(lon0 / kDeg) +
                                 " +k=" + Num(c.params.At(epsg::kScaleFactorAtNaturalOrigin)) +
                                 " +x_0=" + Num(c.params.At(epsg::kFalseEasting)) +
                                 " +y_0=" + Num(c.params.At(epsg::kFalseNorthing)) + " " +
                                 c.ellipsoid;
        double maxGrid = 0.0, maxAngle = 0.0;
        int n = 0;
        while (n < 2000) {
            const double lat = 90.0 * unit(random);
            const double lon = lon0 / kDeg + 180.0 * unit(random);
            const double cosDistance = std::sin(lat0) * std::sin(lat * kDeg) +
                                       std::cos(lat0) * std::cos(lat * kDeg) *
                                           std::cos(lon * kDeg - lon0);
            // Within 90 degrees of the centre, off the seam's wedge (less than
            // 0.1 degree wide for these).
            if (cosDistance < 0.0 || std::fabs(lon * kDeg - lon0) > 179.5 * kDeg) continue;
            ++n;
            const GridPoint g = projection->Forward({lat * kDeg, lon * kDeg});
            const auto [e, north] = proj_reference::Forward(proj, lat, lon);
            maxGrid = std::max({maxGrid, std::fabs(g.Easting - e), std::fabs(g.Northing - north)});
            ASSERT_NEAR(g.Easting, e, 1e-6) << lat << " " << lon;
            ASSERT_NEAR(g.Northing, north, 1e-6) << lat << " " << lon;
            const GeographicPoint q = projection->Inverse(g);
            const auto [plat, plon] = proj_reference::Inverse(proj, g.Easting, g.Northing);
            const double dLon = std::remainder(q.Lon - plon * kDeg, 2 * kPi);
            maxAngle = std::max({maxAngle, std::fabs(q.Lat - plat * kDeg), std::fabs(dLon)});
            ASSERT_NEAR(q.Lat, plat * kDeg, 1e-11) << lat << " " << lon;
            ASSERT_NEAR(dLon, 0.0, 1e-11) << lat << " " << lon;
        }
        std::printf("%s: max %.3g m, %.3g rad\n", c.name, maxGrid, maxAngle);
    }
}

}  // namespace
