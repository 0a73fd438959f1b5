// Geoid grid files: the checks both formats share, telling them apart, and
// loading one from disk.

#include "geoidgrid.h"

#include <sys/stat.h>

#include <cmath>
#include <new>
#include <string>

#include "geoidinput.h"
#include "numtext.h"

namespace {

// The largest node count: index arithmetic stays in int, as in the NTv2
// reader.
constexpr std::uint64_t kMaxNodes = 2147483647;
// PROJ's smallest spacing (radians).
constexpr double kSmallestRes = 1e-10;

std::string Shown(double v) { return FormatShortest(v, {}); }

bool EndsWithGtx(std::string_view name) {
    return name.ends_with("gtx") || name.ends_with("GTX");
}

}  // namespace

std::uint64_t CheckGeoidGeometry(const TGeoidDegrees &d, std::string_view fileName,
                                 std::string_view where) {
    const auto fail = [&](const std::string &fault) {
        FailGridFile(fileName, std::string(where) + fault);
    };
    if (d.Width < 2 || d.Height < 2)
        fail("the grid has " + std::to_string(d.Height) + " rows and " + std::to_string(d.Width) +
             " columns; at least 2 of each are needed");
    const std::uint64_t nodes =
        static_cast<std::uint64_t>(d.Width) * static_cast<std::uint64_t>(d.Height);
    if (static_cast<std::uint64_t>(d.Width) > kMaxNodes ||
        static_cast<std::uint64_t>(d.Height) > kMaxNodes || nodes > kMaxNodes)
        fail("the grid has more than " + std::to_string(kMaxNodes) + " nodes");
    // The spacing first: a GeoTIFF's origin is computed with it.
    const std::pair<double, const char *> fields[] = {{d.XStep, "the longitude spacing"},
                                                      {d.YStep, "the latitude spacing"},
                                                      {d.West, "the longitude origin"},
                                                      {d.South, "the latitude origin"}};
    for (const auto &[value, name] : fields) {
        if (!std::isfinite(value)) fail(std::string(name) + " is not a finite number");
    }
    for (const auto &[value, name] : {fields[0], fields[1]}) {
        if (!(value > 0)) fail(std::string(name) + " (" + Shown(value) + " degrees) is not positive");
        if (!(value * kGeoidDegToRad > kSmallestRes))
            fail(std::string(name) + " (" + Shown(value) + " degrees) is below 1e-10 radians");
        if (value > 360) fail(std::string(name) + " (" + Shown(value) + " degrees) is above 360 degrees");
    }
    // Half a spacing beyond a pole is a grid of cells read as one of nodes;
    // further is no latitude.
    const double north = d.South + d.YStep * static_cast<double>(d.Height - 1);
    if (d.South < -90 - d.YStep / 2)
        fail("the grid's south edge (" + Shown(d.South) + " degrees) is beyond the pole");
    if (north > 90 + d.YStep / 2)
        fail("the grid's north edge (" + Shown(north) + " degrees) is beyond the pole");
    if (std::fabs(d.West) > 360)
        fail("the longitude origin (" + Shown(d.West) + " degrees) is beyond 360 degrees");
    const double span = d.XStep * static_cast<double>(d.Width - 1);
    if (span > 360 + d.XStep)
        fail("the grid spans " + Shown(span) + " degrees of longitude, more than 360 and a spacing");
    return nodes;
}

void FinishGeoidExtent(TGeoidSubGrid &g, std::string_view fileName, std::string_view where) {
    constexpr double kPi = 3.14159265358979323846;
    // GTiffDataset::nextGrid's test, the same for a .gtx file here.
    if (!(std::fabs(g.West) <= 4 * kPi && std::fabs(g.East) <= 4 * kPi &&
          std::fabs(g.North) <= kPi + 1e-5 && std::fabs(g.South) <= kPi + 1e-5 &&
          g.West < g.East && g.South < g.North && g.ResX > kSmallestRes &&
          g.ResY > kSmallestRes))
        FailGridFile(fileName, std::string(where) + "the georeferencing is inconsistent");
    g.InvResX = 1.0 / g.ResX;
    g.InvResY = 1.0 / g.ResY;
}

void ReserveGeoidValues(TGeoidSubGrid &g, std::uint64_t nodes, std::uint64_t &memoryLeft,
                        std::string_view fileName, std::string_view where) {
    ReserveGridMemory(g.Values, static_cast<std::size_t>(nodes), nodes, nodes * sizeof(float),
                      memoryLeft, fileName, where);
}

bool LooksLikeTiff(std::string_view h) {
    if (h.size() < 4) return false;
    const bool order = (h[0] == 'I' && h[1] == 'I') || (h[0] == 'M' && h[1] == 'M');
    const auto is = [&](std::size_t i, int v) { return static_cast<unsigned char>(h[i]) == v; };
    return order && ((is(2, 0x2A) && is(3, 0)) || (is(3, 0x2A) && is(2, 0)) ||
                     (is(2, 0x2B) && is(3, 0)) || (is(3, 0x2B) && is(2, 0)));
}

namespace {

[[noreturn]] void FailFormat(std::string_view fileName) {
    FailGridFile(fileName,
                 "not a geoid grid file: its name does not end in .gtx and it is not a TIFF file");
}

}  // namespace

TGeoidGrid ReadGeoidGrid(std::string_view bytes, std::string_view fileName,
                         std::uint64_t memoryLimit) {
    if (EndsWithGtx(fileName)) {
        MemorySource source(bytes);
        return ReadGtxFrom(source, fileName, memoryLimit);
    }
    if (!LooksLikeTiff(bytes)) FailFormat(fileName);
    TiffBytes source(bytes);
    return ReadGeoidTiffFrom(source, fileName, memoryLimit);
}

std::shared_ptr<const TGeoidGrid> LoadGeoidGrid(const std::string &path) {
    return LoadGeoidGrid(path, GridMemoryLimit());
}

std::shared_ptr<const TGeoidGrid> LoadGeoidGrid(const std::string &path,
                                                std::uint64_t memoryLimit) {
    struct stat info {};
    const UniqueFile file = OpenRegularFile(path, info);
    const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
    if (EndsWithGtx(path)) {
        FileSource source(file.get(), size, path);
        return std::make_shared<const TGeoidGrid>(ReadGtxFrom(source, path, memoryLimit));
    }
    char head[4] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, file.get());
    if (std::ferror(file.get())) FailGridFile(path, "cannot read");
    if (!LooksLikeTiff(std::string_view(head, got))) FailFormat(path);
    TiffBytes source(file.get(), size);
    return std::make_shared<const TGeoidGrid>(ReadGeoidTiffFrom(source, path, memoryLimit));
}
