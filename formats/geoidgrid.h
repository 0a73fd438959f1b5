#pragma once
// Geoid grid files, read into the record of core/geoid.h: the .gtx format
// and GeoTIFF grids as PROJ reads them (PROJ 9.1.1, src/grids.cpp:
// GTXVerticalShiftGrid, GTiffDataset::nextGrid, GTiffVGridShiftSet::open).
// Which format: a name ending in "gtx" or "GTX" is a .gtx file (PROJ's
// rule), anything else must start like a TIFF file (II or MM, then 42 or
// BigTIFF's 43).
//
// .gtx: a big-endian header of four float64 (latitude and longitude of the
// south-west node, latitude and longitude spacing, degrees) and two int32
// (rows, columns), then rows x columns big-endian float32 values (meters),
// row by row from the south, each row from the west. A longitude origin of
// 180 degrees or more is taken 360 degrees west (PROJ). No data: -88.8888,
// any value beyond 1000 m in magnitude (PROJ), NaN. Bytes after the values
// are ignored.
//
// GeoTIFF: every subfile (IFD) of SubfileType 0 or page is a grid; others
// (reduced images, masks) after the first are skipped. A grid's samples are
// 16- or 32-bit integers (signed or not) or 32- or 64-bit floating point,
// in strips or tiles, either planar configuration, any compression libtiff
// has a codec for (not old-style JPEG), blocks of at most 132,022,272
// bytes. Georeferencing: ModelTransformation without rotation, else
// ModelPixelScale (3 values) and ModelTiepoint (6); GTRasterTypeGeoKey
// PixelIsArea moves the nodes half a pixel in; GTModelTypeGeoKey must be
// geographic (or absent). A negative vertical scale means the first row is
// the southernmost. GDAL metadata: the sample described as geoid_undulation
// or vertical_offset is used (the last one so described; the first sample
// when none is described; an earlier subfile's choice carries over to one
// without descriptions, as in PROJ), per-sample offset and scale are
// applied (value * scale + offset, rounded to float32), grid_name and
// parent_grid_name nest the grids, else nesting is by extent (PROJ's
// insertIntoHierarchy). GDAL_NODATA and NaN (and here also infinity) mark
// nodes without data.
//
// What is refused, each with a message naming the file and the fault
// (EGridFile, of formats/gridfileerror.h); "subfile N: " starts a GeoTIFF subfile's:
// - a file that is not a regular file, cannot be read, or is too short for
//   its header or its values (truncated; the sizes named);
// - fewer than 2 rows or columns, more than 2^31 - 1 nodes;
// - an origin or spacing that is not a finite number, a spacing of 0 or
//   below (or below 1e-10 radians, PROJ's bound) or above 360 degrees;
//   a latitude limit more than half a spacing beyond a pole, a longitude
//   origin beyond 360 degrees, more than 360 degrees and one spacing of
//   longitude;
// - (GeoTIFF) what libtiff cannot read (its message quoted), the first
//   subfile not a grid, a missing SamplesPerPixel, BitsPerSample,
//   PlanarConfig or SampleFormat tag, another sample type, a photometric
//   interpretation other than MinIsBlack, a compression without codec,
//   a GeoKeyDirectory of a wrong size or major version, a projected or
//   other model type, rotation in ModelTransformation, missing or wrong-sized
//   ModelPixelScale or ModelTiepoint, georeferencing PROJ finds
//   inconsistent; samples described in the first subfile but none as
//   geoid_undulation or vertical_offset (a horizontal shift grid, say);
//   a block that decodes to fewer bytes than its pixels need;
// - a grid whose values (4 bytes a node) would take more memory than the
//   limit.
// PROJ differs: it reads a later subfile that fails any of these checks as
// the end of the file, ignoring it and those after it; it takes a NaN node
// of a .gtx file and an infinite GeoTIFF node as data; it accepts a single
// row or column and wider spans.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "geoid.h"
#include "ntv2.h"

// The contents of a file already in memory; `fileName` names it in messages
// and tells a .gtx file by its ending, and its last component becomes
// TGeoidGrid::Name. The values may take at most `memoryLimit` bytes.
// @exception EGridFile for every fault listed above
TGeoidGrid ReadGeoidGrid(std::string_view bytes, std::string_view fileName,
                         std::uint64_t memoryLimit);

// Reads the geoid grid file at `path`, opened as LoadShiftGrid opens a
// grid (a FIFO or a device is refused before a byte is read, and never
// blocks), the values a block at a time: the memory needed is the
// record's, 4 bytes a node. The record is immutable: the pointer can be
// shared between threads.
// @exception EGridFile when the file cannot be opened or read (with the
//            system's reason), is not a regular file, or holds a fault
//            listed above
//
// Memory: a .gtx header's node count is checked against the file's size,
// and an uncompressed GeoTIFF's against the file's size, before anything
// is allocated; every grid's values against GridMemoryLimit() (or
// `memoryLimit`, bytes), all subfiles together.
std::shared_ptr<const TGeoidGrid> LoadGeoidGrid(const std::string &path);
std::shared_ptr<const TGeoidGrid> LoadGeoidGrid(const std::string &path,
                                                std::uint64_t memoryLimit);
