#pragma once
// Internal to the registry: CRSs as the batch program uses them (their
// horizontal part, projection, axes and units, and the geoid models of a
// vertical part), read through a session.

#include <string>
#include <string_view>

#include "registry.h"
#include "session.h"

// The CRS registered as `text` (Registry::Crs).
RegistryCrs ReadCrs(Session &s, std::string_view text);
// `op`, a geoid model (one grid of geoid heights from a geographic 3D CRS
// to a vertical one), as `geoid` describes it: IsGeoid, its grid's path,
// or the grid it misses (Runs, MissingGrid, Refusal).
void DescribeGeoid(Session &s, const PJ *op, RegistryOperation &geoid);
// A geographic or projected CRS `crs` whose code is `id`, without a
// vertical part.
RegistryCrs ReadHorizontal(Session &s, const PJ *crs, const std::string &id);
