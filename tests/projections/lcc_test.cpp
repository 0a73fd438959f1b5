/*
 * Checks the Lambert conic conformal projection in its two-parallel, one-parallel and Belgian
 * variants. Parameter sets kept in degrees and meters are turned into ProjectionParameters with
 * angles in radians, handed to one of three factories, and the resulting projection is run through
 * Forward and Inverse. The results are held against printed worked examples, against the starting
 * point of a round trip, and against PROJ. Other tests check what must be refused: latitudes at
 * the pole where the cone opens to infinity, and parameters that define no cone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <random>
#include <sstream>
#include <string>

#include "lcc.h"
#include "proj_reference.h"
#include "projection_checks.h"

namespace {

using projection_checks::ExpectComesBack;
using projection_checks::ExpectGridComesBack;

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180.0;
constexpr double kUsFoot = 1200.0 / 3937.0;

// Returns radians, not degrees. The sign is taken once from the degrees and applied to the whole
// sum, so Dms(-76, 56, 37.26) is -(76 + 56/60 + 37.26/3600) = -76.94368 degrees before conversion.
// With zero degrees the sign comes from the minutes or seconds instead, so Dms(0, -30, 0) is half
// a degree negative.
double Dms(double d, double m, double s) {
    const double sign = d < 0 || (d == 0 && (m < 0 || s < 0)) ? -1.0 : 1.0;
    return sign * (std::fabs(d) + std::fabs(m) / 60.0 + std::fabs(s) / 3600.0) * kDeg;
}

using Factory = std::function<std::unique_ptr<Projection>(const ProjectionParameters &)>;

// 2SP parameters in degrees and meters.
struct TwoSP {
    // Initialised by position with eight doubles, so a swapped pair still compiles. Dms gives
    // radians, which is why the sets below divide its result by kDeg before storing it here.
    double a, invf, latF, lonF, lat1, lat2, eF, nF;
};

// Angles change from degrees to radians here and nowhere else on the way to a factory; eastings
// and northings pass through unchanged and must already be in meters.
ProjectionParameters Params(const TwoSP &s) {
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

// The one-parallel form has no second parallel to fix the scale, so k0 carries it. Angles come in
// as degrees, as in the two-parallel form.
ProjectionParameters Params1SP(double a, double invf, double lat0, double lon0, double k0,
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

// Seventeen significant digits are enough for a double to survive the trip through text. The
// stream's default of six would hand PROJ 6.37821e+06 for a semi-major axis of 6378206.4 and spoil
// a comparison made to 1e-6 m.
std::string Num(double v) {
    std::ostringstream s;
    s.precision(17);
    s << v;
    return s.str();
}

// PROJ takes degrees, so the fields go in as stored, and lonShift must be in degrees too. Only the
// Belgian case passes a shift.
std::string ProjLcc(const TwoSP &s, double lonShift = 0.0) {
    return "+proj=lcc +a=" + Num(s.a) + " +rf=" + Num(s.invf) + " +lat_0=" + Num(s.latF) +
           " +lon_0=" + Num(s.lonF + lonShift) + " +lat_1=" + Num(s.lat1) +
           " +lat_2=" + Num(s.lat2) + " +x_0=" + Num(s.eF) + " +y_0=" + Num(s.nF);
}

// Parameter sets of the guidance note's examples and of real CRSs.
const TwoSP kTexasSouthCentralNad27 = {6378206.4,       294.9786982,     Dms(27, 50, 0) / kDeg,
                                       Dms(-99, 0, 0) / kDeg, Dms(28, 23, 0) / kDeg,
                                       Dms(30, 17, 0) / kDeg, 2000000.0 * kUsFoot, 0.0};
// The false origin is at latitude 90, the apex of this cone, so the northing of 5400088.44 belongs
// to the pole and not to a point in the mapped area.
const TwoSP kBelge72 = {6378388.0,           297.0, 90.0, Dms(4, 21, 24.983) / kDeg,
                        Dms(49, 50, 0) / kDeg, Dms(51, 10, 0) / kDeg, 150000.01,
                        5400088.44};
// The northern parallel comes first here and the southern one first in other sets. The cone
// constant (ln m1 - ln m2) / (ln t1 - ln t2) keeps its value when the two are exchanged, so either
// order describes the same cone.
const TwoSP kLambert93 = {6378137.0, 298.257222101, 46.5, 3.0, 49.0, 44.0, 700000.0, 6600000.0};
const TwoSP kTexasSouthCentralNad83 = {6378137.0,       298.257222101,   Dms(27, 50, 0) / kDeg,
                                       -99.0,           Dms(30, 17, 0) / kDeg,
                                       Dms(28, 23, 0) / kDeg, 600000.0, 4000000.0};
// GDA94 / Geoscience Australia Lambert: a cone with its apex over the south pole.
const TwoSP kAustraliaLambert = {6378137.0, 298.257222101, 0.0, 134.0, -18.0, -36.0, 0.0, 0.0};
// Belgian example's 9803 is the plain 2SP turned by 29.2985": the same as
// moving the longitude of origin by 29.2985" / n.
const double kBelgianAngle = 29.2985 / 3600.0 * kDeg;

// The guidance note's worked examples, forward from the geographic position
// and reverse from the printed grid coordinates, to the printed digits.
TEST(LambertConicConformal, GuidanceNoteExamples) {
    struct Case {
        const char *name;
        Factory make;
        ProjectionParameters params;
        double lat, lon;    // radians
        double e, n;        // in `unit`
        double unit;        // meters per unit of e, n
        double gridTol;     // half the last printed digit, in `unit`
        double angleTol;    // half the last printed digit of the seconds, radians
    };
    const Case cases[] = {
        {"EPSG 9802 Texas South Central (NAD27), US feet", MakeLambertConicConformal2SP,
         Params(kTexasSouthCentralNad27), Dms(28, 30, 0), Dms(-96, 0, 0), 2963503.91, 254759.80,
         kUsFoot, 0.005, 0.005 / 3600 * kDeg},
        {"EPSG 9801 Jamaica National Grid (JAD69)", MakeLambertConicConformal1SP,
         Params1SP(6378206.4, 294.9786982, 18.0, -77.0, 1.0, 250000.0, 150000.0),
         Dms(17, 55, 55.80), Dms(-76, 56, 37.26), 255966.58, 142493.51, 1.0, 0.005,
         0.005 / 3600 * kDeg},
        {"EPSG 9803 Belge Lambert 72", MakeLambertConicConformal2SPBelgium, Params(kBelge72),
         Dms(50, 40, 46.461), Dms(5, 48, 26.533), 251763.20, 153034.13, 1.0, 0.005,
         0.0005 / 3600 * kDeg},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto projection = c.make(c.params);
        const GridPoint g = projection->Forward({c.lat, c.lon});
        EXPECT_NEAR(g.Easting / c.unit, c.e, c.gridTol);
        EXPECT_NEAR(g.Northing / c.unit, c.n, c.gridTol);
        // The printed coordinates are in the example's own unit while the projection works in
        // meters: 2963503.91 US feet go in as about 903277.80 m. Rounding in the printed grid
        // values moves the position by less than angleTol, so starting from them is still a fair
        // test.
        const GeographicPoint q = projection->Inverse({c.e * c.unit, c.n * c.unit});
        EXPECT_NEAR(q.Lat, c.lat, c.angleTol);
        EXPECT_NEAR(q.Lon, c.lon, c.angleTol);
    }
}

// The sign of lat0 also tells RoundTrips which pole is the far one, so it must lie in the same
// hemisphere as the cone's apex.
struct Named {
    const char *name;
    Factory make;
    ProjectionParameters params;
    double lat0;  // centre of the area to sample, degrees
    double lon0;
};

// Built at program start from the sets above. Those that call Dms are themselves computed then, in
// order of definition within the file, so they have to stay above this table.
const Named kProjections[] = {
    {"Texas South Central NAD27", MakeLambertConicConformal2SP, Params(kTexasSouthCentralNad27),
     28.0, -99.0},
    {"Belge 72", MakeLambertConicConformal2SPBelgium, Params(kBelge72), 50.5, 4.4},
    {"Lambert-93", MakeLambertConicConformal2SP, Params(kLambert93), 46.5, 3.0},
    {"Australia", MakeLambertConicConformal2SP, Params(kAustraliaLambert), -27.0, 134.0},
    {"Jamaica 1SP", MakeLambertConicConformal1SP,
     Params1SP(6378206.4, 294.9786982, 18.0, -77.0, 1.0, 250000.0, 150000.0), 18.0, -77.0},
    {"1SP south, k0 0.9996", MakeLambertConicConformal1SP,
     Params1SP(6378137.0, 298.257223563, -35.0, 150.0, 0.9996, 500000.0, 10000000.0), -35.0,
     150.0},
};

// Forward then inverse over the whole domain (every longitude, latitudes
// from the apex pole to within a few degrees of the far pole), and inverse
// then forward over the grid near the origin.
TEST(LambertConicConformal, RoundTrips) {
    for (const Named &c : kProjections) {
        SCOPED_TRACE(c.name);
        const auto projection = c.make(c.params);
        // A cone centred north of the equator has its far pole in the south, giving -1; a southern
        // cone gives +1. Multiplying a latitude by this makes it positive towards the far pole for
        // both kinds.
        const double farSign = c.lat0 > 0 ? -1.0 : 1.0;
        // Steps of 2.5 and 7.5 are exact in binary, so the loops land exactly on 90 and 180 and
        // the apex pole is not lost to accumulated rounding.
        for (double lat = -90.0; lat <= 90.0; lat += 2.5) {
            // For a northern cone this drops -90 and -87.5 and keeps -85, since the comparison is
            // strict.
            if (farSign * lat > 85.0) continue;
            for (double lon = -180.0; lon <= 180.0; lon += 7.5) {
                const GeographicPoint p{lat * kDeg, lon * kDeg};
                ExpectComesBack(*projection, p);
            }
        }
        // The sampling centre is projected rather than the false origin taken from the parameters,
        // because the Belgian false origin is the pole itself, far from the area of use.
        const GridPoint origin = projection->Forward({c.lat0 * kDeg, c.lon0 * kDeg});
        ExpectGridComesBack(*projection, origin, 1e6, 1e6);
    }
}

// Forward takes a longitude of any turn; the apex pole maps to one point.
TEST(LambertConicConformal, LongitudeTurnsAndApexPole) {
    const auto projection = MakeLambertConicConformal2SP(Params(kLambert93));
    const GridPoint g = projection->Forward({45 * kDeg, 5 * kDeg});
    for (double turn : {-2.0, -1.0, 1.0, 3.0}) {
        // Three turns put the longitude near 18.9 radians, where neighbouring doubles are 3.6e-15
        // apart. Rounding there alone can shift the point by some 8e-9 m at this latitude, so the
        // tolerance has little room below 1e-8.
        const GridPoint h = projection->Forward({45 * kDeg, 5 * kDeg + turn * 2 * kPi});
        EXPECT_NEAR(h.Easting, g.Easting, 1e-8) << turn;
        EXPECT_NEAR(h.Northing, g.Northing, 1e-8) << turn;
    }
    const GridPoint pole1 = projection->Forward({kPi / 2, 0.0});
    const GridPoint pole2 = projection->Forward({kPi / 2, 2.0});
    EXPECT_NEAR(pole1.Easting, pole2.Easting, 1e-9);
    EXPECT_NEAR(pole1.Northing, pole2.Northing, 1e-9);
    // Only the latitude is compared on the way back, because all meridians meet at the apex and
    // its longitude is arbitrary.
    EXPECT_NEAR(projection->Inverse(pole1).Lat, kPi / 2, 1e-12);
}

// The far pole and 0.00001 degrees around it are refused, forwards and
// backwards; just outside that circle works.
TEST(LambertConicConformal, FarPoleRefused) {
    // In radians, about 1.75e-7, to match the latitudes given to Forward.
    const double limit = 1e-5 * kDeg;
    struct Case {
        const char *name;
        ProjectionParameters params;
        double farPole;  // radians
        const char *message;
    };
    const Case cases[] = {
        {"northern cone", Params(kLambert93), -kPi / 2,
         "latitude beyond 89.99999 S: the south pole is at infinity on this Lambert conic "
         "conformal projection"},
        {"southern cone", Params(kAustraliaLambert), kPi / 2,
         "latitude beyond 89.99999 N: the north pole is at infinity on this Lambert conic "
         "conformal projection"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto projection = MakeLambertConicConformal2SP(c.params);
        const double towardsEquator = c.farPole < 0 ? 1.0 : -1.0;
        // Inside the domain, that is, just outside the refused circle: for the northern cone 1.01
        // limits is latitude -89.9999899, accepted, while 0.99 limits below is -89.9999901,
        // refused. The two together pin the boundary to within one percent on either side.
        const GeographicPoint inside{c.farPole + towardsEquator * 1.01 * limit, 0.3};
        const GridPoint g = projection->Forward(inside);
        const GeographicPoint back = projection->Inverse(g);
        EXPECT_NEAR(back.Lat, inside.Lat, 1e-12);
        EXPECT_NEAR(back.Lon, inside.Lon, 1e-9);
        for (double lat : {c.farPole, c.farPole + towardsEquator * 0.99 * limit}) {
            try {
                projection->Forward({lat, 0.3});
                ADD_FAILURE() << "no error at " << lat;
            } catch (const ProjectionDomainError &e) {
                EXPECT_EQ(e.Message(), c.message);
            }
        }
        // A grid point beyond the image of that circle, out along the far
        // pole's meridian, 1e15 m away.
        const GridPoint origin = projection->Forward({0.0, 0.3});
        // On the northern cone g itself is already about 1.5e12 m out, because the scale grows
        // without bound towards the far pole; 1e15 m is well past the limit circle for both cones.
        const double scale = 1e15 / std::hypot(g.Easting - origin.Easting,
                                               g.Northing - origin.Northing);
        const GridPoint far{origin.Easting + (g.Easting - origin.Easting) * scale,
                            origin.Northing + (g.Northing - origin.Northing) * scale};
        try {
            projection->Inverse(far);
            ADD_FAILURE() << "no error for the far grid point";
        } catch (const ProjectionDomainError &e) {
            // Inverse has to report the same text as Forward, hemisphere included.
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

// The factories themselves must throw; no point is projected. Each message is matched by a
// fragment that identifies the reason, so a refusal for some other reason fails the case.
TEST(LambertConicConformal, ParametersOutOfRangeRefused) {
    struct Case {
        const char *name;
        Factory make;
        ProjectionParameters params;
        const char *fragment;
    };
    TwoSP polar = kLambert93;
    polar.lat1 = 90.0;
    // Parallels at 49 and -49 give equal m values, so the cone constant becomes 0 and the cone
    // degenerates into a cylinder. A one-parallel origin on the equator ends the same way, its
    // constant being sin(0).
    TwoSP symmetric = kLambert93;
    symmetric.lat2 = -49.0;
    // With parallels at 49 and 44 the apex is in the north, so a false origin at -90 lies at
    // infinity and no finite northing could be attached to it.
    TwoSP farOrigin = kLambert93;
    farOrigin.latF = -90.0;
    ProjectionParameters missing = Params(kLambert93);
    missing.Values.erase(epsg::kLatitudeOf2ndStandardParallel);
    const Case cases[] = {
        {"standard parallel at a pole", MakeLambertConicConformal2SP, Params(polar),
         "first standard parallel must lie strictly between the poles"},
        {"symmetric standard parallels", MakeLambertConicConformal2SP, Params(symmetric),
         "cylinder"},
        {"false origin at the far pole", MakeLambertConicConformal2SP, Params(farOrigin),
         "far pole"},
        {"missing parameter", MakeLambertConicConformal2SPBelgium, missing, "EPSG:8824"},
        {"1SP origin on the equator", MakeLambertConicConformal1SP,
         Params1SP(6378137.0, 298.257223563, 0.0, 0.0, 1.0, 0.0, 0.0), "cylinder"},
        {"1SP origin at a pole", MakeLambertConicConformal1SP,
         Params1SP(6378137.0, 298.257223563, -90.0, 0.0, 1.0, 0.0, 0.0),
         "latitude of natural origin must lie strictly between the poles"},
        {"1SP scale factor 0", MakeLambertConicConformal1SP,
         Params1SP(6378137.0, 298.257223563, 45.0, 0.0, 0.0, 0.0, 0.0), "scale factor"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.make(c.params);
            ADD_FAILURE() << "accepted";
        } catch (const Exception &e) {
            EXPECT_NE(e.Message().find(c.fragment), std::string::npos) << e.Message();
        }
    }
}

// PROJ's lcc uses the same closed formulas forwards and inverts t by
// Newton's method where we iterate the guidance note's fixed point; both
// converge to the rounding level. For the Belgian variant PROJ has no
// correction of its own (its EPSG:31300 drops it, 745 m off at the example
// point): the turned grid is PROJ's lcc with lon_0 moved by 29.2985" / n.
TEST(LambertConicConformal, AgreesWithProj) {
    struct Case {
        const char *name;
        Factory make;
        ProjectionParameters params;
        std::string proj;
        double lat0, lon0, latSpan, lonSpan;  // degrees sampled around the origin
    };
    // n of the Belgian cone, by the guidance note's formulas.
    const double nBelge = [] {
        const double f = 1.0 / kBelge72.invf, e = std::sqrt(f * (2 - f));
        auto m = [e](double phi) { return std::cos(phi) / std::sqrt(1 - std::pow(e * std::sin(phi), 2)); };
        auto t = [e](double phi) {
            return std::tan(kPi / 4 - phi / 2) /
                   std::pow((1 - e * std::sin(phi)) / (1 + e * std::sin(phi)), e / 2);
        };
        const double phi1 = kBelge72.lat1 * kDeg, phi2 = kBelge72.lat2 * kDeg;
        return (std::log(m(phi1)) - std::log(m(phi2))) / (std::log(t(phi1)) - std::log(t(phi2)));
    }();
    // The spans reach to both sides of the centre: 46.5 with a span of 10 samples latitudes 36.5
    // to 56.5. The Jamaican string is written out because ProjLcc emits only the two-parallel
    // form, without k_0. The Belgian shift is 29.2985 / 0.7716, about 37.97 seconds or 0.01055
    // degrees, divided by kDeg because ProjLcc expects degrees.
    const Case cases[] = {
        {"RGF93 / Lambert-93 (EPSG:2154)", MakeLambertConicConformal2SP, Params(kLambert93),
         ProjLcc(kLambert93), 46.5, 3.0, 10.0, 15.0},
        {"NAD83 / Texas South Central (EPSG:32140)", MakeLambertConicConformal2SP,
         Params(kTexasSouthCentralNad83), ProjLcc(kTexasSouthCentralNad83), 29.0, -99.0, 8.0,
         20.0},
        {"GDA94 / Geoscience Australia Lambert (EPSG:3112)", MakeLambertConicConformal2SP,
         Params(kAustraliaLambert), ProjLcc(kAustraliaLambert), -27.0, 134.0, 20.0, 50.0},
        {"JAD69 / Jamaica National Grid (EPSG:24200)", MakeLambertConicConformal1SP,
         Params1SP(6378206.4, 294.9786982, 18.0, -77.0, 1.0, 250000.0, 150000.0),
         "+proj=lcc +lat_1=18 +lat_0=18 +lon_0=-77 +k_0=1 +x_0=250000 +y_0=150000 "
         "+a=6378206.4 +rf=294.9786982",
         18.0, -77.0, 10.0, 20.0},
        {"Belge 1972 / Belge Lambert 72 (EPSG:31300)", MakeLambertConicConformal2SPBelgium,
         Params(kBelge72), ProjLcc(kBelge72, kBelgianAngle / nBelge / kDeg), 50.5, 4.5, 5.0,
         8.0},
    };
    // The fixed seed repeats the same points on each run with a given standard library. One
    // generator serves all cases in turn, so adding or reordering cases changes the points drawn
    // for those after it.
    std::mt19937_64 random(20240611);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto projection = c.make(c.params);
        double maxGrid = 0.0, maxAngle = 0.0;
        for (int i = 0; i < 2000; ++i) {
            const double lat = c.lat0 + c.latSpan * unit(random);
            const double lon = c.lon0 + c.lonSpan * unit(random);
            const GridPoint g = projection->Forward({lat * kDeg, lon * kDeg});
            const auto [e, n] = proj_reference::Forward(c.proj, lat, lon);
            // Updated before the assertions, but an ASSERT failure leaves the whole test at once,
            // so the summary line is printed only for a case whose 2000 points all passed.
            maxGrid = std::max({maxGrid, std::fabs(g.Easting - e), std::fabs(g.Northing - n)});
            ASSERT_NEAR(g.Easting, e, 1e-6) << lat << " " << lon;
            ASSERT_NEAR(g.Northing, n, 1e-6) << lat << " " << lon;
            const GeographicPoint q = projection->Inverse(g);
            // PROJ inverts our grid point rather than its own, so both inverses start from
            // identical input and a forward difference does not leak into the angles.
            const auto [plat, plon] = proj_reference::Inverse(c.proj, g.Easting, g.Northing);
            maxAngle = std::max({maxAngle, std::fabs(q.Lat - plat * kDeg),
                                 std::fabs(q.Lon - plon * kDeg)});
            ASSERT_NEAR(q.Lat, plat * kDeg, 1e-11) << lat << " " << lon;
            // The difference is taken without reducing full turns, so both sides must report the
            // longitude in the same turn. The tolerance of 1e-11 radians is about 0.06 mm on the
            // ground.
            ASSERT_NEAR(q.Lon, plon * kDeg, 1e-11) << lat << " " << lon;
        }
        std::printf("%s: max %.3g m, %.3g rad\n", c.name, maxGrid, maxAngle);
    }
}

}  // namespace
