#include "selector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "exceptions.h"

namespace {

// The order of the choice: candidate indexes, the preferred first.
std::vector<std::size_t> PreferenceOrder(const std::vector<SelectorCandidate> &candidates) {
    std::vector<std::size_t> order(candidates.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    const auto accuracy = [&](std::size_t i) {
        const double a = candidates[i].Accuracy;
        return std::isnan(a) ? std::numeric_limits<double>::infinity() : a;
    };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        if (accuracy(x) != accuracy(y)) return accuracy(x) < accuracy(y);
        return candidates[x].Area.SphericalArea() < candidates[y].Area.SphericalArea();
    });
    return order;
}

// Which candidates can hold a point of each cell of 5 by 5 degrees: those
// whose box meets the cell, in the order of preference. A point's choice
// only looks at its cell's list, a handful where boxes crowd, instead of
// every candidate. A box that holds the whole cell needs no test per point,
// and after the first such one that runs nothing else can be chosen there.
class CellIndex {
public:
    static constexpr double kCell = 5.0;
    static constexpr int kColumns = 72;  // 360 / kCell
    static constexpr int kRows = 36;     // 180 / kCell

    struct Entry {
        std::uint32_t Candidate;
        bool WholeCell;  // its box holds every point the cell is given
    };

    CellIndex(const std::vector<SelectorCandidate> &candidates,
              const std::vector<std::size_t> &order)
        : cells_(static_cast<std::size_t>(kColumns) * kRows) {
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; ++column) {
                const double south = -90.0 + row * kCell;
                const double west = -180.0 + column * kCell;
                const AreaOfUse cell{"", west, south, west + kCell, south + kCell, true};
                // Rounding in At can give a cell a point a hair beyond its
                // edges; a box must hold the cell with this margin to be
                // taken as holding all of it.
                constexpr double kMargin = 1e-9;
                const AreaOfUse widened{"",
                                        west - kMargin,
                                        south - kMargin,
                                        west + kCell + kMargin,
                                        south + kCell + kMargin,
                                        true};
                std::vector<Entry> &list = cells_[Cell(row, column)];
                for (const std::size_t i : order) {
                    const SelectorCandidate &c = candidates[i];
                    if (!c.Area.Intersects(cell)) continue;
                    const bool whole = c.Area.Holds(widened);
                    list.push_back({static_cast<std::uint32_t>(i), whole});
                    if (whole && c.Op) break;
                }
            }
        }
    }

    // The candidates that may hold (lat, lon), degrees, longitude any turn;
    // null for a point no cell holds (NaN, a latitude beyond a pole).
    const std::vector<Entry> *At(double lat, double lon) const {
        if (!(lat >= -90.0 && lat <= 90.0) || !std::isfinite(lon)) return nullptr;
        // fmod is exact, and leaves a value already in [0, 360) as it is.
        double east = lon + 180.0;
        if (!(east >= 0.0 && east < 360.0)) {
            east = std::fmod(east, 360.0);
            if (east < 0.0) east += 360.0;
        }
        const int row = std::min(kRows - 1, static_cast<int>((lat + 90.0) / kCell));
        const int column = std::min(kColumns - 1, static_cast<int>(east / kCell));
        return &cells_[Cell(row, column)];
    }

private:
    static std::size_t Cell(int row, int column) {
        return static_cast<std::size_t>(row) * kColumns + column;
    }
    std::vector<std::vector<Entry>> cells_;
};

// The candidate every point is given when the most preferred one runs and
// its area holds the whole globe (a world-wide geoid model, say): the cells
// need not be looked at. kNoCandidate otherwise.
std::size_t ChosenEverywhere(const std::vector<SelectorCandidate> &candidates,
                             const std::vector<std::size_t> &order) {
    if (order.empty()) return kNoCandidate;
    const SelectorCandidate &first = candidates[order[0]];
    return first.Op && first.Area.HoldsEverything() ? order[0] : kNoCandidate;
}

struct Shared {
    explicit Shared(SelectorRules rules) : Shared(PreferenceOrder(rules.Candidates), rules) {}
    Shared(const std::vector<std::size_t> &order, SelectorRules &rules)
        : Cells(rules.Candidates, order),
          Everywhere(ChosenEverywhere(rules.Candidates, order)),
          Rules(std::move(rules)) {}
    CellIndex Cells;  // built from the rules before they move in
    std::size_t Everywhere;
    SelectorRules Rules;
};

class SelectorWorker final : public OperationWorker {
public:
    explicit SelectorWorker(const Shared &shared) : shared_(shared) {
        for (const SelectorCandidate &c : shared.Rules.Candidates) {
            workers_.push_back(c.Op ? c.Op->NewWorker() : nullptr);
        }
    }

    TGeodeticPoint Apply(const TGeodeticPoint &point) override {
        Choose(point);
        return workers_[chosen_]->Apply(point);
    }
    TGeodeticPoint ApplyExact(const TGeodeticPoint &point) override {
        Choose(point);
        return workers_[chosen_]->ApplyExact(point);
    }
    std::size_t Chosen() const override { return chosen_; }
    std::size_t PassedOver() const override { return passedOver_; }

private:
    void Choose(const TGeodeticPoint &point) {
        const double lat = point.Phi / 3600.0;
        const double lon = (point.Lam + shared_.Rules.SourcePrimeMeridian) / 3600.0;
        passedOver_ = kNoCandidate;
        // The points At would find a cell for (any other fails below).
        if (shared_.Everywhere != kNoCandidate && lat >= -90.0 && lat <= 90.0 &&
            std::isfinite(lon)) {
            chosen_ = shared_.Everywhere;
            return;
        }
        const std::vector<CellIndex::Entry> *list = shared_.Cells.At(lat, lon);
        if (!list) throw Exception(NoneCovers(lat, lon));
        for (const CellIndex::Entry &entry : *list) {
            const std::uint32_t i = entry.Candidate;
            if (!entry.WholeCell && !shared_.Rules.Candidates[i].Area.Contains(lat, lon)) continue;
            if (!workers_[i]) {
                if (passedOver_ == kNoCandidate) passedOver_ = i;
                continue;
            }
            chosen_ = i;
            return;
        }
        throw Exception(NoneCovers(lat, lon));
    }

    // "no operation from EPSG:4230 to EPSG:4326 covers this point (nearest:
    // EPSG:1133, 120 km away)"
    std::string NoneCovers(double lat, double lon) const {
        const SelectorRules &rules = shared_.Rules;
        std::string text =
            "no operation from " + rules.Source + " to " + rules.Target + " covers this point";
        double best = std::numeric_limits<double>::infinity();
        std::size_t nearest = kNoCandidate;
        for (std::size_t i = 0; i < rules.Candidates.size(); ++i) {
            if (!workers_[i]) continue;
            const double d = rules.Candidates[i].Area.DistanceTo(lat, lon);
            if (d < best) {
                best = d;
                nearest = i;
            }
        }
        if (passedOver_ != kNoCandidate) {
            const SelectorCandidate &passed = rules.Candidates[passedOver_];
            text += " that runs here (" + passed.Label + " would, but " +
                    (passed.CannotRun.empty() ? std::string("cannot run here") : passed.CannotRun);
            text += nearest == kNoCandidate ? ")" : "; ";
        } else if (nearest != kNoCandidate) {
            text += " (";
        }
        if (nearest != kNoCandidate && std::isfinite(best)) {
            char distance[40];
            if (best < 1000.0) {
                std::snprintf(distance, sizeof distance, "%.0f m", std::max(best, 1.0));
            } else {
                std::snprintf(distance, sizeof distance, "%.0f km", best / 1000.0);
            }
            text += "nearest: " + rules.Candidates[nearest].Label + ", " + distance + " away)";
        }
        return text;
    }

    const Shared &shared_;
    std::vector<std::unique_ptr<OperationWorker>> workers_;
    std::size_t chosen_ = 0;
    std::size_t passedOver_ = kNoCandidate;
};

class Selector final : public Operation {
public:
    explicit Selector(SelectorRules rules) : shared_(std::move(rules)) {}
    std::unique_ptr<OperationWorker> NewWorker() const override {
        return std::make_unique<SelectorWorker>(shared_);
    }

private:
    Shared shared_;
};

}  // namespace

std::shared_ptr<const Operation> MakeSelector(SelectorRules rules) {
    return std::make_shared<Selector>(std::move(rules));
}
