// Nanoseconds per call: the shift itself beside PROJ's standard Molodensky
// through proj_trans, the abridged, geocentric, Helmert and
// Molodensky-Badekas methods beside PROJ's same operations, the NTv2 grid
// shift (BETA2007) both ways beside PROJ's hgridshift, the whole ten-texts
// Calculate command, one batch line, the number-text and angle-text pieces
// a batch line is made of (the --full writers among them), the
// parse-shift-write steps of a line with each kind of angle, and the point
// records (blank-separated and CSV) around them; the transverse Mercator
// projection each way and in a chain.

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <proj.h>

#include "angletext.h"
#include "calculate.h"
#include "datumshift.h"
#include "helmert.h"
#include "methods.h"
#include "ntv2.h"
#include "numtext.h"
#include "point_record.h"
#include "projection.h"
#include "record.h"

namespace {

constexpr TEllipsoid kA{6378388, 297};
constexpr TEllipsoid kB{6378137, 298};
constexpr TGeocentricShift kShift{-87, -98, -121};
constexpr std::size_t kPoints = 4096;  // a power of two, cycled through
constexpr double kDegree = 3.14159265358979323846 / 180;
// DHDN to WGS 84 (EPSG:1777) as a seven-parameter transformation, and La
// Canoa to REGVEN (EPSG:1771) as a Molodensky-Badekas one.
constexpr THelmert kSeven{598.1, 73.7, 418.2, 0.202, 0.045, -2.455, 6.7};
constexpr THelmert kBadekas{-270.933, 115.599,
                            -360.226, -5.266,
                            -1.238,   2.381,
                            -5.109,   RotationConvention::CoordinateFrame,
                            true,     {2464351.59, -5783466.61, 974809.81}};

std::vector<TGeodeticPoint> RandomPoints() {
    std::mt19937_64 random(7);
    auto uniform = [&](double lo, double hi) {
        return lo + (hi - lo) * (static_cast<double>(random() >> 11) * 0x1p-53);
    };
    std::vector<TGeodeticPoint> points(kPoints);
    for (TGeodeticPoint &p : points) {
        p.Phi = uniform(-320400, 320400);  // +-89 degrees
        p.Lam = uniform(-648000, 648000);
        p.Height = uniform(-100, 4000);
    }
    return points;
}

const std::vector<TGeodeticPoint> &Points() {
    static const std::vector<TGeodeticPoint> points = RandomPoints();
    return points;
}

// The points as a batch file would hold them.
const std::vector<std::string> &Lines() {
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> out;
        char buffer[96];
        for (const TGeodeticPoint &p : Points()) {
            std::snprintf(buffer, sizeof buffer, "%.4f %.4f %.3f", p.Phi, p.Lam, p.Height);
            out.emplace_back(buffer);
        }
        return out;
    }();
    return lines;
}

void BM_TransformPoint(benchmark::State &state) {
    const auto &points = Points();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TransformPoint(kA, kB, kShift, points[i++ & (kPoints - 1)]));
    }
}
BENCHMARK(BM_TransformPoint);

void BM_TransformPointAbridged(benchmark::State &state) {
    const auto &points = Points();
    std::size_t i = 0;
    for (auto _ : state) {
        const TGeodeticPoint &p = points[i++ & (kPoints - 1)];
        benchmark::DoNotOptimize(TransformPointAbridged(kA, kB, kShift, p));
    }
}
BENCHMARK(BM_TransformPointAbridged);

void BM_TransformPointGeocentric(benchmark::State &state) {
    const auto &points = Points();
    std::size_t i = 0;
    for (auto _ : state) {
        const TGeodeticPoint &p = points[i++ & (kPoints - 1)];
        benchmark::DoNotOptimize(TransformPointGeocentric(kA, kB, kShift, p));
    }
}
BENCHMARK(BM_TransformPointGeocentric);

// The argument: 0 the seven-parameter transformation, 1 Molodensky-Badekas.
void BM_TransformPointHelmert(benchmark::State &state) {
    const THelmert &h = state.range(0) ? kBadekas : kSeven;
    const auto &points = Points();
    std::size_t i = 0;
    for (auto _ : state) {
        const TGeodeticPoint &p = points[i++ & (kPoints - 1)];
        benchmark::DoNotOptimize(TransformPointHelmert(kA, kB, h, p));
    }
}
BENCHMARK(BM_TransformPointHelmert)->ArgName("pivot")->Arg(0)->Arg(1);

// The transformation alone, on Cartesian coordinates.
void BM_HelmertTransform(benchmark::State &state) {
    const THelmert &h = state.range(0) ? kBadekas : kSeven;
    std::vector<TCartesian> cartesian;
    for (const TGeodeticPoint &p : Points()) cartesian.push_back(GeodeticToCartesian(kA, p));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(HelmertTransform(h, cartesian[i++ & (kPoints - 1)]));
    }
}
BENCHMARK(BM_HelmertTransform)->ArgName("pivot")->Arg(0)->Arg(1);

// The way back alone, at terrestrial and at satellite heights (the closed
// form takes the same path at every height).
void BM_CartesianToGeodetic(benchmark::State &state) {
    const double extra = static_cast<double>(state.range(0));
    std::vector<TCartesian> cartesian;
    for (TGeodeticPoint p : Points()) {
        p.Height += extra;
        cartesian.push_back(GeodeticToCartesian(kB, p));
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CartesianToGeodetic(kB, cartesian[i++ & (kPoints - 1)]));
    }
}
BENCHMARK(BM_CartesianToGeodetic)->ArgName("height")->Arg(0)->Arg(20000000);

// UTM zone 30 on the International 1924 ellipsoid (ED50 / UTM 30N), over
// Spain: each point's projection one at a time ("chain": the inverse of
// one projection feeds the next, so the time is how long the steps wait
// on each other, as in a run's chain of steps), or independent points
// forward and inverse.
void BM_TransverseMercator(benchmark::State &state) {
    ProjectionParameters p;
    p.Ellipsoid = kA;
    p.Values = {{epsg::kLatitudeOfNaturalOrigin, 0.0},
                {epsg::kLongitudeOfNaturalOrigin, -3 * kDegree},
                {epsg::kScaleFactorAtNaturalOrigin, 0.9996},
                {epsg::kFalseEasting, 500000.0},
                {epsg::kFalseNorthing, 0.0}};
    const std::unique_ptr<Projection> tm = MakeProjection(9807, p);
    std::vector<GeographicPoint> points;
    for (const TGeodeticPoint &q : Points()) {
        // Into 36 to 44 N, 8.5 W to 2.5 E.
        points.push_back(
            {(40 + q.Phi / 320400 * 4) * kDegree, (-3 + q.Lam / 648000 * 5.5) * kDegree});
    }
    std::size_t i = 0;
    switch (state.range(0)) {
    case 0:
        for (auto _ : state) benchmark::DoNotOptimize(tm->Forward(points[i++ & (kPoints - 1)]));
        break;
    case 1: {
        std::vector<GridPoint> grid;
        for (const GeographicPoint &g : points) grid.push_back(tm->Forward(g));
        for (auto _ : state) benchmark::DoNotOptimize(tm->Inverse(grid[i++ & (kPoints - 1)]));
        break;
    }
    default: {
        GeographicPoint g = points[0];
        for (auto _ : state) {
            GridPoint xy = tm->Forward(g);
            xy.Easting += 1e-3;
            g = tm->Inverse(xy);
        }
        benchmark::DoNotOptimize(g);
    }
    }
}
BENCHMARK(BM_TransverseMercator)->ArgName("forward0_inverse1_chain2")->Arg(0)->Arg(1)->Arg(2);

std::string Number(double v) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

// PROJ's definition of each method for the benchmark's datums.
std::string ProjDefinition(ShiftMethod method) {
    const std::string shift =
        " +x=" + Number(kShift.dX) + " +y=" + Number(kShift.dY) + " +z=" + Number(kShift.dZ);
    const std::string a =
        " +a=" + Number(kA.EquatorRadius) + " +rf=" + Number(kA.InverseFlattening);
    const std::string b =
        " +a=" + Number(kB.EquatorRadius) + " +rf=" + Number(kB.InverseFlattening);
    if (method == ShiftMethod::Geocentric) {
        return "+proj=pipeline +step +proj=cart" + a + " +step +proj=helmert" + shift +
               " +step +inv +proj=cart" + b;
    }
    const double da = kB.EquatorRadius - kA.EquatorRadius;
    const double df = 1 / kB.InverseFlattening - 1 / kA.InverseFlattening;
    return std::string("+proj=molodensky") + (method == ShiftMethod::Abridged ? " +abridged" : "") +
           a + " +da=" + Number(da) + " +df=" + Number(df) + " +dx=" + Number(kShift.dX) +
           " +dy=" + Number(kShift.dY) + " +dz=" + Number(kShift.dZ);
}

// PROJ's pipeline for TransformPointHelmert with `h` between the
// benchmark's ellipsoids.
std::string ProjDefinition(const THelmert &h) {
    std::string step = h.HasPivot ? "+proj=molobadekas" : "+proj=helmert";
    step += " +x=" + Number(h.tX) + " +y=" + Number(h.tY) + " +z=" + Number(h.tZ) +
            " +rx=" + Number(h.rX) + " +ry=" + Number(h.rY) + " +rz=" + Number(h.rZ) +
            " +s=" + Number(h.dS);
    if (h.HasPivot) {
        step +=
            " +px=" + Number(h.Pivot.X) + " +py=" + Number(h.Pivot.Y) + " +pz=" + Number(h.Pivot.Z);
    }
    step += h.Convention == RotationConvention::PositionVector ? " +convention=position_vector"
                                                               : " +convention=coordinate_frame";
    return "+proj=pipeline +step +proj=cart +a=" + Number(kA.EquatorRadius) +
           " +rf=" + Number(kA.InverseFlattening) + " +step " + step +
           " +step +inv +proj=cart +a=" + Number(kB.EquatorRadius) +
           " +rf=" + Number(kB.InverseFlattening);
}

// proj_trans of the same operation on the same points; the argument is the
// method (0 standard, 1 abridged, 2 geocentric, 3 the seven-parameter
// transformation, 4 Molodensky-Badekas).
void BM_ProjTrans(benchmark::State &state) {
    const int kind = static_cast<int>(state.range(0));
    const std::string definition = kind == 3   ? ProjDefinition(kSeven)
                                   : kind == 4 ? ProjDefinition(kBadekas)
                                               : ProjDefinition(static_cast<ShiftMethod>(kind));
    PJ_CONTEXT *context = proj_context_create();
    PJ *operation = proj_create(context, definition.c_str());
    if (!operation) {
        state.SkipWithError("proj_create failed");
        proj_context_destroy(context);
        return;
    }
    std::vector<PJ_COORD> coords;
    for (const TGeodeticPoint &p : Points()) {
        coords.push_back(proj_coord(p.Lam * ArcSecToRad, p.Phi * ArcSecToRad, p.Height, 0));
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(proj_trans(operation, PJ_FWD, coords[i++ & (kPoints - 1)]));
    }
    proj_destroy(operation);
    proj_context_destroy(context);
}
BENCHMARK(BM_ProjTrans)->ArgName("method")->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4);

// The German NTv2 grid of Debian's proj-data (one sub-grid, 62 x 84 nodes).
constexpr const char *kBeta2007 = "/usr/share/proj/BETA2007.gsb";

// The grid, or null when it cannot be loaded (the benchmark then says so).
const TShiftGrid *Beta2007() {
    static const std::shared_ptr<const TShiftGrid> grid =
        []() -> std::shared_ptr<const TShiftGrid> {
        try {
            return LoadShiftGrid(kBeta2007);
        } catch (const Exception &) {
            return nullptr;
        }
    }();
    return grid.get();
}

// Random points inside the grid (4096, cycled through).
std::vector<TGeodeticPoint> GridPoints(const TShiftGrid &grid) {
    const TSubGrid &g = grid.SubGrids[0];
    std::mt19937_64 random(9);
    auto uniform = [&](double lo, double hi) {
        return lo + (hi - lo) * (static_cast<double>(random() >> 11) * 0x1p-53);
    };
    std::vector<TGeodeticPoint> points(kPoints);
    for (TGeodeticPoint &p : points) {
        p.Phi = uniform(g.South, g.North);
        p.Lam = uniform(g.West, g.East);
        p.Height = uniform(-100, 4000);
    }
    return points;
}

// The grid shift of a point with BETA2007; the argument is the direction
// (0 forward, 1 reverse).
void BM_GridShift(benchmark::State &state) {
    const TShiftGrid *grid = Beta2007();
    if (!grid) {
        state.SkipWithError("cannot load BETA2007.gsb (install proj-data)");
        return;
    }
    const bool reverse = state.range(0) != 0;
    const std::vector<TGeodeticPoint> points = GridPoints(*grid);
    std::size_t i = 0;
    for (auto _ : state) {
        const TGeodeticPoint &p = points[i++ & (kPoints - 1)];
        benchmark::DoNotOptimize(reverse ? GridShiftReverse(*grid, p) : GridShiftForward(*grid, p));
    }
}
BENCHMARK(BM_GridShift)->ArgName("reverse")->Arg(0)->Arg(1);

// proj_trans with +proj=hgridshift +grids=BETA2007.gsb on the same points;
// the argument is the direction (0 PJ_FWD, 1 PJ_INV).
void BM_ProjGridShift(benchmark::State &state) {
    const TShiftGrid *grid = Beta2007();
    PJ_CONTEXT *context = proj_context_create();
    PJ *operation =
        proj_create(context, (std::string("+proj=hgridshift +grids=") + kBeta2007).c_str());
    if (!grid || !operation) {
        state.SkipWithError("cannot load BETA2007.gsb (install proj-data)");
        proj_destroy(operation);
        proj_context_destroy(context);
        return;
    }
    const PJ_DIRECTION direction = state.range(0) != 0 ? PJ_INV : PJ_FWD;
    std::vector<PJ_COORD> coords;
    for (const TGeodeticPoint &p : GridPoints(*grid)) {
        coords.push_back(proj_coord(p.Lam * ArcSecToRad, p.Phi * ArcSecToRad, p.Height, 0));
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(proj_trans(operation, direction, coords[i++ & (kPoints - 1)]));
    }
    proj_destroy(operation);
    proj_context_destroy(context);
}
BENCHMARK(BM_ProjGridShift)->ArgName("reverse")->Arg(0)->Arg(1);

// The whole command as the window runs it: ten texts in, three texts out.
void BM_Calculate(benchmark::State &state) {
    std::vector<std::string> fields;
    char buffer[64];
    for (const TGeodeticPoint &p : Points()) {
        for (const double v : {p.Phi, p.Lam, p.Height}) {
            std::snprintf(buffer, sizeof buffer, "%.4f", v);
            fields.emplace_back(buffer);
        }
    }
    const DecimalSeparator sep;
    std::size_t i = 0;
    for (auto _ : state) {
        const std::size_t k = 3 * (i++ & (kPoints - 1));
        const CalculateInput in{"6378137",     "298",         "6378388", "297", fields[k],
                                fields[k + 1], fields[k + 2], "-87",     "-98", "-121"};
        benchmark::DoNotOptimize(Calculate(in, sep));
    }
}
BENCHMARK(BM_Calculate);

// One line of kestrano-batch without I/O: split, read three fields, shift,
// write three results.
void BM_BatchLine(benchmark::State &state) {
    const DecimalSeparator sep;
    const ParameterTexts texts{.dX = "-87", .dY = "-98", .dZ = "-121"};
    const RecordRules rules =
        TranslationRules(ReadParameters(texts, sep), {sep, state.range(0) != 0});
    RecordProcessor processor(rules);
    const auto &lines = Lines();
    std::string out, error;
    std::size_t i = 0;
    for (auto _ : state) {
        out.clear();
        benchmark::DoNotOptimize(processor.Process(lines[i++ & (kPoints - 1)], out, error));
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_BatchLine)->ArgName("full")->Arg(0)->Arg(1);

// The point records of a CSV file with a header and the longitude first
// (name,lon,lat,h,code), quoted names every eighth line, as a spreadsheet
// writes them.
const std::vector<std::string> &CsvLines() {
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> out;
        char buffer[128];
        std::size_t n = 0;
        for (const TGeodeticPoint &p : Points()) {
            const char *name = n % 8 == 0 ? "\"P%zu, east\"" : "P%zu";
            char quoted[32];
            std::snprintf(quoted, sizeof quoted, name, n++);
            std::snprintf(buffer, sizeof buffer, "%s,%.4f,%.4f,%.3f,A1", quoted, p.Lam, p.Phi,
                          p.Height);
            out.emplace_back(buffer);
        }
        return out;
    }();
    return lines;
}

// Taking a record apart and putting the results in (no reading, shifting or
// writing of numbers): the blank-separated layout of today (0) and CSV in
// place (1). The results are texts of the usual length.
void BM_PointRecord(benchmark::State &state) {
    PointLayout layout;
    std::vector<std::string> lines;
    if (state.range(0) == 0) {
        for (const std::string &line : Lines()) lines.push_back(line + " P1234  A1");
    } else {
        layout.Syntax = PointSyntax::Csv;
        layout.Columns = {2, 1, 3};
        lines = CsvLines();
    }
    const std::string_view results[] = {"187197.73", "-17995.28", "51.82"};
    PointRecord record;
    std::string out;
    std::size_t i = 0;
    for (auto _ : state) {
        out.clear();
        SplitPointRecord(layout, lines[i++ & (kPoints - 1)], record);
        AssemblePoint(layout, record, results, {}, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PointRecord)->ArgName("csv")->Arg(0)->Arg(1);

// One whole record the way kestrano-batch will run it through the point
// records: split, read three fields, shift, write three results, put them
// in. Blank-separated as today (0, against BM_BatchLine) and the same points
// as CSV with the longitude first, "lon,lat,h" (1).
void BM_PointLine(benchmark::State &state) {
    const DecimalSeparator sep;
    const ParameterTexts texts{.dX = "-87", .dY = "-98", .dZ = "-121"};
    const PointPipeline pipeline(ReadParameters(texts, sep), {sep});
    PointLayout layout;
    std::vector<std::string> lines;
    if (state.range(0) == 0) {
        lines = Lines();
    } else {
        layout.Syntax = PointSyntax::Csv;
        layout.Columns = {1, 0, 2};
        char buffer[96];
        for (const TGeodeticPoint &p : Points()) {
            std::snprintf(buffer, sizeof buffer, "%.4f,%.4f,%.3f", p.Lam, p.Phi, p.Height);
            lines.emplace_back(buffer);
        }
    }
    PointRecord record;
    std::string out, written;
    std::size_t i = 0;
    for (auto _ : state) {
        out.clear();
        written.clear();
        SplitPointRecord(layout, lines[i++ & (kPoints - 1)], record);
        const TGeodeticPoint result = pipeline.Shift(
            pipeline.ReadPoint({record.Latitude(), record.Longitude(), record.Height()}));
        pipeline.AppendLatitude(result.Phi, written);
        const std::size_t lat = written.size();
        pipeline.AppendLongitude(result.Lam, written);
        const std::size_t lon = written.size();
        pipeline.AppendHeight(result.Height, written);
        const std::string_view w = written;
        const std::string_view results[] = {w.substr(0, lat), w.substr(lat, lon - lat),
                                            w.substr(lon)};
        AssemblePoint(layout, record, results, {}, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PointLine)->ArgName("csv")->Arg(0)->Arg(1);

// One record through kestrano-batch's record processor, as the worker
// threads run it: today's "lat lon h name" (0), and the same points as CSV
// with a header's five fields, the name first and the longitude before the
// latitude, quoted names every eighth record (1).
void BM_BatchRecord(benchmark::State &state) {
    const DecimalSeparator sep;
    const ParameterTexts texts{.dX = "-87", .dY = "-98", .dZ = "-121"};
    RecordRules rules = TranslationRules(ReadParameters(texts, sep), {sep});
    std::vector<std::string> lines;
    if (state.range(0) == 0) {
        for (const std::string &line : Lines()) lines.push_back(line + " P1234");
    } else {
        rules.Layout.Syntax = PointSyntax::Csv;
        rules.Layout.Columns = {2, 1, 3};
        rules.Layout.FieldCount = 5;
        rules.Layout.PlainResults = true;  // as kestrano-batch sets it: ',' and number texts
        lines = CsvLines();
    }
    RecordProcessor processor(rules);
    std::string out, error;
    std::size_t i = 0;
    for (auto _ : state) {
        out.clear();
        benchmark::DoNotOptimize(processor.Process(lines[i++ & (kPoints - 1)], out, error));
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_BatchRecord)->ArgName("csv")->Arg(0)->Arg(1);

// The record joiner's look at each line of a CSV file (a quote in every
// eighth line).
void BM_CsvJoin(benchmark::State &state) {
    const auto &lines = CsvLines();
    CsvRecordJoiner joiner{CsvDelimiter()};
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(joiner.Add(lines[i++ & (kPoints - 1)]));
        benchmark::DoNotOptimize(joiner.Record().data());
    }
}
BENCHMARK(BM_CsvJoin);

void BM_StrToFloat(benchmark::State &state) {
    std::vector<std::string> texts;
    char buffer[64];
    for (const TGeodeticPoint &p : Points()) {
        std::snprintf(buffer, sizeof buffer, "%.4f", p.Phi);
        texts.emplace_back(buffer);
    }
    const DecimalSeparator sep;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(StrToFloat(texts[i++ & (kPoints - 1)], sep));
    }
}
BENCHMARK(BM_StrToFloat);

void BM_FormatFloat(benchmark::State &state) {
    const auto &points = Points();
    const DecimalSeparator sep;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatFloat(points[i++ & (kPoints - 1)].Phi, sep));
    }
}
BENCHMARK(BM_FormatFloat);

void BM_FormatShortest(benchmark::State &state) {
    const auto &points = Points();
    const DecimalSeparator sep;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatShortest(points[i++ & (kPoints - 1)].Phi, sep));
    }
}
BENCHMARK(BM_FormatShortest);

void BM_FormatFixed(benchmark::State &state) {
    const auto &points = Points();
    const DecimalSeparator sep;
    const int decimals = static_cast<int>(state.range(0));
    char buffer[FormatFixedMaxSize];
    std::size_t i = 0;
    for (auto _ : state) {
        const double x = points[i++ & (kPoints - 1)].Phi;
        benchmark::DoNotOptimize(FormatFixedTo(buffer, x, decimals, sep));
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BM_FormatFixed)->ArgName("decimals")->Arg(2)->Arg(8);

// The latitudes as DMS texts with four decimals, as the writer gives them.
const std::vector<std::string> &DmsTexts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> out;
        for (const TGeodeticPoint &p : Points())
            out.push_back(FormatDms(p.Phi, 4, AngleAxis::Latitude, DecimalSeparator()));
        return out;
    }();
    return texts;
}

void BM_ReadDms(benchmark::State &state) {
    const auto &texts = DmsTexts();
    const DecimalSeparator sep;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadDms(texts[i++ & (kPoints - 1)], sep, AngleAxis::Latitude));
    }
}
BENCHMARK(BM_ReadDms);

void BM_FormatDms(benchmark::State &state) {
    const auto &points = Points();
    const DecimalSeparator sep;
    char buffer[FormatDmsMaxSize];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            FormatDmsTo(buffer, points[i++ & (kPoints - 1)].Phi, 4, AngleAxis::Latitude, sep));
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BM_FormatDms);

// The --full writers: the fewest decimals of seconds that read back to the
// same double, and the shortest degrees that do, on the same latitudes.
void BM_FormatDmsShortest(benchmark::State &state) {
    const auto &points = Points();
    const DecimalSeparator sep;
    char buffer[FormatDmsShortestMaxSize];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            FormatDmsShortestTo(buffer, points[i++ & (kPoints - 1)].Phi, AngleAxis::Latitude, sep));
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BM_FormatDmsShortest);

void BM_FormatDegreesShortest(benchmark::State &state) {
    const auto &points = Points();
    const DecimalSeparator sep;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatDegreesShortest(points[i++ & (kPoints - 1)].Phi, sep));
    }
}
BENCHMARK(BM_FormatDegreesShortest);

// The work of one batch line once its fields are split: read two angles
// and a height, shift, write three results; arc-seconds (0), decimal
// degrees with 8 decimals (1), or DMS with 4 decimals (2) in and out. The
// ratios to arc-seconds are what the angle options cost.
void BM_AngleLine(benchmark::State &state) {
    const int mode = static_cast<int>(state.range(0));
    const DecimalSeparator sep;
    constexpr auto Lat = AngleAxis::Latitude;
    constexpr auto Lon = AngleAxis::Longitude;
    struct Fields {
        std::string phi, lam, height;
    };
    std::vector<Fields> fields;
    char buffer[64];
    for (const TGeodeticPoint &p : Points()) {
        std::snprintf(buffer, sizeof buffer, "%.3f", p.Height);
        if (mode == 0) {
            char phi[32], lam[32];
            std::snprintf(phi, sizeof phi, "%.4f", p.Phi);
            std::snprintf(lam, sizeof lam, "%.4f", p.Lam);
            fields.push_back({phi, lam, buffer});
        } else if (mode == 1) {
            fields.push_back({FormatDegrees(p.Phi, 8, sep), FormatDegrees(p.Lam, 8, sep), buffer});
        } else {
            fields.push_back(
                {FormatDms(p.Phi, 4, Lat, sep), FormatDms(p.Lam, 4, Lon, sep), buffer});
        }
    }
    char out[3 * FormatDmsMaxSize];
    std::size_t i = 0;
    for (auto _ : state) {
        const Fields &f = fields[i++ & (kPoints - 1)];
        TGeodeticPoint point;
        char *end = out;
        if (mode == 0) {
            point = {StrToFloat(f.phi, sep), StrToFloat(f.lam, sep), StrToFloat(f.height, sep)};
        } else if (mode == 1) {
            point = {ReadDegrees(f.phi, sep), ReadDegrees(f.lam, sep), StrToFloat(f.height, sep)};
        } else {
            point = {ReadDms(f.phi, sep, Lat), ReadDms(f.lam, sep, Lon), StrToFloat(f.height, sep)};
        }
        const TGeodeticPoint result = TransformPoint(kA, kB, kShift, point);
        if (mode == 0) {
            end = FormatFloatTo(end, result.Phi, sep);
            end = FormatFloatTo(end, result.Lam, sep);
            end = FormatFloatTo(end, result.Height, sep);
        } else if (mode == 1) {
            end = FormatDegreesTo(end, result.Phi, 8, sep);
            end = FormatDegreesTo(end, result.Lam, 8, sep);
            end = FormatFixedTo(end, result.Height, 8, sep);
        } else {
            end = FormatDmsTo(end, result.Phi, 4, Lat, sep);
            end = FormatDmsTo(end, result.Lam, 4, Lon, sep);
            end = FormatFixedTo(end, result.Height, 4, sep);
        }
        benchmark::DoNotOptimize(end);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_AngleLine)->ArgName("angles")->Arg(0)->Arg(1)->Arg(2);

}  // namespace

BENCHMARK_MAIN();
