#include "setup.h"

#include <cmath>
#include <memory>

#include "access.h"
#include "choose.h"
#include "exceptions.h"
#include "geoid_op.h"
#include "msgtext.h"
#include "parallel.h"
#include "plausibility.h"
#include "pointfiles.h"

namespace {

const char *ParameterOption(ParameterField field) {
    switch (field) {
    case ParameterField::BRadius: return "--b-radius";
    case ParameterField::BInvF: return "--b-invf";
    case ParameterField::ARadius: return "--a-radius";
    case ParameterField::AInvF: return "--a-invf";
    case ParameterField::dX: return "--dx";
    case ParameterField::dY: return "--dy";
    case ParameterField::dZ: return "--dz";
    }
    return "";
}

// Reads the parameter texts of the command line in the window's order; a
// bad one ends the run with its option named. Ellipsoid texts not given keep
// the window's initial texts.
bool ReadParameterTexts(const RunConfig &config, DecimalSeparator sep, ShiftParameters &params) {
    ParameterTexts texts;
    if (config.BRadius) texts.BRadius = *config.BRadius;
    if (config.BInvF) texts.BInvF = *config.BInvF;
    if (config.ARadius) texts.ARadius = *config.ARadius;
    if (config.AInvF) texts.AInvF = *config.AInvF;
    texts.dX = *config.dX;
    texts.dY = *config.dY;
    texts.dZ = *config.dZ;
    ParameterField failed = ParameterField::BRadius;
    try {
        params = ReadParameters(texts, sep, &failed);
    } catch (const Exception &e) {
        Complain(std::string(ParameterOption(failed)) + ": " + ErrorBoxText(MessageForLog(e)));
        return false;
    }
    return true;
}

// Reads the texts of a seven-parameter or Molodensky-Badekas transformation
// after the translation, in the order rx, ry, rz, ds, px, py, pz; a bad one
// ends the run with its option named. False when there are none.
bool ReadHelmertTexts(const RunConfig &config, DecimalSeparator sep, THelmert &h, bool &ok) {
    ok = true;
    if (!config.rX && !config.rY && !config.rZ && !config.dS && !config.pX) return false;
    const std::pair<const std::optional<std::string> *, std::pair<const char *, double *>> texts[] =
        {
            {&config.rX, {"--rx", &h.rX}},      {&config.rY, {"--ry", &h.rY}},
            {&config.rZ, {"--rz", &h.rZ}},      {&config.dS, {"--ds", &h.dS}},
            {&config.pX, {"--px", &h.Pivot.X}}, {&config.pY, {"--py", &h.Pivot.Y}},
            {&config.pZ, {"--pz", &h.Pivot.Z}},
        };
    for (const auto &[text, target] : texts) {
        if (!*text) continue;
        try {
            *target.second = StrToFloat(**text, sep);
        } catch (const Exception &e) {
            Complain(std::string(target.first) + ": " + ErrorBoxText(MessageForLog(e)));
            ok = false;
            return true;
        }
    }
    h.Convention = config.Convention.value_or(RotationConvention::PositionVector);
    h.HasPivot = config.pX.has_value();
    return true;
}

// A registry failure ends the run like a bad parameter; its message is
// ready to be shown.
bool RegistryFailure(std::string_view option, const Exception &e) {
    Complain(std::string(option) + ": " + e.Message());
    return false;
}

// The plan of the command line's own parameters: a translation, or with
// rotations, a scale or a pivot the transformation they make.
bool TypedPlan(const RunConfig &config, DecimalSeparator sep, const ShiftParameters &params,
               OperationPlan &plan) {
    plan = OperationPlan{};
    THelmert h;
    bool ok = true;
    if (ReadHelmertTexts(config, sep, h, ok)) {
        if (!ok) return false;
        h.tX = params.Shift.dX;
        h.tY = params.Shift.dY;
        h.tZ = params.Shift.dZ;
        plan.Steps.push_back(HelmertStep{params.A, params.B, h});
    } else {
        plan.Steps.push_back(TranslationStep{params.A, params.B, params.Shift});
    }
    plan.SourceEllipsoid = params.A;
    plan.TargetEllipsoid = params.B;
    return true;
}

// The plan of a grid file given on the command line.
OperationPlan GridPlan(const std::string &path) {
    OperationPlan plan;
    GridStep step;
    step.Path = path;
    step.Name = path.substr(path.rfind('/') + 1);
    plan.Steps.push_back(step);
    return plan;
}

// The operation and what goes with it, from the registry or the command line.
bool ResolvePlan(const RunConfig &config, DecimalSeparator sep, OperationPlan &plan,
                 RunSetup &setup) {
    if (config.Grid) {
        plan = GridPlan(*config.Grid);
        return true;
    }
    if (!config.Operation && !config.AEllipsoid && !config.BEllipsoid) {
        ShiftParameters params;
        return ReadParameterTexts(config, sep, params) && TypedPlan(config, sep, params, plan);
    }
    std::unique_ptr<RegistryAccess> registry;
    try {
        registry = OpenRegistry();
    } catch (const RegistryError &e) {
        return RegistryFailure("registry", e);  // the database itself
    }
    if (config.Operation) {
        RegistryOperation op;
        try {
            op = registry->Operation(*config.Operation, RequestFor(config));
        } catch (const RegistryError &e) {
            return RegistryFailure("--op", e);
        }
        if (op.IsGeoid) {
            // Heights only, by the model's grid.
            setup.Geoid = op.GeoidGrid;
            setup.GeoidInverse = op.Reverse;
        }
        plan = op.Plan;
        setup.Rules.Candidates[0].Label = ShowOpLabel(op);
        setup.Texts.Candidates = {{CandidateName(op), ""}};
        setup.Texts.AreaLabel = op.Code + " (" + MessageQuote(op.Name, std::string::npos) + ")";
        if (op.Area.Known) setup.Area = op.Area;
        if (op.Null) {
            Complain("warning: " + setup.Texts.AreaLabel +
                     " is a null operation: every parameter is zero, so points come out as "
                     "they went in; the registry only says the two datums agree within " +
                     (std::isnan(op.Accuracy) ? std::string("an unknown accuracy")
                                              : NumberText(op.Accuracy) + " m"));
        }
        if (config.Epoch && !op.TimeDependent) Complain(EpochUnusedWarning(setup.Texts.AreaLabel));
        if (op.Deprecated) {
            Complain("warning: " + setup.Texts.AreaLabel +
                     " is deprecated in the registry, which names no replacement; "
                     "--list-ops " +
                     op.SourceCrs + " " + op.TargetCrs + " shows the current operations");
        }
        return true;
    }
    ShiftParameters params;
    if (!ReadParameterTexts(config, sep, params)) return false;
    try {
        if (config.BEllipsoid) params.B = registry->Ellipsoid(*config.BEllipsoid).Ellipsoid;
    } catch (const RegistryError &e) {
        return RegistryFailure("--b-ellipsoid", e);
    }
    try {
        if (config.AEllipsoid) params.A = registry->Ellipsoid(*config.AEllipsoid).Ellipsoid;
    } catch (const RegistryError &e) {
        return RegistryFailure("--a-ellipsoid", e);
    }
    return TypedPlan(config, sep, params, plan);
}

// A run that converts heights only, by the geoid grid at `path`: no
// operation between datums, no plan. False after reporting why, naming
// `option`.
bool GeoidRun(const std::string &path, bool toGeoid, std::string_view option, RunSetup &setup) {
    try {
        setup.Rules.Op = MakeGeoidStep(path, toGeoid);
    } catch (const Exception &e) {
        Complain(std::string(option) + ": " + e.Message());
        return false;
    }
    return true;
}

// A usage error found once the operation is known.
bool Fail(int &status, std::string_view what) {
    status = UsageError(what);
    return false;
}

}  // namespace

bool SetUpRun(const RunConfig &config, RunSetup &setup, int &status) {
    status = kStatusUsage;
    // The locale's separator obeys the rules of --decimal-separator too: one
    // that breaks a rule (no real locale's "." or "," does) gives ".".
    DecimalSeparator sep = DecimalSeparatorFromLocale();
    const bool dms = config.Angles == AngleUnit::Dms || config.OutAngles == AngleUnit::Dms;
    if (dms && DmsSeparatorClashOf(sep) != DmsSeparatorClash::None) sep = DecimalSeparator();
    if (config.Separator) sep = *config.Separator;
    PointFormat &format = setup.Rules.Format;
    format = PointFormat{sep, config.Full};
    if (config.Angles) format.InAngles = format.OutAngles = *config.Angles;
    if (config.OutAngles) format.OutAngles = *config.OutAngles;
    if (config.Decimals) format.Decimals = *config.Decimals;
    ChoiceEnds ends;
    if (config.From) {
        // A projected end's texts are eastings and northings, whatever the
        // angles of the other end.
        if (!ReadEnds(config, ends, status)) return false;
        FormatForEnds(ends, format);
        if (config.Compare && (ends.From.Projected || ends.To.Projected)) {
            return Fail(status,
                        "--compare measures geographic results; with a projected CRS at either "
                        "end run the comparison between their base CRSs");
        }
    }
    SetUpPointFiles(config, format, setup.Rules);
    // A dot-decimal file in a decimal-comma locale fails on every line; the
    // texts of failed points are tried with "." for the warning that says so.
    setup.Hints.ArcSecondsIn = format.InAngles == AngleUnit::ArcSeconds;
    if (!config.Separator && !(sep == DecimalSeparator())) {
        setup.Hints.DotFormat = format;
        setup.Hints.DotFormat->Sep = DecimalSeparator();
    }
    setup.Threads = config.Threads ? *config.Threads : AvailableProcessors();

    setup.Rules.Compare = config.Compare;
    setup.Rules.ShowOp = config.ShowOp;
    setup.Rules.KeepHeight = config.KeepHeight;
    setup.Texts.Summary = config.ShowOp;
    if (config.From) {
        // Chosen per point, each operation runs as the registry defines it:
        // translations exactly through geocentric coordinates unless --method
        // says otherwise.
        if (!SetUpChoice(config, config.Method.value_or(ShiftMethod::Geocentric), ends, setup,
                         status))
            return false;
        // Eastings and northings read another way say nothing about areas
        // in degrees.
        if (ends.From.Projected) setup.Hints.Cover.clear();
        for (const std::string &warning : IdleOptionWarnings(config)) Complain(warning);
        status = kStatusOk;
        return true;
    }

    if (config.Geoid) {
        setup.Rules.Candidates[0].Label =
            MessageQuote(config.Geoid->substr(config.Geoid->rfind('/') + 1));
        if (!GeoidRun(*config.Geoid, !config.Inverse, "--geoid", setup)) return false;
        for (const std::string &warning : IdleOptionWarnings(config)) Complain(warning);
        status = kStatusOk;
        return true;
    }
    OperationPlan plan;
    if (!ResolvePlan(config, sep, plan, setup)) return false;
    if (setup.Geoid) {
        if (!GeoidRun(*setup.Geoid, setup.GeoidInverse == config.Inverse, "--op", setup))
            return false;
        status = kStatusOk;
        return true;
    }
    if (config.Operation && !HasTranslation(plan)) {
        // What --method and --compare are about is missing from the operation.
        if (config.Method && *config.Method != ShiftMethod::Geocentric) {
            return Fail(status,
                        "--method standard and abridged are formulas of a geocentric "
                        "translation; " +
                            setup.Texts.AreaLabel + " has none");
        }
        if (config.Compare) {
            return Fail(status,
                        "--compare measures the Molodensky formulas against the exact "
                        "geocentric translation; " +
                            setup.Texts.AreaLabel + " has none");
        }
    }
    if (config.Inverse) plan = Reversed(plan);
    // A registry operation runs by its registered method, a translation
    // exactly, as --from/--to runs it; typed parameters keep the window's
    // formulas.
    const ShiftMethod method =
        config.Method.value_or(config.Operation ? ShiftMethod::Geocentric : ShiftMethod::Standard);
    try {
        setup.Rules.Op = BuildOperation(plan, method);
    } catch (const Exception &e) {
        Complain(e.Message());
        return false;
    }
    RecordRules::Candidate &candidate = setup.Rules.Candidates[0];
    if (HasTranslation(plan)) candidate.CompareOn = plan.TargetEllipsoid;
    candidate.PoleWarnings = MolodenskyAtPoles(plan, method);
    // The box of the area of use counts longitudes from Greenwich.
    setup.AreaLongitudeOffset = plan.SourcePrimeMeridian;
    // Once the run is known to go ahead: warnings before an error that ends
    // it would only be noise.
    for (const std::string &warning : IdleOptionWarnings(config)) Complain(warning);
    if (const auto warning = DefaultEllipsoidWarning(config)) Complain(*warning);
    status = kStatusOk;
    return true;
}
