#include "config.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <span>
#include <string_view>

#include "angletext.h"
#include "linereader.h"
#include "msgtext.h"
#include "pointfiles.h"

static_assert(kMaxLineBytes == 4194304, "the usage text below names the line limit");

const char *const kUsageHint =
    "Usage: kestrano-batch (--dx TEXT --dy TEXT --dz TEXT | --op CODE | --grid FILE |\n"
    "                       --geoid FILE | --from CRS --to CRS) [OPTION...] [FILE...]\n"
    "Try 'kestrano-batch --help' for more information.\n";

namespace {

using Values = std::span<const std::string>;
// Checks an option's value(s) into the configuration; the message of a bad
// value, or an empty string.
using Setter = std::string (*)(RunConfig &, Values);

enum class Group { Shift, Ellipsoids, Computation, Texts, PointFiles, Information };

struct OptionRow {
    std::string_view Name;
    std::string_view Value;  // what --help calls its value; empty for a flag
    int Count;               // values taken: 0, 1 or 2
    Group Section;
    // The entry in --help: the synopsis (empty: the name and value) and the
    // text beside it, one line per "\n". A row without text is described
    // by the row before it.
    std::string_view Synopsis;
    std::string_view Help;
    Setter Set;
    // Whether the option may be given again, each time adding to a list;
    // any other option that takes a value is given once, since keeping one
    // of two values without a word would hide a typing slip.
    bool Repeats = false;
};

template <std::optional<std::string> RunConfig::*Field>
std::string SetText(RunConfig &c, Values v) {
    c.*Field = v[0];
    return {};
}

template <bool RunConfig::*Field>
std::string SetFlag(RunConfig &c, Values) {
    c.*Field = true;
    return {};
}

std::optional<int> ParseCount(std::string_view text, int lo, int hi) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < lo || value > hi) {
        return std::nullopt;
    }
    return value;
}

std::optional<AngleUnit> ParseAngleUnit(std::string_view text) {
    if (text == "arcsec") return AngleUnit::ArcSeconds;
    if (text == "deg") return AngleUnit::Degrees;
    if (text == "dms") return AngleUnit::Dms;
    return std::nullopt;
}

std::string SetMethod(RunConfig &c, Values v) {
    if (v[0] == "standard") {
        c.Method = ShiftMethod::Standard;
    } else if (v[0] == "abridged") {
        c.Method = ShiftMethod::Abridged;
    } else if (v[0] == "geocentric") {
        c.Method = ShiftMethod::Geocentric;
    } else {
        return "bad method '" + MessageQuote(v[0]) + "' (standard, abridged or geocentric)";
    }
    return {};
}

std::string SetAngles(RunConfig &c, Values v) {
    c.Angles = ParseAngleUnit(v[0]);
    if (!c.Angles)
        return "bad angle unit '" + MessageQuote(v[0]) + "' for --angles (arcsec, deg or dms)";
    return {};
}

std::string SetOutAngles(RunConfig &c, Values v) {
    c.OutAngles = ParseAngleUnit(v[0]);
    if (!c.OutAngles) {
        return "bad angle unit '" + MessageQuote(v[0]) + "' for --out-angles (arcsec, deg or dms)";
    }
    return {};
}

std::string SetDecimals(RunConfig &c, Values v) {
    c.Decimals = ParseCount(v[0], 0, 17);
    if (!c.Decimals) {
        return "bad number of decimals '" + MessageQuote(v[0]) + "' (a whole number from 0 to 17)";
    }
    return {};
}

std::string SetThreads(RunConfig &c, Values v) {
    const std::optional<int> n = ParseCount(v[0], 1, 1024);
    if (!n) {
        return "bad number of threads '" + MessageQuote(v[0]) + "' (a whole number from 1 to 1024)";
    }
    c.Threads = static_cast<unsigned>(*n);
    return {};
}

std::string SetEpoch(RunConfig &c, Values v) {
    // A year is no number text of the user's locale: digits and one '.'.
    double year = 0.0;
    const std::string &text = v[0];
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), year, std::chars_format::fixed);
    if (ec != std::errc() || end != text.data() + text.size() || !(year >= 0.0) ||
        !(year <= 10000.0)) {
        return "bad epoch '" + MessageQuote(text) +
               "' (a decimal year such as 2024.5, with '.' as separator)";
    }
    c.Epoch = year;
    return {};
}

std::string SetSeparator(RunConfig &c, Values v) {
    const SeparatorCheck chosen = DecimalSeparator::Check(v[0]);
    if (!chosen.Ok()) {
        return "bad decimal separator '" + MessageQuote(v[0]) +
               "': " + SeparatorFaultReason(chosen.fault);
    }
    c.Separator = chosen.sep;
    c.SeparatorText = v[0];
    return {};
}

std::string SetConvention(RunConfig &c, Values v) {
    if (v[0] == "position-vector") {
        c.Convention = RotationConvention::PositionVector;
    } else if (v[0] == "coordinate-frame") {
        c.Convention = RotationConvention::CoordinateFrame;
    } else {
        return "bad convention '" + MessageQuote(v[0]) + "' (position-vector or coordinate-frame)";
    }
    return {};
}

// "W,S,E,N" in degrees, '.' as separator: a box like the registry's.
std::string SetArea(RunConfig &c, Values v) {
    const std::string &text = v[0];
    double edge[4];
    std::size_t start = 0;
    bool ok = true;
    for (int i = 0; i < 4 && ok; ++i) {
        const std::size_t comma = text.find(',', start);
        const std::size_t end = i < 3 ? comma : text.size();
        if (end == std::string::npos || (i == 3 && comma != std::string::npos)) {
            ok = false;
            break;
        }
        const char *first = text.data() + start;
        const char *last = text.data() + end;
        if (first != last && *first == '+') ++first;
        const auto [ptr, ec] = std::from_chars(first, last, edge[i], std::chars_format::fixed);
        ok = first != last && ec == std::errc() && ptr == last && std::isfinite(edge[i]);
        start = end + 1;
    }
    if (ok) {
        ok = edge[0] >= -180.0 && edge[0] <= 180.0 && edge[2] >= -180.0 && edge[2] <= 180.0 &&
             edge[1] >= -90.0 && edge[3] <= 90.0 && edge[1] <= edge[3];
    }
    if (!ok) {
        return "bad area '" + MessageQuote(text) +
               "' (WEST,SOUTH,EAST,NORTH in degrees with '.', e.g. --area -10,35,5,44; "
               "WEST > EAST crosses 180 degrees)";
    }
    c.Area = AreaOfUse{"--area", edge[0], edge[1], edge[2], edge[3], true};
    return {};
}

std::string SetExcluded(RunConfig &c, Values v) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = v[0].find(',', start);
        const std::string code = v[0].substr(start, comma - start);
        if (code.empty() || code.find(':') == std::string::npos) {
            return "bad operation code '" + MessageQuote(code) + "' in --op-exclude '" +
                   MessageQuote(v[0]) + "' (AUTHORITY:CODE, e.g. EPSG:1133)";
        }
        c.Excluded.push_back(code);
        if (comma == std::string::npos) return {};
        start = comma + 1;
    }
}

std::string SetListOps(RunConfig &c, Values v) {
    if (c.Action == RunAction::Shift) c.Action = RunAction::ListOperations;
    c.ListSource = v[0];
    c.ListTarget = v[1];
    return {};
}

// --help wins over --version, and both over the rest.
std::string SetHelp(RunConfig &c, Values) {
    c.Action = RunAction::Help;
    return {};
}

std::string SetVersion(RunConfig &c, Values) {
    if (c.Action != RunAction::Help) c.Action = RunAction::Version;
    return {};
}

// clang-format off
const OptionRow kOptions[] = {
    {"--dx", "TEXT", 1, Group::Shift, "--dx TEXT, --dy TEXT, --dz TEXT",
     "geocentric shift from datum A to datum B (meters)\n"
     "e.g. --dx -87 --dy -98 --dz -121", SetText<&RunConfig::dX>},
    {"--dy", "TEXT", 1, Group::Shift, "", "", SetText<&RunConfig::dY>},
    {"--dz", "TEXT", 1, Group::Shift, "", "", SetText<&RunConfig::dZ>},
    {"--rx", "TEXT", 1, Group::Shift, "--rx TEXT, --ry TEXT, --rz TEXT",
     "rotations about the X, Y and Z axes (arc-seconds) of a\n"
     "seven-parameter transformation; needs --convention,\n"
     "e.g. --rx 0.893 --ry 0.921 --rz -0.917", SetText<&RunConfig::rX>},
    {"--ry", "TEXT", 1, Group::Shift, "", "", SetText<&RunConfig::rY>},
    {"--rz", "TEXT", 1, Group::Shift, "", "", SetText<&RunConfig::rZ>},
    {"--ds", "TEXT", 1, Group::Shift, "",
     "scale difference (parts per million), e.g. --ds -3.52", SetText<&RunConfig::dS>},
    {"--convention", "NAME", 1, Group::Shift, "",
     "sense of the rotations: position-vector (EPSG 9606)\n"
     "or coordinate-frame (EPSG 9607); no default,\n"
     "e.g. --convention position-vector", SetConvention},
    {"--px", "TEXT", 1, Group::Shift, "--px TEXT, --py TEXT, --pz TEXT",
     "the pivot (meters, geocentric) of a Molodensky-Badekas\n"
     "transformation, e.g. --px 2464351.59 --py -5783466.61\n"
     "--pz 974809.81", SetText<&RunConfig::pX>},
    {"--py", "TEXT", 1, Group::Shift, "", "", SetText<&RunConfig::pY>},
    {"--pz", "TEXT", 1, Group::Shift, "", "", SetText<&RunConfig::pZ>},
    {"--grid", "FILE", 1, Group::Shift, "",
     "shift by an NTv2 (or NTv1) grid file instead,\n"
     "e.g. --grid /usr/share/proj/BETA2007.gsb", SetText<&RunConfig::Grid>},
    {"--geoid", "FILE", 1, Group::Shift, "",
     "convert ellipsoidal heights to heights above the geoid\n"
     "of a .gtx or GeoTIFF grid file (--inverse: back);\n"
     "latitude and longitude unchanged,\n"
     "e.g. --geoid /usr/share/proj/egm96_15.gtx", SetText<&RunConfig::Geoid>},
    {"--op", "CODE", 1, Group::Shift, "",
     "a transformation of the registry between two\n"
     "geographic CRSs, e.g. --op EPSG:1133, or a chain of\n"
     "them, e.g. --op EPSG:1588+EPSG:1149; not with\n"
     "--dx/--dy/--dz or an ellipsoid option", SetText<&RunConfig::Operation>},
    {"--from", "CRS", 1, Group::Shift, "--from CRS --to CRS",
     "for each point, the most accurate operation between\n"
     "two CRSs, geographic or projected (UTM, national grids:\n"
     "eastings and northings in the CRS's own axis order and\n"
     "unit), whose area of use contains it (ties: the smaller\n"
     "area, then EPSG's, then the lower code), e.g. --from\n"
     "EPSG:23030 --to EPSG:25830; a point none covers fails", SetText<&RunConfig::From>},
    {"--to", "CRS", 1, Group::Shift, "", "", SetText<&RunConfig::To>},
    {"--show-op", "", 0, Group::Shift, "",
     "one more field: the operation used (INVERSE(EPSG):N\n"
     "backwards, steps joined by +); a count per operation\n"
     "at the end, e.g. --from EPSG:4230 --to EPSG:4326\n"
     "--show-op", SetFlag<&RunConfig::ShowOp>},
    {"--area", "W,S,E,N", 1, Group::Shift, "",
     "with --from/--to or --list-ops: only operations whose\n"
     "area meets this box (degrees), e.g. --area -10,35,5,44", SetArea},
    {"--op-exclude", "CODE[,CODE...]", 1, Group::Shift, "",
     "with --from/--to or --list-ops: leave out operations\n"
     "that use these, e.g. --op-exclude EPSG:1133,EPSG:1134;\n"
     "may be given again: the codes add up", SetExcluded, true},
    {"--list-ops", "SOURCE-CRS TARGET-CRS", 2, Group::Shift, "",
     "list every operation between two CRSs (a projected\n"
     "CRS's are its base CRS's) and exit: code, name,\n"
     "registered direction, method, accuracy (m), area and\n"
     "its box (W S E N), current, deprecated or superseded by\n"
     "CODE, how it runs here (native, proj, missing grid NAME,\n"
     "needs --epoch, null operation), --inverse where it runs\n"
     "backwards, its parameters; tab-separated,\n"
     "e.g. --list-ops EPSG:4230 EPSG:4326", SetListOps},
    {"--a-radius", "TEXT", 1, Group::Ellipsoids, "",
     "equator radius of ellipsoid A, e.g. --a-radius 6378388", SetText<&RunConfig::ARadius>},
    {"--a-invf", "TEXT", 1, Group::Ellipsoids, "",
     "inverse flattening of ellipsoid A, e.g. --a-invf 297", SetText<&RunConfig::AInvF>},
    {"--b-radius", "TEXT", 1, Group::Ellipsoids, "",
     "equator radius of ellipsoid B, e.g. --b-radius 6378137", SetText<&RunConfig::BRadius>},
    {"--b-invf", "TEXT", 1, Group::Ellipsoids, "",
     "inverse flattening of ellipsoid B,\n"
     "e.g. --b-invf 298.257223563", SetText<&RunConfig::BInvF>},
    {"--a-ellipsoid", "CODE", 1, Group::Ellipsoids, "",
     "ellipsoid A from the registry (not with --a-radius or\n"
     "--a-invf), e.g. --a-ellipsoid EPSG:7022", SetText<&RunConfig::AEllipsoid>},
    {"--b-ellipsoid", "CODE", 1, Group::Ellipsoids, "",
     "ellipsoid B from the registry (not with --b-radius or\n"
     "--b-invf), e.g. --b-ellipsoid EPSG:7030", SetText<&RunConfig::BEllipsoid>},
    {"--method", "NAME", 1, Group::Computation, "",
     "standard (default with --dx/--dy/--dz), abridged\n"
     "(abridged Molodensky) or geocentric (exact geocentric\n"
     "translation, default with --op and --from/--to),\n"
     "e.g. --method standard", SetMethod},
    {"--inverse", "", 0, Group::Computation, "",
     "shift from B to A instead, e.g. --op EPSG:1133 --inverse", SetFlag<&RunConfig::Inverse>},
    {"--compare", "", 0, Group::Computation, "",
     "add a field after the results: the distance (meters,\n"
     "at most 3 decimals) from the exact geocentric\n"
     "translation, e.g. --method abridged --compare", SetFlag<&RunConfig::Compare>},
    {"--threads", "N", 1, Group::Computation, "",
     "threads to shift with, 1 to 1024 (default: one per\n"
     "processor available), e.g. --threads 1", SetThreads},
    {"--epoch", "YEAR", 1, Group::Computation, "",
     "the date of the coordinates as a decimal year, for\n"
     "time-dependent operations, e.g. --epoch 2024.5", SetEpoch},
    {"--angles", "UNIT", 1, Group::Texts, "",
     "input angles in arcsec (default), deg or dms,\n"
     "e.g. --angles dms reads 53d48'33.82\"N or 53:48:33.82", SetAngles},
    {"--out-angles", "UNIT", 1, Group::Texts, "",
     "output angles in arcsec, deg or dms (default: as\n"
     "input), e.g. --out-angles deg", SetOutAngles},
    {"--decimals", "N", 1, Group::Texts, "",
     "decimals written, 0 to 17 (default: 2 for arcsec,\n"
     "8 for deg, 4 for the seconds of dms; heights use the\n"
     "same), e.g. --decimals 3", SetDecimals},
    {"--full", "", 0, Group::Texts, "",
     "write results as the shortest text that reads back\n"
     "to the same double (dms: the fewest decimals of\n"
     "seconds that do; deg: where a degrees text can, for\n"
     "about 92% of the angles); overrides --decimals,\n"
     "e.g. --full --out-angles dms", SetFlag<&RunConfig::Full>},
    {"--decimal-separator", "CHAR", 1, Group::Texts, "",
     "for reading and writing numbers: one printable\n"
     "character; not a digit of any script, a blank, a\n"
     "sign, 'e'/'E' or '#', which numbers and lines use;\n"
     "not a combining mark, a Hangul jamo or filler or an\n"
     "unassigned code, which terminals show joined to the\n"
     "digit before, blank or not at all; with --angles or\n"
     "--out-angles dms, not a DMS marker\n"
     "(d \xC2\xB0 ' \xE2\x80\xB2 \" \xE2\x80\xB3 :) or a hemisphere letter (N S E W),\n"
     "which angles use (default: the locale's LC_NUMERIC,\n"
     "as printf reads it; '.' when the locale is not\n"
     "installed or its separator breaks these rules),\n"
     "e.g. --decimal-separator ,", SetSeparator},
    {"--csv", "", 0, Group::PointFiles, "",
     "read and write CSV (RFC 4180: quoted fields, CRLF);\n"
     "the results replace the coordinate fields in place,\n"
     "a failed point keeps its row with those fields empty,\n"
     "e.g. --csv --header --columns lat,lon,h", SetFlag<&RunConfig::Csv>},
    {"--delimiter", "CHAR", 1, Group::PointFiles, "",
     "the CSV field delimiter: one character by the rules\n"
     "of --decimal-separator, but it may be a tab or other\n"
     "blank, a sign, 'e'/'E' or '#' (fields holding it are\n"
     "quoted); not '\"' (default ',', but ';' where the\n"
     "decimal separator is ','),\n"
     "e.g. --delimiter ';' --decimal-separator ,", SetDelimiterOption},
    {"--header", "", 0, Group::PointFiles, "",
     "the first line (CSV: record) of each input names the\n"
     "fields; it is copied unchanged, e.g. --header", SetFlag<&RunConfig::Header>},
    {"--columns", "LAT,LON[,H]", 1, Group::PointFiles, "",
     "the fields of latitude, longitude and height, by\n"
     "number from 1 or by the header's names (--header);\n"
     "every other field stays as it is, byte for byte,\n"
     "e.g. --columns 3,2,4 or --columns Latitude,Longitude,h", SetText<&RunConfig::Columns>},
    {"--keep-height", "", 0, Group::PointFiles, "",
     "the point is shifted at its own height, and the height\n"
     "is written back exactly as it came (as cs2cs does for\n"
     "2D CRSs), e.g. --keep-height", SetFlag<&RunConfig::KeepHeight>},
    {"--2d", "", 0, Group::PointFiles, "",
     "points without a height: latitude and longitude only,\n"
     "shifted at height 0, no height written, e.g. --2d", SetFlag<&RunConfig::TwoD>},
    {"--error-column", "NAME", 1, Group::PointFiles, "",
     "CSV: add a last field holding the failure message\n"
     "(empty for good points), e.g. --error-column error", SetErrorColumnOption},
    {"--help", "", 0, Group::Information, "", "show this text", SetHelp},
    {"--version", "", 0, Group::Information, "", "show the version", SetVersion},
};
// clang-format on

const OptionRow *FindOption(std::string_view name) {
    for (const OptionRow &row : kOptions) {
        if (row.Name == name) return &row;
    }
    return nullptr;
}

// An argument that is itself one of the options ("--dy", "--dy=0"), or "--":
// after a value option, it means the value was forgotten, since no number
// text, registry code or word looks like that.
bool IsOption(std::string_view arg) {
    if (arg == "--") return true;
    if (!arg.starts_with("--")) return false;
    return FindOption(arg.substr(0, arg.find('='))) != nullptr;
}

// The message for an option that takes values given a second time, its
// values then `again`: both values are shown, so a slip is seen at once.
std::string RepeatedOption(const OptionRow &row, const std::string &first,
                           const std::vector<std::string> &again) {
    std::string text = "option " + std::string(row.Name) + " is given twice";
    if (row.Count == 1) {
        text +=
            " ('" + MessageQuote(first) + "', then '" + MessageQuote(again[0]) + "'); give it once";
    } else {
        text += "; give it once";
    }
    return text;
}

// The first option given that sets a shift parameter (the shift or an
// ellipsoid), or null.
const char *FirstParameterOption(const RunConfig &c) {
    const std::pair<bool, const char *> given[] = {
        {c.dX.has_value(), "--dx"},
        {c.dY.has_value(), "--dy"},
        {c.dZ.has_value(), "--dz"},
        {c.rX.has_value(), "--rx"},
        {c.rY.has_value(), "--ry"},
        {c.rZ.has_value(), "--rz"},
        {c.dS.has_value(), "--ds"},
        {c.pX.has_value(), "--px"},
        {c.pY.has_value(), "--py"},
        {c.pZ.has_value(), "--pz"},
        {c.Convention.has_value(), "--convention"},
        {c.ARadius.has_value(), "--a-radius"},
        {c.AInvF.has_value(), "--a-invf"},
        {c.BRadius.has_value(), "--b-radius"},
        {c.BInvF.has_value(), "--b-invf"},
        {c.AEllipsoid.has_value(), "--a-ellipsoid"},
        {c.BEllipsoid.has_value(), "--b-ellipsoid"},
    };
    for (const auto &[isGiven, name] : given) {
        if (isGiven) return name;
    }
    return nullptr;
}

// The combinations that cannot be meant: two sources for one parameter, or
// parameters for a listing that uses none.
std::string CheckCombinations(const RunConfig &c) {
    if (c.Action == RunAction::Help || c.Action == RunAction::Version) return {};
    if (std::string error = CheckPointFileOptions(c); !error.empty()) return error;
    // DMS texts, read or written, use markers and hemisphere letters that a
    // separator must not be.
    const bool dms = c.Angles == AngleUnit::Dms || c.OutAngles == AngleUnit::Dms;
    if (c.Separator && dms) {
        const DmsSeparatorClash clash = DmsSeparatorClashOf(*c.Separator);
        if (clash != DmsSeparatorClash::None) {
            return "bad decimal separator '" + MessageQuote(c.SeparatorText) +
                   "' for DMS angles (--angles or --out-angles dms): " +
                   std::string(DmsSeparatorClashReason(clash));
        }
    }
    if ((c.Area || !c.Excluded.empty()) && !c.From && c.Action != RunAction::ListOperations) {
        return c.Area ? "--area restricts --from/--to or --list-ops"
                      : "--op-exclude restricts --from/--to or --list-ops";
    }
    if (c.From.has_value() != c.To.has_value()) return "--from and --to go together";
    if (c.KeepHeight && c.TwoD)
        return "--keep-height writes each point's height back as it came; --2d reads none";
    if (c.From && c.Action != RunAction::ListOperations) {
        if (c.Operation) return "--from/--to choose the operation; it cannot be combined with --op";
        if (c.Grid) return "--from/--to choose the operation; it cannot be combined with --grid";
        if (const char *name = FirstParameterOption(c)) {
            return std::string("--from/--to choose the operation; it cannot be combined with ") +
                   name;
        }
        if (c.Inverse) return "--from/--to need no --inverse: exchange the two CRSs instead";
        return {};
    }
    if (c.ShowOp && !c.Operation && c.Action != RunAction::ListOperations) {
        return "--show-op names registry operations: give --op or --from/--to";
    }
    if (c.Action == RunAction::ListOperations) {
        if (c.From) return "--list-ops lists operations; it cannot be combined with --from/--to";
        if (!c.Files.empty()) return "--list-ops takes no input files";
        if (c.Operation) return "--list-ops lists operations; it cannot be combined with --op";
        if (const char *name = FirstParameterOption(c)) {
            return std::string("--list-ops lists operations; it cannot be combined with ") + name;
        }
    }
    if (c.Geoid) {
        if (c.Grid) return "--geoid converts heights; it cannot be combined with --grid";
        if (c.Operation) return "--geoid converts heights; it cannot be combined with --op";
        if (const char *name = FirstParameterOption(c))
            return std::string("--geoid converts heights; it cannot be combined with ") + name;
        if (c.Method) return "--geoid converts heights; --method is about shifts";
        if (c.Compare) return "--compare measures shifts; --geoid converts heights";
        if (c.KeepHeight || c.TwoD)
            return std::string("--geoid converts the height, which ") +
                   (c.TwoD ? "--2d leaves out" : "--keep-height keeps");
        return {};
    }
    if (c.Grid) {
        if (c.Operation) return "--grid gives the shift; it cannot be combined with --op";
        if (const char *name = FirstParameterOption(c)) {
            return std::string("--grid gives the shift; it cannot be combined with ") + name;
        }
        if (c.Method && *c.Method != ShiftMethod::Geocentric) {
            return "--method standard and abridged are formulas of a geocentric translation; "
                   "a grid has none";
        }
        if (c.Compare) {
            return "--compare measures the Molodensky formulas against the exact translation; "
                   "a grid has none";
        }
        return {};
    }
    if (c.Operation) {
        if (const char *name = FirstParameterOption(c)) {
            return std::string(
                       "--op gives the shift and both ellipsoids; it cannot be combined with ") +
                   name;
        }
    }
    if (c.AEllipsoid && (c.ARadius || c.AInvF)) {
        return "--a-ellipsoid cannot be combined with --a-radius or --a-invf";
    }
    if (c.BEllipsoid && (c.BRadius || c.BInvF)) {
        return "--b-ellipsoid cannot be combined with --b-radius or --b-invf";
    }
    if (c.Action == RunAction::ListOperations || c.Operation) return {};
    if (!c.dX) return "missing option --dx (or --op CODE)";
    if (!c.dY) return "missing option --dy (or --op CODE)";
    if (!c.dZ) return "missing option --dz (or --op CODE)";
    // A rotation means nothing without its sense, and the two senses are the
    // classic mix-up: there is no default.
    if ((c.rX || c.rY || c.rZ) && !c.Convention) {
        return "a rotation needs --convention position-vector or coordinate-frame";
    }
    if ((c.pX || c.pY || c.pZ) && !(c.pX && c.pY && c.pZ)) {
        return "a pivot needs all of --px, --py and --pz";
    }
    if (c.rX || c.rY || c.rZ || c.dS || c.pX) {
        if (c.Method && *c.Method != ShiftMethod::Geocentric) {
            return "with rotations, a scale or a pivot the shift is computed exactly through "
                   "geocentric coordinates; --method standard and abridged are translations only";
        }
        if (c.Compare) {
            return "--compare measures the Molodensky formulas against the exact translation; "
                   "with rotations, a scale or a pivot the shift is exact already";
        }
    }
    return {};
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string> &args) {
    ParsedCommandLine result;
    RunConfig &c = result.Config;

    bool optionsEnded = false;
    // The first value of each option given so far, by its row.
    std::vector<std::optional<std::string>> given(std::size(kOptions));
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            c.Files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const std::size_t eq = arg.find('=');
        const std::string_view name = std::string_view(arg).substr(0, eq);
        const OptionRow *row = FindOption(name);
        if (!row) {
            result.Error = "unknown option " + MessageQuote(name);
            return result;
        }
        std::vector<std::string> values;
        if (row->Count == 0) {
            if (eq != std::string::npos) {
                result.Error = "option " + std::string(name) + " takes no value";
                return result;
            }
        } else if (row->Count == 2) {
            if (eq != std::string::npos || i + 2 >= args.size() || IsOption(args[i + 1]) ||
                IsOption(args[i + 2])) {
                result.Error = "option --list-ops needs two CRS codes: --list-ops SOURCE TARGET";
                return result;
            }
            values = {args[i + 1], args[i + 2]};
            i += 2;
        } else if (eq != std::string::npos) {
            values.push_back(arg.substr(eq + 1));
        } else if (i + 1 < args.size() && !IsOption(args[i + 1])) {
            values.push_back(args[++i]);
        } else {
            result.Error = "option " + std::string(name) + " needs a value";
            return result;
        }
        if (row->Count > 0 && !row->Repeats) {
            std::optional<std::string> &first = given[static_cast<std::size_t>(row - kOptions)];
            if (first) {
                result.Error = RepeatedOption(*row, *first, values);
                return result;
            }
            first = values[0];
        }
        if (std::string error = row->Set(c, values); !error.empty()) {
            result.Error = std::move(error);
            return result;
        }
    }
    result.Error = CheckCombinations(c);
    return result;
}

std::string UsageText() {
    std::string text =
        "Usage: kestrano-batch --dx TEXT --dy TEXT --dz TEXT [OPTION...] [FILE...]\n"
        "       kestrano-batch --op CODE [OPTION...] [FILE...]\n"
        "       kestrano-batch --grid FILE [OPTION...] [FILE...]\n"
        "       kestrano-batch --geoid FILE [OPTION...] [FILE...]\n"
        "       kestrano-batch --from CRS --to CRS [OPTION...] [FILE...]\n"
        "       kestrano-batch --list-ops SOURCE-CRS TARGET-CRS\n"
        "       kestrano-batch --help | --version\n"
        "Shifts geographic coordinates (latitude, longitude, ellipsoidal height) from\n"
        "datum A to datum B: by default with the standard three-parameter Molodensky\n"
        "formulas; with rotations, a scale or a pivot by a seven-parameter Helmert or\n"
        "Molodensky-Badekas transformation; by a grid file; or by any transformation\n"
        "of the EPSG registry, chosen by code or for each point.\n"
        "\n"
        "Each input line holds latitude and longitude (arc-seconds, or as --angles\n"
        "says) and height (meters), separated by blanks or tabs; with --from/--to a\n"
        "projected CRS's eastings and northings (UTM, national grids) instead of\n"
        "latitude and longitude. The rest of the line is copied behind the results\n"
        "as it is. --csv reads CSV files, --columns chooses the fields. Blank lines\n"
        "and lines starting with '#' are written back. Every input line gives\n"
        "exactly one output line; a failed point gives '# ' and the error (with\n"
        "--csv: its row, the coordinate fields empty), which is also reported on\n"
        "standard error.\n";
    const std::pair<Group, std::string_view> titles[] = {
        {Group::Shift, "The shift:"},
        {Group::Ellipsoids, "Ellipsoids (A defaults to 6378388 / 297, B to 6378137 / 298):"},
        {Group::Computation, "The computation:"},
        {Group::Texts, "Number texts:"},
        {Group::PointFiles, "Point files:"},
        {Group::Information, ""},
    };
    constexpr std::size_t kHelpColumn = 23;
    for (const auto &[group, title] : titles) {
        if (!title.empty()) {
            text += "\n";
            text += title;
            text += '\n';
        }
        for (const OptionRow &row : kOptions) {
            if (row.Section != group || row.Help.empty()) continue;
            std::string synopsis = std::string(row.Synopsis);
            if (synopsis.empty()) {
                synopsis = std::string(row.Name);
                if (!row.Value.empty()) {
                    synopsis += ' ';
                    synopsis += row.Value;
                }
            }
            std::string line = "  " + synopsis;
            // Help lines start in one column; a long synopsis gets a line of its own.
            if (line.size() + 1 > kHelpColumn) {
                text += line + "\n";
                line.clear();
            }
            std::string_view help = row.Help;
            while (!help.empty()) {
                const std::size_t nl = help.find('\n');
                line.resize(kHelpColumn, ' ');
                line += help.substr(0, nl);
                text += line + "\n";
                line.clear();
                help = nl == std::string_view::npos ? std::string_view() : help.substr(nl + 1);
            }
        }
    }
    text +=
        "\n"
        "With no FILE, or when FILE is -, standard input is read. A line longer than\n"
        "4194304 bytes (4 MiB) is a failed point; the rest of it is skipped.\n"
        "With --op, points outside the operation's area of use, and with a Molodensky\n"
        "method, points at a pole, get warnings on standard error (the first 10, then\n"
        "a count); their results are written and the exit status does not change.\n"
        "So do --dx/--dy/--dz without an ellipsoid B option (B is then 6378137 / 298),\n"
        "and, with arc-seconds in, every point within 180\" of latitude 0, longitude 0,\n"
        "and options that change nothing (--epoch where nothing depends on the date,\n"
        "--convention without a rotation). When most points fail, but would not when\n"
        "read otherwise (as degrees, longitude first, or with '.' as the decimal\n"
        "separator), one warning at the end names the option to give. An option that\n"
        "takes a value is given once.\n"
        "Exit status: 0 all points converted, 1 a point or a file failed or the\n"
        "output could not be written (the program stops at the first failed write),\n"
        "2 bad command line, parameter or registry code.\n"
        "See the manual page kestrano-batch(1).\n";
    return text;
}
