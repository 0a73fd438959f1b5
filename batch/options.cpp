#include "options.h"

#include <string_view>

const char *const kUsage =
    "Usage: kestrano-batch --dx TEXT --dy TEXT --dz TEXT [OPTION...] [FILE...]\n"
    "Shifts points from ellipsoid A to ellipsoid B with the standard\n"
    "three-parameter Molodensky formulas.\n"
    "\n"
    "Each input line holds latitude and longitude (arc-seconds) and height\n"
    "(meters), separated by blanks or tabs; further fields are copied to the\n"
    "output. Blank lines and lines starting with '#' are written back. Every\n"
    "input line gives exactly one output line; a failed point gives '# ' and\n"
    "the error, which is also reported on standard error.\n"
    "\n"
    "  --dx TEXT, --dy TEXT, --dz TEXT  shift from datum A to datum B (meters)\n"
    "  --a-radius TEXT      equator radius of ellipsoid A (default 6378388)\n"
    "  --a-invf TEXT        inverse flattening of ellipsoid A (default 297)\n"
    "  --b-radius TEXT      equator radius of ellipsoid B (default 6378137)\n"
    "  --b-invf TEXT        inverse flattening of ellipsoid B (default 298)\n"
    "  --decimal-separator CHAR  for reading and writing numbers\n"
    "                       (default: the locale's, LC_NUMERIC)\n"
    "  --full               write every result as the shortest text that reads\n"
    "                       back exactly, instead of at most two decimals\n"
    "  --help               show this text\n"
    "  --version            show the version\n"
    "\n"
    "With no FILE, or when FILE is -, standard input is read.\n"
    "Exit status: 0 all points converted, 1 a point or a file failed,\n"
    "2 bad command line or parameter.\n"
    "See the manual page kestrano-batch(1).\n";

ParsedCommandLine ParseCommandLine(const std::vector<std::string> &args) {
    ParsedCommandLine result;
    BatchOptions &o = result.Options;

    struct ValueOption {
        std::string_view name;
        std::string *plain;
        std::optional<std::string> *optional;
    };
    const ValueOption valueOptions[] = {
        {"--dx", nullptr, &o.dX},
        {"--dy", nullptr, &o.dY},
        {"--dz", nullptr, &o.dZ},
        {"--a-radius", &o.ARadius, nullptr},
        {"--a-invf", &o.AInvF, nullptr},
        {"--b-radius", &o.BRadius, nullptr},
        {"--b-invf", &o.BInvF, nullptr},
        {"--decimal-separator", nullptr, &o.DecimalSeparator},
    };

    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            o.Files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const std::size_t eq = arg.find('=');
        const std::string_view name = std::string_view(arg).substr(0, eq);

        if (name == "--help" || name == "--full" || name == "--version") {
            if (eq != std::string::npos) {
                result.Error = "option " + std::string(name) + " takes no value";
                return result;
            }
            (name == "--help" ? o.Help : name == "--full" ? o.Full : o.Version) = true;
            continue;
        }

        const ValueOption *option = nullptr;
        for (const ValueOption &candidate : valueOptions) {
            if (candidate.name == name) option = &candidate;
        }
        if (!option) {
            result.Error = "unknown option " + std::string(name);
            return result;
        }
        std::string value;
        if (eq != std::string::npos) {
            value = arg.substr(eq + 1);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            result.Error = "option " + std::string(name) + " needs a value";
            return result;
        }
        if (option->plain) {
            *option->plain = std::move(value);
        } else {
            *option->optional = std::move(value);
        }
    }

    if (!o.Help && !o.Version) {
        for (const ValueOption &required : {valueOptions[0], valueOptions[1], valueOptions[2]}) {
            if (!required.optional->has_value()) {
                result.Error = "missing option " + std::string(required.name);
                return result;
            }
        }
    }
    return result;
}
