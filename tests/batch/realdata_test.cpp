// The built kestrano-batch run as a child process with real-data options:
// registry operations and ellipsoids, area-of-use and pole warnings, the
// three methods and the reverse direction, angle units, and worker threads
// (whose output and messages must not depend on how many there are).

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "batch_child.h"
#include "random_text.h"

namespace {

std::size_t Count(const std::string &text, const std::string &what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// The worked shift (WorkedShift) with the ellipsoids of ED50 and WGS 84.
const std::vector<std::string> Ed50ToWgs84 =
    With(WorkedShift, {"--a-radius", "6378388", "--a-invf", "297", "--b-radius", "6378137",
                       "--b-invf", "298.257223563"});

// How warnings name the operation, and the registry's text for its area.
const std::string Area1133 = "EPSG:1133 (ED50 to WGS 84 (1))";
const std::string AreaName1133 =
    "Austria; Belgium; Denmark; Finland; Faroe islands; France; Germany (west); Gibraltar; "
    "Greece; Italy; Luxembourg; Netherlands; Norway; Portugal; Spain; Sweden; Switzerland.";

// Points in arc-seconds with a comment, a failure and extra fields; the
// first two points lie in EPSG:1133's area of use (Europe), the others not.
const std::string SomePoints =
    "187200 18000 0 P1\n"
    "# comment\n"
    "193713.82 7671.5 100.25\n"
    "x 0 0\n"
    "-120000.5 -400000.25 -50\n"
    "0 648000 8000000\n";

// ---------------------------------------------------------------------------
// Registry operations and ellipsoids

// The registry's parameters are used as they are: the same run with them
// typed in gives the same output, to the last bit (--full).
TEST(BatchRealData, OperationEqualsItsParametersTyped) {
    for (const std::vector<std::string> &extra : {std::vector<std::string>{},
                                                  {"--full"},
                                                  {"--method", "geocentric", "--full"},
                                                  {"--method", "standard", "--full"},
                                                  {"--inverse", "--full", "--compare"}}) {
        // A registry operation runs by its registered method: the exact
        // geocentric translation unless --method says otherwise.
        const bool method = std::find(extra.begin(), extra.end(), "--method") != extra.end();
        const Outcome typed =
            RunBatch(With(Ed50ToWgs84, method ? extra : With({"--method", "geocentric"}, extra)),
                     SomePoints);
        const Outcome fromRegistry = RunBatch(With({"--op", "EPSG:1133"}, extra), SomePoints);
        EXPECT_EQ(fromRegistry.out, typed.out) << Joined(extra);
        EXPECT_EQ(fromRegistry.status, 1) << Joined(extra);
        // The same failure; the registry run warns besides about the two
        // points outside the area of use.
        EXPECT_EQ(typed.err, "kestrano-batch: line 4: 'x' is not a valid floating point value.\n");
        EXPECT_EQ(fromRegistry.err,
                  "kestrano-batch: line 4: 'x' is not a valid floating point value.\n"
                  "kestrano-batch: line 5: warning: outside the area of use of " +
                      Area1133 +
                      "\n"
                      "kestrano-batch: line 6: warning: outside the area of use of " +
                      Area1133 +
                      "\n"
                      "kestrano-batch: warning: 2 points outside the area of use of " +
                      Area1133 + "\n")
            << Joined(extra);
    }
    const Outcome run = RunBatch({"--op", "EPSG:1133"}, "187200 18000 0\n");
    EXPECT_EQ(run.out, "187197.15\t17995.28\t40.37\n");  // geocentric: 40.3708
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
}

TEST(BatchRealData, RefusedOperationsAndEllipsoids) {
    struct Case {
        std::vector<std::string> args;
        std::string error;  // the whole of stderr
    };
    const std::string usageHint =
        "Usage: kestrano-batch (--dx TEXT --dy TEXT --dz TEXT | --op CODE | --grid FILE |\n"
        "                       --geoid FILE | --from CRS --to CRS) [OPTION...] [FILE...]\n"
        "Try 'kestrano-batch --help' for more information.\n";
    // The environment holds no HOME: PROJ's folder for the user's grids is /tmp/proj.
    const std::string notInstalled =
        ", which is not installed (looked for in /tmp/proj:/usr/share/proj); get it with ";
    const std::string orGrid = ", or shift by a copy you have with --grid FILE\n";
    // clang-format off
    const Case cases[] = {
        {{"--op", "EPSG:1313"},              "kestrano-batch: --op: EPSG:1313 (NAD27 to NAD83 (4)) needs the grid file ca_nrc_ntv2_0.tif" + notInstalled + "'projsync --file ca_nrc_ntv2_0.tif' or copy it into /tmp/proj" + orGrid},
        {{"--op", "EPSG:8443"},              "kestrano-batch: --op: EPSG:8443 (S-JTSK to ETRS89 (6)): its step EPSG:8364 (S-JTSK [JTSK03] to S-JTSK (1)) needs the grid file sk_gku_JTSK03_to_JTSK.tif" + notInstalled + "'projsync --file sk_gku_JTSK03_to_JTSK.tif' or copy it into /tmp/proj" + orGrid},
        {{"--op", "EPSG:16031"},             "kestrano-batch: --op: EPSG:16031 (UTM zone 31N) is a conversion with the method Transverse Mercator (EPSG:9807), not a transformation between datums\n"},
        {{"--op", "EPSG:1612", "--method", "abridged"}, "kestrano-batch: --method standard and abridged are formulas of a geocentric translation; EPSG:1612 (ED50 to WGS 84 (23)) has none\n" + usageHint},
        {{"--op", "EPSG:4230"},              "kestrano-batch: --op: EPSG:4230 (ED50) is a geographic CRS, not a coordinate operation\n"},
        {{"--op", "EPSG:99999999"},          "kestrano-batch: --op: unknown code EPSG:99999999: the registry has no coordinate operation with this code\n"},
        {{"--op", "1133"},                   "kestrano-batch: --op: '1133' is not a registry code: expected AUTHORITY:CODE, e.g. EPSG:1133\n"},
        {With(WorkedShift, {"--a-ellipsoid", "EPSG:7035"}),
                                             "kestrano-batch: --a-ellipsoid: the ellipsoid EPSG:7035 (Sphere) is a sphere; the shift formulas divide by the flattening\n"},
        {With(WorkedShift, {"--b-ellipsoid", "EPSG:7048"}),
                                             "kestrano-batch: --b-ellipsoid: the ellipsoid EPSG:7048 (GRS 1980 Authalic Sphere) is a sphere; the shift formulas divide by the flattening\n"},
        {With(WorkedShift, {"--a-ellipsoid", "EPSG:1"}),
                                             "kestrano-batch: --a-ellipsoid: unknown code EPSG:1: the registry has no ellipsoid with this code\n"},
        {With(WorkedShift, {"--b-ellipsoid", "EPSG:1133"}),
                                             "kestrano-batch: --b-ellipsoid: EPSG:1133 is not an ellipsoid: it is a datum (NAD83 (Continuously Operating Reference Station 1996), whose ellipsoid is EPSG:7019 (GRS 1980)) and a transformation (ED50 to WGS 84 (1))\n"},
    };
    // clang-format on
    for (const Case &c : cases) {
        const Outcome run = RunBatch(c.args, "187200 18000 0\n");
        EXPECT_EQ(run.status, 2) << Joined(c.args);
        EXPECT_EQ(run.err, c.error) << Joined(c.args);
        EXPECT_EQ(run.out, "") << Joined(c.args);
    }
}

// Two sources for one parameter, or a listing with input: usage errors,
// found before any input or registry is read.
TEST(BatchRealData, CombinationsThatCannotBeMeant) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const std::string withOp =
        "--op gives the shift and both ellipsoids; it cannot be combined with ";
    // clang-format off
    const Case cases[] = {
        {{"--op", "EPSG:1133", "--dx", "1"},                       withOp + "--dx"},
        {{"--op", "EPSG:1133", "--dz=1"},                          withOp + "--dz"},
        {{"--op", "EPSG:1133", "--b-invf", "298"},                 withOp + "--b-invf"},
        {{"--a-radius", "1", "--op", "EPSG:1133"},                 withOp + "--a-radius"},
        {{"--op", "EPSG:1133", "--a-ellipsoid", "EPSG:7022"},      withOp + "--a-ellipsoid"},
        {{"--op", "EPSG:99999999", "--b-ellipsoid", "EPSG:7030"},  withOp + "--b-ellipsoid"},
        {With(WorkedShift, {"--a-ellipsoid", "EPSG:7022", "--a-invf", "297"}),
                                                                   "--a-ellipsoid cannot be combined with --a-radius or --a-invf"},
        {With(WorkedShift, {"--a-radius", "1", "--a-ellipsoid", "EPSG:7022"}),
                                                                   "--a-ellipsoid cannot be combined with --a-radius or --a-invf"},
        {With(WorkedShift, {"--b-ellipsoid", "EPSG:7030", "--b-radius", "1"}),
                                                                   "--b-ellipsoid cannot be combined with --b-radius or --b-invf"},
        {{"--list-ops", "EPSG:4230", "EPSG:4326", "points.txt"},   "--list-ops takes no input files"},
        {{"--list-ops", "EPSG:4230"},                              "option --list-ops needs two CRS codes: --list-ops SOURCE TARGET"},
        {{"--list-ops", "EPSG:4230", "--op", "EPSG:1133"},         "option --list-ops needs two CRS codes: --list-ops SOURCE TARGET"},
        {{"--dx", "1", "--dy", "2"},                               "missing option --dz (or --op CODE)"},
        {{"--a-ellipsoid", "EPSG:7022"},                           "missing option --dx (or --op CODE)"},
        {{"--op"},                                                 "option --op needs a value"},
        {{"--op", "--inverse"},                                    "option --op needs a value"},
    };
    // clang-format on
    for (const Case &c : cases) {
        const Outcome run = RunBatch(c.args, "187200 18000 0\n");
        EXPECT_EQ(run.status, 2) << Joined(c.args);
        EXPECT_EQ(run.err.rfind("kestrano-batch: " + c.error + "\nUsage: kestrano-batch ", 0), 0u)
            << Joined(c.args) << "\nstderr: " << run.err;
        EXPECT_EQ(run.out, "") << Joined(c.args);
    }
}

// Ellipsoids from the registry are the registered values as doubles: one
// stored with its inverse flattening equals that number typed in, one
// stored with its semi-minor axis b (Clarke 1866) gets 1/f = a / (a - b).
TEST(BatchRealData, EllipsoidsFromTheRegistry) {
    char clarkeInvF[32];
    std::snprintf(clarkeInvF, sizeof clarkeInvF, "%.17g", 6378206.4 / (6378206.4 - 6356583.8));
    struct Case {
        std::vector<std::string> registry;
        std::vector<std::string> typed;
    };
    // clang-format off
    const Case cases[] = {
        {{"--a-ellipsoid", "EPSG:7022", "--b-ellipsoid", "EPSG:7030"},
         {"--a-radius", "6378388", "--a-invf", "297", "--b-radius", "6378137", "--b-invf", "298.257223563"}},
        {{"--b-ellipsoid", "EPSG:7022"},  {"--b-radius", "6378388", "--b-invf", "297"}},
        {{"--a-ellipsoid", "EPSG:7008"},  {"--a-radius", "6378206.4", "--a-invf", clarkeInvF}},
    };
    // clang-format on
    for (const Case &c : cases) {
        const Outcome fromRegistry =
            RunBatch(With(With(WorkedShift, c.registry), {"--full"}), SomePoints);
        const Outcome typed = RunBatch(With(With(WorkedShift, c.typed), {"--full"}), SomePoints);
        EXPECT_EQ(fromRegistry.out, typed.out) << Joined(c.registry);
        EXPECT_EQ(fromRegistry.err, typed.err) << Joined(c.registry);
        EXPECT_EQ(fromRegistry.status, 1) << Joined(c.registry);
    }
}

TEST(BatchRealData, ListsOperationsBetweenTwoDatums) {
    const Outcome run = RunBatch({"--list-ops", "EPSG:4230", "EPSG:4326"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    std::set<std::string> lines;
    std::string line1133;
    for (const std::string &line : Split(run.out, '\n')) {
        const std::vector<std::string> fields = Split(line + "\n", '\t');
        ASSERT_EQ(fields.size(), 11u) << line;
        EXPECT_TRUE(fields[7] == "current" || fields[7] == "deprecated" ||
                    fields[7].rfind("superseded by ", 0) == 0)
            << line;
        if (fields[0] == "EPSG:1133") line1133 = line;
        lines.insert(line);
    }
    EXPECT_EQ(line1133,
              "EPSG:1133\tED50 to WGS 84 (1)\tEPSG:4230 -> EPSG:4326\tGeocentric translations "
              "(geog2D domain)\t10\t" +
                  AreaName1133 +
                  "\t-9.56 34.88 31.59 71.21\tcurrent\tnative\t\tdX=-87 m dY=-98 m dZ=-121 m");
    EXPECT_GT(lines.size(), 40u);  // every method, every authority, the chains

    // The other way round, each registered operation is the same line but
    // for the mark that it needs --inverse.
    const Outcome swapped = RunBatch({"--list-ops", "EPSG:4326", "EPSG:4230"});
    EXPECT_EQ(swapped.status, 0);
    std::string inverse1133 = line1133;
    inverse1133.replace(inverse1133.find("\t\tdX="), 2, "\t--inverse\t");
    EXPECT_NE(swapped.out.find(inverse1133 + "\n"), std::string::npos) << swapped.out;

    // No operation at all is an error, not an empty listing.
    const Outcome none = RunBatch({"--list-ops", "EPSG:4326", "EPSG:4035"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err,
              "kestrano-batch: --list-ops: the registry holds no operation between EPSG:4326 and "
              "EPSG:4035\n");

    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // clang-format off
    const Case bad[] = {
        {{"--list-ops", "EPSG:4230", "EPSG:99999"}, "kestrano-batch: --list-ops: unknown code EPSG:99999: the registry has no CRS with this code\n"},
        {{"--list-ops", "EPSG:99999", "EPSG:4326"}, "kestrano-batch: --list-ops: unknown code EPSG:99999: the registry has no CRS with this code\n"},
        {{"--list-ops", "EPSG:5773", "EPSG:4326"},  "kestrano-batch: --list-ops: EPSG:5773 (EGM96 height) is a vertical CRS, not a geographic or projected CRS\n"},
        {{"--list-ops", "EPSG:4230", "EPSG:1133"},  "kestrano-batch: --list-ops: EPSG:1133 is not a CRS: it is a datum (NAD83 (Continuously Operating Reference Station 1996)) and a transformation (ED50 to WGS 84 (1))\n"},
        {{"--list-ops", "4230", "EPSG:4326"},       "kestrano-batch: --list-ops: '4230' is not a registry code: expected AUTHORITY:CODE, e.g. EPSG:1133\n"},
    };
    // clang-format on
    for (const Case &c : bad) {
        const Outcome refused = RunBatch(c.args);
        EXPECT_EQ(refused.status, 2) << Joined(c.args);
        EXPECT_EQ(refused.err, c.error) << Joined(c.args);
        EXPECT_EQ(refused.out, "") << Joined(c.args);
    }
}

// ---------------------------------------------------------------------------
// Warnings

// The first ten points outside the area of use are named, then one count;
// every result is still written and the exit status stays 0.
TEST(BatchRealData, AreaOfUseWarningsAreCountedAfterTen) {
    std::string input, expected, warnings;
    for (int i = 1; i <= 12; ++i) {
        input += "0 0 " + std::to_string(i) + "\n";
        expected += "-3.94\t-3.17\t" + std::to_string(164 + i) + "\n";
        if (i <= 10) {
            warnings += "kestrano-batch: line " + std::to_string(i) +
                        ": warning: outside the area of use of " + Area1133 + "\n";
        }
    }
    input += "187200 18000 0\n";  // inside: no warning
    expected += "187197.15\t17995.28\t40.37\n";
    for (const char *threads : {"1", "2"}) {
        const Outcome run = RunBatch({"--op", "EPSG:1133", "--threads", threads}, input);
        EXPECT_EQ(run.out, expected) << threads;
        EXPECT_EQ(run.err, warnings +
                               "kestrano-batch: warning: 12 points outside the area of use of " +
                               Area1133 + "\n")
            << threads;
        EXPECT_EQ(run.status, 0) << threads;
    }
}

// A box that crosses the 180th meridian (Fiji, 176.81 E to 179.77 W): the
// longitude is taken modulo 360 and the edges belong to the box.
TEST(BatchRealData, AreaOfUseAcrossTheAntimeridian) {
    struct Case {
        const char *point;  // degrees
        bool inside;
    };
    // clang-format off
    const Case cases[] = {
        {"-17 178",         true},
        {"-17 -179.9",      true},
        {"-17 180",         true},
        {"-17 -180",        true},
        {"-17 538",         true},
        {"-17 -182",        true},
        {"-16.1 176.81",    true},
        {"-19.22 -179.77",  true},
        {"-17 170",         false},
        {"-17 -179.5",      false},
        {"-17 176.8",       false},
        {"-20 178",         false},
        {"-16 178",         false},
    };
    // clang-format on
    // All points in one run: line N of the input is row N of the table.
    const std::string area = "EPSG:15875 (Fiji 1956 to WGS 84 (1))";
    std::string input, warnings;
    int line = 0, outside = 0;
    for (const Case &c : cases) {
        input += std::string(c.point) + " 0\n";
        ++line;
        if (!c.inside) {
            ++outside;
            warnings += "kestrano-batch: line " + std::to_string(line) +
                        ": warning: outside the area of use of " + area + "\n";
        }
    }
    const Outcome run = RunBatch({"--op", "EPSG:15875", "--angles", "deg"}, input);
    EXPECT_EQ(run.err, warnings + "kestrano-batch: warning: " + std::to_string(outside) +
                           " points outside the area of use of " + area + "\n");
    EXPECT_EQ(Count(run.out, "\n"), static_cast<std::size_t>(line));
    EXPECT_EQ(run.out.find('#'), std::string::npos) << run.out;
    EXPECT_EQ(run.status, 0);
}

// A point at or beyond a pole gets a warning with the Molodensky methods and
// a non-zero dX or dY; the geocentric method is exact there.
TEST(BatchRealData, PoleWarnings) {
    const std::string poles = "324000 0 0\n0 0 0\n-324000 100 0\n330000 0 0\n";
    const std::string warning =
        ": warning: at a pole the Molodensky formulas give no usable longitude "
        "(--method geocentric is exact there)\n";
    const std::string three =
        "kestrano-batch: line 1" + warning + "kestrano-batch: line 3" + warning +
        "kestrano-batch: line 4" + warning +
        "kestrano-batch: warning: 3 points at a pole: the Molodensky formulas give no usable "
        "longitude there\n";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // clang-format off
    const Case cases[] = {
        {WorkedShift,                                   three},
        {With(WorkedShift, {"--method", "abridged"}),   three},
        {{"--dx", "0", "--dy", "1e-9", "--dz", "0"},    three},
        {With(WorkedShift, {"--method", "geocentric"}), ""},
        {{"--dx", "0", "--dy", "0", "--dz", "-121"},    ""},
    };
    // clang-format on
    for (const Case &c : cases) {
        const Outcome run = RunBatch(c.args, poles);
        EXPECT_EQ(run.err, DefaultBWarning + c.err) << Joined(c.args);
        EXPECT_EQ(Count(run.out, "\n"), 4u) << Joined(c.args);
        EXPECT_EQ(run.out.find('#'), std::string::npos) << Joined(c.args) << run.out;
        EXPECT_EQ(run.status, 0) << Joined(c.args);
    }
}

// ---------------------------------------------------------------------------
// Methods, direction, comparison

// Worked rows; --compare writes its field after the three results, before
// the copied fields, and a failed point is still one line.
TEST(BatchRealData, MethodsAndTheComparisonField) {
    struct Case {
        std::vector<std::string> args;
        std::string output;
    };
    const std::string input = "187200 18000 0 P1 code 7\nx 0 0 P2\n187200 18000\n";
    const std::string failures =
        "# 'x' is not a valid floating point value.\n"
        "# Expected latitude, longitude and height, found 2 fields; --2d reads points without a "
        "height.\n";
    // clang-format off
    const Case cases[] = {
        {WorkedShift,                                                "187197.73\t17995.28\t51.82\tP1 code 7\n"},
        {With(WorkedShift, {"--method", "standard", "--compare"}),   "187197.73\t17995.28\t51.82\t0.003\tP1 code 7\n"},
        {With(WorkedShift, {"--method", "abridged", "--compare"}),   "187197.73\t17995.28\t51.76\t0.083\tP1 code 7\n"},
        {With(WorkedShift, {"--method", "geocentric", "--compare"}), "187197.73\t17995.28\t51.82\t0\tP1 code 7\n"},
        {{"--op", "EPSG:1133", "--inverse", "--method", "abridged", "--compare"},
                                                                     "187202.85\t18004.72\t-40.3\t0.099\tP1 code 7\n"},
    };
    // clang-format on
    for (const Case &c : cases) {
        const Outcome run = RunBatch(c.args, input);
        EXPECT_EQ(run.out, c.output + failures) << Joined(c.args);
        // The shifts typed in warn first that ellipsoid B is the window's.
        EXPECT_EQ(run.err,
                  (c.args[0] == "--op" ? "" : DefaultBWarning) +
                      "kestrano-batch: line 2: 'x' is not a valid floating point value.\n"
                      "kestrano-batch: line 3: Expected latitude, longitude and height, found 2 "
                      "fields; --2d reads points without a height.\n")
            << Joined(c.args);
        EXPECT_EQ(run.status, 1) << Joined(c.args);
    }
}

// The centre of the earth (height -a on the equator, no shift, the same
// ellipsoid): the geocentric method gives its defined result, the pole
// below which the centre lies at -b; the standard formulas fail there.
TEST(BatchRealData, TheCentreOfTheEarth) {
    const std::vector<std::string> noShift = {"--dx", "0",          "--dy",    "0",        "--dz",
                                              "0",    "--b-radius", "6378388", "--b-invf", "297"};
    const std::string input = "0 0 -6378388 P\n";
    Outcome run = RunBatch(With(noShift, {"--method", "geocentric"}), input);
    EXPECT_EQ(run.out, "324000\t0\t-6356911.95\tP\n");
    EXPECT_EQ(run.err, NearZeroWarning(1));
    EXPECT_EQ(run.status, 0);
    run = RunBatch(noShift, input);
    EXPECT_EQ(run.out, "# Invalid floating point operation.\n");
    EXPECT_EQ(run.status, 1);
    // The abridged formulas take M and N without the height: no shift, no change.
    run = RunBatch(With(noShift, {"--method", "abridged"}), input);
    EXPECT_EQ(run.out, "0\t0\t-6378388\tP\n");
    EXPECT_EQ(run.status, 0);
}

// Forward, then --inverse on the written results, comes back near the start:
// exactly (to rounding) with the geocentric translation, to the Molodensky
// formulas' own approximation otherwise.
TEST(BatchRealData, InverseUndoesTheForwardShift) {
    struct Case {
        const char *method;
        double arcsec;  // largest difference allowed in latitude and longitude
        double meters;  // in height
    };
    // clang-format off
    const Case cases[] = {
        {"geocentric", 1e-6, 1e-6},
        {"standard",   0.01, 0.02},
        {"abridged",   0.01, 0.02},
    };
    // clang-format on
    const std::string start = "187200 18000 0\n-300000 600000 5000\n0.5 -0.25 -1000\n";
    // clang-format off
    const std::vector<std::vector<double>> startPoints = {
        {187200, 18000, 0}, {-300000, 600000, 5000}, {0.5, -0.25, -1000}};
    for (const Case &c : cases) {
        const std::vector<std::string> args = {"--op", "EPSG:1133", "--method", c.method, "--full"};
        const Outcome forward = RunBatch(args, start);
        const Outcome back = RunBatch(With(args, {"--inverse"}), forward.out);
        EXPECT_EQ(back.status, 0) << c.method << back.err;
        const std::vector<std::string> lines = Split(back.out, '\n');
        ASSERT_EQ(lines.size(), startPoints.size()) << c.method;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::vector<std::string> fields = Split(lines[i], '\t');
            ASSERT_EQ(fields.size(), 3u) << lines[i];
            for (std::size_t k = 0; k < 3; ++k) {
                const double limit = k < 2 ? c.arcsec : c.meters;
                EXPECT_NEAR(std::strtod(fields[k].c_str(), nullptr), startPoints[i][k], limit)
                    << c.method << " line " << i + 1 << " field " << k + 1;
            }
        }
        // The shift really went both ways, not nowhere.
        EXPECT_EQ(forward.out.find("187200\t18000\t"), std::string::npos) << c.method;
    }
    // clang-format on
}

// ---------------------------------------------------------------------------
// Angles and decimals

TEST(BatchRealData, AngleUnitsAndDecimals) {
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string output;
    };
    // clang-format off
    const Case cases[] = {
        // Degrees of the same value as arc-seconds: the same result to the
        // last bit, whichever unit is written.
        {With(WorkedShift, {"--full"}),                                         "187200 18000 0\n",   "187197.72646374573\t17995.28022627798\t51.8153122295793\n"},
        {With(WorkedShift, {"--angles", "deg", "--out-angles", "arcsec", "--full"}), "52 5 0\n",      "187197.72646374573\t17995.28022627798\t51.8153122295793\n"},
        {With(WorkedShift, {"--angles", "dms", "--out-angles", "arcsec", "--full"}), "52 5 0\n",      "187197.72646374573\t17995.28022627798\t51.8153122295793\n"},
        // The shortest degrees that read back: 51.99936846215159 times 3600
        // is the latitude, as is 51.999368462151594 (the quotient by 3600).
        {With(WorkedShift, {"--out-angles", "deg", "--full"}),                  "187200 18000 0\n",   "51.99936846215159\t4.998688951743883\t51.8153122295793\n"},
        {With(WorkedShift, {"--angles", "deg", "--full"}),                      "52 5 0\n",           "51.99936846215159\t4.998688951743883\t51.8153122295793\n"},
        // Defaults: 8 decimals for degrees, 4 seconds for DMS; heights alike.
        {With(WorkedShift, {"--angles", "deg"}),                                "52 5 0\n",           "51.99936846\t4.99868895\t51.81531223\n"},
        {With(WorkedShift, {"--out-angles", "dms"}),                            "187200 -18000 0\n",  "51d59'57.2909\"N\t5d00'05.5147\"W\t62.3324\n"},
        {With(WorkedShift, {"--angles", "dms"}),
         "53d48'33.82\"N 2d07'46.38\"E 10\n-0:30 1:0:0W 0\n53:48:33.82 2:07:46.38 0\n",
         "53d48'31.6237\"N\t2d07'41.2050\"E\t62.4249\n0d30'03.9222\"S\t1d00'03.2179\"W\t166.7772\n53d48'31.6237\"N\t2d07'41.2050\"E\t52.4249\n"},
        {With(WorkedShift, {"--angles", "dms"}),                                "53°48′33.82″N 2°07′46.38″E 10\n",
                                                                                                      "53d48'31.6237\"N\t2d07'41.2050\"E\t62.4249\n"},
        {With(WorkedShift, {"--angles", "dms", "--decimal-separator", ","}),    "53d48'33,82\"N 2d07'46,38\"e 10\n",
                                                                                                      "53d48'31,6237\"N\t2d07'41,2050\"E\t62,4249\n"},
        {With(WorkedShift, {"--angles", "dms", "--out-angles", "deg"}),         "0d0'0.0\" 0 0\n",    "-0.00109428\t-0.00088031\t164\n"},
        // --decimals bounds, and --full over --decimals (DMS: the fewest
        // decimals that read back).
        {With(WorkedShift, {"--decimals", "0"}),                                "187200 -18000 0\n",  "187197\t-18006\t62\n"},
        {With(WorkedShift, {"--decimals", "17"}),                               "187200 -18000 0\n",  "187197.290949110495\t-18005.5146674956304\t62.3323651295521373\n"},
        {With(WorkedShift, {"--out-angles", "dms", "--decimals", "0"}),         "187200 -18000 0\n",  "51d59'57\"N\t5d00'06\"W\t62\n"},
        {With(WorkedShift, {"--out-angles", "dms", "--decimals", "17"}),        "187200 -18000 0\n",  "51d59'57.29094911049500000\"N\t5d00'05.51466749563040000\"W\t62.3323651295521373\n"},
        {With(WorkedShift, {"--out-angles", "deg", "--decimals", "3"}),         "187200 18000 0\n",   "51.999\t4.999\t51.815\n"},
        {With(WorkedShift, {"--out-angles", "dms", "--full", "--decimals", "2"}), "187200 18000 0\n", "51d59'57.72646374573\"N\t4d59'55.28022627798\"E\t51.8153122295793\n"},
        {With(WorkedShift, {"--decimals", "0", "--full"}),                      "187200 18000 0\n",   "187197.72646374573\t17995.28022627798\t51.8153122295793\n"},
    };
    // clang-format on
    for (const Case &c : cases) {
        const Outcome run = RunBatch(c.args, c.input);
        EXPECT_EQ(run.out, c.output) << Joined(c.args) << " input " << c.input;
        EXPECT_EQ(run.err, DefaultBWarning) << Joined(c.args) << " input " << c.input;
        EXPECT_EQ(run.status, 0) << Joined(c.args) << " input " << c.input;
    }
}

// A bad angle text is a failed record whose message quotes it and says what
// is wrong; the lines around it go on.
TEST(BatchRealData, BadAngleTextsFailTheirRecord) {
    struct Case {
        const char *unit;
        std::string line;
        std::string message;
    };
    // clang-format off
    const Case cases[] = {
        {"dms", "53d48'33.82\"E 0 0",   "'53d48'33.82\"E' is not a valid latitude: a latitude takes N or S."},
        {"dms", "0 2N 0",               "'2N' is not a valid longitude: a longitude takes E or W."},
        {"dms", "53d61' 0 0",           "'53d61'' is not a valid latitude: minutes must be below 60."},
        {"dms", "53:48:60 0 0",         "'53:48:60' is not a valid latitude: seconds must be below 60."},
        {"dms", "-53N 0 0",             "'-53N' is not a valid latitude: a sign and a hemisphere letter cannot be used together."},
        {"dms", "0 x 0",                "'x' is not a valid longitude: the degrees are missing."},
        {"dms", "53.5d30' 0 0",         "'53.5d30'' is not a valid latitude: only the last component may have a fraction."},
        {"dms", "53:48d 0 0",           "'53:48d' is not a valid latitude: markers and colons cannot be mixed."},
        {"dms", "0 0 1x",               "'1x' is not a valid floating point value."},
        {"dms", "1" + std::string(400, '0') + " 0 0", "Floating point overflow."},
        {"deg", "0 1e305 0",            "Floating point overflow."},
        {"deg", "0 5d 0",               "'5d' is not a valid floating point value."},
    };
    // clang-format on
    for (const Case &c : cases) {
        const std::vector<std::string> args =
            With(WorkedShift, {"--angles", c.unit, "--out-angles", "arcsec"});
        const Outcome run = RunBatch(args, "0 0 0\n" + c.line + "\n0 0 0\n");
        EXPECT_EQ(run.out, "-3.94\t-3.17\t164\n# " + c.message + "\n-3.94\t-3.17\t164\n")
            << c.unit << " [" << c.line << "]";
        EXPECT_EQ(run.err, DefaultBWarning + "kestrano-batch: line 2: " + c.message + "\n")
            << c.unit << " [" << c.line << "]";
        EXPECT_EQ(run.status, 1) << c.unit << " [" << c.line << "]";
    }
}

// A DMS text in a message is user data like a number field: control
// characters, NUL bytes and invalid UTF-8 are shown escaped and a long text
// is shortened, on both streams.
TEST(BatchRealData, BadDmsTextsAreQuotedEscapedAndShortened) {
    struct Case {
        std::string line;
        std::string message;
    };
    // clang-format off
    const Case cases[] = {
        {"53d\x1b[2J 0 0",                  "'53d\\x1b[2J' is not a valid latitude: unexpected character '\\x1b'"},
        {std::string("0 1\0" "2E 0", 8),    "'1\\x002E' is not a valid longitude: unexpected character '\\x00'"},
        {"0 2\xff" "E 0",                   "'2\\xffE' is not a valid longitude: unexpected character '\\xff'"},
        {"0 2\xe2\x80\xae" "E 0",           "'2\\xe2\\x80\\xaeE' is not a valid longitude: unexpected character '\\xe2\\x80\\xae'"},
        {std::string(1 << 20, '7') + "x 0 0", "'" + std::string(40, '7') + "...' is not a valid latitude: unexpected character 'x'"},
    };
    // clang-format on
    for (const Case &c : cases) {
        const Outcome run = RunBatch(
            With(WorkedShift, {"--angles", "dms", "--out-angles", "arcsec"}), c.line + "\n0 0 0\n");
        EXPECT_EQ(run.out, "# " + c.message + "\n-3.94\t-3.17\t164\n") << c.message;
        EXPECT_EQ(run.err, DefaultBWarning + "kestrano-batch: line 1: " + c.message + "\n")
            << c.message;
        EXPECT_EQ(run.status, 1) << c.message;
    }
}

TEST(BatchRealData, BadWordsAndCountsAreUsageErrors) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // clang-format off
    const Case cases[] = {
        {{"--decimals", "-1"},         "bad number of decimals '-1' (a whole number from 0 to 17)"},
        {{"--decimals", "18"},         "bad number of decimals '18' (a whole number from 0 to 17)"},
        {{"--decimals", "1.5"},        "bad number of decimals '1.5' (a whole number from 0 to 17)"},
        {{"--decimals", " 3"},         "bad number of decimals ' 3' (a whole number from 0 to 17)"},
        {{"--decimals="},              "bad number of decimals '' (a whole number from 0 to 17)"},
        {{"--threads", "0"},           "bad number of threads '0' (a whole number from 1 to 1024)"},
        {{"--threads", "1025"},        "bad number of threads '1025' (a whole number from 1 to 1024)"},
        {{"--threads", "two"},         "bad number of threads 'two' (a whole number from 1 to 1024)"},
        {{"--threads", "99999999999"}, "bad number of threads '99999999999' (a whole number from 1 to 1024)"},
        {{"--method", "molodensky"},   "bad method 'molodensky' (standard, abridged or geocentric)"},
        {{"--method", "Standard"},     "bad method 'Standard' (standard, abridged or geocentric)"},
        {{"--angles", "rad"},          "bad angle unit 'rad' for --angles (arcsec, deg or dms)"},
        {{"--angles", "%s\x1b"},       "bad angle unit '%s\\x1b' for --angles (arcsec, deg or dms)"},
        {{"--out-angles", "DEG"},      "bad angle unit 'DEG' for --out-angles (arcsec, deg or dms)"},
    };
    // clang-format on
    for (const Case &c : cases) {
        const std::vector<std::string> args = With(WorkedShift, c.args);
        const Outcome run = RunBatch(args, "0 0 0\n");
        EXPECT_EQ(run.status, 2) << Joined(args);
        EXPECT_EQ(run.err.rfind("kestrano-batch: " + c.error + "\nUsage: kestrano-batch ", 0), 0u)
            << Joined(args) << "\nstderr: " << run.err;
        EXPECT_EQ(run.out, "") << Joined(args);
    }
}

// ---------------------------------------------------------------------------
// Threads

// About 50,000 lines of every kind a block of work can hold: good points
// inside and outside EPSG:1133's area, points at a pole, bad fields, too few
// fields, comments, blank lines, CRLF, extra fields, and a few lines beyond
// the 4 MiB limit, the last of them at the very end without a line end.
std::string MixedInput() {
    Random random;
    std::string text;
    const std::string overlong(std::size_t{4} << 20 | 17, '7');
    for (int i = 1; i <= 50000; ++i) {
        const std::uint64_t kind = random.Next() % 100;
        if (i == 9000 || i == 9001 || i == 50000) {
            text += i == 9001 ? "1 2 3 " + overlong : overlong;
        } else if (kind < 60) {
            text += random.Number(130000, 250000, 3) + " " + random.Number(-30000, 110000, 3) +
                    " " + random.Number(-100, 3000, 3);
        } else if (kind < 66) {
            text += random.Number(-300000, 100000, 3) + "\t" + random.Number(-600000, -40000, 3) +
                    "\t0";
        } else if (kind < 68) {
            text +=
                (kind % 2 ? "324000 " : "-324000.5 ") + random.Number(-600000, 600000, 3) + " 1";
        } else if (kind < 72) {
            text += random.Number(130000, 250000, 3) + " 1x 0";
        } else if (kind < 75) {
            text += random.Number(130000, 250000, 3) + " 0";
        } else if (kind < 80) {
            text += "# station group " + std::to_string(i);
        } else if (kind < 84) {
            text += kind % 2 ? "" : "  \t";
        } else {
            text += random.Number(130000, 250000, 3) + " " + random.Number(-30000, 110000, 3) +
                    " 10 P" + std::to_string(i) + (kind % 3 ? " code" : "");
        }
        if (i == 50000) break;
        text += kind % 5 == 0 ? "\r\n" : "\n";
    }
    return text;
}

// Output and standard error do not depend on the number of threads: not for
// one file, not for several (messages carry the file names), not for a pipe.
TEST(BatchRealData, ThreadsChangeNothingButTheSpeed) {
    const std::string input = MixedInput();
    // The Molodensky formulas, for their warnings at the poles.
    const std::vector<std::string> op = {"--op", "EPSG:1133", "--method", "standard"};

    const std::string one = TempPath("mixed.txt");
    WriteFile(one, input);
    const Outcome reference = RunBatch(With(op, {"--threads", "1", one}));
    // The reference itself is whole: one output line per input line, and
    // every kind of message is there to be compared.
    EXPECT_EQ(Count(reference.out, "\n"), 50000u);
    EXPECT_EQ(Count(reference.err, "line 9000 is longer than 4194304 bytes"), 1u);
    EXPECT_EQ(Count(reference.err, "line 9001 is longer than 4194304 bytes"), 1u);
    EXPECT_EQ(Count(reference.out, "# line 50000 is longer than 4194304 bytes.\n"), 1u);
    EXPECT_EQ(Count(reference.err, "warning: outside the area of use"), 10u);
    EXPECT_NE(reference.err.find("points outside the area of use"), std::string::npos);
    EXPECT_EQ(Count(reference.err, "warning: at a pole"), 10u);
    EXPECT_NE(reference.err.find("points at a pole"), std::string::npos);
    EXPECT_NE(reference.err.find("found 2 fields"), std::string::npos);
    EXPECT_EQ(reference.status, 1);

    // The same lines in three files; the middle one ends without a line end,
    // so its last line and the next file's first stay apart.
    const std::size_t cut1 = input.find('\n', input.size() / 3) + 1;
    const std::size_t cut2 = input.find('\n', 2 * input.size() / 3);
    const std::vector<std::string> parts = {TempPath("part1.txt"), TempPath("part2.txt"),
                                            TempPath("part3.txt")};
    WriteFile(parts[0], input.substr(0, cut1));
    WriteFile(parts[1], input.substr(cut1, cut2 - cut1));
    WriteFile(parts[2], input.substr(cut2 + 1));
    const std::string missing = TempPath("missing.txt");
    std::remove(missing.c_str());
    const std::vector<std::string> inputs = {parts[0], missing, parts[1], parts[2]};
    const Outcome severalReference = RunBatch(With(With(op, {"--threads", "1"}), inputs));
    EXPECT_NE(severalReference.err.find(parts[1] + ": line 1"), std::string::npos);
    EXPECT_NE(severalReference.err.find(missing + ": No such file or directory"),
              std::string::npos);
    EXPECT_EQ(Count(severalReference.out, "\n"), 50000u);

    // Without --threads: one per processor.
    const Outcome byDefault = RunBatch(With(op, {one}));
    EXPECT_TRUE(byDefault.out == reference.out) << "default threads: output differs";
    EXPECT_EQ(byDefault.err, reference.err) << "default threads";

    for (const char *threads : {"2", "3", "8"}) {
        const Outcome file = RunBatch(With(op, {"--threads", threads, one}));
        EXPECT_TRUE(file.out == reference.out) << threads << " threads: output differs";
        EXPECT_EQ(file.err, reference.err) << threads << " threads";
        EXPECT_EQ(file.status, 1) << threads << " threads";

        const Outcome several = RunBatch(With(With(op, {"--threads", threads}), inputs));
        EXPECT_TRUE(several.out == severalReference.out) << threads << " threads: output differs";
        EXPECT_EQ(several.err, severalReference.err) << threads << " threads";
        EXPECT_EQ(several.status, 1) << threads << " threads";

        Feeder feeder(input);
        const Outcome piped = RunWithInput(With(op, {"--threads", threads}), feeder.ReadEnd);
        feeder.Handed();
        EXPECT_TRUE(piped.out == reference.out) << threads << " threads: output differs";
        EXPECT_EQ(piped.err, reference.err) << threads << " threads";
        EXPECT_EQ(piped.status, 1) << threads << " threads";
    }

    // Another method, direction and output unit go through the same blocks.
    const std::vector<std::string> other = {
        "--op",         "EPSG:1133", "--inverse",  "--compare", "--method", "abridged",
        "--out-angles", "dms",       "--decimals", "5",         one};
    const Outcome otherReference = RunBatch(With(other, {"--threads", "1"}));
    const Outcome otherThreads = RunBatch(With(other, {"--threads", "3"}));
    EXPECT_TRUE(otherThreads.out == otherReference.out) << "--inverse --compare: output differs";
    EXPECT_EQ(otherThreads.err, otherReference.err);
    EXPECT_NE(otherReference.out.find("\"N\t"), std::string::npos);
    std::remove(one.c_str());
    for (const std::string &part : parts) std::remove(part.c_str());
}

// Standard output and standard error on one descriptor (2>&1, a terminal):
// a file that cannot be opened is reported after the output of the files
// before it, with threads as with one; also when the last line before it
// has no line end, so that no read is waited for after it.
TEST(BatchRealData, MessagesStayInOrderWithTheOutputWithThreads) {
    const std::string good = TempPath("good.txt"), missing = TempPath("missing.txt");
    std::remove(missing.c_str());
    const std::string expected = DefaultBWarning + "-3.94\t-3.17\t164\nkestrano-batch: " + missing +
                                 ": No such file or directory\n-3.94\t-3.17\t164\n" +
                                 NearZeroWarning(2);
    for (const char *content : {"0 0 0\n", "0 0 0"}) {
        WriteFile(good, content);
        for (const char *threads : {"1", "2"}) {
            const std::string bothPath = TempPath("both");
            const int both =
                ::open(bothPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            const pid_t pid = Start(With(WorkedShift, {"--threads", threads, good, missing, good}),
                                    {"LC_ALL=C"}, in, both, both);
            ::close(in), ::close(both);
            EXPECT_EQ(Wait(pid), 1) << threads;
            EXPECT_EQ(ReadFile(bothPath), expected)
                << threads << " threads, line end: " << (content[5] == '\n');
            std::remove(bothPath.c_str());
        }
    }
    std::remove(good.c_str());
}

// With worker threads too, the first write that fails ends the program with
// its message and status 1, however much input is still to come.
TEST(BatchRealData, StopsAtTheFirstFailedWriteWithThreads) {
    std::string input;
    for (int i = 0; i < 200000; ++i) input += i % 7 ? "187200 18000 0\n" : "x 0 0\n";
    const std::string inPath = TempPath("many.txt");
    WriteFile(inPath, input);
    struct Case {
        bool closedPipe;
        std::string error;
    };
    // clang-format off
    const Case cases[] = {
        {false, "kestrano-batch: write error: No space left on device\n"},
        {true,  "kestrano-batch: write error: Broken pipe\n"},
    };
    // clang-format on
    std::signal(SIGPIPE, SIG_IGN);
    for (const Case &c : cases) {
        int out = -1;
        if (c.closedPipe) {
            int fds[2];
            ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
            ::close(fds[0]);  // nobody will read the output
            out = fds[1];
        } else {
            out = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
            ASSERT_GE(out, 0);
        }
        const std::string errPath = TempPath("err");
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int in = ::open(inPath.c_str(), O_RDONLY | O_CLOEXEC);
        const pid_t pid =
            Start({"--op", "EPSG:1133", "--threads", "3", inPath}, {"LC_ALL=C"}, in, out, err);
        ::close(in), ::close(out), ::close(err);
        EXPECT_EQ(Wait(pid), 1) << c.error;
        // A failed point's output is written before it is reported, so the
        // write error is all there is to read.
        EXPECT_EQ(ReadFile(errPath), c.error);
        std::remove(errPath.c_str());
    }
    std::remove(inPath.c_str());
}

// A program that feeds one line and waits for its answer gets it at once,
// with worker threads too.
TEST(BatchRealData, AnswersEachLineBeforeTheNextArrivesWithThreads) {
    struct Case {
        std::vector<std::string> args;
        std::string answer;  // to "187200 18000 0 P1"
    };
    // clang-format off
    const Case cases[] = {
        {With(WorkedShift, {"--threads", "2"}),     "187197.73\t17995.28\t51.82\tP1\n"},
        {{"--op", "EPSG:1133", "--threads", "2"},   "187197.15\t17995.28\t40.37\tP1\n"},
    };
    // clang-format on
    for (const Case &c : cases) {
        int toChild[2], fromChild[2];
        ASSERT_EQ(::pipe2(toChild, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(fromChild, O_CLOEXEC), 0);
        const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        const pid_t pid = Start(c.args, {"LC_ALL=C"}, toChild[0], fromChild[1], devnull);
        ::close(toChild[0]), ::close(fromChild[1]), ::close(devnull);

        auto ask = [&](const std::string &line) { return Ask(toChild[1], fromChild[0], line); };
        EXPECT_EQ(ask("187200 18000 0 P1\n"), c.answer) << Joined(c.args);
        EXPECT_EQ(ask("x 0 0\n"), "# 'x' is not a valid floating point value.\n") << Joined(c.args);
        EXPECT_EQ(ask("# note\n"), "# note\n") << Joined(c.args);
        // Half a line gives nothing yet; its rest gives its answer.
        EXPECT_EQ(::write(toChild[1], "1872", 4), 4);
        pollfd p{fromChild[0], POLLIN, 0};
        EXPECT_EQ(::poll(&p, 1, 200), 0) << Joined(c.args);
        EXPECT_EQ(ask("00 18000 0 P1\n"), c.answer) << Joined(c.args);
        // Many lines at once, more than a block of whole lines (64 KiB) and
        // ending where no more input follows: every one is answered before
        // the program waits for more, none kept back until then.
        std::string many, answers;
        for (int i = 0; i < 3000; ++i) {
            many += std::string(20, ' ') + "187200 18000 0 P1\n";
            answers += c.answer;
        }
        EXPECT_TRUE(AskLines(toChild[1], fromChild[0], many, 3000) == answers) << Joined(c.args);
        ::close(toChild[1]);
        ::close(fromChild[0]);
        EXPECT_EQ(Wait(pid), 1) << Joined(c.args);
    }
}

// Endless input without a line end, with worker threads, as few or as many
// as may be asked for: the memory stays bounded and the one record fails
// once the input ends.
TEST(BatchRealData, MemoryStaysBoundedOnAnEndlessLineWithThreads) {
    constexpr std::size_t total = std::size_t{256} << 20;
    for (const char *threads : {"4", "1024"}) {
        Feeder feeder(std::string(1, '\0'), total);
        const std::string outPath = TempPath("out");
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int err = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        const pid_t pid = Start(With(WorkedShift, {"--threads", threads}), {"LC_ALL=C"},
                                feeder.ReadEnd, out, err);
        feeder.Handed();
        ::close(out), ::close(err);
        const auto [exitStatus, peakKilobytes] = WaitBounded(pid, 120);
        EXPECT_EQ(exitStatus, 1) << threads;
        EXPECT_EQ(ReadFile(outPath), "# line 1 is longer than 4194304 bytes.\n") << threads;
        std::remove(outPath.c_str());
        // 256 MiB went in; the line limit is 4 MiB. A reader that kept the line
        // would need at least the whole of it.
        EXPECT_LT(peakKilobytes, 64 * 1024)
            << threads << " threads: peak memory " << peakKilobytes << " kB";
    }
}

}  // namespace
