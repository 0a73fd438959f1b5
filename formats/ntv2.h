#pragma once
// Grid shift files: NTv2 (.gsb, EPSG method 9615) and NTv1 (.dat, EPSG
// method 9614), read into the grid record of core/gridshift.h.
//
// NTv2: an overview header of 11 records of 16 bytes (NUM_OREC = 11,
// NUM_SREC, NUM_FILE = the number of sub-grids, GS_TYPE, ...), then per
// sub-grid a header of 11 records (SUB_NAME, PARENT, CREATED, UPDATED,
// S_LAT, N_LAT, E_LONG, W_LONG, LAT_INC, LONG_INC, GS_COUNT) and GS_COUNT
// node records of four float32 (latitude shift, longitude shift and their
// accuracies; the accuracies are not used). Either byte order: NUM_OREC
// tells which. Limits and shifts in arc-seconds, longitudes positive west;
// nodes row by row from the south, each row from EAST to west.
// NTv1: one header of 12 records (HEADER = 12, then S LAT, N LAT, E LONG,
// W LONG, N GRID, W GRID in degrees, TYPE, FROM, TO, ...), big-endian, then
// one record per node of two float64 (latitude and longitude shifts,
// arc-seconds, positive west), in the same order.
//
// What is refused, each with a message naming the file and the fault
// (EGridFile, gridfileerror.h):
// - a file shorter than its headers or its node records (truncated);
// - NUM_OREC other than 11 (in both byte orders), NTv1's count other than
//   12; GS_TYPE (NTv1: TYPE) other than SECONDS; NUM_FILE below 1; a
//   sub-grid header that does not start with SUB_NAME;
// - limits or increments that are not finite, increments of 0 or below,
//   limits in the wrong order, latitudes beyond 90 degrees, longitudes
//   beyond 360 degrees or spans wider than 360 degrees; limits that are not
//   a whole number of increments apart (1e-4 of an increment is allowed
//   for rounding); more than 2^31 - 1 nodes; GS_COUNT other than the node
//   count the limits and increments give;
// - a shift that is NaN or infinite (the whole file is refused: a grid
//   with holes would fail points without saying why), or larger than 360
//   degrees (no datum shift is; the bound keeps every result finite);
// - two sub-grids of one name; a PARENT that is not "NONE" (any case) and
//   names no sub-grid of the file; parents that form a cycle;
// - (LoadShiftGrid) a grid whose record (16 bytes a node) would take more
//   memory than the process can have.
// Accepted as PROJ accepts them: siblings that overlap (a point in the
// overlap takes the first in file order, as in PROJ), children that reach
// outside their parent (the part outside is never used), a parent written
// after its child, any bytes after the last sub-grid (the END record).
// PROJ differs: it takes a missing or later parent as "NONE", accepts a
// GS_COUNT of up to a row more than the nodes (skipping the extra records),
// and rounds limits to whole increments.
//
// The record keeps the shifts as doubles (16 bytes a node, the size of an
// NTv2 file's node records), converted once: longitudes to positive east,
// rows from west to east.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "gridfileerror.h"
#include "gridshift.h"

// The contents of a file, already in memory; `fileName` names it in
// messages, and its last path component becomes TShiftGrid::Name.
// @exception EGridFile for every fault listed above
TShiftGrid ReadNtv2(std::string_view bytes, std::string_view fileName);
TShiftGrid ReadNtv1(std::string_view bytes, std::string_view fileName);
// Either format, told by the first bytes ("NUM_OREC" or "HEADER").
TShiftGrid ReadShiftGrid(std::string_view bytes, std::string_view fileName);

// Reads the grid file at `path` (NTv2 or NTv1, told by its first bytes)
// straight into the record, a block of nodes at a time: the memory needed
// is the record's, 16 bytes a node, about the file's size. The
// file must be a regular file: anything else (a FIFO, a device, a folder)
// is refused before a byte is read, and opening it never waits for a
// writer. The record is immutable, so the pointer can be shared between
// threads.
// @exception EGridFile when the file cannot be opened or read (with the
//            system's reason), is not a regular file ("it is a FIFO, not a
//            regular file") or holds a fault listed above
//
// Memory: the header's node counts are checked against the file's size
// before anything is allocated (a shorter file is truncated: refused,
// naming both sizes), and the record's size against GridMemoryLimit() (a
// sparse file can be as long as its header claims and still too large:
// refused, naming the file and the size it needs).
std::shared_ptr<const TShiftGrid> LoadShiftGrid(const std::string &path);
// The same with the most memory (bytes) the record may take.
std::shared_ptr<const TShiftGrid> LoadShiftGrid(const std::string &path,
                                                std::uint64_t memoryLimit);

// The most memory a grid record may take here (bytes): the machine's
// physical memory, or the process's address-space or data limit (ulimit -v,
// -d) when lower. A record beyond it could not be held, or only by
// swapping; an allocation the system refuses below it is reported alike.
std::uint64_t GridMemoryLimit();

// What the file at `path` holds, judged by its first bytes, opened as
// LoadShiftGrid opens it (so a FIFO or a device never blocks the caller).
enum class GridFileProbe {
    NtvGrid,         // starts with NUM_OREC or HEADER
    OtherFormat,     // a regular file that does not (a GeoTIFF, say), or shorter than 8 bytes
    NotRegularFile,  // a FIFO, a device, a socket, a folder: LoadShiftGrid refuses it
    CannotOpen,      // missing, or not readable
};
GridFileProbe ProbeGridFile(const std::string &path);

// A grid file installed under `name` in other letter case: the file in the
// first of `folders` (in their order) whose name equals `name` when ASCII
// letters are compared without case (the first in byte order when a folder
// has several); empty when none has one. For grids the registry names one
// way and a distribution installs another (CHENyx06a.gsb as CHENYX06a.gsb).
std::string FindGridIgnoringCase(const std::vector<std::string> &folders,
                                 const std::string &name);

// Loads each grid file once: the first Load of a file reads it, later ones
// (by any path leading to the same file) return the same record.
// Thread-safe; a failed load is not remembered.
class TShiftGridCache {
public:
    // @exception EGridFile as LoadShiftGrid
    std::shared_ptr<const TShiftGrid> Load(const std::string &path);

private:
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const TShiftGrid>> grids_;
};
