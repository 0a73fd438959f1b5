#include "infooptions.h"

#include <cstdio>
#include <cstring>

#include "kestrano_version.h"

namespace {

const char *const kHelp =
    "Usage: kestrano [QT-OPTION...]\n"
    "Opens the Kestrano window: shifts a position (latitude and longitude in\n"
    "arc-seconds, height in meters) from reference ellipsoid A to ellipsoid B\n"
    "with the standard three-parameter Molodensky formulas.\n"
    "\n"
    "  --help      show this text and exit\n"
    "  --version   show the version and exit\n"
    "\n"
    "Qt's own options are accepted, for example -platform xcb or -display :1.\n"
    "For files of points, see kestrano-batch. Manual pages: kestrano(1),\n"
    "kestrano-batch(1).\n";

}  // namespace

std::optional<int> AnswerInformationOption(int argc, const char *const *argv) {
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "--") == 0) break;
        const bool help = std::strcmp(arg, "--help") == 0;
        if (!help && std::strcmp(arg, "--version") != 0) continue;
        std::fputs(help ? kHelp : "kestrano " KESTRANO_VERSION "\n", stdout);
        // A closed or full standard output is a failure the caller should see.
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    return std::nullopt;
}
