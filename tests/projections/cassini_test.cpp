#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>

#include "cassini.h"
#include "proj_reference.h"
#include "projection_checks.h"

namespace {

using projection_checks::LonDiff;
using projection_checks::Random;

constexpr double kDeg = std::numbers::pi / 180;
constexpr TEllipsoid kWgs84{6378137.0, 298.257223563};

double Dms(double d, double m, double s) {
    const double magnitude = std::fabs(d) + m / 60 + s / 3600;
    return (d < 0 ? -magnitude : magnitude) * kDeg;
}

ProjectionParameters CassParameters(TEllipsoid ellipsoid, double lat0, double lon0, double fe,
                                    double fn) {
    return {ellipsoid,
            {{epsg::kLatitudeOfNaturalOrigin, lat0},
             {epsg::kLongitudeOfNaturalOrigin, lon0},
             {epsg::kFalseEasting, fe},
             {epsg::kFalseNorthing, fn}}};
}

// Trinidad 1903 / Trinidad Grid as the guidance note works it, in Clarke's
// links throughout: the ellipsoid's axis, the false origin and the result.
ProjectionParameters TrinidadGridInLinks() {
    return CassParameters({31706587.88, 294.2606764}, Dms(10, 26, 30), Dms(-61, 20, 0), 430000,
                          325000);
}

// The guidance note's example, Trinidad 1903 / Trinidad Grid, in links:
// 10 N 62 W is E 66644.94, N 82536.22 links; back to the thousandth of a
// second.
TEST(CassiniSoldnerTest, GuidanceNoteExample) {
    const auto cass = MakeCassiniSoldner(TrinidadGridInLinks());
    const GridPoint g = cass->Forward({10 * kDeg, -62 * kDeg});
    EXPECT_NEAR(g.Easting, 66644.94, 0.005);
    EXPECT_NEAR(g.Northing, 82536.22, 0.005);
    const GeographicPoint p = cass->Inverse({66644.94, 82536.22});
    const double thousandthSecond = 0.001 / 3600 * kDeg;
    EXPECT_NEAR(p.Lat, 10 * kDeg, thousandthSecond);
    EXPECT_NEAR(p.Lon, -62 * kDeg, thousandthSecond);
}

// At the limit, 2.5 degrees from the central meridian, the series stays
// within a millimetre of the Cassini-Soldner projection defined by
// geodesics (GeographicLib's GeodesicProj -c 0 0, WGS 84). The second case
// is where the departure peaks, 0.96 mm.
TEST(CassiniSoldnerTest, WithinAMillimetreOfTheGeodesicProjectionAtTheLimit) {
    struct Case {
        double latDeg, lonDeg, x, y;
    };
    const Case cases[] = {
        {0, 2.5, 278298.7269831839, 0.0},
        {31.9, 2.5, 236467.9220494789, 3533491.7049080781},
        {60, -2.5, -139466.8014311369, 6656708.7065544026},
        {-80, 2.5, 48468.7943922580, -8886181.4175094925},
    };
    const auto cass = MakeCassiniSoldner(CassParameters(kWgs84, 0, 0, 0, 0));
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.latDeg << " " << c.lonDeg);
        const GridPoint g = cass->Forward({c.latDeg * kDeg, c.lonDeg * kDeg});
        EXPECT_NEAR(g.Easting, c.x, 1e-3);
        EXPECT_NEAR(g.Northing, c.y, 1e-3);
    }
}

struct Reference {
    const char *name;
    ProjectionParameters params;
    std::string proj;
    double latMin, latMax;  // degrees
    double gridTolerance;   // against PROJ, in the grid's unit
};

const Reference kReferences[] = {
    {"Trinidad 1903 / Trinidad Grid (links)", TrinidadGridInLinks(),
     "+proj=cass +lat_0=10d26'30 +lon_0=-61d20 +x_0=430000 +y_0=325000 +a=31706587.88 "
     "+rf=294.2606764",
     9, 12, 1e-6},
    {"Palestine 1923 / Palestine Grid",
     CassParameters({6378300.789, 293.4663155389802}, Dms(31, 44, 2.749), Dms(35, 12, 43.490),
                    170251.555, 126867.909),
     "+proj=cass +lat_0=31d44'2.749 +lon_0=35d12'43.490 +x_0=170251.555 +y_0=126867.909 "
     "+a=6378300.789 +rf=293.4663155389802",
     29, 34, 1e-6},
    {"DHDN / Soldner Berlin",
     CassParameters({6377397.155, 299.1528128}, Dms(52, 25, 7.1338), Dms(13, 37, 37.2521), 40000,
                    10000),
     "+proj=cass +lat_0=52d25'7.1338 +lon_0=13d37'37.2521 +x_0=40000 +y_0=10000 "
     "+a=6377397.155 +rf=299.1528128",
     51, 54, 1e-6},
    {"WGS 84, origin 40 N 10 W, every latitude",
     CassParameters(kWgs84, 40 * kDeg, -10 * kDeg, 0, 0),
     "+proj=cass +lat_0=40 +lon_0=-10 +ellps=WGS84", -89.9, 89.9, 1e-5},
};

// PROJ's cass evaluates the same forward series, with the meridian arc from
// a series in e^2 to e^8 where ours is exact: PROJ's arc is off by up to
// 4.9e-6 m (at 72.5 degrees on WGS 84, measured against the arc integrated
// to 40 digits), and the northing takes the difference of two arcs, so
// over every latitude the grids differ by up to 1e-5 m (5.3e-6 m measured);
// near each real grid's origin they agree within 1e-6 m (3e-7 m measured). PROJ's inverse iterates
// the same way from the same reverse series, until the grid is within 1e-12 of the axis (6
// micrometres), so the two agree within 1e-12 rad on the ground; the longitude is weighed by
// cos(lat), as on the ground, since near a pole those micrometres make 1e-11 rad of longitude.
TEST(CassiniSoldnerTest, AgreesWithProj) {
    for (const Reference &r : kReferences) {
        SCOPED_TRACE(r.name);
        const auto cass = MakeCassiniSoldner(r.params);
        const double lon0 = r.params.At(epsg::kLongitudeOfNaturalOrigin) / kDeg;
        Random random(5);
        for (int i = 0; i < 2000; ++i) {
            const double lat = random.Uniform(r.latMin, r.latMax);
            const double lon = lon0 + random.Uniform(-2.5, 2.5);
            SCOPED_TRACE(testing::Message() << "lat " << lat << " lon " << lon);
            const auto [pe, pn] = proj_reference::Forward(r.proj, lat, lon);
            const GridPoint g = cass->Forward({lat * kDeg, lon * kDeg});
            ASSERT_NEAR(g.Easting, pe, r.gridTolerance);
            ASSERT_NEAR(g.Northing, pn, r.gridTolerance);
            const auto [plat, plon] = proj_reference::Inverse(r.proj, pe, pn);
            const GeographicPoint p = cass->Inverse({pe, pn});
            ASSERT_NEAR(p.Lat, plat * kDeg, 1e-11);
            ASSERT_NEAR(std::cos(p.Lat) * LonDiff(p.Lon, plon * kDeg), 0, 1e-11);
        }
    }
}

// Inverse is the exact inverse of Forward: positions come back to a few
// ulps, grid points to nanometres, over the whole domain and at the poles.
TEST(CassiniSoldnerTest, RoundTrips) {
    for (const Reference &r : kReferences) {
        SCOPED_TRACE(r.name);
        const auto cass = MakeCassiniSoldner(r.params);
        const double lon0 = r.params.At(epsg::kLongitudeOfNaturalOrigin);
        Random random(11);
        for (int i = 0; i < 3000; ++i) {
            GeographicPoint p{random.Uniform(-89.99, 89.99) * kDeg,
                              lon0 + random.Uniform(-2.5, 2.5) * kDeg};
            SCOPED_TRACE(testing::Message() << "lat " << p.Lat / kDeg << " lon " << p.Lon / kDeg);
            const GridPoint g = cass->Forward(p);
            const GeographicPoint back = cass->Inverse(g);
            EXPECT_NEAR(back.Lat - p.Lat, 0, 1e-15);
            EXPECT_NEAR(std::cos(p.Lat) * LonDiff(back.Lon, p.Lon), 0, 1e-15);
            // A few ulps of the coordinate (Trinidad's northings in links
            // reach 5e7).
            const GridPoint again = cass->Forward(back);
            EXPECT_NEAR(again.Easting, g.Easting, 2e-9 + 1e-15 * std::fabs(g.Easting));
            EXPECT_NEAR(again.Northing, g.Northing, 2e-9 + 1e-15 * std::fabs(g.Northing));
        }
    }
}

// The limit, 2.5 degrees from the central meridian, in both directions and
// across the 180th meridian; a latitude beyond a pole.
TEST(CassiniSoldnerTest, DomainEdge) {
    const auto cass = MakeCassiniSoldner(TrinidadGridInLinks());
    const std::string trinidad =
        " from the central meridian 61.3333333333 degrees W of this "
        "Cassini-Soldner; its formulas hold within 2.5 degrees";
    const auto antimeridian = MakeCassiniSoldner(CassParameters(kWgs84, 0, 179 * kDeg, 0, 0));
    struct Case {
        const Projection *cass;
        double latDeg, lonDeg;
        std::string message;  // empty: inside
    };
    const double lon0 = -(61 + 20.0 / 60);
    const Case cases[] = {
        {cass.get(), 10, lon0 + 2.4999999, ""},
        {cass.get(), -50, lon0 - 2.5, ""},
        {cass.get(), 89.999, lon0 + 2.5, ""},
        {cass.get(), 10, lon0 + 2.5000001, "2.5000001 degrees" + trinidad},
        {cass.get(), 10, lon0 - 3, "3 degrees" + trinidad},
        {cass.get(), 10, lon0 + 360 - 90, "90 degrees" + trinidad},
        {antimeridian.get(), 10, -178.5, ""},
        {antimeridian.get(), 10, 181.5, ""},
        {antimeridian.get(), 10, -177.5,
         "3.5 degrees from the central meridian 179 degrees E of this Cassini-Soldner; its "
         "formulas hold within 2.5 degrees"},
        {cass.get(), 90.5, lon0, "latitude 90.5 degrees lies beyond a pole"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "lat " << c.latDeg << " lon " << c.lonDeg);
        const GeographicPoint p{c.latDeg * kDeg, c.lonDeg * kDeg};
        if (c.message.empty()) {
            const GeographicPoint back = c.cass->Inverse(c.cass->Forward(p));
            EXPECT_NEAR(back.Lat, p.Lat, 1e-14);
            EXPECT_NEAR(LonDiff(back.Lon, p.Lon), 0, 1e-14);
            EXPECT_GT(back.Lon, -std::numbers::pi);
            EXPECT_LE(back.Lon, std::numbers::pi);
            continue;
        }
        try {
            c.cass->Forward(p);
            ADD_FAILURE() << "Forward did not refuse";
        } catch (const ProjectionDomainError &e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

// Grid points whose position would be out of the domain: just beyond the
// limit (the grid of 2.5000001 degrees, from PROJ), far east, north of the
// north pole, not numbers.
TEST(CassiniSoldnerTest, InverseRefusesGridOutsideTheDomain) {
    const auto cass = MakeCassiniSoldner(CassParameters(kWgs84, 0, 0, 0, 0));
    const auto [justE, justN] =
        proj_reference::Forward("+proj=cass +lat_0=0 +lon_0=0 +ellps=WGS84", 30, 2.5000001);
    const std::string beyond =
        " from the central meridian 0 degrees of this Cassini-Soldner; "
        "its formulas hold within 2.5 degrees";
    struct Case {
        double e, n;
        std::string message;
    };
    const Case cases[] = {
        {justE, justN, ""},  // any message: the easting has many digits
        {900000, 0, "easting 900000 m, northing 0 m lies more than 2.5 degrees" + beyond},
        {-20000, 10002000,
         "easting -20000 m, northing 10002000 m lies beyond a pole of this Cassini-Soldner"},
        {0, -1e20, "easting 0 m, northing -1e+20 m lies beyond a pole of this Cassini-Soldner"},
        {NAN, 0, "easting nan m, northing 0 m lies more than 2.5 degrees" + beyond},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "E " << c.e << " N " << c.n);
        try {
            cass->Inverse({c.e, c.n});
            ADD_FAILURE() << "Inverse did not refuse";
        } catch (const ProjectionDomainError &e) {
            if (!c.message.empty()) {
                EXPECT_EQ(e.Message(), c.message);
            }
        }
    }
    // Just inside, the same way round.
    const auto [insideE, insideN] =
        proj_reference::Forward("+proj=cass +lat_0=0 +lon_0=0 +ellps=WGS84", 30, 2.4999999);
    EXPECT_NEAR(cass->Inverse({insideE, insideN}).Lon, 2.4999999 * kDeg, 1e-12);
}

TEST(CassiniSoldnerTest, RefusesBadParameters) {
    ProjectionParameters noOrigin = TrinidadGridInLinks();
    noOrigin.Values.erase(epsg::kLatitudeOfNaturalOrigin);
    ProjectionParameters beyondPole = TrinidadGridInLinks();
    beyondPole.Values[epsg::kLatitudeOfNaturalOrigin] = 91 * kDeg;
    ProjectionParameters infiniteEasting = TrinidadGridInLinks();
    infiniteEasting.Values[epsg::kFalseEasting] = INFINITY;
    for (const auto &p : {noOrigin, beyondPole, infiniteEasting}) {
        EXPECT_THROW(MakeCassiniSoldner(p), Exception);
    }
}

}  // namespace
