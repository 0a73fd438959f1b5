// The operations beyond the three-parameter translation, as the built
// program runs them: seven-parameter Helmert, Molodensky-Badekas and grid
// files given on the command line or taken from the registry (the same
// results either way, and PROJ's on the same operation), time-dependent
// operations with --epoch; and --from/--to choosing the operation point by
// point, saying which. Threads change nothing.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <proj.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "batch_child.h"

namespace {

struct ProjDeleter {
    void operator()(PJ *pj) const { proj_destroy(pj); }
};

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> Fields(const std::string &line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    return fields;
}

// PROJ's latitude and longitude (degrees) for a pipeline in radians.
std::pair<double, double> Proj(const std::string &pipeline, double lat, double lon, double h,
                               bool inverse = false) {
    std::unique_ptr<PJ, ProjDeleter> pj(proj_create(nullptr, pipeline.c_str()));
    if (!pj) return {NAN, NAN};
    const PJ_COORD out = proj_trans(pj.get(), inverse ? PJ_INV : PJ_FWD,
                                    proj_coord(proj_torad(lon), proj_torad(lat), h, HUGE_VAL));
    return {proj_todeg(out.v[1]), proj_todeg(out.v[0])};
}

const std::string kPoints = "50.5 9.2 120.5\n52.1 13.4 40\n47.9 11.1 600\n";
const std::vector<std::string> kDegrees = {"--angles", "deg", "--full"};

// The parameters typed on the command line and the registry's operation
// with the same parameters give the same output to the last bit; PROJ's
// own pipeline for the method agrees to within its way back from geocentric
// coordinates (a single Bowring step, micrometres: 1e-10 degrees) or its
// float grids (1e-9 degrees).
TEST(BatchOperations, TypedParametersRegistryAndProjAgree) {
    const std::string bessel = "+ellps=bessel";
    struct Case {
        const char *name;
        std::vector<std::string> typed;
        std::string code;
        std::string pipeline;
        double tolerance;
    };
    // clang-format off
    const Case cases[] = {
        {"position vector (ED50 to WGS 84 (23))",
         {"--dx", "-116.641", "--dy", "-56.931", "--dz", "-110.559", "--rx", "0.893", "--ry",
          "0.921", "--rz", "-0.917", "--ds", "-3.52", "--convention", "position-vector",
          "--a-ellipsoid", "EPSG:7022", "--b-ellipsoid", "EPSG:7030"},
         "EPSG:1612",
         "+proj=pipeline +step +proj=cart +ellps=intl +step +proj=helmert +x=-116.641 "
         "+y=-56.931 +z=-110.559 +rx=0.893 +ry=0.921 +rz=-0.917 +s=-3.52 "
         "+convention=position_vector +step +inv +proj=cart +ellps=WGS84", 1e-10},
        {"coordinate frame (DHDN to ETRS89 (1))",
         {"--dx", "582", "--dy", "105", "--dz", "414", "--rx", "-1.04", "--ry", "-0.35",
          "--rz", "3.08", "--ds", "8.3", "--convention", "coordinate-frame",
          "--a-ellipsoid", "EPSG:7004", "--b-ellipsoid", "EPSG:7019"},
         "EPSG:1309",
         "+proj=pipeline +step +proj=cart " + bessel + " +step +proj=helmert +x=582 +y=105 "
         "+z=414 +rx=-1.04 +ry=-0.35 +rz=3.08 +s=8.3 +convention=coordinate_frame +step "
         "+inv +proj=cart +ellps=GRS80", 1e-10},
        {"grid (DHDN to ETRS89 (8), BETA2007.gsb)",
         {"--grid", "/usr/share/proj/BETA2007.gsb"},
         "EPSG:15948",
         "+proj=hgridshift +grids=BETA2007.gsb", 1e-9},
    };
    // clang-format on
    for (const Case &c : cases) {
        for (const bool inverse : {false, true}) {
            std::vector<std::string> typed = With(c.typed, kDegrees);
            std::vector<std::string> code = With({"--op", c.code}, kDegrees);
            if (inverse) {
                typed.push_back("--inverse");
                code.push_back("--inverse");
            }
            const Outcome byTyped = RunBatch(typed, kPoints);
            const Outcome byCode = RunBatch(code, kPoints);
            const std::string label = std::string(c.name) + (inverse ? " --inverse" : "");
            ASSERT_EQ(byTyped.status, 0) << label << "\n" << byTyped.err;
            EXPECT_EQ(byTyped.out, byCode.out) << label;
            // The guidance note reverses a Helmert transformation by changing
            // the parameters' signs, which PROJ's exact inverse is not: only
            // the grid's reverse (by iteration, in both) is compared.
            if (inverse && c.typed[0] != "--grid") continue;
            const std::vector<std::string> in = Lines(kPoints), out = Lines(byTyped.out);
            ASSERT_EQ(out.size(), in.size()) << label;
            for (std::size_t i = 0; i < in.size(); ++i) {
                double lat, lon, h;
                std::istringstream(in[i]) >> lat >> lon >> h;
                const auto [projLat, projLon] = Proj(c.pipeline, lat, lon, h, inverse);
                const std::vector<std::string> f = Fields(out[i]);
                EXPECT_NEAR(std::stod(f[0]), projLat, c.tolerance) << label << " " << in[i];
                EXPECT_NEAR(std::stod(f[1]), projLon, c.tolerance) << label << " " << in[i];
            }
        }
    }

    // Molodensky-Badekas: La Canoa to REGVEN at the guidance note's example
    // point (9d34'49.001"N 66d04'54.705"W, 201.46 m), typed and registered;
    // PROJ's molobadekas gives 9.577115432 -66.083699853 (degrees).
    const std::vector<std::string> badekas = {
        "--dx",          "-270.933",   "--dy",          "115.599",
        "--dz",          "-360.226",   "--rx",          "-5.266",
        "--ry",          "-1.238",     "--rz",          "2.381",
        "--ds",          "-5.109",     "--convention",  "coordinate-frame",
        "--px",          "2464351.59", "--py",          "-5783466.61",
        "--pz",          "974809.81",  "--a-ellipsoid", "EPSG:7022",
        "--b-ellipsoid", "EPSG:7019",  "--angles",      "dms",
        "--decimals",    "3"};
    const std::string point = "9d34'49.001\"N 66d04'54.705\"W 201.46\n";
    const Outcome typed = RunBatch(badekas, point);
    EXPECT_EQ(typed.out, "9d34'37.616\"N\t66d05'01.319\"W\t180.528\n");
    EXPECT_EQ(RunBatch({"--op", "EPSG:1771", "--angles", "dms", "--decimals", "3"}, point).out,
              typed.out);
}

// A time-dependent operation needs the date of the coordinates; with it,
// PROJ runs it at that epoch.
TEST(BatchOperations, TimeDependentOperationsNeedAnEpoch) {
    const std::vector<std::string> args = {"--op", "ESRI:108501", "--angles", "deg", "--full"};
    Outcome run = RunBatch(args, "50 10 0\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "kestrano-batch: --op: ESRI:108501 (ITRF_2014_To_ITRF_2008_AT2010) is "
              "time-dependent: its result depends on the date of the coordinates; give it with "
              "--epoch YEAR (a decimal year, e.g. --epoch 2024.5)\n");
    const Outcome early = RunBatch(With(args, {"--epoch", "2010"}), "50 10 0\n");
    const Outcome late = RunBatch(With(args, {"--epoch", "2030.5"}), "50 10 0\n");
    EXPECT_EQ(early.status, 0) << early.err;
    EXPECT_NE(early.out, late.out);  // the rates move the point with time
    run = RunBatch(With(args, {"--epoch", "2024,5"}), "50 10 0\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("bad epoch '2024,5'"), std::string::npos) << run.err;
}

// An option the run has no use for is named in a warning; the run goes on
// as without it.
TEST(BatchOperations, OptionsThatDoNothingAreNamed) {
    const std::vector<std::string> typed = With(WorkedShift, {"--b-invf", "298"});
    const std::vector<std::string> grid = {"--grid", "/usr/share/proj/BETA2007.gsb", "--angles",
                                           "deg"};
    const std::vector<std::string> epoch = {"--epoch", "2024.5"};
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> idle;  // what the run has no use for, or a control
        std::string input;
        std::string err;  // empty: the option is used
    };
    // clang-format off
    const Case cases[] = {
        {typed, epoch, "187200 18000 0\n",
         "kestrano-batch: warning: --epoch does nothing with --dx/--dy/--dz: parameters typed in do "
         "not change with time\n"},
        {grid, epoch, "50 10 0\n",
         "kestrano-batch: warning: --epoch does nothing with --grid: a grid file's shifts do not "
         "change with time\n"},
        {{"--op", "EPSG:1133"}, epoch, "187200 18000 0\n",
         "kestrano-batch: warning: --epoch does nothing with EPSG:1133 (ED50 to WGS 84 (1)), which "
         "does not depend on the date of the coordinates\n"},
        {typed, {"--convention", "position-vector"}, "187200 18000 0\n",
         "kestrano-batch: warning: --convention does nothing without a rotation (--rx, --ry, --rz): "
         "it is the sense in which they turn\n"},
        {With(typed, {"--ds", "-3.52"}), {"--convention", "coordinate-frame"}, "187200 18000 0\n",
         "kestrano-batch: warning: --convention does nothing without a rotation (--rx, --ry, --rz): "
         "it is the sense in which they turn\n"},
        // Used: no word.
        {With(typed, {"--rz", "0.5"}), {"--convention", "coordinate-frame"}, "187200 18000 0\n", ""},
        {{"--op", "ESRI:108501", "--angles", "deg"}, epoch, "50 10 0\n", ""},
        {{"--from", "EPSG:4230", "--to", "EPSG:4326"}, epoch, "187200 18000 0\n", ""},
    };
    // clang-format on
    for (const Case &c : cases) {
        const std::vector<std::string> args = With(c.args, c.idle);
        const Outcome run = RunBatch(args, c.input);
        EXPECT_EQ(run.status, 0) << Joined(args) << "\n" << run.err;
        EXPECT_EQ(run.err, c.err) << Joined(args);
        if (!c.err.empty()) {
            EXPECT_EQ(run.out, RunBatch(c.args, c.input).out) << Joined(args);
        }
    }
}

TEST(BatchOperations, CombinationsThatCannotBeMeant) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const std::vector<std::string> helmert = With(WorkedShift, {"--rx", "1"});
    // clang-format off
    const Case cases[] = {
        {helmert,                                             "a rotation needs --convention position-vector or coordinate-frame"},
        {With(helmert, {"--convention", "pv"}),               "bad convention 'pv' (position-vector or coordinate-frame)"},
        {With(helmert, {"--convention", "position-vector", "--method", "standard"}),
                                                              "with rotations, a scale or a pivot the shift is computed exactly through geocentric coordinates; --method standard and abridged are translations only"},
        {With(WorkedShift, {"--ds", "1", "--compare"}),       "--compare measures the Molodensky formulas against the exact translation; with rotations, a scale or a pivot the shift is exact already"},
        {With(WorkedShift, {"--px", "1", "--py", "2"}),       "a pivot needs all of --px, --py and --pz"},
        {With(WorkedShift, {"--grid", "a.gsb"}),              "--grid gives the shift; it cannot be combined with --dx"},
        {{"--grid", "a.gsb", "--op", "EPSG:1133"},            "--grid gives the shift; it cannot be combined with --op"},
        {{"--grid", "a.gsb", "--b-ellipsoid", "EPSG:7030"},   "--grid gives the shift; it cannot be combined with --b-ellipsoid"},
        {{"--grid", "a.gsb", "--method", "abridged"},         "--method standard and abridged are formulas of a geocentric translation; a grid has none"},
        {{"--from", "EPSG:4230"},                             "--from and --to go together"},
        {{"--from", "EPSG:4230", "--to", "EPSG:4326", "--op", "EPSG:1133"}, "--from/--to choose the operation; it cannot be combined with --op"},
        {{"--from", "EPSG:4230", "--to", "EPSG:4326", "--dx", "1"},        "--from/--to choose the operation; it cannot be combined with --dx"},
        {{"--from", "EPSG:4230", "--to", "EPSG:4326", "--inverse"},        "--from/--to need no --inverse: exchange the two CRSs instead"},
        {With(WorkedShift, {"--area", "0,0,1,1"}),            "--area restricts --from/--to or --list-ops"},
        {With(WorkedShift, {"--op-exclude", "EPSG:1133"}),    "--op-exclude restricts --from/--to or --list-ops"},
        {With(WorkedShift, {"--show-op"}),                    "--show-op names registry operations: give --op or --from/--to"},
        {{"--list-ops", "EPSG:4230", "EPSG:4326", "--area", "0,0,1"}, "bad area '0,0,1' (WEST,SOUTH,EAST,NORTH in degrees with '.', e.g. --area -10,35,5,44; WEST > EAST crosses 180 degrees)"},
        {{"--list-ops", "EPSG:4230", "EPSG:4326", "--area", "0,10,1,5"}, "bad area '0,10,1,5'"},
        {{"--list-ops", "EPSG:4230", "EPSG:4326", "--op-exclude", "1133"}, "bad operation code '1133' in --op-exclude '1133' (AUTHORITY:CODE, e.g. EPSG:1133)"},
    };
    // clang-format on
    for (const Case &c : cases) {
        const Outcome run = RunBatch(c.args, "0 0 0\n");
        EXPECT_EQ(run.status, 2) << Joined(c.args);
        EXPECT_EQ(run.err.rfind("kestrano-batch: " + c.error, 0), 0u)
            << Joined(c.args) << "\nstderr: " << run.err;
        EXPECT_EQ(run.out, "") << Joined(c.args);
    }
    // A grid file that is no grid file, or none at all.
    Outcome run = RunBatch({"--grid", "/etc/passwd"}, "0 0 0\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "kestrano-batch: grid file '/etc/passwd': not an NTv2 or NTv1 grid file (it starts "
              "with neither NUM_OREC nor HEADER)\n");
    run = RunBatch({"--grid", "/nonexistent.gsb"}, "0 0 0\n");
    EXPECT_EQ(run.err,
              "kestrano-batch: grid file '/nonexistent.gsb': cannot open: No such file "
              "or directory\n");
    // A point outside the grid is a failed record, the others go on.
    run =
        RunBatch({"--grid", "/usr/share/proj/BETA2007.gsb", "--angles", "deg"}, "50 10 0\n0 0 0\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "49.9988573\t9.99881146\t0\n# point outside the grid 'BETA2007.gsb'\n");
}

// Grid files that are no usable grid, or a doubtful one: a FIFO is refused
// at once (not waited on), a long path is cut in the message, a grid with
// shifts of degrees is used with one warning, and a registry grid that is
// installed under its name in other letter case (Debian's CHENYX06a.gsb for
// the registry's CHENyx06a.gsb) is used with one warning naming both.
TEST(BatchOperations, GridFilesRefusedOrWarnedAbout) {
    const std::string fifo = TempPath("fifo.gsb");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Outcome run = RunBatch({"--grid", fifo}, "0 0 0\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("': it is a FIFO, not a regular file\n"), std::string::npos) << run.err;

    // The same where the registry's grid should be: neither PROJ nor this
    // program waits on it.
    const std::string data = TempPath("proj-data");
    ::mkdir(data.c_str(), 0700);
    WriteFile(data + "/proj.db", ReadFile("/usr/share/proj/proj.db"));
    ASSERT_EQ(::mkfifo((data + "/BETA2007.gsb").c_str(), 0600), 0);
    run = RunBatch({"--op", "EPSG:15948", "--angles", "deg"}, "50 8 100\n",
                   {"LC_ALL=C", "PROJ_DATA=" + data, "PROJ_NETWORK=OFF"});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("': it is a FIFO, not a regular file"), std::string::npos)
        << run.err;
    std::remove((data + "/BETA2007.gsb").c_str());
    std::remove((data + "/proj.db").c_str());
    ::rmdir(data.c_str());
    std::remove(fifo.c_str());

    run = RunBatch({"--grid", "/nonexistent/" + std::string(60, 'd') + "/grid.gsb"}, "0 0 0\n");
    EXPECT_EQ(run.err, "kestrano-batch: grid file '/nonexistent/" + std::string(27, 'd') +
                           "...': cannot open: No such file or directory\n");

    // ntf_r93.gsb with the first node's latitude shift made 4 degrees.
    std::string ntf = ReadFile("/usr/share/proj/ntf_r93.gsb");
    ASSERT_GT(ntf.size(), 400u);
    const float large = 14400;
    std::memcpy(&ntf[352], &large, sizeof large);
    const std::string odd = TempPath("odd.gsb");
    WriteFile(odd, ntf);
    run = RunBatch({"--grid", odd, "--angles", "deg"}, "48 2 0\n49 3 0\n");
    std::remove(odd.c_str());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Lines(run.out).size(), 2u) << run.out;
    const std::string warning = "' shifts points by up to 4 degrees (sub-grid 'FRANCE'); datum "
                                "shifts are far smaller: is it the grid meant?\n";
    EXPECT_EQ(run.err.rfind("kestrano-batch: warning: the grid file '", 0), 0u) << run.err;
    EXPECT_TRUE(run.err.ends_with(warning)) << run.err;
    EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;

    const std::string chenyx = "/usr/share/proj/CHENYX06a.gsb";
    ASSERT_TRUE(std::ifstream(chenyx).good()) << chenyx << " is missing: install proj-data";
    run = RunBatch({"--op", "EPSG:15486", "--angles", "deg"}, "46.9 7.4 500\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "kestrano-batch: warning: the grid file 'CHENyx06a.gsb' is installed as '" +
                           chenyx + "' (the names differ in letter case only); that file is used\n");
    const auto [lat, lon] =
        Proj("+proj=hgridshift +grids=" + chenyx, 46.9, 7.4, 500);
    const std::vector<std::string> f = Fields(run.out);
    ASSERT_EQ(f.size(), 3u) << run.out;
    EXPECT_NEAR(std::stod(f[0]), lat, 1e-8);
    EXPECT_NEAR(std::stod(f[1]), lon, 1e-8);
}

// The example file with ED50 points in Spain, the North Sea and Cyprus:
// each point gets the operation the rule names.
TEST(BatchOperations, EachPointGetsTheOperationTheRuleNames) {
    const std::string file = std::string(KESTRANO_SOURCE_DIR) + "/examples/ed50-regions.txt";
    const Outcome run = RunBatch(
        {"--from", "EPSG:4230", "--to", "EPSG:4326", "--angles", "deg", "--show-op", file});
    EXPECT_EQ(run.status, 1);  // the point in the Atlantic
    struct Case {
        std::string name, op;
    };
    // clang-format off
    const Case cases[] = {
        {"Madrid-Retiro",      "EPSG:1633"},  // Spain, 1.5 m (the 0.9 m grid is not installed)
        {"Barcelona-Catedral", "EPSG:1633"},
        {"Sevilla-Giralda",    "EPSG:1633"},
        {"Ekofisk",            "EPSG:1613"},  // North Sea, 1 m: not the 6 or 10 m ones
        {"Brent",              "EPSG:1613"},
        {"Forties",            "EPSG:1311"},  // 1 m too, the smaller of two boxes
        {"Lefkosia",           "EPSG:1784"},  // Turkey's 2 m box holds Cyprus
        {"Lemesos",            "EPSG:1784"},
    };
    // clang-format on
    const std::vector<std::string> lines = Lines(run.out);
    for (const Case &c : cases) {
        bool found = false;
        for (const std::string &line : lines) {
            const std::vector<std::string> f = Fields(line);
            if (f.size() == 5 && f[4] == c.name) {
                EXPECT_EQ(f[3], c.op) << c.name;
                found = true;
            }
        }
        EXPECT_TRUE(found) << c.name << "\n" << run.out;
    }
    EXPECT_EQ(lines.back(),
              "# no operation from EPSG:4230 to EPSG:4326 covers this point (nearest: EPSG:1311, "
              "1101 km away)");
    const std::string summary =
        "kestrano-batch: EPSG:1311 (ED50 to WGS 84 (18), accuracy 1 m): 1 point\n"
        "kestrano-batch: EPSG:1613 (ED50 to WGS 84 (24), accuracy 1 m): 2 points\n"
        "kestrano-batch: EPSG:1633 (ED50 to WGS 84 (28), accuracy 1.5 m): 3 points\n"
        "kestrano-batch: EPSG:1784 (ED50 to WGS 84 (30), accuracy 2 m): 2 points\n";
    EXPECT_EQ(run.err.substr(run.err.size() - summary.size()), summary) << run.err;
    // The better operations whose grids are not installed are named.
    EXPECT_NE(run.err.find("kestrano-batch: warning: 2 points lie in the area of ESRI:108068 "
                           "(ED_1950_To_WGS_1984_NTv2_PENR2009, accuracy 0.9 m), which needs the "
                           "grid file es_ign_SPED2ETV2.tif, not installed: they were shifted by "
                           "the next best operation\n"),
              std::string::npos)
        << run.err;

    // Threads change nothing.
    for (const char *threads : {"1", "3"}) {
        const Outcome again = RunBatch({"--from", "EPSG:4230", "--to", "EPSG:4326", "--angles",
                                        "deg", "--show-op", "--threads", threads, file});
        EXPECT_EQ(again.out, run.out) << threads;
        EXPECT_EQ(again.err, run.err) << threads;
    }
}

// Points no operation covers as read, which one would cover read as
// degrees or with latitude and longitude exchanged: one warning at the end
// names the options to give, when they are most of the run's points.
TEST(BatchOperations, PointsCoveredReadOtherwiseAreNamed) {
    const std::vector<std::string> choose = {"--from", "EPSG:4230", "--to", "EPSG:4326"};
    const std::string intro =
        "kestrano-batch: warning: all 2 points failed for want of an operation from EPSG:4230 to "
        "EPSG:4326, and would be covered read ";
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string warning;  // the last line of standard error; empty: none
    };
    // clang-format off
    const Case cases[] = {
        {{},                              "40.4 -3.7 700\n56.5 3.2 44\n",
         intro + "as degrees: if the angles are degrees, give --angles deg\n"},
        {{"--angles", "deg"},             "-3.7 40.4 700\n3.2 56.5 44\n",
         intro + "with latitude and longitude exchanged: if longitude comes first, give --columns 2,1,3\n"},
        {{},                              "-3.7 40.4 700\n3.2 56.5 44\n",
         intro + "as degrees with latitude and longitude exchanged: if the angles are degrees and "
                 "longitude comes first, give --angles deg and --columns 2,1,3\n"},
        {{"--angles", "dms", "--2d", "--columns", "2,3"}, "P1 -3:42 40:24\nP2 3:12 56:30\n",
         intro + "with latitude and longitude exchanged: if longitude comes first, give --columns '3,2'\n"},
        // What the warnings say, given: every point is shifted.
        {{"--angles", "deg"},             "40.4 -3.7 700\n56.5 3.2 44\n",           ""},
        {{"--angles", "deg", "--columns", "2,1,3"}, "-3.7 40.4 700\n3.2 56.5 44\n", ""},
        // One of three: no word beyond the failed point's.
        {{"--angles", "deg"},             "40.4 -3.7 700\n56.5 3.2 44\n40.4 3.7e3 0\n", ""},
    };
    // clang-format on
    for (const Case &c : cases) {
        const std::vector<std::string> args = With(choose, c.args);
        const Outcome run = RunBatch(args, c.input);
        const std::size_t last = run.err.rfind('\n', run.err.size() - 2);
        const std::string lastLine = run.err.substr(last == std::string::npos ? 0 : last + 1);
        if (c.warning.empty()) {
            EXPECT_EQ(run.err.find("would be covered"), std::string::npos)
                << Joined(args) << run.err;
        } else {
            EXPECT_EQ(lastLine, c.warning) << Joined(args) << "\n" << run.err;
            EXPECT_EQ(run.status, 1) << Joined(args);
        }
    }

    // Thousands of points on several threads: the same decision, made on
    // all of them, whatever the threads; here 3001 of 6001 points fail as
    // degrees read as arc-seconds, then 3000 of 6001.
    const std::string good = "145440 -13320 700\n", bad = "40.4 -3.7 700\n";
    std::string most, half;
    for (int i = 0; i < 3000; ++i) {
        most += good + bad;
        half += bad + good;
    }
    most += bad;
    half += good;
    for (const char *threads : {"1", "4"}) {
        const Outcome many = RunBatch(With(choose, {"--threads", threads}), most);
        const std::string expected =
            "kestrano-batch: warning: 3001 of 6001 points failed for want of an operation from "
            "EPSG:4230 to EPSG:4326, and would be covered read as degrees: if the angles are "
            "degrees, give --angles deg\n";
        ASSERT_GE(many.err.size(), expected.size()) << threads;
        EXPECT_EQ(many.err.substr(many.err.size() - expected.size()), expected) << threads;
        const Outcome few = RunBatch(With(choose, {"--threads", threads}), half);
        EXPECT_EQ(few.err.find("would be covered"), std::string::npos) << threads;
    }
}

// The other way round every operation is used backwards; --area and
// --op-exclude change the candidates, and --compare measures the
// translations only.
TEST(BatchOperations, ReverseAreaExcludeAndCompare) {
    const std::string point = "56.5430 3.2076 44 Ekofisk\n";
    const std::vector<std::string> back = {"--from",   "EPSG:4326", "--to",     "EPSG:4230",
                                           "--angles", "deg",       "--show-op"};
    Outcome run = RunBatch(back, point);
    EXPECT_EQ(Fields(Lines(run.out)[0])[3], "INVERSE(EPSG):1613") << run.out;
    EXPECT_NE(run.err.find("kestrano-batch: INVERSE(EPSG):1613 (ED50 to WGS 84 (24), accuracy 1 "
                           "m): 1 point\n"),
              std::string::npos)
        << run.err;

    const std::vector<std::string> fwd = {"--from",   "EPSG:4230", "--to",     "EPSG:4326",
                                          "--angles", "deg",       "--show-op"};
    run = RunBatch(With(fwd, {"--op-exclude", "EPSG:1613,EPSG:1311"}), point);
    EXPECT_EQ(Fields(Lines(run.out)[0])[3], "EPSG:1134") << run.out;  // the next best, 6 m
    // --op-exclude may be given again: the codes add up.
    EXPECT_EQ(
        RunBatch(With(fwd, {"--op-exclude", "EPSG:1613", "--op-exclude", "EPSG:1311"}), point).out,
        run.out);
    // Only operations whose area meets the box (Egypt's): none holds the point.
    run = RunBatch(With(fwd, {"--area", "25,30,30,33"}), point);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Lines(run.out)[0].rfind("# no operation from EPSG:4230 to EPSG:4326 covers this "
                                      "point (nearest: ",
                                      0),
              0u)
        << run.out;
    // --list-ops takes the same restrictions.
    const Outcome listed =
        RunBatch({"--list-ops", "EPSG:4230", "EPSG:4326", "--area", "33,34,34,36"});
    for (const std::string &line : Lines(listed.out)) {
        EXPECT_EQ(line.find("EPSG:1613\t"), std::string::npos) << line;
    }
    EXPECT_NE(listed.out.find("EPSG:1136\t"), std::string::npos) << listed.out;  // Cyprus

    // --compare: a distance for a point shifted by a translation, "-" where
    // the chosen operation has none (a Helmert transformation).
    run =
        RunBatch(With(fwd, {"--compare", "--method", "standard"}), point + "48.2 16.37 200 Wien\n");
    const std::vector<std::string> lines = Lines(run.out);
    EXPECT_EQ(Fields(lines[0])[3], "-") << run.out;
    EXPECT_EQ(Fields(lines[1])[4], "EPSG:1134") << run.out;
    EXPECT_NE(Fields(lines[1])[3], "-") << run.out;
}

}  // namespace

namespace {

// PROJ's latitude and longitude (degrees) between two CRSs, as cs2cs gives
// them, at a coordinate epoch (HUGE_VAL: none).
std::pair<double, double> ProjCrsToCrs(const char *from, const char *to, double lat, double lon,
                                       double epoch = HUGE_VAL) {
    std::unique_ptr<PJ, ProjDeleter> pj(proj_create_crs_to_crs(nullptr, from, to, nullptr));
    if (!pj) return {NAN, NAN};
    const PJ_COORD out = proj_trans(pj.get(), PJ_FWD, proj_coord(lat, lon, 0.0, epoch));
    return {out.v[0], out.v[1]};
}

std::string OperationOf(const Outcome &run) {
    const std::vector<std::string> lines = Lines(run.out);
    return lines.empty() ? std::string() : Fields(lines[0]).back();
}

// However a code is typed (case, leading zeros, blanks around it), it means
// what the registry's own spelling means, in every option that takes one.
TEST(BatchOperations, CodesMeanWhatTheRegistrysSpellingMeans) {
    const std::string madrid = "40.4 -3.7 700\n";
    const std::string wien = "48.2 16.37 200\n";
    struct Case {
        std::vector<std::string> typed, canonical;
        std::string input;
    };
    // clang-format off
    const Case cases[] = {
        {{"--from", "EPSG:04230", "--to", "EPSG:4326"}, {"--from", "EPSG:4230", "--to", "EPSG:4326"}, madrid},
        {{"--from", "epsg:4230", "--to", "EPSG:004326"}, {"--from", "EPSG:4230", "--to", "EPSG:4326"}, madrid},
        {{"--op", "inverse(epsg):1133"},   {"--op", "INVERSE(EPSG):1133"}, madrid},
        {{"--op", "Inverse(EPSG):01133"},  {"--op", "INVERSE(EPSG):1133"}, madrid},
        {{"--op", "EPSG:01133+inverse(epsg):1149"}, {"--op", "EPSG:1133+INVERSE(EPSG):1149"}, madrid},
        {{"--from", "EPSG:4230", "--to", "EPSG:4326", "--op-exclude", "epsg:1134"},   {"--from", "EPSG:4230", "--to", "EPSG:4326", "--op-exclude", "EPSG:1134"}, wien},
        {{"--from", "EPSG:4230", "--to", "EPSG:4326", "--op-exclude", "EPSG:01134"},  {"--from", "EPSG:4230", "--to", "EPSG:4326", "--op-exclude", "EPSG:1134"}, wien},
        {{"--from", "EPSG:4230", "--to", "EPSG:4326", "--op-exclude", "EPSG:1134 "},  {"--from", "EPSG:4230", "--to", "EPSG:4326", "--op-exclude", "EPSG:1134"}, wien},
        {{"--from", "EPSG:4230", "--to", "EPSG:4326", "--op-exclude", "inverse(EPSG):1134"}, {"--from", "EPSG:4230", "--to", "EPSG:4326", "--op-exclude", "EPSG:1134"}, wien},
        {{"--list-ops", "EPSG:04230", "EPSG:4326"}, {"--list-ops", "EPSG:4230", "EPSG:4326"}, ""},
        {{"--b-ellipsoid", "epsg:07030", "--dx", "-87", "--dy", "-98", "--dz", "-121"}, {"--b-ellipsoid", "EPSG:7030", "--dx", "-87", "--dy", "-98", "--dz", "-121"}, madrid},
    };
    // clang-format on
    for (const Case &c : cases) {
        const std::vector<std::string> extra = {"--angles", "deg", "--full"};
        const bool listing = c.typed[0] == "--list-ops";
        const std::vector<std::string> showOp = c.typed[0] == "--from" || c.typed[0] == "--op"
                                                    ? std::vector<std::string>{"--show-op"}
                                                    : std::vector<std::string>{};
        const Outcome typed =
            RunBatch(listing ? c.typed : With(With(c.typed, extra), showOp), c.input);
        const Outcome canonical =
            RunBatch(listing ? c.canonical : With(With(c.canonical, extra), showOp), c.input);
        EXPECT_EQ(typed.status, 0) << Joined(c.typed) << typed.err;
        EXPECT_EQ(typed.out, canonical.out) << Joined(c.typed);
        EXPECT_EQ(typed.err, canonical.err) << Joined(c.typed);
    }
    // The zero-padded source is used forwards, not backwards.
    const Outcome padded = RunBatch(
        {"--from", "EPSG:04230", "--to", "EPSG:4326", "--angles", "deg", "--show-op"}, madrid);
    EXPECT_EQ(OperationOf(padded).rfind("INVERSE", 0), std::string::npos) << padded.out;
    // The exclusion takes the operation away: Wien gets the 10 m one.
    const Outcome excluded = RunBatch({"--from", "EPSG:4230", "--to", "EPSG:4326", "--angles",
                                       "deg", "--show-op", "--op-exclude", "epsg:01134 "},
                                      wien);
    EXPECT_EQ(OperationOf(excluded), "EPSG:1133") << excluded.out << excluded.err;

    // An exclusion that names no operation is a usage error, in a run and a listing.
    struct Bad {
        const char *code, *error;
    };
    // clang-format off
    const Bad bad[] = {
        {"EPSG:99999999", "kestrano-batch: --op-exclude: unknown code EPSG:99999999: the registry has no coordinate operation with this code\n"},
        {"EPSG:4326",     "kestrano-batch: --op-exclude: EPSG:4326 (WGS 84) is a geographic CRS, not a coordinate operation\n"},
        {"EPSG:1x",       "kestrano-batch: --op-exclude: 'EPSG:1x' is not a registry code: EPSG codes are whole numbers, e.g. EPSG:1133\n"},
    };
    // clang-format on
    for (const Bad &b : bad) {
        for (const std::vector<std::string> &args :
             {std::vector<std::string>{"--from", "EPSG:4230", "--to", "EPSG:4326"},
              std::vector<std::string>{"--list-ops", "EPSG:4230", "EPSG:4326"}}) {
            const Outcome run = RunBatch(With(args, {"--op-exclude", b.code}), wien);
            EXPECT_EQ(run.status, 2) << b.code;
            EXPECT_EQ(run.err, b.error) << b.code;
            EXPECT_EQ(run.out, "") << b.code;
        }
    }
}

// Ties of accuracy and area go to the registry's own operations, then to the
// lower code; an operation superseded by one that runs is not a candidate.
TEST(BatchOperations, TiesAndSupersededOperations) {
    struct Case {
        const char *from, *to, *point, *op;
    };
    // clang-format off
    const Case cases[] = {
        // NTF (Paris): EPSG's chains and ESRI's all 1 m over France; ESRI's
        // offset of the Paris meridian differs from EPSG's by 19 m.
        {"EPSG:4807", "EPSG:4326", "48.2 0.5 0", "EPSG:1763+INVERSE(EPSG):15960"},
        // Hobart: EPSG:1459 is superseded by EPSG:1594.
        {"EPSG:4202", "EPSG:4283", "-42.88 147.33 0", "EPSG:1594"},
    };
    // clang-format on
    for (const Case &c : cases) {
        const Outcome run =
            RunBatch({"--from", c.from, "--to", c.to, "--angles", "deg", "--show-op"}, c.point);
        EXPECT_EQ(OperationOf(run), c.op) << c.from << " " << c.point << "\n" << run.err;
    }
    // The listing says which operation supersedes which.
    const Outcome listed = RunBatch({"--list-ops", "EPSG:4202", "EPSG:4283"});
    bool found = false;
    for (const std::string &line : Lines(listed.out)) {
        const std::vector<std::string> f = Fields(line);
        if (f[0] == "EPSG:1459") {
            EXPECT_EQ(f[7], "superseded by EPSG:1594") << line;
            found = true;
        }
    }
    EXPECT_TRUE(found) << listed.out;
}

// An operation whose parameters are all zero between two datums is a null
// operation: never chosen. With --epoch the time-dependent one competes and
// gives PROJ's result; a conversion between CRSs of one datum simply runs.
TEST(BatchOperations, NullOperationsConversionsAndEpochs) {
    const std::string perth = "-31.95 115.86 0\n";
    const std::vector<std::string> gda = {"--from",   "EPSG:7844", "--to",   "EPSG:9000",
                                          "--angles", "deg",       "--full", "--show-op"};
    Outcome run = RunBatch(With(gda, {"--epoch", "2024.5"}), perth);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(OperationOf(run), "INVERSE(ESRI):8049") << run.out;
    const auto [lat, lon] = ProjCrsToCrs("EPSG:7844", "EPSG:9000", -31.95, 115.86, 2024.5);
    const std::vector<std::string> f = Fields(Lines(run.out)[0]);
    EXPECT_NEAR(std::stod(f[0]), lat, 1e-10) << run.out;
    EXPECT_NEAR(std::stod(f[1]), lon, 1e-10) << run.out;
    EXPECT_GT(std::abs(std::stod(f[0]) + 31.95), 1e-6);  // Perth moved, some 0.3 m

    // Without an epoch nothing runs, and the message says why.
    run = RunBatch(gda, perth);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "kestrano-batch: --from/--to: no operation from EPSG:7844 to EPSG:9000 runs here: "
              "of the 2 the registry holds, 1 is a null operation (every parameter zero, e.g. "
              "INVERSE(ESRI):108061) and 1 is time-dependent and needs --epoch (--list-ops shows "
              "each one)\n");
    // The listing marks it; asked for by its code, it runs with a warning.
    const Outcome listed = RunBatch({"--list-ops", "EPSG:7844", "EPSG:9000"});
    EXPECT_NE(listed.out.find("\tnull operation\t--inverse\tdLat=0 arcsec dLon=0 arcsec\n"),
              std::string::npos)
        << listed.out;
    run = RunBatch({"--op", "ESRI:108061", "--inverse", "--angles", "deg"}, perth);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("is a null operation: every parameter is zero"), std::string::npos)
        << run.err;

    // Other causes are named as well.
    struct Cause {
        std::vector<std::string> args;
        const char *says;
    };
    // clang-format off
    const Cause causes[] = {
        {{"--from", "EPSG:4230", "--to", "EPSG:4326", "--area", "-170,-50,-160,-40"}, "lie outside --area"},
        {{"--from", "EPSG:9000", "--to", "EPSG:4167"}, "1 is time-dependent and needs --epoch"},
    };
    // clang-format on
    for (const Cause &c : causes) {
        run = RunBatch(c.args, perth);
        EXPECT_EQ(run.status, 2) << Joined(c.args);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }

    // One datum at both ends: the conversion runs and changes nothing.
    for (const char *to : {"EPSG:4937", "EPSG:4258"}) {
        run = RunBatch({"--from", "EPSG:4258", "--to", to, "--angles", "deg", "--show-op"},
                       "52.5 13.4 34.5\n");
        EXPECT_EQ(run.status, 0) << to << run.err;
        EXPECT_EQ(run.out, "52.5\t13.4\t34.5\tconversion\n") << to;
    }
}

// A longitude carried past 180 degrees by a change of prime meridian comes
// back into (-180, 180], as PROJ gives it.
TEST(BatchOperations, LongitudesAfterAPrimeMeridianStayInRange) {
    const Outcome run =
        RunBatch({"--op", "EPSG:8178", "--angles", "deg", "--full"}, "-6.2 75 0\n-6.2 -0.01 0\n");
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out;
    for (std::size_t i = 0; i < 2; ++i) {
        const double lonIn = i == 0 ? 75.0 : -0.01;
        const auto [lat, lon] = ProjCrsToCrs("EPSG:4813", "EPSG:4326", -6.2, lonIn);
        const std::vector<std::string> f = Fields(lines[i]);
        EXPECT_NEAR(std::stod(f[0]), lat, 1e-9) << lines[i];
        EXPECT_NEAR(std::stod(f[1]), lon, 1e-9) << lines[i];
        EXPECT_GT(std::stod(f[1]), -180.0);
        EXPECT_LE(std::stod(f[1]), 180.0);
    }
}

}  // namespace

// What one search between two CRSs found is kept for the next run (beside
// PROJ's downloads): a run that reads it chooses exactly as the run that
// searched, point for point, warnings and summary included; a damaged file
// is searched past and replaced; a folder others may write in is not used.
TEST(BatchOperations, KeptCandidatesChooseAsTheSearchDoes) {
    struct Case {
        std::vector<std::string> args;
        const char *points;
        bool kept = true;
    };
    const std::vector<std::string> deg = {"--angles", "deg", "--show-op"};
    // clang-format off
    const Case cases[] = {
        // Translations, Helmert, chains; a point no operation covers; a grid
        // not installed (Spain) and installed (BETA2007, Germany).
        {With({"--from", "EPSG:4230", "--to", "EPSG:4326"}, deg),
         "40.4 -3.7 700\n35 33 0\n60 5 10\n41.4 2.2 5\n52.5 13.4 40\n40 -40 0\n"},
        {With({"--from", "EPSG:4314", "--to", "EPSG:4258"}, deg), "52.5 13.4 40\n48.1 11.6 500\n"},
        {With({"--from", "EPSG:4277", "--to", "EPSG:4326"}, deg), "51.5 -0.12 10\n57 -4 300\n"},
        // ETRS89 to WGS 84: 565 candidates, chains through other datums,
        // a grid PROJ finds under its older name (BETA2007.gsb), one only
        // PROJ could run, refused for its missing grid.
        {With({"--from", "EPSG:4258", "--to", "EPSG:4326"}, deg), "52 5 0\n52.5 13.4 40\n60 11 100\n"},
        // A prime meridian; superseded operations.
        {With({"--from", "EPSG:4807", "--to", "EPSG:4326"}, deg), "48.2 0.5 0\n"},
        {With({"--from", "EPSG:4202", "--to", "EPSG:4283"}, deg), "-42.88 147.33 0\n-33.9 151.2 0\n"},
        // Projected ends and geoid heights; a conversion PROJ makes itself
        // (no code to read it again by) is searched for at every run.
        {{"--from", "EPSG:23030", "--to", "EPSG:25830", "--show-op"}, "440000 4474000 700\n"},
        {With({"--from", "EPSG:4230", "--to", "EPSG:9707"}, deg), "40.4 -3.7 700\n"},
        {With({"--from", "EPSG:4979", "--to", "EPSG:9707"}, deg), "40.4 -3.7 700\n", false},
    };
    // clang-format on
    const std::string folder = TempPath("kept-candidates");
    std::system(("rm -rf '" + folder + "'").c_str());
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::vector<std::string> env = {"LC_ALL=C", "PROJ_USER_WRITABLE_DIRECTORY=" + folder};
    const std::string kept = folder + "/kestrano";
    auto keptFiles = [&] {
        std::vector<std::string> files;
        if (DIR *dir = ::opendir(kept.c_str())) {
            while (const dirent *entry = ::readdir(dir))
                if (entry->d_name[0] != '.') files.push_back(kept + "/" + entry->d_name);
            ::closedir(dir);
        }
        return files;
    };
    for (const Case &c : cases) {
        std::system(("rm -rf '" + kept + "'").c_str());
        const Outcome searched = RunBatch(c.args, c.points, env);
        ASSERT_EQ(keptFiles().size(), c.kept ? 1u : 0u) << c.args[1];
        if (!c.kept) continue;
        const Outcome read = RunBatch(c.args, c.points, env);
        EXPECT_EQ(read.out, searched.out) << c.args[1] << " " << c.args[3];
        EXPECT_EQ(read.err, searched.err) << c.args[1] << " " << c.args[3];
        EXPECT_EQ(read.status, searched.status);
        // Cut short, or filled with something else: searched again, the
        // same output, and the file written anew.
        for (const char *damage : {"truncate -s 100", "truncate -s 0"}) {
            const std::string file = keptFiles().at(0);
            std::system((std::string(damage) + " '" + file + "'").c_str());
            const Outcome again = RunBatch(c.args, c.points, env);
            EXPECT_EQ(again.out, searched.out) << damage << " " << c.args[1];
            EXPECT_EQ(again.err, searched.err) << damage << " " << c.args[1];
            struct stat st {};
            EXPECT_TRUE(::stat(file.c_str(), &st) == 0 && st.st_size > 100) << damage;
        }
    }

    // A grid that appears after the search (here a copy of another grid
    // under the name of one that was missing) is seen: the run gives what
    // a new search gives.
    {
        std::system(("rm -rf '" + kept + "'").c_str());
        const std::vector<std::string> args =
            With({"--from", "EPSG:4230", "--to", "EPSG:4326"}, deg);
        const std::string madrid = "40.4 -3.7 700\n";
        const Outcome before = RunBatch(args, madrid, env);
        ASSERT_NE(before.err.find("es_ign_SPED2ETV2.tif, not installed"), std::string::npos)
            << before.err;
        const std::string grid = folder + "/es_ign_SPED2ETV2.tif";
        ASSERT_EQ(std::system(("cp /usr/share/proj/BETA2007.gsb '" + grid + "'").c_str()), 0);
        const Outcome withKept = RunBatch(args, madrid, env);
        std::system(("rm -rf '" + kept + "'").c_str());
        const Outcome searched = RunBatch(args, madrid, env);
        EXPECT_EQ(withKept.out, searched.out);
        EXPECT_EQ(withKept.err, searched.err);
        EXPECT_NE(withKept.out, before.out);
        std::remove(grid.c_str());
    }

    // A kept name edited in place shows where the file is trusted, and that
    // it is not where others may write.
    std::system(("rm -rf '" + kept + "'").c_str());
    const std::vector<std::string> args = With({"--from", "EPSG:4230", "--to", "EPSG:4326"}, deg);
    const Outcome searched = RunBatch(args, "40.4 -3.7 700\n", env);
    ASSERT_NE(searched.err.find("ED50 to WGS 84 (28)"), std::string::npos) << searched.err;
    const std::string file = keptFiles().at(0);
    std::system(("sed -i 's/ED50 to WGS 84 (28)/ED50 to WGS 84 (XX)/' '" + file + "'").c_str());
    EXPECT_NE(RunBatch(args, "40.4 -3.7 700\n", env).err.find("(XX)"), std::string::npos);
    ::chmod(kept.c_str(), 0777);
    const Outcome shared = RunBatch(args, "40.4 -3.7 700\n", env);
    EXPECT_EQ(shared.err, searched.err);
    EXPECT_EQ(shared.out, searched.out);
    std::system(("rm -rf '" + folder + "'").c_str());
}
