#pragma once
// The command line of kestrano-batch.

#include <optional>
#include <string>
#include <vector>

struct BatchOptions {
    // Number texts, read later by the number-text rules. The ellipsoids
    // default to the main window's initial texts; the shift has no default.
    std::string ARadius = "6378388";
    std::string AInvF = "297";
    std::string BRadius = "6378137";
    std::string BInvF = "298";
    std::optional<std::string> dX, dY, dZ;
    std::optional<std::string> DecimalSeparator;  // as given, checked later
    bool Full = false;
    bool Help = false;
    std::vector<std::string> Files;  // empty: standard input; "-" is standard input too
};

struct ParsedCommandLine {
    BatchOptions Options;
    std::string Error;  // empty when the command line is usable
};

// Options may stand anywhere ("--name VALUE" or "--name=VALUE"); an option's
// value is the next argument even when it starts with "-" ("--dx -87"),
// unless that argument is itself one of the options ("--dx --dy 0") or "--":
// then the value is missing. "--" ends the options. A missing --dx/--dy/--dz
// is an error unless --help was given.
ParsedCommandLine ParseCommandLine(const std::vector<std::string> &args);

// The text --help prints.
extern const char *const kUsage;
