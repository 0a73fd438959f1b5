#pragma once
// What setting up a run gives the record loop: the record rules with the
// operation, the area to warn about, the texts of the warnings and what
// failed points are tried against. Filled by SetUpRun (setup.h), and for
// --from/--to by SetUpChoice (choose.h).

#include <optional>
#include <string>

#include "operation.h"
#include "output.h"
#include "plausibility.h"
#include "record.h"
#include "registry.h"

struct RunSetup {
    RecordRules Rules;
    AreaOfUse Area;                    // Known == false: no area to warn about
    double AreaLongitudeOffset = 0.0;  // arc-seconds from the input's prime meridian to Greenwich
    WarningTexts Texts;
    ReadingHints Hints;  // what points that fail are tried against
    unsigned Threads = 1;
    // --op of a geoid model: its grid, and whether it runs backwards.
    std::optional<std::string> Geoid;
    bool GeoidInverse = false;
};

// Whether a Molodensky step of the plan moves points sideways at a pole.
bool MolodenskyAtPoles(const OperationPlan &plan, ShiftMethod method);
