/*
 * Checks the two Mercator variants and the Pseudo-Mercator against worked examples, against PROJ,
 * against themselves by round trip, and at the edges of their domains. Small builders turn degrees
 * and metres into ProjectionParameters in radians, a factory turns those into a Projection, and
 * the tests call its Forward (radians to metres) and Inverse (metres to radians). One table,
 * kReferences, feeds both the PROJ comparison and the round trips, pairing each parameter set with
 * a PROJ string and a latitude limit. The remaining tests cover refusals, mostly by exact message
 * text, and the reduction of longitudes to a single turn.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>

#include "mercator.h"
#include "proj_reference.h"
#include "projection_checks.h"

namespace {

using projection_checks::LonDiff;
using projection_checks::Random;

constexpr double kDeg = std::numbers::pi / 180;
constexpr TEllipsoid kWgs84{6378137.0, 298.257223563};
constexpr TEllipsoid kBessel{6377397.155, 299.1528128};
constexpr TEllipsoid kKrassowsky{6378245.0, 298.3};

// The sign comes from d alone and applies to the whole angle, so m and s are passed as magnitudes:
// Dms(-100, 20, 0) is -(100 + 20/60) = -100.333 degrees, not -99.667. The result is in radians.
double Dms(double d, double m, double s) {
    const double magnitude = std::fabs(d) + m / 60 + s / 3600;
    return (d < 0 ? -magnitude : magnitude) * kDeg;
}

using Factory = std::unique_ptr<Projection> (*)(const ProjectionParameters &);

// The latitude of origin is fixed at 0 because variant A refuses another value, as
// RefusesBadParameters checks. Only the longitude is converted from degrees; k0 is a plain ratio
// and fe and fn are metres.
ProjectionParameters VariantA(TEllipsoid ellipsoid, double lon0Deg, double k0, double fe,
                              double fn) {
    return {ellipsoid,
            {{epsg::kLatitudeOfNaturalOrigin, 0},
             {epsg::kLongitudeOfNaturalOrigin, lon0Deg * kDeg},
             {epsg::kScaleFactorAtNaturalOrigin, k0},
             {epsg::kFalseEasting, fe},
             {epsg::kFalseNorthing, fn}}};
}

// Takes no scale factor: in variant B the scale at the equator follows from the standard parallel,
// where the map is true to scale.
ProjectionParameters VariantB(TEllipsoid ellipsoid, double lat1Deg, double lon0Deg, double fe,
                              double fn) {
    return {ellipsoid,
            {{epsg::kLatitudeOf1stStandardParallel, lat1Deg * kDeg},
             {epsg::kLongitudeOfNaturalOrigin, lon0Deg * kDeg},
             {epsg::kFalseEasting, fe},
             {epsg::kFalseNorthing, fn}}};
}

ProjectionParameters PseudoMercator3857() {
    return {kWgs84,
            {{epsg::kLatitudeOfNaturalOrigin, 0},
             {epsg::kLongitudeOfNaturalOrigin, 0},
             {epsg::kFalseEasting, 0},
             {epsg::kFalseNorthing, 0}}};
}

// Makassar / NEIEZ and Pulkovo 1942 / Caspian Sea Mercator, as the guidance
// note works them.
ProjectionParameters Neiez() { return VariantA(kBessel, 110, 0.997, 3900000, 900000); }
// The standard parallel (42 N) comes before the central meridian (51 E); VariantA starts with the
// meridian, so the two argument lists are easily confused.
ProjectionParameters CaspianSea() { return VariantB(kKrassowsky, 42, 51, 0, 0); }

// The guidance note's worked examples, forward to the printed centimetre
// and back to the printed thousandth of a second (the Pseudo-Mercator's
// northing is printed as 2800000.00; the exact value is 2800000.0031).
TEST(MercatorTest, GuidanceNoteExamples) {
    struct Case {
        const char *name;
        // A plain function pointer lets one loop run all three factories, which must therefore
        // keep the same signature.
        Factory make;
        ProjectionParameters params;
        double lat, lon;  // rad
        double e, n;      // m
    };
    const Case cases[] = {
        {"Makassar / NEIEZ (variant A)", MakeMercatorVariantA, Neiez(), -3 * kDeg, 120 * kDeg,
         5009726.58, 569150.82},
        {"Pulkovo 1942 / Caspian Sea Mercator (variant B)", MakeMercatorVariantB, CaspianSea(),
         53 * kDeg, 53 * kDeg, 165704.29, 5171848.07},
        {"WGS 84 / Pseudo-Mercator", MakePseudoMercator, PseudoMercator3857(), Dms(24, 22, 54.433),
         Dms(-100, 20, 0), -11169055.58, 2800000.00},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto merc = c.make(c.params);
        const GridPoint g = merc->Forward({c.lat, c.lon});
        // Half a centimetre is the rounding of the printed values, so a correct result can differ
        // by that much. The Pseudo-Mercator's 0.0031 m fits inside it.
        EXPECT_NEAR(g.Easting, c.e, 0.005);
        EXPECT_NEAR(g.Northing, c.n, 0.005);
        // Starts from the printed grid values and not from g, so an error in Forward can't cancel
        // out here. The printed rounding of up to 0.005 m goes in too, but a thousandth of a
        // second is about 0.03 m on the ground and leaves room for it.
        const GeographicPoint p = merc->Inverse({c.e, c.n});
        const double thousandthSecond = 0.001 / 3600 * kDeg;
        EXPECT_NEAR(p.Lat, c.lat, thousandthSecond);
        EXPECT_NEAR(p.Lon, c.lon, thousandthSecond);
    }
}

struct Reference {
    const char *name;
    Factory make;
    ProjectionParameters params;
    // Describes the same projection as params, written out by hand. Change the two together, or
    // AgreesWithProj compares different projections.
    std::string proj;
    // Bounds the random latitudes, and RoundTrips also uses it as a test point, so the projection
    // must accept the value itself. The Pseudo-Mercator's 85.0511287798 is cut off just below the
    // true edge of 85.0511287798066.
    double latLimit;  // degrees
};

const Reference kReferences[] = {
    {"WGS 84 / World Mercator", MakeMercatorVariantA, VariantA(kWgs84, 0, 1, 0, 0),
     "+proj=merc +lon_0=0 +k_0=1 +ellps=WGS84", 89.5},
    {"Makassar / NEIEZ", MakeMercatorVariantA, Neiez(),
     "+proj=merc +lon_0=110 +k_0=0.997 +x_0=3900000 +y_0=900000 +a=6377397.155 +rf=299.1528128",
     89.5},
    {"Pulkovo 1942 / Caspian Sea Mercator", MakeMercatorVariantB, CaspianSea(),
     "+proj=merc +lat_ts=42 +lon_0=51 +a=6378245 +rf=298.3", 89.5},
    {"WGS 84 / Pseudo-Mercator", MakePseudoMercator, PseudoMercator3857(),
     "+proj=webmerc +ellps=WGS84", 85.0511287798},
};

// PROJ's merc and webmerc use the same closed forms and the same Newton
// inverse. Measured: within 1.3e-7 m (near 89.5 degrees, where a
// latitude's last bit moves the northing by 1e-7 m; 1e-8 m elsewhere) and
// 2e-15 rad.
TEST(MercatorTest, AgreesWithProj) {
    for (const Reference &r : kReferences) {
        SCOPED_TRACE(r.name);
        const auto merc = r.make(r.params);
        // Created inside the outer loop, so the points drawn for one projection don't depend on
        // the entries before it in the table.
        Random random(3);
        for (int i = 0; i < 2000; ++i) {
            const double lat = random.Uniform(-r.latLimit, r.latLimit);
            const double lon = random.Uniform(-180, 180);
            SCOPED_TRACE(testing::Message() << "lat " << lat << " lon " << lon);
            // The PROJ helpers take and return degrees, while our projections use radians, hence
            // the kDeg factors on one side only.
            const auto [pe, pn] = proj_reference::Forward(r.proj, lat, lon);
            const GridPoint g = merc->Forward({lat * kDeg, lon * kDeg});
            // ASSERT ends the whole test at the first bad point, where EXPECT could report
            // thousands; the inner trace tells which point it was.
            ASSERT_NEAR(g.Easting, pe, 1e-6);
            ASSERT_NEAR(g.Northing, pn, 1e-6);
            // Both inverses start from PROJ's grid point, so a difference between the forward
            // results doesn't leak into this comparison.
            const auto [plat, plon] = proj_reference::Inverse(r.proj, pe, pn);
            const GeographicPoint p = merc->Inverse({pe, pn});
            ASSERT_NEAR(p.Lat, plat * kDeg, 1e-11);
            // A plain subtraction would show a whole turn of error if one side gave 180 degrees
            // and the other -180.
            ASSERT_NEAR(LonDiff(p.Lon, plon * kDeg), 0, 1e-11);
        }
    }
}

// Forward then Inverse, and Inverse then Forward, to a few ulps, up to the
// latitude limits. Near the limit a northing of 3e7 m has ulps of 4e-9 m.
TEST(MercatorTest, RoundTrips) {
    for (const Reference &r : kReferences) {
        SCOPED_TRACE(r.name);
        const auto merc = r.make(r.params);
        Random random(13);
        for (int i = 0; i < 3000; ++i) {
            GeographicPoint p{random.Uniform(-r.latLimit, r.latLimit) * kDeg,
                              random.Uniform(-180, 180) * kDeg};
            // Random draws would hardly ever hit the limit exactly, so the first point is placed
            // on it.
            if (i == 0) p.Lat = r.latLimit * kDeg;
            SCOPED_TRACE(testing::Message() << "lat " << p.Lat / kDeg << " lon " << p.Lon / kDeg);
            const GridPoint g = merc->Forward(p);
            const GeographicPoint back = merc->Inverse(g);
            // Near 1.5 rad a double's last bit is 2.2e-16, so this allows between four and five of
            // them.
            EXPECT_NEAR(back.Lat - p.Lat, 0, 1e-15);
            EXPECT_NEAR(LonDiff(back.Lon, p.Lon), 0, 1e-15);
            // Projects the recovered latitude, so its last-bit error is magnified in the northing.
            // The allowance below grows with it: about 7e-9 m at the equator, but 4 * 2e-16 *
            // 6.4e6 / 0.00873, or about 5.9e-7 m, at 89.5 degrees.
            const GridPoint again = merc->Forward(back);
            EXPECT_NEAR(again.Easting, g.Easting, 2e-9 + 1e-15 * std::fabs(g.Easting));
            // dN/dlat = a k0 / cos(lat): a latitude's last bit moves the
            // northing by up to 1e-7 m at 89.5 degrees.
            EXPECT_NEAR(again.Northing, g.Northing, 2e-9 + 2e-16 * 6.4e6 / std::cos(p.Lat) * 4);
        }
    }
}

// The latitude limits, in both hemispheres, in both directions: just inside
// works, just outside is refused with the limit in the message.
TEST(MercatorTest, LatitudeLimits) {
    const auto worldMercator = MakeMercatorVariantA(VariantA(kWgs84, 0, 1, 0, 0));
    const auto caspian = MakeMercatorVariantB(CaspianSea());
    const auto pseudo = MakePseudoMercator(PseudoMercator3857());
    struct Case {
        // Not owned: the three projections above must outlive the table.
        const Projection *merc;
        double latDeg;
        const char *message;  // nullptr: inside
    };
    // The limits themselves are accepted. The Pseudo-Mercator's message shows a rounded limit, so
    // -85.0511287798066 still passes while 85.0511287799 does not. NaN compares false with
    // everything, so a bare "greater than limit" test would let it through; its message carries no
    // N or S.
    const Case cases[] = {
        {worldMercator.get(), 89.4999999, nullptr},
        {worldMercator.get(), -89.5, nullptr},
        {caspian.get(), 89.5, nullptr},
        {worldMercator.get(), 89.5000001,
         "latitude 89.5000001 degrees N is beyond this Mercator's limit of 89.5 degrees; its "
         "poles lie at infinity"},
        {caspian.get(), -90,
         "latitude 90 degrees S is beyond this Mercator's limit of 89.5 degrees; its poles lie "
         "at infinity"},
        {pseudo.get(), 85.0511287798, nullptr},
        {pseudo.get(), -85.0511287798066, nullptr},
        {pseudo.get(), 85.0511287799,
         "latitude 85.0511287799 degrees N is beyond this Pseudo-Mercator's limit of "
         "85.0511287798 degrees, the edge of its square"},
        {pseudo.get(), -86,
         "latitude 86 degrees S is beyond this Pseudo-Mercator's limit of 85.0511287798 "
         "degrees, the edge of its square"},
        {pseudo.get(), NAN,
         "latitude nan degrees is beyond this Pseudo-Mercator's limit of 85.0511287798 "
         "degrees, the edge of its square"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "lat " << c.latDeg);
        const GeographicPoint p{c.latDeg * kDeg, 10 * kDeg};
        if (!c.message) {
            const GeographicPoint back = c.merc->Inverse(c.merc->Forward(p));
            EXPECT_NEAR(back.Lat, p.Lat, 1e-15);
            continue;
        }
        // ADD_FAILURE is reached only if Forward returns, and it doesn't stop the loop. An
        // exception of an unrelated type passes this catch and fails the test.
        try {
            c.merc->Forward(p);
            ADD_FAILURE() << "Forward did not refuse";
        } catch (const ProjectionDomainError &e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

// Northings beyond the limits. The Pseudo-Mercator's square ends at pi a,
// exactly 20037508.342789244 m on WGS 84.
TEST(MercatorTest, InverseRefusesNorthingsBeyondTheLimits) {
    const auto worldMercator = MakeMercatorVariantA(VariantA(kWgs84, 0, 1, 0, 0));
    const auto pseudo = MakePseudoMercator(PseudoMercator3857());
    // On the sphere the northing is a * ln(tan(pi/4 + lat/2)), which reaches pi * a at lat =
    // atan(sinh(pi)), the 85.0511 degrees expected below. The edge itself must be accepted in both
    // hemispheres.
    const double edge = std::numbers::pi * 6378137.0;
    EXPECT_NEAR(pseudo->Inverse({0, edge}).Lat, 85.051128779806592 * kDeg, 1e-15);
    EXPECT_NEAR(pseudo->Inverse({0, -edge}).Lat, -85.051128779806592 * kDeg, 1e-15);
    struct Case {
        const Projection *merc;
        double n;
        const char *message;
    };
    // One millimetre past the edge must already be refused. World Mercator reaches 89.5 degrees at
    // about 34.6 million metres, so 40000000 is well outside; the huge and infinite values must
    // get the same refusal, not come back as a latitude.
    const Case cases[] = {
        {pseudo.get(), edge + 0.001,
         "northing 20037508.344 m lies beyond this Pseudo-Mercator's limit of 85.0511287798 "
         "degrees N, the edge of its square"},
        {pseudo.get(), -21000000,
         "northing -21000000 m lies beyond this Pseudo-Mercator's limit of 85.0511287798 "
         "degrees S, the edge of its square"},
        {worldMercator.get(), 40000000,
         "northing 40000000 m lies beyond this Mercator's limit of 89.5 degrees N; its poles lie "
         "at infinity"},
        {worldMercator.get(), -1e300,
         "northing -1e+300 m lies beyond this Mercator's limit of 89.5 degrees S; its poles lie "
         "at infinity"},
        {worldMercator.get(), INFINITY,
         "northing inf m lies beyond this Mercator's limit of 89.5 degrees N; its poles lie at "
         "infinity"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "N " << c.n);
        try {
            c.merc->Inverse({0, c.n});
            ADD_FAILURE() << "Inverse did not refuse";
        } catch (const ProjectionDomainError &e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    // The northing of 89.5 degrees, a hair beyond.
    const double limitNorthing = worldMercator->Forward({89.5 * kDeg, 0}).Northing;
    // Whatever Forward yields at the limit must be accepted by Inverse, despite rounding.
    EXPECT_NO_THROW(worldMercator->Inverse({0, limitNorthing}));
    // At 89.5 degrees 0.01 m of northing is only about 8e-10 degrees of latitude, so any slack in
    // Inverse's limit has to be smaller than that.
    EXPECT_THROW(worldMercator->Inverse({0, limitNorthing + 0.01}), ProjectionDomainError);
}

// Longitudes in any turn go in; eastings beyond the 180th meridian come
// back reduced into (-180, 180].
TEST(MercatorTest, LongitudeTurns) {
    const auto neiez = MakeMercatorVariantA(Neiez());  // central meridian 110 E
    const GridPoint reference = neiez->Forward({0.1, -170 * kDeg});
    // All four are the same meridian: 190 = -170 + 360, -530 = -170 - 360, 550 = -170 + 720. It
    // lies 80 degrees east of 110 E, across the 180th meridian, so the difference from the origin
    // has to be reduced as well.
    for (double lonDeg : {-170.0, 190.0, -530.0, 550.0}) {
        SCOPED_TRACE(testing::Message() << "lon " << lonDeg);
        const GridPoint g = neiez->Forward({0.1, lonDeg * kDeg});
        EXPECT_NEAR(g.Easting, reference.Easting, 1e-6);
        EXPECT_NEAR(neiez->Inverse(g).Lon, -170 * kDeg, 1e-14);
    }
    // 290 degrees east of the central meridian is 70 west of it.
    const double a = 6377397.155, k0 = 0.997;
    // The easting is built by hand because Forward would reduce the longitude first and never give
    // one this far out. 110 + 290 = 400 degrees, which comes back as 40.
    const GeographicPoint p = neiez->Inverse({3900000 + a * k0 * 290 * kDeg, 900000});
    EXPECT_NEAR(p.Lon, 40 * kDeg, 1e-14);
    const GeographicPoint antimeridian = neiez->Inverse({3900000 + a * k0 * 70 * kDeg, 900000});
    // 110 + 70 is 180 degrees, where rounding may tip the result to just above -180, so only the
    // size is compared. The next check still rules out -pi itself, the open end of the range.
    EXPECT_NEAR(std::fabs(antimeridian.Lon), 180 * kDeg, 1e-14);
    EXPECT_GT(antimeridian.Lon, -std::numbers::pi);
}

TEST(MercatorTest, RefusesBadParameters) {
    // Each set starts out valid and has one entry changed or removed, so a refusal can be put down
    // to that entry.
    ProjectionParameters offEquator = Neiez();
    offEquator.Values[epsg::kLatitudeOfNaturalOrigin] = 10 * kDeg;
    ProjectionParameters noScale = Neiez();
    noScale.Values.erase(epsg::kScaleFactorAtNaturalOrigin);
    ProjectionParameters negativeScale = Neiez();
    negativeScale.Values[epsg::kScaleFactorAtNaturalOrigin] = -1;
    ProjectionParameters parallelAtPole = CaspianSea();
    // cos of this double is about 6e-17 and not 0, so a test for a scale of exactly zero would
    // miss it.
    parallelAtPole.Values[epsg::kLatitudeOf1stStandardParallel] = std::numbers::pi / 2;
    ProjectionParameters pseudoOffEquator = PseudoMercator3857();
    pseudoOffEquator.Values[epsg::kLatitudeOfNaturalOrigin] = 1 * kDeg;
    // Leaving the latitude of origin out is allowed, while giving it a value other than 0 is
    // refused.
    ProjectionParameters pseudoWithoutOrigin = PseudoMercator3857();
    pseudoWithoutOrigin.Values.erase(epsg::kLatitudeOfNaturalOrigin);

    EXPECT_THROW(MakeMercatorVariantA(offEquator), Exception);
    EXPECT_THROW(MakeMercatorVariantA(noScale), Exception);
    EXPECT_THROW(MakeMercatorVariantA(negativeScale), Exception);
    EXPECT_THROW(MakeMercatorVariantB(parallelAtPole), Exception);
    EXPECT_THROW(MakePseudoMercator(pseudoOffEquator), Exception);
    EXPECT_NO_THROW(MakePseudoMercator(pseudoWithoutOrigin));
    // Checks only the text. If nothing were thrown this block would pass silently, but the first
    // EXPECT_THROW above covers that with the same parameters.
    try {
        MakeMercatorVariantA(offEquator);
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "the latitude of natural origin of a Mercator must be 0");
    }
}

}  // namespace
