#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>

#include "proj_reference.h"
#include "projection_checks.h"
#include "tmerc.h"

namespace {

using projection_checks::LonDiff;
using projection_checks::Random;

constexpr double kDeg = std::numbers::pi / 180;
constexpr TEllipsoid kWgs84{6378137.0, 298.257223563};
constexpr TEllipsoid kAiry{6377563.396, 299.3249646};
constexpr TEllipsoid kBessel{6377397.155, 299.1528128};

double Dms(double d, double m, double s) {
    const double magnitude = std::fabs(d) + m / 60 + s / 3600;
    return (d < 0 ? -magnitude : magnitude) * kDeg;
}

ProjectionParameters TmParameters(TEllipsoid ellipsoid, double lat0Deg, double lon0Deg, double k0,
                                  double fe, double fn) {
    return {ellipsoid,
            {{epsg::kLatitudeOfNaturalOrigin, lat0Deg * kDeg},
             {epsg::kLongitudeOfNaturalOrigin, lon0Deg * kDeg},
             {epsg::kScaleFactorAtNaturalOrigin, k0},
             {epsg::kFalseEasting, fe},
             {epsg::kFalseNorthing, fn}}};
}

ProjectionParameters Utm(int zone, bool south) {
    return TmParameters(kWgs84, 0, zone * 6 - 183, 0.9996, 500000, south ? 10000000 : 0);
}

ProjectionParameters BritishNationalGrid() {
    return TmParameters(kAiry, 49, -2, 0.9996012717, 400000, -100000);
}

ProjectionParameters Lo29() { return TmParameters(kWgs84, 0, 29, 1, 0, 0); }

// Guidance Note 7-2's worked examples. The note prints the grid to the
// centimetre from its own series and rounded intermediate values; the exact
// projection (GeographicLib's TransverseMercatorExact, and PROJ) lies up to
// 1.1 cm from the printed figures, so they are held to 1.5 cm, and the
// exact values, worked out with GeographicLib, to a micrometre. The
// reverse takes the note's printed grid back to its printed position, to
// the thousandth of a second the note gives.
TEST(TransverseMercatorTest, GuidanceNoteExamples) {
    struct Case {
        const char *name;
        ProjectionParameters params;
        bool south;
        double lat, lon;        // rad
        double e, n;            // as printed, m
        double exactE, exactN;  // GeographicLib, m
    };
    const Case cases[] = {
        {"OSGB 1936 / British National Grid", BritishNationalGrid(), false, Dms(50, 30, 0),
         Dms(0, 30, 0), 577274.99, 69740.50, 577274.9838134756, 69740.4922666205},
        {"Hartebeesthoek94 / Lo29 (south orientated)", Lo29(), true, Dms(-25, 43, 55.302),
         Dms(28, 16, 57.479), 71984.49, 2847342.74, 71984.4797333238, 2847342.7352099763},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto tm = c.south ? MakeTransverseMercatorSouthOrientated(c.params)
                                : MakeTransverseMercator(c.params);
        const GridPoint g = tm->Forward({c.lat, c.lon});
        EXPECT_NEAR(g.Easting, c.e, 0.015);
        EXPECT_NEAR(g.Northing, c.n, 0.015);
        EXPECT_NEAR(g.Easting, c.exactE, 1e-6);
        EXPECT_NEAR(g.Northing, c.exactN, 1e-6);
        const GeographicPoint p = tm->Inverse({c.e, c.n});
        const double thousandthSecond = 0.001 / 3600 * kDeg;
        EXPECT_NEAR(p.Lat, c.lat, thousandthSecond);
        EXPECT_NEAR(p.Lon, c.lon, thousandthSecond);
    }
}

// At the domain's edge the series is held against the exact transverse
// Mercator (GeographicLib's TransverseMercatorProj, WGS 84, k0 = 0.9996,
// central meridian 3 degrees E, origin on the equator): Karney's bound of
// 5 nm within 35 degrees of the central meridian.
TEST(TransverseMercatorTest, WithinNanometresOfTheExactProjectionAtTheEdge) {
    struct Case {
        double latDeg, lonDeg, x, y;
    };
    const Case cases[] = {
        {0, 38, 4164389.6268462036, 0.0},
        {30, -32, -3478021.0568801458, 3895948.8912359928},
        {60, 38, 1885957.3582214164, 7174514.4096506117},
        {-75, -32, -956510.1453823503, -8616107.6688338611},
    };
    const auto tm = MakeTransverseMercator(TmParameters(kWgs84, 0, 3, 0.9996, 0, 0));
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.latDeg << " " << c.lonDeg);
        const GridPoint g = tm->Forward({c.latDeg * kDeg, c.lonDeg * kDeg});
        EXPECT_NEAR(g.Easting, c.x, 5e-9);
        EXPECT_NEAR(g.Northing, c.y, 5e-9);
    }
}

struct Reference {
    const char *name;
    ProjectionParameters params;
    bool south;
    std::string proj;
    double latMin, latMax;  // degrees
    double lonHalfWidth;    // degrees either side of the central meridian
};

const Reference kReferences[] = {
    {"UTM zone 31N", Utm(31, false), false, "+proj=utm +zone=31 +ellps=WGS84", -80, 84, 35},
    {"UTM zone 33S", Utm(33, true), false, "+proj=utm +zone=33 +south +ellps=WGS84", -80, 84, 35},
    {"British National Grid", BritishNationalGrid(), false,
     "+proj=tmerc +algo=poder_engsager +lat_0=49 +lon_0=-2 +k_0=0.9996012717 +x_0=400000 "
     "+y_0=-100000 +a=6377563.396 +rf=299.3249646",
     49, 61, 10},
    {"DHDN / 3-degree Gauss-Kruger zone 4", TmParameters(kBessel, 0, 12, 1, 4500000, 0), false,
     "+proj=tmerc +algo=poder_engsager +lon_0=12 +k_0=1 +x_0=4500000 +a=6377397.155 "
     "+rf=299.1528128",
     -90, 90, 35},
    {"Hartebeesthoek94 / Lo29", Lo29(), true,
     "+proj=tmerc +algo=poder_engsager +axis=wsu +lon_0=29 +k_0=1 +ellps=WGS84", -90, 90, 35},
};

std::unique_ptr<Projection> Make(const Reference &r) {
    return r.south ? MakeTransverseMercatorSouthOrientated(r.params)
                   : MakeTransverseMercator(r.params);
}

// PROJ's tmerc (Poder and Engsager's sums of the same sixth-order series)
// on random points within 35 degrees of the central meridian, forward and
// reverse. Measured: within 6e-9 m, and 1e-15 rad (4e-13 rad in longitude
// within metres of a pole, where longitude is all but undefined).
TEST(TransverseMercatorTest, AgreesWithProj) {
    for (const Reference &r : kReferences) {
        SCOPED_TRACE(r.name);
        const auto tm = Make(r);
        const double lon0 = r.params.At(epsg::kLongitudeOfNaturalOrigin) / kDeg;
        Random random(31);
        for (int i = 0; i < 2000; ++i) {
            const double lat = random.Uniform(r.latMin, r.latMax);
            const double lon = lon0 + random.Uniform(-r.lonHalfWidth, r.lonHalfWidth);
            SCOPED_TRACE(testing::Message() << "lat " << lat << " lon " << lon);
            const auto [pe, pn] = proj_reference::Forward(r.proj, lat, lon);
            const GridPoint g = tm->Forward({lat * kDeg, lon * kDeg});
            ASSERT_NEAR(g.Easting, pe, 1e-6);
            ASSERT_NEAR(g.Northing, pn, 1e-6);
            const auto [plat, plon] = proj_reference::Inverse(r.proj, pe, pn);
            const GeographicPoint p = tm->Inverse({pe, pn});
            ASSERT_NEAR(p.Lat, plat * kDeg, 1e-11);
            ASSERT_NEAR(LonDiff(p.Lon, plon * kDeg), 0, 1e-11);
        }
    }
}

// Forward then Inverse gives the position back, and Inverse then Forward
// the grid point, over the whole domain, poles included, to a few ulps. The
// longitude is weighed by cos(lat), as on the ground, which stays
// meaningful at the poles.
TEST(TransverseMercatorTest, RoundTrips) {
    for (const Reference &r : kReferences) {
        SCOPED_TRACE(r.name);
        const auto tm = Make(r);
        const double lon0 = r.params.At(epsg::kLongitudeOfNaturalOrigin);
        Random random(7);
        for (int i = 0; i < 3000; ++i) {
            GeographicPoint p{random.Uniform(-90, 90) * kDeg,
                              lon0 + random.Uniform(-35, 35) * kDeg};
            if (i == 0) p.Lat = std::numbers::pi / 2;
            if (i == 1) p.Lat = -std::numbers::pi / 2;
            SCOPED_TRACE(testing::Message() << "lat " << p.Lat / kDeg << " lon " << p.Lon / kDeg);
            const GridPoint g = tm->Forward(p);
            const GeographicPoint back = tm->Inverse(g);
            EXPECT_NEAR(back.Lat - p.Lat, 0, 1e-15);
            EXPECT_NEAR(std::cos(p.Lat) * LonDiff(back.Lon, p.Lon), 0, 1e-15);
            const GridPoint again = tm->Forward(back);
            EXPECT_NEAR(again.Easting, g.Easting, 5e-9);
            EXPECT_NEAR(again.Northing, g.Northing, 5e-9);
        }
    }
}

// A zone across the 180th meridian: Forward takes a longitude in any turn
// and Inverse gives it back in (-180, 180].
TEST(TransverseMercatorTest, LongitudeTurns) {
    const auto tm = MakeTransverseMercator(Utm(60, false));  // central meridian 177 E
    struct Case {
        double lonDeg, expectedDeg;
    };
    const Case cases[] = {{-178, -178}, {182, -178}, {-538, -178},    {180, 180},
                          {-180, 180},  {174, 174},  {174 - 720, 174}};
    const GridPoint reference = tm->Forward({40 * kDeg, -178 * kDeg});
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "lon " << c.lonDeg);
        const GridPoint g = tm->Forward({40 * kDeg, c.lonDeg * kDeg});
        const GeographicPoint p = tm->Inverse(g);
        EXPECT_NEAR(LonDiff(p.Lon, c.expectedDeg * kDeg), 0, 1e-14);
        EXPECT_GT(p.Lon, -std::numbers::pi);
        EXPECT_LE(p.Lon, std::numbers::pi);
        if (c.expectedDeg == -178) {
            EXPECT_NEAR(g.Easting, reference.Easting, 1e-6);
        }
    }
}

// The domain's edge, 35 degrees from the central meridian: just inside
// works both ways, just outside is refused with a message that names the
// distance, the central meridian and the limit.
TEST(TransverseMercatorTest, DomainEdge) {
    const auto tm = MakeTransverseMercator(TmParameters(kWgs84, 0, 3, 0.9996, 500000, 0));
    const std::string proj =
        "+proj=tmerc +algo=poder_engsager +lon_0=3 +k_0=0.9996 "
        "+x_0=500000 +ellps=WGS84";
    struct Case {
        double latDeg, lonDeg;
        const char *message;  // nullptr: inside
    };
    const Case cases[] = {
        {0, 3 + 34.9999999, nullptr},
        {0, 3 - 35, nullptr},
        {89, 3 + 35, nullptr},
        {-45, 3 - 34.9999999, nullptr},
        {0, 3 + 35.0000001,
         "35.0000001 degrees from the central meridian 3 degrees E of this transverse Mercator; "
         "its formulas hold within 35 degrees"},
        {-45, 3 - 35.0000001,
         "35.0000001 degrees from the central meridian 3 degrees E of this transverse Mercator; "
         "its formulas hold within 35 degrees"},
        {89.99, 83,
         "80 degrees from the central meridian 3 degrees E of this transverse Mercator; its "
         "formulas hold within 35 degrees"},
        {10, 3 + 180,
         "180 degrees from the central meridian 3 degrees E of this transverse Mercator; its "
         "formulas hold within 35 degrees"},
        {91, 3, "latitude 91 degrees lies beyond a pole"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "lat " << c.latDeg << " lon " << c.lonDeg);
        const GeographicPoint p{c.latDeg * kDeg, c.lonDeg * kDeg};
        if (!c.message) {
            const GridPoint g = tm->Forward(p);
            const GeographicPoint back = tm->Inverse(g);
            EXPECT_NEAR(back.Lat, p.Lat, 1e-14);
            EXPECT_NEAR(LonDiff(back.Lon, p.Lon), 0, 1e-14);
            continue;
        }
        try {
            tm->Forward(p);
            ADD_FAILURE() << "Forward did not refuse";
        } catch (const ProjectionDomainError &e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        // The same point's grid, from PROJ, is refused by Inverse.
        if (std::fabs(c.latDeg) > 90) continue;
        const auto [pe, pn] = proj_reference::Forward(proj, c.latDeg, c.lonDeg);
        ASSERT_FALSE(std::isnan(pe));
        EXPECT_THROW(tm->Inverse({pe, pn}), ProjectionDomainError);
    }
}

// Grid points whose position is out of the domain: far east or west, north
// of the north pole, not numbers.
TEST(TransverseMercatorTest, InverseRefusesGridOutsideTheDomain) {
    const auto tm = MakeTransverseMercator(Utm(31, false));
    struct Case {
        double e, n;
        const char *message;
    };
    const Case cases[] = {
        {9000000, 0,
         "easting 9000000 m, northing 0 m lies more than 35 degrees from the central meridian 3 "
         "degrees E of this transverse Mercator; its formulas hold within 35 degrees"},
        {-4000000, 0,
         "easting -4000000 m, northing 0 m lies more than 35 degrees from the central meridian 3 "
         "degrees E of this transverse Mercator; its formulas hold within 35 degrees"},
        // 100 km beyond the north pole, on the central meridian.
        {500000, 10100000,
         "easting 500000 m, northing 10100000 m lies more than 35 degrees from the central "
         "meridian 3 degrees E of this transverse Mercator; its formulas hold within 35 degrees"},
        {500000.5, 1e300,
         "easting 500000.5 m, northing 1e+300 m lies more than 35 degrees from the central "
         "meridian 3 degrees E of this transverse Mercator; its formulas hold within 35 degrees"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "E " << c.e << " N " << c.n);
        try {
            tm->Inverse({c.e, c.n});
            ADD_FAILURE() << "Inverse did not refuse";
        } catch (const ProjectionDomainError &e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    EXPECT_THROW(tm->Inverse({NAN, 0}), ProjectionDomainError);
    EXPECT_THROW(tm->Inverse({500000, INFINITY}), ProjectionDomainError);
}

// EPSG's south-orientated method counts W = FE - x and S = FN - y, so the
// false easting and northing add to the westing and southing. (PROJ maps
// the method to +axis=wsu, which negates them instead, and only takes it
// with FE = FN = 0.)
TEST(TransverseMercatorTest, SouthOrientatedFalseOriginAddsToWestingAndSouthing) {
    ProjectionParameters shifted = Lo29();
    shifted.Values[epsg::kFalseEasting] = 1000;
    shifted.Values[epsg::kFalseNorthing] = 2000;
    const auto plain = MakeTransverseMercatorSouthOrientated(Lo29());
    const auto tso = MakeTransverseMercatorSouthOrientated(shifted);
    const GeographicPoint p{-26 * kDeg, 30 * kDeg};
    const GridPoint g0 = plain->Forward(p), g = tso->Forward(p);
    EXPECT_DOUBLE_EQ(g.Easting, 1000 + g0.Easting);
    EXPECT_DOUBLE_EQ(g.Northing, 2000 + g0.Northing);
    EXPECT_LT(g0.Easting, 0);  // east of the central meridian: a negative westing
    const GeographicPoint back = tso->Inverse(g);
    EXPECT_NEAR(back.Lat, p.Lat, 1e-14);
    EXPECT_NEAR(back.Lon, p.Lon, 1e-14);
}

TEST(TransverseMercatorTest, RefusesBadParameters) {
    ProjectionParameters noScale = Utm(31, false);
    noScale.Values.erase(epsg::kScaleFactorAtNaturalOrigin);
    ProjectionParameters zeroScale = Utm(31, false);
    zeroScale.Values[epsg::kScaleFactorAtNaturalOrigin] = 0;
    ProjectionParameters nanOrigin = Utm(31, false);
    nanOrigin.Values[epsg::kFalseNorthing] = NAN;
    ProjectionParameters sphere = Utm(31, false);
    sphere.Ellipsoid.InverseFlattening = 0;
    for (const auto &p : {noScale, zeroScale, nanOrigin, sphere}) {
        EXPECT_THROW(MakeTransverseMercator(p), Exception);
    }
    try {
        MakeTransverseMercator(noScale);
    } catch (const Exception &e) {
        EXPECT_NE(e.Message().find("8805"), std::string::npos) << e.Message();
    }
}

}  // namespace
