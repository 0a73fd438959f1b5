#pragma once
// Internal to the grid file readers: where the bytes come from (memory or an
// open file, read front to back), decoding in either byte order, the checks
// every sub-grid's geometry needs, and the nesting of sub-grids by name.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "gridfileerror.h"
#include "gridshift.h"

struct stat;

// The bytes of a grid file, read once from front to back.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t Size() const = 0;  // of the whole file
    virtual std::uint64_t Remaining() const = 0;
    std::uint64_t Position() const { return Size() - Remaining(); }
    // Copies the next `n` bytes (n <= Remaining()) to `to`.
    // @exception EGridFile when the system cannot read them
    virtual void Take(void *to, std::size_t n) = 0;
};

class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes), size_(bytes.size()) {}
    std::uint64_t Size() const override { return size_; }
    std::uint64_t Remaining() const override { return bytes_.size(); }
    void Take(void *to, std::size_t n) override;

private:
    std::string_view bytes_;
    std::uint64_t size_;
};

// Reads an open regular file of known size; does not close it.
class FileSource : public ByteSource {
public:
    FileSource(std::FILE *file, std::uint64_t size, std::string_view fileName)
        : file_(file), size_(size), remaining_(size), fileName_(fileName) {}
    std::uint64_t Size() const override { return size_; }
    std::uint64_t Remaining() const override { return remaining_; }
    void Take(void *to, std::size_t n) override;

private:
    std::FILE *file_;
    std::uint64_t size_;
    std::uint64_t remaining_;
    std::string_view fileName_;
};

// "grid file '<name>': " + fault; the name escaped and cut like any outside
// text in a message (MessageQuote).
[[noreturn]] void FailGridFile(std::string_view fileName, std::string_view fault);

// "34358329600 bytes (32.0 GiB)": a size for messages, with MiB or GiB
// from 1 MiB on.
std::string ByteCount(std::uint64_t bytes);

// Takes `memory` bytes of `memoryLeft` for a grid of `nodes` nodes: fails
// the file (naming the size, after `where`) when that is more than is left,
// or when the system refuses `storage` the room for `values` elements,
// which are reserved (only the address space: the pages fill as the file
// is read).
template <class T>
void ReserveGridMemory(std::vector<T> &storage, std::size_t values, std::uint64_t nodes,
                       std::uint64_t memory, std::uint64_t &memoryLeft, std::string_view fileName,
                       std::string_view where) {
    const auto tooLarge = [&](const std::string &why) {
        FailGridFile(fileName, std::string(where) + "the grid cannot be held in memory: its " +
                                   std::to_string(nodes) + " nodes need " + ByteCount(memory) +
                                   why);
    };
    if (memory > memoryLeft)
        tooLarge(", more than this process can have (" + ByteCount(memoryLeft) + " left)");
    try {
        storage.reserve(values);
    } catch (const std::bad_alloc &) {
        tooLarge(", which the system refused");
    }
    memoryLeft -= memory;
}

// Eight bytes of a record without the trailing blanks and NULs.
std::string_view TrimmedField(const unsigned char *field);

enum class ByteOrder { Little, Big };
std::int32_t Int32At(const unsigned char *p, ByteOrder order);
float Float32At(const unsigned char *p, ByteOrder order);
double Float64At(const unsigned char *p, ByteOrder order);

// A sub-grid's limits and increments as the file gives them: longitudes
// positive west, in units of `secondsPerUnit` arc-seconds (1 for NTv2,
// 3600 for NTv1's degrees); and the names of the fields, for messages.
struct TFileLimits {
    double SLat, NLat, ELong, WLong, LatInc, LongInc;
};
struct TLimitNames {
    const char *SLat, *NLat, *ELong, *WLong, *LatInc, *LongInc;
};

// Checks the limits (see ntv2.h for what is refused) and sets the
// sub-grid's limits, steps (arc-seconds, positive east), their Radians
// (secondsPerUnit 1: the file's arc-seconds, 3600: its degrees), Rows and
// Columns.
// `where` starts each message ("sub-grid 'X': "). Returns the node count.
// @exception EGridFile for a fault
std::uint64_t SetGeometry(TSubGrid &g, const TFileLimits &limits, const TLimitNames &names,
                          double secondsPerUnit, std::string_view fileName, std::string_view where);

// The node records: NTv2's four float32 (latitude shift, longitude shift,
// two accuracies), NTv1's two float64 (latitude shift, longitude shift);
// 16 bytes either way.
enum class NodeRecord { Float32Quad, Float64Pair };
inline constexpr std::size_t kNodeRecordSize = 16;

// The memory (bytes) a record takes for `nodes` nodes: two doubles each.
inline constexpr std::uint64_t kRecordBytesPerNode = 2 * sizeof(double);

// Reads `nodes` node records into g.Shifts, turning each row from
// east-to-west into west-to-east and the longitude shifts to positive east.
// `nodes` must be Rows * Columns. Before anything is allocated, the records
// must fit in what remains of the file, and their memory (nodes *
// kRecordBytesPerNode) in `memoryLeft` bytes, which is then reduced by it;
// the records are read a block at a time.
// @exception EGridFile for a truncated file (naming both sizes), a record
//            that cannot be held in memory (naming its size), or a shift
//            that is not finite or beyond 360 degrees
void ReadNodes(ByteSource &source, TSubGrid &g, std::uint64_t nodes, NodeRecord record,
               ByteOrder order, std::uint64_t &memoryLeft, std::string_view fileName,
               std::string_view where);

// Sets Parent, Children and the grid's Roots from each sub-grid's PARENT
// name (parents[i] for SubGrids[i]).
// @exception EGridFile for a duplicate name, a missing parent or a cycle
void NestSubGrids(TShiftGrid &grid, const std::vector<std::string> &parents,
                  std::string_view fileName);

// The readers of each format, from the first byte of the file; the record
// may take at most `memoryLimit` bytes.
// @exception EGridFile for every fault listed in ntv2.h
TShiftGrid ReadNtv2From(ByteSource &source, std::string_view fileName, std::uint64_t memoryLimit);
TShiftGrid ReadNtv1From(ByteSource &source, std::string_view fileName, std::uint64_t memoryLimit);

struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

// Opens `path` for reading, refusing anything that is not a regular file
// before a byte is read, without ever waiting for a writer; `info` receives
// the open file's status (its size, for the readers' checks).
// @exception EGridFile with the system's reason or what the file is ("it is
//            a FIFO, not a regular file")
UniqueFile OpenRegularFile(const std::string &path, struct stat &info);

// The last component of a path.
std::string_view BaseName(std::string_view path);
