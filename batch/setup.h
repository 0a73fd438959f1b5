#pragma once
// From the run configuration to what the record loop needs: the point
// texts' format, the operation (from the registry or from the command
// line's parameters), and what to warn about.

#include "config.h"
#include "runsetup.h"

// Sets up a shifting run. Returns false after reporting a bad parameter or
// registry code on standard error; `status` is then the exit status.
bool SetUpRun(const RunConfig &config, RunSetup &setup, int &status);
