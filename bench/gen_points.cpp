// Writes N random points twice: for kestrano-batch (latitude and longitude in
// arc-seconds, height in meters) and for PROJ's cct (longitude and latitude
// in degrees, height). Both files hold the same points: coordinates are drawn
// as whole ten-thousandths of an arc-second and whole millimetres, written
// exactly in the first file and as the nearest double in degrees in the second.
//
// Usage: kestrano_gen_points N SEED POINTS_FILE CCT_FILE

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

// A fixed mapping from the generator's raw output (std::uniform_int_distribution
// is not the same on every library).
std::int64_t Draw(std::mt19937_64 &random, std::int64_t lo, std::int64_t hi) {
    const auto span = static_cast<std::uint64_t>(hi - lo) + 1;
    return lo + static_cast<std::int64_t>(random() % span);
}

// value / 10^decimals written exactly, e.g. (-12345, 4) -> "-1.2345".
void PutFixed(std::FILE *out, std::int64_t value, int decimals) {
    std::int64_t scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    const char *sign = value < 0 ? "-" : "";
    const std::uint64_t magnitude = value < 0 ? -static_cast<std::uint64_t>(value) : value;
    std::fprintf(out, "%s%" PRIu64 ".%0*" PRIu64, sign, magnitude / scale, decimals,
                 magnitude % scale);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 5) {
        std::fputs("usage: kestrano_gen_points N SEED POINTS_FILE CCT_FILE\n", stderr);
        return 2;
    }
    const long long count = std::atoll(argv[1]);
    std::mt19937_64 random(std::strtoull(argv[2], nullptr, 10));
    std::FILE *points = std::fopen(argv[3], "w");
    std::FILE *cct = std::fopen(argv[4], "w");
    if (!points || !cct) {
        std::perror("kestrano_gen_points");
        return 1;
    }
    constexpr std::int64_t kTenThousandthsPerDegree = 3600 * 10000;
    for (long long i = 0; i < count; ++i) {
        // Latitude within +-89 degrees, longitude within +-180, height -100..4000 m.
        const std::int64_t lat =
            Draw(random, -89 * kTenThousandthsPerDegree, 89 * kTenThousandthsPerDegree);
        const std::int64_t lon =
            Draw(random, -180 * kTenThousandthsPerDegree, 180 * kTenThousandthsPerDegree);
        const std::int64_t mm = Draw(random, -100000, 4000000);
        PutFixed(points, lat, 4);
        std::fputc(' ', points);
        PutFixed(points, lon, 4);
        std::fputc(' ', points);
        PutFixed(points, mm, 3);
        std::fputc('\n', points);

        std::fprintf(cct, "%.17g %.17g ", static_cast<double>(lon) / kTenThousandthsPerDegree,
                     static_cast<double>(lat) / kTenThousandthsPerDegree);
        PutFixed(cct, mm, 3);
        std::fputc('\n', cct);
    }
    if (std::fclose(points) != 0 || std::fclose(cct) != 0) {
        std::perror("kestrano_gen_points");
        return 1;
    }
    return 0;
}
