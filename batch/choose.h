#pragma once
// --from/--to: the operations between two CRSs as candidates, one chosen
// for each point (ops/selector.h), and the filters --area and --op-exclude
// that --list-ops shares.

#include <optional>
#include <string>
#include <vector>

#include "access.h"
#include "config.h"
#include "registry.h"
#include "runsetup.h"

// --area and --op-exclude, the codes in the registry's own spelling.
struct OperationFilter {
    std::optional<AreaOfUse> Area;
    std::vector<std::string> Excluded;  // "EPSG:1134": plain steps, no INVERSE()
};

// The filter of the command line, each excluded code read like --op's.
// @exception RegistryError (its message starting "--op-exclude: ") for a
//            code that names no coordinate operation
OperationFilter FilterFor(const RunConfig &config, RegistryAccess &registry);

// Whether `op` passes the filter: its area meets the box, and it uses none
// of the excluded operations (the code itself, or any step of a chain;
// INVERSE(...) or not).
bool Admitted(const RegistryOperation &op, const OperationFilter &filter);

// How --show-op and messages name an operation: its code, "INVERSE(EPSG):N"
// for one used backwards.
std::string ShowOpLabel(const RegistryOperation &op);

// How the summary and warnings name a candidate: its label, name and
// accuracy, "EPSG:1133 (ED50 to WGS 84 (1), accuracy 10 m)".
std::string CandidateName(const RegistryOperation &op);

// What the run supplies to the registry's operations (--epoch).
OperationRequest RequestFor(const RunConfig &config);

// The two CRSs of --from/--to as the registry defines them, and the
// registry session the choice goes on with.
struct ChoiceEnds {
    std::unique_ptr<RegistryAccess> Registry;
    RegistryCrs From, To;
};

// Opens the registry and reads --from and --to. Returns false after
// reporting why on standard error; `status` is then the exit status.
bool ReadEnds(const RunConfig &config, ChoiceEnds &ends, int &status);

// The point texts of the ends: a projected end's easting and northing are
// numbers in its own unit, in its own axis order.
void FormatForEnds(const ChoiceEnds &ends, PointFormat &format);

// Sets up the choosing operation of --from/--to in `setup` (its rules'
// operation and candidates, the summary texts): the operations between the
// ends' base CRSs, and the projections of projected ends around them.
// Returns false after reporting why on standard error; `status` is then
// the exit status.
bool SetUpChoice(const RunConfig &config, ShiftMethod method, ChoiceEnds &ends, RunSetup &setup,
                 int &status);
