#include "area.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;
constexpr double kEarthRadius = 6371008.8;  // mean radius, meters

// The eastward distance in degrees from `from` to `to`, in [0, 360).
double Eastward(double from, double to) {
    // fmod leaves a distance already in [0, 360) as it is, and most points
    // of a box's run lie within a turn east of its west edge.
    const double direct = to - from;
    if (direct >= 0.0 && direct < 360.0) return direct;
    double d = std::fmod(direct, 360.0);
    if (d < 0.0) d += 360.0;
    return d;
}

// The box's width in degrees: West > East crosses 180°; -180 to 180 is 360.
double Width(const AreaOfUse &a) {
    double width = a.East - a.West;
    if (width < 0.0) width += 360.0;
    return width;
}

// The great-circle distance between two points, degrees in, meters out
// (haversine, good at every distance that matters here).
double GreatCircle(double lat1, double lon1, double lat2, double lon2) {
    const double dLat = (lat2 - lat1) * kDegree;
    const double dLon = (lon2 - lon1) * kDegree;
    const double s = std::sin(dLat / 2.0);
    const double t = std::sin(dLon / 2.0);
    const double h = s * s + std::cos(lat1 * kDegree) * std::cos(lat2 * kDegree) * t * t;
    return 2.0 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

}  // namespace

bool AreaOfUse::Contains(double latitudeDeg, double longitudeDeg) const {
    // NaN and infinities compare false below as well; this makes the rule explicit.
    if (!std::isfinite(latitudeDeg) || !std::isfinite(longitudeDeg)) return false;
    if (!Known) return true;
    if (!(latitudeDeg >= South && latitudeDeg <= North)) return false;
    // Eastward distance from the west edge to the point, in [0, 360), against
    // the box's eastward width. fmod is exact, so a point on an edge stays on it.
    return Eastward(West, longitudeDeg) <= Width(*this);
}

bool AreaOfUse::HoldsEverything() const {
    return !Known || (South <= -90.0 && North >= 90.0 && Width(*this) >= 360.0);
}

bool AreaOfUse::Intersects(const AreaOfUse &other) const {
    if (!Known || !other.Known) return true;
    if (other.North < South || other.South > North) return false;
    // Two arcs of a circle meet when one starts within the other.
    return Eastward(West, other.West) <= Width(*this) || Eastward(other.West, West) <= Width(other);
}

bool AreaOfUse::Holds(const AreaOfUse &inner) const {
    if (!Known) return true;
    if (!inner.Known) return false;
    if (inner.South < South || inner.North > North) return false;
    // The whole circle holds every arc; another arc holds the inner one when
    // that, from its west edge on, ends within it.
    const double width = Width(*this);
    return width >= 360.0 || Eastward(West, inner.West) + Width(inner) <= width;
}

double AreaOfUse::SphericalArea() const {
    if (!Known) return 4.0 * kPi;
    return (std::sin(North * kDegree) - std::sin(South * kDegree)) * Width(*this) * kDegree;
}

double AreaOfUse::DistanceTo(double latitudeDeg, double longitudeDeg) const {
    if (!std::isfinite(latitudeDeg) || !std::isfinite(longitudeDeg)) {
        return std::numeric_limits<double>::infinity();
    }
    if (Contains(latitudeDeg, longitudeDeg)) return 0.0;
    // The nearest meridian of the box: the point's own when it lies within
    // the box's longitudes, else the nearer edge.
    double lon = longitudeDeg;
    if (Eastward(West, longitudeDeg) > Width(*this)) {
        const double pastEast = Eastward(East, longitudeDeg);
        const double beforeWest = Eastward(longitudeDeg, West);
        lon = pastEast <= beforeWest ? East : West;
    }
    // Along that meridian (or edge), the nearest latitude of the box; on a
    // meridian away from the point's, the nearest point can lie nearer the
    // pole than the point's own latitude, so the distance is the least of
    // the clamped latitude and the box's corners.
    const double lat = std::clamp(latitudeDeg, South, North);
    double d = GreatCircle(latitudeDeg, longitudeDeg, lat, lon);
    if (lon != longitudeDeg) {
        d = std::min({d, GreatCircle(latitudeDeg, longitudeDeg, South, lon),
                      GreatCircle(latitudeDeg, longitudeDeg, North, lon)});
    }
    return d;
}
