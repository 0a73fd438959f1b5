// How an operation of the registry runs here: natively, step by step, when
// every step has a method of this program's own (geocentric translations,
// seven-parameter Helmert, Molodensky-Badekas, longitude rotations and geographic
// offsets, NTv2 and NTv1 grid files, and the conversions that only change how a point is
// written); otherwise whole by PROJ, so the result is PROJ's own. Never by
// anything coarser: a grid that is not installed, or a time-dependent
// operation without an epoch, is refused with a message that says what is
// missing.
//
// Sources: IOGP Guidance Note 7-2 for the methods and their parameters
// (2.4.2 longitude rotation and geographic offsets, 2.4.3 Helmert and Molodensky-Badekas, 2.4.4
// geocentric translations, 2.4.5 grid files) and for reversing a step
// (each method's "reversibility"); PROJ's C API for reading them.

#include <cmath>
#include <cstring>

#include "msgtext.h"
#include "ntv2.h"
#include "proj_step.h"
#include "session.h"

namespace {

// EPSG parameter codes.
constexpr const char *kTranslation[] = {"8605", "8606", "8607"};
constexpr const char *kRotation[] = {"8608", "8609", "8610"};
constexpr const char *kScale = "8611";
constexpr const char *kPivot[] = {"8617", "8618", "8667"};
constexpr const char *kLatitudeOffset = "8601";
constexpr const char *kLongitudeOffset = "8602";
constexpr const char *kHeightOffset = "8603";

// One parameter of an operation, converted to this program's units.
struct Parameter {
    double Value = 0.0;  // in the parameter's own unit
    double ToBase = 0.0;
    std::string Unit, Category;
};

bool FindParameter(PJ_CONTEXT *ctx, const PJ *op, const char *code, Parameter &p) {
    const int count = proj_coordoperation_get_param_count(ctx, op);
    for (int i = 0; i < count; ++i) {
        const char *auth = nullptr, *c = nullptr, *unit = nullptr, *category = nullptr;
        double value = 0.0, toBase = 0.0;
        if (!proj_coordoperation_get_param(ctx, op, i, nullptr, &auth, &c, &value, nullptr, &toBase,
                                           &unit, nullptr, nullptr, &category))
            continue;
        if (auth && c && std::strcmp(auth, "EPSG") == 0 && std::strcmp(c, code) == 0) {
            p = {value, toBase, Text(unit), Text(category)};
            return true;
        }
    }
    return false;
}

// Whether the native grid reader takes the file: an NTv2 or NTv1 grid by
// its first bytes, and also anything that is not a regular file (a FIFO, a
// device), which PROJ would open and wait on: the native loader refuses it
// with a message saying what it is.
bool IsNtvGrid(const std::string &path) {
    const GridFileProbe probe = ProbeGridFile(path);
    return probe == GridFileProbe::NtvGrid || probe == GridFileProbe::NotRegularFile;
}

class Planner {
public:
    explicit Planner(Session &s) : s_(s) {}

    // The native steps of `op` in its registered direction, appended to
    // `steps`; false when some step has none. A grid that is not
    // installed ends the planning: Missing() then says which.
    // `chain`: ChainSteps(op), when the caller has them already.
    bool Native(const PJ *op, std::vector<OperationStep> &steps,
                const std::vector<PjPtr> *chain = nullptr);

    bool HasMissingGrid() const { return !missingGrid_.empty(); }
    const std::string &MissingGrid() const { return missingGrid_; }
    // "needs the grid file ..., get it with ..."; for the operation `label`
    // (naming the step that needs it when that is another).
    std::string MissingMessage(const std::string &label) const {
        if (missingStep_ == label || missingStep_.empty()) return label + " " + missingMessage_;
        return label + ": its step " + missingStep_ + " " + missingMessage_;
    }

    // Notes the first grid `op` needs that is not installed; true if any.
    bool NoteMissingGrids(const PJ *op, const std::string &label);

private:
    bool NativeTransformation(const PJ *op, std::vector<OperationStep> &steps);
    bool NativeGrid(const PJ *op, const MethodInfo &method, const std::string &label,
                    std::vector<OperationStep> &steps);
    bool NativeConversion(const PJ *op);

    Session &s_;
    std::string missingGrid_;
    std::string missingStep_;
    std::string missingMessage_;
};

bool Planner::Native(const PJ *op, std::vector<OperationStep> &steps,
                     const std::vector<PjPtr> *chain) {
    const PJ_TYPE type = proj_get_type(op);
    if (type == PJ_TYPE_CONCATENATED_OPERATION) {
        const std::vector<PjPtr> fetched = chain ? std::vector<PjPtr>() : ChainSteps(s_.Ctx, op);
        for (const PjPtr &step : chain ? *chain : fetched) {
            if (!step || !Native(step.get(), steps)) return false;
        }
        return true;
    }
    if (type == PJ_TYPE_CONVERSION) return NativeConversion(op);
    if (type != PJ_TYPE_TRANSFORMATION) return false;

    // A registry operation used backwards: the forward one reversed the way
    // the guidance note defines for its method.
    const OperationId origin = IdentifierOf(op);
    if (origin.Inverse && !origin.Auth.empty()) {
        const std::string key = origin.Plain();
        OperationPlan part;
        if (const auto known = s_.NativeForward.find(key); known != s_.NativeForward.end()) {
            part.Steps = known->second;
        } else {
            PjPtr forward =
                s_.Create(origin.Auth, origin.Code, PJ_CATEGORY_COORDINATE_OPERATION, true);
            if (!forward || !Native(forward.get(), part.Steps)) return false;
            s_.NativeForward.emplace(key, part.Steps);
        }
        const OperationPlan reversed = Reversed(part);
        steps.insert(steps.end(), reversed.Steps.begin(), reversed.Steps.end());
        return true;
    }
    return NativeTransformation(op, steps);
}

// Conversions that only change how a point is written (a geocentric CRS of
// the same datum, the 2D and 3D variants of a geographic CRS, the order of
// the axes) add no step: the steps around them hold points as latitude,
// longitude and height on the datum already.
bool Planner::NativeConversion(const PJ *op) {
    const MethodInfo method = s_.Method(op);
    if (method.Is("EPSG", {"9602", "9659", "9843", "9844"})) return true;
    const std::string &name = method.Name;
    return name == "Geographic2D to Geographic3D" || name == "Geographic3D to Geographic2D" ||
           name == "Geographic/geocentric conversions";
}

bool Planner::NativeTransformation(const PJ *op, std::vector<OperationStep> &steps) {
    const MethodInfo method = s_.Method(op);
    const std::string label = Label(OperationCode(op), proj_get_name(op));
    const bool translation = method.Is("EPSG", {"9603", "1031", "1035"});
    const bool positionVector = method.Is("EPSG", {"9606", "1033", "1037"});
    const bool coordinateFrame = method.Is("EPSG", {"9607", "1032", "1038"});
    const bool badekasCF = method.Is("EPSG", {"9636", "1034", "1039"});
    const bool badekasPV = method.Is("EPSG", {"1063", "1061", "1062"});
    const bool rotation = method.Is("EPSG", {"9601"});
    const bool offsets = method.Is("EPSG", {"9619", "9660", "9618"});
    const bool grid = method.Is("EPSG", {"9615", "9614"}) ||
                      method.Name == "HORIZONTAL_SHIFT_GTIFF" ||
                      method.Name == "Inverse of HORIZONTAL_SHIFT_GTIFF";
    if (grid) return NativeGrid(op, method, label, steps);
    if (!translation && !positionVector && !coordinateFrame && !badekasCF && !badekasPV &&
        !rotation && !offsets)
        return false;

    PjPtr source(proj_get_source_crs(s_.Ctx, op));
    PjPtr target(proj_get_target_crs(s_.Ctx, op));
    if (!source || !target) return false;
    const CrsEnd from = s_.ReadEnd(source.get(), "source", label);
    const CrsEnd to = s_.ReadEnd(target.get(), "target", label);

    // Lengths in meters, rotations in arc-seconds, scale in parts per million.
    auto length = [&](const char *code, double &out) {
        Parameter p;
        if (!FindParameter(s_.Ctx, op, code, p) || p.Category != "linear" || !(p.ToBase > 0.0))
            return false;
        out = p.Value * p.ToBase;
        return std::isfinite(out);
    };
    auto angle = [&](const char *code, double &out) {
        Parameter p;
        if (!FindParameter(s_.Ctx, op, code, p) || p.Category != "angular" || !(p.ToBase > 0.0))
            return false;
        if (p.Unit == "arc-second") {
            out = p.Value;
        } else if (p.Unit == "degree") {
            out = p.Value * 3600.0;
        } else {
            out = p.Value * p.ToBase * RadToArcSec;
        }
        return std::isfinite(out);
    };

    if (rotation || offsets) {
        OffsetStep step;
        if (!angle(kLongitudeOffset, step.Lon)) return false;
        if (offsets && !angle(kLatitudeOffset, step.Lat)) return false;
        if (method.Is("EPSG", {"9660", "9618"}) && !length(kHeightOffset, step.Height))
            return false;
        // Between steps longitudes count from Greenwich: the step adds what
        // the offset adds beyond the change of meridian itself.
        step.Lon = step.Lon - from.PrimeMeridian + to.PrimeMeridian;
        // Offsets of zero (between two CRSs of one datum) change nothing.
        if (step.Lat != 0.0 || step.Lon != 0.0 || step.Height != 0.0) steps.push_back(step);
        return true;
    }
    if (translation) {
        TGeocentricShift shift;
        if (!length(kTranslation[0], shift.dX) || !length(kTranslation[1], shift.dY) ||
            !length(kTranslation[2], shift.dZ))
            return false;
        steps.push_back(TranslationStep{from.Ellipsoid, to.Ellipsoid, shift});
        return true;
    }
    THelmert h;
    if (!length(kTranslation[0], h.tX) || !length(kTranslation[1], h.tY) ||
        !length(kTranslation[2], h.tZ) || !angle(kRotation[0], h.rX) ||
        !angle(kRotation[1], h.rY) || !angle(kRotation[2], h.rZ))
        return false;
    Parameter scale;
    if (!FindParameter(s_.Ctx, op, kScale, scale) || scale.Category != "scale") return false;
    // Parts per million, or the scale difference as a plain ratio.
    h.dS = scale.Unit == "parts per million" ? scale.Value : scale.Value * scale.ToBase * 1e6;
    h.Convention = positionVector || badekasPV ? RotationConvention::PositionVector
                                               : RotationConvention::CoordinateFrame;
    if (badekasCF || badekasPV) {
        h.HasPivot = true;
        if (!length(kPivot[0], h.Pivot.X) || !length(kPivot[1], h.Pivot.Y) ||
            !length(kPivot[2], h.Pivot.Z))
            return false;
    }
    steps.push_back(HelmertStep{from.Ellipsoid, to.Ellipsoid, h});
    return true;
}

bool Planner::NativeGrid(const PJ *op, const MethodInfo &method, const std::string &label,
                         std::vector<OperationStep> &steps) {
    if (proj_coordoperation_get_grid_used_count(s_.Ctx, op) != 1) return false;
    const std::optional<GridUsed> grid = GridUsedAt(s_.Ctx, op, 0);
    if (!grid) return false;
    std::string path = grid->FullName;
    std::string name = path.substr(path.rfind('/') + 1);
    if (path.empty()) {
        // PROJ looks for the exact name only; a distribution may install the
        // file under the registry's name in other letter case (Debian:
        // CHENYX06a.gsb for CHENyx06a.gsb). Such a file in PROJ's folders is
        // used natively (the grid operation warns, naming both).
        const std::vector<std::string> folders = GridFolders();
        // The names to look for: the file the registry itself names (PROJ's
        // copy of the operation carries PROJ's own name for it), then PROJ's.
        std::vector<std::string> names = s_.RegisteredFileNames(IdentifierOf(op));
        names.push_back(grid->ShortName);
        for (const std::string &wanted : names) {
            path = FindGridIgnoringCase(folders, wanted);
            if (!path.empty()) {
                name = wanted;
                break;
            }
        }
    }
    if (path.empty()) {
        // Not on this machine; PROJ may still reach it over the network.
        if (!grid->Available) NoteMissingGrids(op, label);
        return false;
    }
    // PROJ's own copy may be a GeoTIFF: PROJ runs those.
    if (!IsNtvGrid(path)) return false;
    GridStep step;
    step.Path = path;
    step.Name = name;
    step.Reverse = method.Name.rfind("Inverse of ", 0) == 0;
    steps.push_back(step);
    return true;
}

bool Planner::NoteMissingGrids(const PJ *op, const std::string &label) {
    if (!missingGrid_.empty()) return true;
    const int count = proj_coordoperation_get_grid_used_count(s_.Ctx, op);
    for (int i = 0; i < count; ++i) {
        const std::optional<GridUsed> grid = GridUsedAt(s_.Ctx, op, i);
        if (!grid || grid->Available) continue;
        const std::string &name = grid->ShortName;
        const std::string cdnName = grid->CdnName();
        const char *user = proj_context_get_user_writable_directory(s_.Ctx, 0);
        missingGrid_ = cdnName.empty() ? name : cdnName;
        missingStep_ = label;
        missingMessage_ = "needs the grid file " + MessageQuote(name) +
                          ", which is not installed (looked for in " + GridSearchPlaces() + "); ";
        if (!cdnName.empty()) {
            missingMessage_ +=
                "get it with 'projsync --file " + cdnName + "' or copy it into " + Text(user);
        } else {
            missingMessage_ += "copy it (from the agency that publishes it) into " + Text(user);
        }
        missingMessage_ += ", or shift by a copy you have with --grid FILE";
        return true;
    }
    return false;
}

bool IsTimeDependent(Session &s, const PJ *op, const MethodInfo &method) {
    if (method.Name.find("ime-dependent") != std::string::npos ||
        method.Name.find("oint motion") != std::string::npos)
        return true;
    const char *text = proj_as_proj_string(s.Ctx, op, PJ_PROJ_5, nullptr);
    s.LastProjMessage.clear();
    if (!text) return false;
    const std::string_view p = text;
    return p.find("t_epoch=") != std::string_view::npos ||
           p.find("proj=deformation") != std::string_view::npos ||
           p.find("proj=defmodel") != std::string_view::npos;
}

}  // namespace

bool Session::PlanEnds(const PJ *pj, const std::string &label, CrsEnd &from, CrsEnd &to,
                       RegistryOperation &op) {
    PjPtr source(proj_get_source_crs(Ctx, pj));
    PjPtr target(proj_get_target_crs(Ctx, pj));
    if (!source || !target) {
        op.Runs = RunKind::Unusable;
        op.Refusal = label + " has no source or target CRS in the registry";
        return false;
    }
    try {
        from = ReadEnd(source.get(), "source", label);
        to = ReadEnd(target.get(), "target", label);
        RequireGeographic(from, "source", label);
        RequireGeographic(to, "target", label);
    } catch (const RegistryError &e) {
        op.Runs = RunKind::Unusable;
        op.Refusal = e.Message();
        return false;
    }
    return true;
}

bool Session::PlanNatively(const std::vector<const PJ *> &parts, const CrsEnd &from,
                           const CrsEnd &to, RegistryOperation &op) {
    const std::string label = Label(op.Code, op.Name.c_str());
    op.Plan = OperationPlan{};
    op.Plan.SourcePrimeMeridian = from.PrimeMeridian;
    op.Plan.TargetPrimeMeridian = to.PrimeMeridian;
    op.Plan.SourceEllipsoid = from.Ellipsoid;
    op.Plan.TargetEllipsoid = to.Ellipsoid;

    Planner planner(*this);
    std::vector<OperationStep> steps;
    bool native = true;
    try {
        for (const PJ *part : parts) {
            if (!part || !planner.Native(part, steps)) {
                native = false;
                break;
            }
        }
    } catch (const RegistryError &) {
        native = false;  // a step the native methods cannot read: PROJ's turn
    }
    LastProjMessage.clear();
    if (native) {
        op.Plan.Steps = std::move(steps);
        op.Runs = RunKind::Native;
        return true;
    }
    if (planner.HasMissingGrid()) {
        op.Runs = RunKind::MissingGrid;
        op.MissingGrid = planner.MissingGrid();
        op.Refusal = planner.MissingMessage(label);
        return true;
    }
    return false;
}

bool Session::Plan(const PJ *pj, RegistryOperation &op, const OperationRequest &request,
                   const std::vector<PjPtr> *chain) {
    const std::string label = Label(op.Code, op.Name.c_str());
    CrsEnd from, to;
    if (!PlanEnds(pj, label, from, to, op)) return false;
    // A chain is planned step by step, like the operation it is made of.
    std::vector<const PJ *> parts;
    std::vector<PjPtr> fetched;
    if (proj_get_type(pj) == PJ_TYPE_CONCATENATED_OPERATION) {
        if (!chain) fetched = ChainSteps(Ctx, pj);
        for (const PjPtr &step : chain ? *chain : fetched) parts.push_back(step.get());
    } else {
        parts.push_back(pj);
    }
    if (PlanNatively(parts, from, to, op)) return true;

    Planner planner(*this);
    if (!proj_coordoperation_is_instantiable(Ctx, pj)) {
        planner.NoteMissingGrids(pj, label);
        op.Runs = RunKind::MissingGrid;
        op.MissingGrid = planner.MissingGrid();
        op.Refusal = planner.HasMissingGrid() ? planner.MissingMessage(label)
                                              : label + " cannot be set up by PROJ here";
        LastProjMessage.clear();
        return false;
    }
    op.TimeDependent = IsTimeDependent(*this, pj, Method(pj));
    if (op.TimeDependent && std::isnan(request.Epoch)) {
        op.Runs = RunKind::NeedsEpoch;
        op.Refusal = label +
                     " is time-dependent: its result depends on the date of the coordinates; "
                     "give it with --epoch YEAR (a decimal year, e.g. --epoch 2024.5)";
        return false;
    }
    const double epoch = op.TimeDependent ? request.Epoch : std::nan("");
    try {
        std::shared_ptr<const Operation> forward = MakeProjStep(pj, from, to, false, epoch, label);
        std::shared_ptr<const Operation> reverse = MakeProjStep(pj, from, to, true, epoch, label);
        op.Plan.Steps.push_back(ExternalStep{forward, reverse});
    } catch (const RegistryError &e) {
        op.Runs = RunKind::Unusable;
        op.Refusal = e.Message();
        return false;
    }
    op.Runs = RunKind::Proj;
    return false;
}
