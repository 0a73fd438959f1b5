/*
 * Turns the raw bytes of a grid file into checked sub-grids in memory, and stops at the first
 * fault by throwing EGridFile through FailGridFile. SetGeometry checks a sub-grid's limits, fills
 * in its size and edges and returns the node count, which ReadNodes then needs to pull the records
 * from a ByteSource and store the shifts. NestSubGrids links the sub-grids into trees by name once
 * they are all in the list. Files count longitude positive west and the results count it positive
 * east, so signs and column order are turned round on the way in.
 */
#include "gridinput.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <new>

#include "gridfileerror.h"
#include "msgtext.h"
#include "numtext.h"

namespace {

// The largest node count of a sub-grid: its index arithmetic stays in int.
constexpr std::uint64_t kMaxNodes = 2147483647;
// How far (in increments) the limits may lie from a whole number of
// increments apart: rounding in the files that write them, nothing more.
constexpr double kWholeTolerance = 1e-4;
// The largest shift taken (arc-seconds, a turn): anything larger is no
// datum shift, and a bound keeps every interpolated shift, and so every
// shifted coordinate, finite.
constexpr double kLargestShift = 1296000;
// Node records read and converted at a time (64 KiB).
constexpr std::size_t kBlockNodes = 4096;

// The value is built most significant byte first, so the result doesn't depend on the byte order
// of the machine. Bytes 01 00 00 00 give 1 as Little and 16777216 otherwise.
std::uint32_t Bits32(const unsigned char *p, ByteOrder order) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        const unsigned char byte = order == ByteOrder::Little ? p[3 - i] : p[i];
        v = (v << 8) | byte;
    }
    return v;
}

std::uint64_t Bits64(const unsigned char *p, ByteOrder order) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) {
        const unsigned char byte = order == ByteOrder::Little ? p[7 - i] : p[i];
        v = (v << 8) | byte;
    }
    return v;
}

// Clearing bit 0x20 folds lower case to upper, so "none" and "None" match too. The length must be
// exactly four, so a padded field has to be trimmed first.
bool IsNone(std::string_view name) {
    if (name.size() != 4) return false;
    for (std::size_t i = 0; i < 4; ++i) {
        if ((name[i] & ~0x20) != "NONE"[i]) return false;
    }
    return true;
}

}  // namespace

// The exact count comes first, and from 1 MiB up a rounded size follows: 1572864 gives "1572864
// bytes (1.5 MiB)".
std::string ByteCount(std::uint64_t bytes) {
    std::string text = std::to_string(bytes) + " bytes";
    if (bytes >= (std::uint64_t{1} << 20)) {
        const bool gib = bytes >= (std::uint64_t{1} << 30);
        const double units = static_cast<double>(bytes) / (gib ? 0x1p30 : 0x1p20);
        char shown[32];
        std::snprintf(shown, sizeof shown, " (%.1f %s)", units, gib ? "GiB" : "MiB");
        text += shown;
    }
    return text;
}

// There is no length check here: the caller must know that n bytes are left, as ReadNodes does by
// asking Remaining() first.
void MemorySource::Take(void *to, std::size_t n) {
    std::memcpy(to, bytes_.data(), n);
    bytes_.remove_prefix(n);
}

void FileSource::Take(void *to, std::size_t n) {
    // Cleared so that the message can't report an error left behind by some earlier call.
    errno = 0;
    // A short read is either a device error, which ferror tells, or the end of the file coming
    // sooner than expected. remaining_ goes down only after a full read.
    if (std::fread(to, 1, n, file_) != n) {
        if (std::ferror(file_))
            FailGridFile(fileName_, std::string("cannot read: ") + std::strerror(errno));
        FailGridFile(fileName_, "the file became shorter while it was read");
    }
    remaining_ -= n;
}

// Never returns. Callers rely on that and go on after the call as if the fault were ruled out.
void FailGridFile(std::string_view fileName, std::string_view fault) {
    std::string message = "grid file '";
    message += MessageQuote(fileName);
    message += "': ";
    message += fault;
    throw EGridFile(message);
}

// Reads exactly 8 bytes and returns a view into them, so the buffer must outlive the result.
// Leading blanks stay; a field of nothing but spaces and NULs gives an empty view.
std::string_view TrimmedField(const unsigned char *field) {
    std::string_view s(reinterpret_cast<const char *>(field), 8);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    return s;
}

std::int32_t Int32At(const unsigned char *p, ByteOrder order) {
    return std::bit_cast<std::int32_t>(Bits32(p, order));
}

float Float32At(const unsigned char *p, ByteOrder order) {
    return std::bit_cast<float>(Bits32(p, order));
}

double Float64At(const unsigned char *p, ByteOrder order) {
    return std::bit_cast<double>(Bits64(p, order));
}

// The order of the checks matters: finite values first, then positive increments, then ordered
// limits, so that the divisions and comparisons further down are meaningful. g is written only
// after the limits and increments have passed their checks.
std::uint64_t SetGeometry(TSubGrid &g, const TFileLimits &f, const TLimitNames &n,
                          double secondsPerUnit, std::string_view fileName,
                          std::string_view where) {
    const auto fail = [&](const std::string &fault) {
        FailGridFile(fileName, std::string(where) + fault);
    };
    const auto show = [](const char *name, double v) {
        return std::string(name) + " (" + FormatShortest(v, {}) + ")";
    };
    // The loops below pick entries by index: 0 and 1 are latitudes, 2 and 3 longitudes, 4 and 5
    // increments. Keep this order.
    const std::pair<double, const char *> fields[] = {{f.SLat, n.SLat},     {f.NLat, n.NLat},
                                                      {f.ELong, n.ELong},   {f.WLong, n.WLong},
                                                      {f.LatInc, n.LatInc}, {f.LongInc, n.LongInc}};
    for (const auto &[value, name] : fields) {
        if (!std::isfinite(value)) fail(std::string(name) + " is not a finite number");
    }
    for (const auto &[value, name] : {fields[4], fields[5]}) {
        if (!(value > 0)) fail(show(name, value) + " is not positive");
    }
    if (!(f.SLat < f.NLat)) fail(show(n.SLat, f.SLat) + " is not below " + show(n.NLat, f.NLat));
    if (!(f.ELong < f.WLong))
        fail(show(n.ELong, f.ELong) + " is not below " + show(n.WLong, f.WLong) +
             " (longitudes are positive west)");
    // The bounds are brought into the file's own unit: with 3600 seconds per unit a quarter turn
    // is 90, with 1 it is 324000.
    const double quarterTurn = 324000 / secondsPerUnit, turn = 1296000 / secondsPerUnit;
    for (const auto &[value, name] : {fields[0], fields[1]}) {
        if (std::fabs(value) > quarterTurn) fail(show(name, value) + " is beyond 90 degrees");
    }
    for (const auto &[value, name] : {fields[2], fields[3]}) {
        if (std::fabs(value) > turn) fail(show(name, value) + " is beyond 360 degrees");
    }
    if (f.WLong - f.ELong > turn)
        fail(std::string(n.WLong) + " - " + n.ELong + " is more than 360 degrees");

    const double rowSteps = (f.NLat - f.SLat) / f.LatInc;
    const double columnSteps = (f.WLong - f.ELong) / f.LongInc;
    // Tested in floating point before anything is cast, since casting a double outside the range
    // of int is undefined. The negated comparison also refuses an infinite quotient from a tiny
    // increment.
    if (!((rowSteps + 1) * (columnSteps + 1) < static_cast<double>(kMaxNodes) + 1))
        fail("the limits and increments give more than " + std::to_string(kMaxNodes) + " nodes");
    // Whole steps (at least one) from the low limit to the high one.
    const auto steps = [&](double low, double high, double inc, const char *lowName,
                           const char *highName, const char *incName) {
        const double span = (high - low) / inc;
        const double whole = std::round(span);
        // With limits 0 and 3600 and an increment of 300 the span is 12 steps. A high limit of
        // 3601 gives 12.0033, further off than the tolerance, and is refused. The test for whole <
        // 1 catches limits so close together that they round to no step at all.
        if (whole < 1 || std::fabs(span - whole) > kWholeTolerance)
            fail(std::string(highName) + " - " + lowName + " (" + FormatShortest(high - low, {}) +
                 ") is not a whole number of " + show(incName, inc));
        return static_cast<int>(whole);
    };
    // Nodes sit on both limits, so there is one more than there are steps: 12 steps make 13 rows.
    g.Rows = steps(f.SLat, f.NLat, f.LatInc, n.SLat, n.NLat, n.LatInc) + 1;
    g.Columns = steps(f.ELong, f.WLong, f.LongInc, n.ELong, n.WLong, n.LongInc) + 1;
    const std::uint64_t nodes =
        static_cast<std::uint64_t>(g.Rows) * static_cast<std::uint64_t>(g.Columns);
    // Rounding to whole steps can lift the product slightly above the earlier estimate, so the
    // exact count is tested again.
    if (nodes > kMaxNodes)
        fail("the limits and increments give more than " + std::to_string(kMaxNodes) + " nodes");

    // PROJ's radians of the file's numbers: NTv2's arc-seconds * DEG_TO_RAD
    // / 3600, NTv1's degrees * DEG_TO_RAD (the same expressions, so the same
    // doubles: the edges lie where PROJ has them).
    const auto radians = [&](double v) {
        return secondsPerUnit == 1.0 ? v * kProjDegToRad / 3600.0 : v * kProjDegToRad;
    };
    // Negating a longitude swaps the ends: file limits 10 and 20 (positive west) become an east
    // edge of -10 and a west edge of -20.
    g.Radians = {radians(f.SLat),  radians(f.NLat),   radians(-f.WLong),
                 radians(-f.ELong), radians(f.LatInc), radians(f.LongInc)};
    g.South = f.SLat * secondsPerUnit;
    g.North = f.NLat * secondsPerUnit;
    g.West = -f.WLong * secondsPerUnit;
    g.East = -f.ELong * secondsPerUnit;
    g.LatStep = f.LatInc * secondsPerUnit;
    g.LonStep = f.LongInc * secondsPerUnit;
    return nodes;
}

// Needs g.Columns as set by SetGeometry, and nodes as it returned them. Rows keep the file's
// order; only the columns within a row are reversed.
void ReadNodes(ByteSource &source, TSubGrid &g, std::uint64_t nodes, NodeRecord record,
               ByteOrder order, std::uint64_t &memoryLeft, std::string_view fileName,
               std::string_view where) {
    // nodes <= kMaxNodes (SetGeometry), so neither product overflows.
    const std::uint64_t bytes = nodes * kNodeRecordSize;
    // Comes before any memory is reserved, so a header that declares far too many nodes for a
    // short file costs nothing.
    if (bytes > source.Remaining()) {
        FailGridFile(fileName, std::string(where) + "the header declares " +
                                   std::to_string(nodes) +
                                   " nodes, which need the file to be at least " +
                                   std::to_string(source.Position() + bytes) +
                                   " bytes long; it has " + std::to_string(source.Size()) +
                                   " bytes (truncated file)");
    }
    ReserveGridMemory(g.Shifts, static_cast<std::size_t>(2 * nodes), nodes,
                      nodes * kRecordBytesPerNode, memoryLeft, fileName, where);
    std::vector<unsigned char> block(std::min<std::uint64_t>(nodes, kBlockNodes) * kNodeRecordSize);
    const std::size_t columns = static_cast<std::size_t>(g.Columns);
    std::size_t row = 0, fileColumn = 0;  // the file's columns run from east to west
    for (std::uint64_t done = 0; done < nodes;) {
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::uint64_t>(nodes - done, kBlockNodes));
        source.Take(block.data(), count * kNodeRecordSize);
        // Whole rows are written before they are complete (the file's
        // columns run east to west): the storage grows to cover them.
        const std::size_t rowsCovered = (done + count + columns - 1) / columns;
        // The row count is rounded up because the first node of a row lands in its last column.
        // With 5 columns, a block of 4096 nodes fills 819 rows and starts another, so room is made
        // for 820.
        g.Shifts.resize(std::max(g.Shifts.size(), 2 * rowsCovered * columns));
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned char *p = block.data() + i * kNodeRecordSize;
            const bool quad = record == NodeRecord::Float32Quad;
            const double lat = quad ? Float32At(p, order) : Float64At(p, order);
            // Both record kinds advance by kNodeRecordSize, but the four-float kind has its second
            // shift at byte 4 and the other at byte 8. Only the two shifts are used.
            const double lonWest = quad ? Float32At(p + 4, order) : Float64At(p + 8, order);
            // Must come before the size test, which a NaN would pass because comparing it is
            // always false.
            if (!std::isfinite(lat) || !std::isfinite(lonWest)) {
                FailGridFile(fileName, std::string(where) + "node " + std::to_string(done + i + 1) +
                                           " of " + std::to_string(nodes) +
                                           " has a shift that is not a finite number");
            }
            if (std::fabs(lat) > kLargestShift || std::fabs(lonWest) > kLargestShift) {
                FailGridFile(fileName, std::string(where) + "node " + std::to_string(done + i + 1) +
                                           " of " + std::to_string(nodes) +
                                           " has a shift beyond 360 degrees");
            }
            // Two values per node, latitude shift first. With 5 columns the first record of row 0
            // goes to k = 8 and the fifth to k = 0; the first of row 1 goes to k = 18.
            const std::size_t k = 2 * (row * columns + (columns - 1 - fileColumn));
            g.Shifts[k] = lat;
            // Negated to be positive east, like g.West and g.East.
            g.Shifts[k + 1] = -lonWest;
            if (++fileColumn == columns) {
                fileColumn = 0;
                ++row;
            }
        }
        done += count;
    }
}

// parents[i] belongs to grid.SubGrids[i], and Parent must be negative on entry, since a root's is
// left untouched. All names are collected before any parent is looked up, so a child may stand
// ahead of its parent in the file.
void NestSubGrids(TShiftGrid &grid, const std::vector<std::string> &parents,
                  std::string_view fileName) {
    std::vector<TSubGrid> &subs = grid.SubGrids;
    // The keys are views of the names in subs, so that list must not grow or change its names
    // while the map is in use.
    std::map<std::string_view, int> byName;
    for (std::size_t i = 0; i < subs.size(); ++i) {
        if (!byName.emplace(subs[i].Name, static_cast<int>(i)).second)
            FailGridFile(fileName, "two sub-grids are named " + MessageQuoted(subs[i].Name));
    }
    for (std::size_t i = 0; i < subs.size(); ++i) {
        if (IsNone(parents[i])) continue;
        const auto found = byName.find(parents[i]);
        if (found == byName.end()) {
            FailGridFile(fileName, "sub-grid " + MessageQuoted(subs[i].Name) +
                                       " names the parent " + MessageQuoted(parents[i]) +
                                       ", which is not in the file");
        }
        subs[i].Parent = found->second;
    }
    // Walk up from each sub-grid; meeting a sub-grid of the same walk again
    // is a cycle. 0 not seen, 1 on the current walk, 2 known to reach a root.
    std::vector<char> state(subs.size(), 0);
    std::vector<int> walk;
    for (std::size_t i = 0; i < subs.size(); ++i) {
        int j = static_cast<int>(i);
        // The walk stops at a root (j negative) or at a sub-grid already seen. If A names B and B
        // names A, the walk from A marks both 1 and comes back to A, which is the cycle. Sub-grids
        // marked 2 are not walked again, so the work stays linear.
        while (j >= 0 && state[j] == 0) {
            state[j] = 1;
            walk.push_back(j);
            j = subs[j].Parent;
        }
        if (j >= 0 && state[j] == 1) {
            FailGridFile(fileName, "sub-grid " + MessageQuoted(subs[j].Name) +
                                       " is its own ancestor (the parents form a cycle)");
        }
        // Done before the next walk, so that a 1 can only mean the current one.
        for (const int w : walk) state[w] = 2;
        walk.clear();
    }
    // Runs after the cycle check, so every sub-grid can be reached from some root. Roots and
    // Children hold indices into SubGrids, in ascending order.
    for (std::size_t i = 0; i < subs.size(); ++i) {
        if (subs[i].Parent < 0) {
            grid.Roots.push_back(static_cast<int>(i));
        } else {
            subs[subs[i].Parent].Children.push_back(static_cast<int>(i));
        }
    }
}

// Returns a view into path, so it lives only as long as the path's characters do. Only '/'
// separates; a path without one comes back whole, and one that ends in '/' gives an empty name.
std::string_view BaseName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}
