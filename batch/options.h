#pragma once
// The command line of kestrano-batch.

#include <optional>
#include <string>
#include <vector>

struct BatchOptions {
    // Number texts, read later by the number-text rules. The ellipsoids
    // default to the main window's initial texts; the shift has no default.
    std::optional<std::string> ARadius, AInvF, BRadius, BInvF;
    std::optional<std::string> dX, dY, dZ;
    // Registry codes ("EPSG:1133"), looked up later.
    std::optional<std::string> Operation;
    std::optional<std::string> AEllipsoid, BEllipsoid;
    std::vector<std::string> ListOperations;  // the two CRS codes of --list-ops
    // Words and counts, as given; checked later.
    std::optional<std::string> Method;     // standard | abridged | geocentric
    std::optional<std::string> Angles;     // arcsec | deg | dms
    std::optional<std::string> OutAngles;  // arcsec | deg | dms
    std::optional<std::string> Decimals;   // 0 to 17
    std::optional<std::string> Threads;    // 1 or more
    std::optional<std::string> DecimalSeparator;
    bool Inverse = false;
    bool Compare = false;
    bool Full = false;
    bool Help = false;
    bool Version = false;
    std::vector<std::string> Files;  // empty: standard input; "-" is standard input too
};

struct ParsedCommandLine {
    BatchOptions Options;
    std::string Error;  // empty when the command line is usable
};

// Options may stand anywhere ("--name VALUE" or "--name=VALUE"); an option's
// value is the next argument even when it starts with "-" ("--dx -87"),
// unless that argument is itself one of the options ("--dx --dy 0") or "--":
// then the value is missing. "--" ends the options. Checks the combinations: the shift comes from
// --dx/--dy/--dz or from --op, never both; an ellipsoid from its two numbers
// or from its registry code, never both. --help, --version and --list-ops need no shift.
ParsedCommandLine ParseCommandLine(const std::vector<std::string> &args);

// The text --help prints.
extern const char *const kUsage;
