// The choice of an operation per point: the rule (the most accurate box
// that holds the point, ties to the smaller box, unknown accuracy last),
// boxes across 180 degrees, a point no box holds, a better operation that
// cannot run here; and the box arithmetic it rests on.

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "area.h"
#include "exceptions.h"
#include "selector.h"

namespace {

constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();

// An operation that marks the points it shifts with its own height.
class Marker final : public Operation {
public:
    explicit Marker(double mark) : mark_(mark) {}
    std::unique_ptr<OperationWorker> NewWorker() const override {
        return std::make_unique<StatelessWorker<Marker>>(*this);
    }
    TGeodeticPoint Apply(const TGeodeticPoint &p) const { return {p.Phi, p.Lam, mark_}; }
    TGeodeticPoint ApplyExact(const TGeodeticPoint &p) const { return Apply(p); }

private:
    double mark_;
};

SelectorCandidate Candidate(const std::string &label, AreaOfUse area, double accuracy,
                            bool runs = true) {
    SelectorCandidate c;
    c.Label = label;
    c.Area = area;
    c.Accuracy = accuracy;
    if (runs) c.Op = std::make_shared<Marker>(0.0);
    return c;
}

AreaOfUse Box(double w, double s, double e, double n) { return {"", w, s, e, n, true}; }

// The label of the candidate chosen for (lat, lon) in degrees, or the
// failure's message.
std::string Choice(const SelectorRules &rules, double lat, double lon,
                   std::size_t *passedOver = nullptr) {
    const std::shared_ptr<const Operation> selector = MakeSelector(rules);
    const std::unique_ptr<OperationWorker> worker = selector->NewWorker();
    try {
        worker->Apply({lat * 3600.0, lon * 3600.0, 0.0});
    } catch (const Exception &e) {
        return e.Message();
    }
    if (passedOver) *passedOver = worker->PassedOver();
    return rules.Candidates[worker->Chosen()].Label;
}

TEST(Selector, TheRule) {
    SelectorRules rules;
    rules.Source = "EPSG:4230";
    rules.Target = "EPSG:4326";
    rules.Candidates = {
        Candidate("europe 10 m", Box(-10, 35, 30, 71), 10.0),
        Candidate("spain 1.5 m", Box(-9.4, 35.3, 3.4, 43.8), 1.5),
        Candidate("madrid 1.5 m", Box(-4, 40, -3, 41), 1.5),  // nested, same accuracy
        Candidate("north sea unknown", Box(-5, 50, 10, 62), kUnknown),
        Candidate("fiji 5 m", Box(176.8, -19.3, -179.7, -16.1), 5.0),  // across 180
        Candidate("grid 0.1 m, not here", Box(-2, 40, 0, 42), 0.1, false),
    };
    struct Case {
        double lat, lon;
        std::string chosen;
    };
    // clang-format off
    const Case cases[] = {
        {48.0,   8.0,   "europe 10 m"},        // inside one box only
        {37.0,  -5.0,   "spain 1.5 m"},        // inside two: the more accurate
        {40.4,  -3.7,   "madrid 1.5 m"},       // equal accuracy: the smaller box
        {55.0,   5.0,   "europe 10 m"},        // an unknown accuracy ranks last
        {61.0,  20.0,   "europe 10 m"},
        {-17.8, 178.0,  "fiji 5 m"},           // across 180 degrees, both sides
        {-16.5, -179.9, "fiji 5 m"},
        {-16.5, 180.1,  "fiji 5 m"},           // a longitude beyond 180
        {35.0,  -10.0,  "europe 10 m"},        // edges belong to the box
        {43.8,   3.4,   "spain 1.5 m"},        // a corner, inside a cell of its own
        {43.8000001, 3.0, "europe 10 m"},      // a hair beyond an edge
        {40.0,  -5.0,   "spain 1.5 m"},        // on a cell's edge, the box past it
    };
    // clang-format on
    for (const Case &c : cases) {
        EXPECT_EQ(Choice(rules, c.lat, c.lon), c.chosen) << c.lat << " " << c.lon;
    }

    // A better candidate that cannot run here is passed over, and said so.
    std::size_t passed = kNoCandidate;
    EXPECT_EQ(Choice(rules, 41.0, -1.0, &passed), "spain 1.5 m");
    EXPECT_EQ(rules.Candidates[passed].Label, "grid 0.1 m, not here");
    EXPECT_EQ(Choice(rules, 37.0, -5.0, &passed), "spain 1.5 m");
    EXPECT_EQ(passed, kNoCandidate);

    // No box holds the point: it fails, naming the nearest box.
    EXPECT_EQ(Choice(rules, 0.0, 0.0),
              "no operation from EPSG:4230 to EPSG:4326 covers this point (nearest: europe 10 m, "
              "3892 km away)");  // 35 degrees of latitude
    EXPECT_EQ(Choice(rules, NAN, 0.0),
              "no operation from EPSG:4230 to EPSG:4326 covers this point");
    // Only the one that cannot run holds it.
    SelectorRules only;
    only.Source = "A";
    only.Target = "B";
    only.Candidates = {Candidate("runs", Box(0, 0, 1, 1), 1.0),
                       Candidate("missing", Box(10, 10, 11, 11), 0.1, false)};
    EXPECT_EQ(Choice(only, 10.5, 10.5),
              "no operation from A to B covers this point that runs here (missing would, but "
              "cannot run here; nearest: runs, 1489 km away)");
    // What it lacks is said, --epoch above all: nothing else tells the user.
    only.Candidates[1].CannotRun = "is time-dependent and needs --epoch";
    EXPECT_EQ(Choice(only, 10.5, 10.5),
              "no operation from A to B covers this point that runs here (missing would, but "
              "is time-dependent and needs --epoch; nearest: runs, 1489 km away)");
}

// A world-wide box (a global geoid model) first in the order is chosen for
// every point without a look at the cells, and only for points a cell
// holds; anywhere else in the order, or unable to run, it is one box among
// the others.
TEST(Selector, AWorldWideFirstChoice) {
    const AreaOfUse world = Box(-180, -90, 180, 90);
    const std::string none = "no operation from A to B covers this point";
    struct Case {
        std::vector<SelectorCandidate> candidates;
        double lat, lon;
        std::string chosen;
    };
    const auto two = [&](double worldAccuracy, bool worldRuns) {
        return std::vector<SelectorCandidate>{Candidate("world", world, worldAccuracy, worldRuns),
                                              Candidate("box", Box(0, 0, 10, 10), 1.0)};
    };
    // clang-format off
    const Case cases[] = {
        {two(0.5, true),  5.0,   5.0,    "world"},
        {two(0.5, true),  90.0,  0.0,    "world"},   // the poles, any longitude turn
        {two(0.5, true), -90.0,  179.9,  "world"},
        {two(0.5, true),  0.0,   540.0,  "world"},
        {two(0.5, true),  45.0, -720.0,  "world"},
        {two(0.5, true),  90.000001, 0.0,
         "no operation from A to B covers this point (nearest: world, 1 m away)"},
        {two(0.5, true),  NAN,   0.0,    none},
        {two(0.5, true),  0.0,   INFINITY, none},
        {two(2.0, true),  5.0,   5.0,    "box"},     // less accurate: the box first
        {two(2.0, true), -5.0,   5.0,    "world"},
        {two(0.5, false), 5.0,   5.0,    "box"},     // cannot run: passed over
    };
    // clang-format on
    SelectorRules base;
    base.Source = "A";
    base.Target = "B";
    for (const Case &c : cases) {
        SelectorRules rules = base;
        rules.Candidates = c.candidates;
        EXPECT_EQ(Choice(rules, c.lat, c.lon), c.chosen) << c.lat << " " << c.lon;
    }
}

// Longitudes come counted from the source CRS's prime meridian; the boxes
// count from Greenwich.
TEST(Selector, PrimeMeridianOfTheSource) {
    SelectorRules rules;
    rules.Candidates = {Candidate("east", Box(10, 40, 20, 50), 1.0),
                        Candidate("west", Box(-20, 40, -10, 50), 1.0)};
    rules.SourcePrimeMeridian = -17.0 - 40.0 / 60.0;  // Ferro, in degrees here...
    rules.SourcePrimeMeridian *= 3600.0;              // ...and in arc-seconds
    EXPECT_EQ(Choice(rules, 45.0, 33.0), "east");     // 33 east of Ferro is 15.3 east
    EXPECT_EQ(Choice(rules, 45.0, 2.0), "west");      // 2 east of Ferro is 15.7 west
}

TEST(AreaOfUse, IntersectsAreaAndDistance) {
    const AreaOfUse europe = Box(-10, 35, 30, 71);
    const AreaOfUse fiji = Box(176.8, -19.3, -179.7, -16.1);
    struct Case {
        AreaOfUse a, b;
        bool meet;
    };
    // clang-format off
    const Case cases[] = {
        {europe, Box(20, 60, 40, 80),          true},
        {europe, Box(30, 71, 40, 80),          true},   // a shared corner
        {europe, Box(31, 30, 40, 80),          false},
        {europe, Box(-10, 72, 30, 80),         false},
        {fiji,   Box(179, -18, 179.5, -17),    true},
        {fiji,   Box(-179.8, -20, -170, -17),  true},   // across 180 on the other side
        {fiji,   Box(170, -18, 176, -17),      false},
        {fiji,   Box(-180, -90, 180, 90),      true},
        {europe, AreaOfUse{},                  true},   // an unknown area meets everything
    };
    // clang-format on
    for (const Case &c : cases) {
        EXPECT_EQ(c.a.Intersects(c.b), c.meet) << c.b.West << " " << c.b.South;
        EXPECT_EQ(c.b.Intersects(c.a), c.meet) << c.b.West << " " << c.b.South;
    }
    struct Held {
        AreaOfUse outer, inner;
        bool holds;
    };
    // clang-format off
    const Held held[] = {
        {europe, Box(0, 40, 5, 45),             true},
        {europe, europe,                        true},   // edges included
        {europe, Box(25, 40, 30.5, 45),         false},  // out by the east edge
        {europe, Box(0, 70, 5, 75),             false},  // out by the north edge
        {fiji,   Box(178, -19, -179.8, -17),    true},   // both across 180
        {fiji,   Box(176, -19, 177, -17),       false},
        {Box(-180, -90, 180, 90), Box(175, 0, -175, 5), true},
        {AreaOfUse{}, Box(0, 0, 5, 5),          true},   // an unknown area holds everything
        {europe, AreaOfUse{},                   false},
    };
    // clang-format on
    for (const Held &h : held) {
        EXPECT_EQ(h.outer.Holds(h.inner), h.holds) << h.inner.West << " " << h.inner.South;
    }

    // A degree of latitude is about 111.2 km on the mean sphere.
    EXPECT_NEAR(Box(0, 0, 1, 1).DistanceTo(2.0, 0.5), 111195.0, 1.0);
    EXPECT_EQ(Box(0, 0, 1, 1).DistanceTo(0.5, 0.5), 0.0);
    // Across 180 the nearer edge is the one over the date line.
    EXPECT_NEAR(fiji.DistanceTo(-17.0, -179.0), fiji.DistanceTo(-17.0, -179.7 + 0.7), 1e-6);
    EXPECT_LT(fiji.DistanceTo(-17.0, -179.0), 80000.0);
    // Smaller boxes have smaller areas; a box across 180 is as wide as it is.
    EXPECT_LT(Box(-4, 40, -3, 41).SphericalArea(), Box(-9.4, 35.3, 3.4, 43.8).SphericalArea());
    EXPECT_NEAR(fiji.SphericalArea(), Box(0, -19.3, 3.5, -16.1).SphericalArea(), 1e-15);
}

}  // namespace
