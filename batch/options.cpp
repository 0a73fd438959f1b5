#include "options.h"

#include <string_view>

#include "linereader.h"
#include "msgtext.h"

static_assert(kMaxLineBytes == 4194304, "the usage text below names the line limit");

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
    "  --decimal-separator CHAR  for reading and writing numbers: one printable\n"
    "                       character, not a digit, blank, '#', sign or 'e'/'E'\n"
    "                       (default: the locale's LC_NUMERIC, as printf reads it;\n"
    "                       '.' when the locale is not installed)\n"
    "  --full               write every result as the shortest text that reads\n"
    "                       back exactly, instead of at most two decimals\n"
    "  --help               show this text\n"
    "\n"
    "With no FILE, or when FILE is -, standard input is read. A line longer than\n"
    "4194304 bytes (4 MiB) is a failed point; the rest of it is skipped.\n"
    "Exit status: 0 all points converted, 1 a point or a file failed or the\n"
    "output could not be written (the program stops at the first failed write),\n"
    "2 bad command line or parameter.\n";

ParsedCommandLine ParseCommandLine(const std::vector<std::string> &args) {
    ParsedCommandLine result;
    BatchOptions &o = result.Options;

    // Every option, once: a flag sets its bool, a value option stores the
    // next argument (or the text after "=") in its string.
    struct Option {
        std::string_view name;
        bool *flag;
        std::string *plain;
        std::optional<std::string> *optional;
    };
    const Option options[] = {
        {"--dx", nullptr, nullptr, &o.dX},
        {"--dy", nullptr, nullptr, &o.dY},
        {"--dz", nullptr, nullptr, &o.dZ},
        {"--a-radius", nullptr, &o.ARadius, nullptr},
        {"--a-invf", nullptr, &o.AInvF, nullptr},
        {"--b-radius", nullptr, &o.BRadius, nullptr},
        {"--b-invf", nullptr, &o.BInvF, nullptr},
        {"--decimal-separator", nullptr, nullptr, &o.DecimalSeparator},
        {"--full", &o.Full, nullptr, nullptr},
        {"--help", &o.Help, nullptr, nullptr},
    };
    auto find = [&options](std::string_view name) -> const Option * {
        for (const Option &candidate : options) {
            if (candidate.name == name) return &candidate;
        }
        return nullptr;
    };
    // An argument that is itself one of the options ("--dy", "--dy=0"), or
    // "--": after a value option, it means the value was forgotten, since
    // no number text or separator looks like that.
    auto isOption = [&find](std::string_view arg) {
        return arg == "--" || (arg.starts_with("--") && find(arg.substr(0, arg.find('='))));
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
        const Option *option = find(name);
        if (!option) {
            result.Error = "unknown option " + MessageQuote(name);
            return result;
        }
        if (option->flag) {
            if (eq != std::string::npos) {
                result.Error = "option " + std::string(name) + " takes no value";
                return result;
            }
            *option->flag = true;
            continue;
        }
        std::string value;
        if (eq != std::string::npos) {
            value = arg.substr(eq + 1);
        } else if (i + 1 < args.size() && !isOption(args[i + 1])) {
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

    if (!o.Help) {
        for (const Option &required : {options[0], options[1], options[2]}) {
            if (!required.optional->has_value()) {
                result.Error = "missing option " + std::string(required.name);
                return result;
            }
        }
    }
    return result;
}
