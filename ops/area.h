#pragma once
// The bounding box of an operation's area of use, as the registry gives it:
// what a point is checked against and how an operation is chosen for it.

#include <string>

// The bounding box of an object's area of use, in degrees.
struct AreaOfUse {
    std::string Name;    // the registry's description of the area
    double West = 0.0;   // longitudes -180..180; West > East when the box crosses 180°
    double South = 0.0;  // latitudes -90..90, South <= North
    double East = 0.0;
    double North = 0.0;
    bool Known = false;  // false: the registry gives no box (the numbers are then meaningless)

    // Whether a point lies in the box, edges included. The longitude is taken
    // modulo 360, so -190° and 170° are the same meridian. A NaN or infinite
    // coordinate is never inside. An unknown area (Known == false) contains
    // every finite point: there is nothing to warn against.
    bool Contains(double latitudeDeg, double longitudeDeg) const;

    // Whether the box and `other` share at least a point (edges included).
    // An unknown area intersects everything.
    bool Intersects(const AreaOfUse &other) const;

    // Whether every point of `inner` lies in the box (edges included; inner's
    // width below 360°). An unknown area holds everything; an unknown inner
    // is held by an unknown area only.
    bool Holds(const AreaOfUse &inner) const;

    // Whether the box holds every point of the globe (an unknown area does).
    bool HoldsEverything() const;

    // The box's area on the unit sphere (steradians): (sin N - sin S) times
    // the width in radians; 4 pi for an unknown area, which ranks it as the
    // largest.
    double SphericalArea() const;

    // The distance in meters from a point to the nearest point of the box,
    // on a sphere of the earth's mean radius (6371008.8 m): 0 inside.
    // Infinite for a NaN or infinite coordinate.
    double DistanceTo(double latitudeDeg, double longitudeDeg) const;
};
