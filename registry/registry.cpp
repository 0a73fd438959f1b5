// The registry's lookups: one operation by its code (or a chain of them),
// ellipsoids, and every operation between two geographic CRSs.

#include "registry.h"

#include <algorithm>
#include <optional>
#include <cmath>
#include <map>
#include <set>

#include "candidates.h"
#include "crs.h"
#include "msgtext.h"
#include "opcode.h"
#include "session.h"

namespace {

void ReadTranslationParameters(Session &s, const PJ *op, RegistryOperation &result) {
    const MethodInfo method = s.Method(op);
    if (!method.Is("EPSG", {"9603", "1031", "1035"})) return;
    for (const OperationStep &step : result.Plan.Steps) {
        if (const auto *t = std::get_if<TranslationStep>(&step)) {
            result.IsTranslation = true;
            result.Shift = t->Shift;
        }
    }
    if (!result.IsTranslation) return;
    const std::string label = Label(result.Code, result.Name.c_str());
    PjPtr source(proj_get_source_crs(s.Ctx, op));
    PjPtr target(proj_get_target_crs(s.Ctx, op));
    if (source) result.A = s.DatumEllipsoid(source.get(), "source", label);
    if (target) result.B = s.DatumEllipsoid(target.get(), "target", label);
}

// Sets SupersededBy of every operation of `ops` that the registry says is
// superseded by another operation of `ops`: the same code with one step
// replaced by its replacement, used the same way round.
void MarkSuperseded(const std::map<std::string, std::vector<std::string>> &records,
                    std::vector<RegistryOperation> &ops) {
    if (records.empty()) return;
    std::set<std::string> listed;
    for (const RegistryOperation &op : ops) listed.insert(DirectedCode(op.Code, op.Reverse));
    for (RegistryOperation &op : ops) {
        const std::vector<std::string_view> parts = ChainParts(op.Code);
        for (std::size_t i = 0; i < parts.size() && op.SupersededBy.empty(); ++i) {
            const OperationId step = ParseOperationId(parts[i]);
            const auto found = records.find(step.Plain());
            if (found == records.end()) continue;
            for (const std::string &replacement : found->second) {
                std::string code;
                for (std::size_t j = 0; j < parts.size(); ++j) {
                    if (j > 0) code += '+';
                    code +=
                        j == i ? DirectedCode(replacement, step.Inverse) : std::string(parts[j]);
                }
                if (listed.count(DirectedCode(code, op.Reverse))) {
                    op.SupersededBy = DirectedCode(code, op.Reverse);
                    break;
                }
            }
        }
    }
}

}  // namespace

struct Registry::Impl {
    Session S;

    // One registry operation, planned; `code` as the user gave it.
    RegistryOperation One(std::string_view text, const OperationRequest &request) {
        OperationId step;
        std::string id;
        // As registered, for its names; as PROJ runs it, for the plan.
        PjPtr registered = S.NamedOperation(text, step, id);
        const std::string auth = id.substr(0, id.find(':')), code = id.substr(id.find(':') + 1);
        const PJ_TYPE type = proj_get_type(registered.get());
        if (type == PJ_TYPE_CONVERSION) {
            const MethodInfo method = S.Method(registered.get());
            throw RegistryError(Label(id, proj_get_name(registered.get())) +
                                " is a conversion with the method " + method.Name + " (" +
                                method.Auth + ':' + method.Code +
                                "), not a transformation between datums");
        }
        PjPtr runnable = S.Create(auth, code, PJ_CATEGORY_COORDINATE_OPERATION, true);
        RegistryOperation op = S.Describe(registered.get(), id);
        // A geoid model: heights only, by its grid.
        if (PjPtr target{proj_get_target_crs(S.Ctx, registered.get())};
            target && proj_get_type(target.get()) == PJ_TYPE_VERTICAL_CRS &&
            proj_coordoperation_get_grid_used_count(S.Ctx, registered.get()) == 1) {
            DescribeGeoid(S, runnable ? runnable.get() : registered.get(), op);
            op.Reverse = step.Inverse;
            return op;
        }
        S.Plan(runnable ? runnable.get() : registered.get(), op, request);
        ReadTranslationParameters(S, registered.get(), op);
        op.Null = S.IsNullOperation(registered.get());
        if (step.Inverse) {
            op.Reverse = true;
            if (op.Refusal.empty()) op.Plan = Reversed(op.Plan);
        }
        return op;
    }
};

Registry::Registry() : impl_(std::make_unique<Impl>()) {}
Registry::~Registry() = default;
Registry::Registry(Registry &&) noexcept = default;
Registry &Registry::operator=(Registry &&) noexcept = default;

RegistryOperation Registry::Operation(std::string_view authCode, const OperationRequest &request) {
    if (authCode.find('+') == std::string_view::npos) {
        RegistryOperation op = impl_->One(authCode, request);
        if (!op.Refusal.empty()) throw RegistryError(op.Refusal);
        return op;
    }
    // A chain: each step planned on its own, run one after the other.
    RegistryOperation chain;
    chain.Null = true;  // until a step changes something
    double accuracy = 0.0;
    std::string lastTarget;
    for (const std::string_view part : ChainParts(authCode)) {
        RegistryOperation op = impl_->One(part, request);
        if (!op.Refusal.empty()) throw RegistryError(op.Refusal);
        const std::string from = op.Reverse ? op.TargetCrs : op.SourceCrs;
        const std::string to = op.Reverse ? op.SourceCrs : op.TargetCrs;
        if (chain.Name.empty()) {
            chain.SourceCrs = from;
            chain.Plan.SourcePrimeMeridian = op.Plan.SourcePrimeMeridian;
            chain.Plan.SourceEllipsoid = op.Plan.SourceEllipsoid;
            chain.Area = op.Area;
        } else {
            if (from != lastTarget) {
                throw RegistryError("the steps of '" + MessageQuote(authCode) +
                                    "' do not meet: one ends in " + lastTarget +
                                    ", the next starts from " + from);
            }
            chain.Name += " + ";
            chain.Code += '+';
            chain.Area.Known = false;  // the intersection of boxes is not kept
        }
        // Each step as the registry writes it, whatever the user typed.
        chain.Code += DirectedCode(op.Code, op.Reverse);
        chain.Name += op.Name;
        chain.Deprecated = chain.Deprecated || op.Deprecated;
        chain.TimeDependent = chain.TimeDependent || op.TimeDependent;
        chain.Null = chain.Null && op.Null;
        accuracy += op.Accuracy;
        // Between steps longitudes count from Greenwich: each step's own
        // meridians go in as rotations.
        const std::vector<OperationStep> steps = GreenwichSteps(op.Plan);
        chain.Plan.Steps.insert(chain.Plan.Steps.end(), steps.begin(), steps.end());
        chain.Plan.TargetEllipsoid = op.Plan.TargetEllipsoid;
        chain.Runs = chain.Runs == RunKind::Proj || op.Runs == RunKind::Proj ? RunKind::Proj
                                                                             : RunKind::Native;
        lastTarget = to;
        chain.TargetCrs = to;
    }
    // The chain's own meridians are the first step's and the last step's,
    // taken in and out by the rotations above already.
    chain.Plan.SourcePrimeMeridian = 0.0;
    chain.Plan.TargetPrimeMeridian = 0.0;
    chain.Accuracy = accuracy;
    return chain;
}

std::string Registry::OperationIdentifier(std::string_view text) {
    Session &s = impl_->S;
    std::string result;
    for (const std::string_view part : ChainParts(text)) {
        OperationId step;
        std::string id;
        s.NamedOperation(part, step, id);
        if (!result.empty()) result += '+';
        result += DirectedCode(id, step.Inverse);
    }
    s.LastProjMessage.clear();
    return result;
}

RegistryCrs Registry::Crs(std::string_view code) { return ReadCrs(impl_->S, code); }

RegistryEllipsoid Registry::Ellipsoid(std::string_view authCode) {
    const auto [auth, code] = impl_->S.ParseCode(authCode);
    PjPtr ellipsoid = impl_->S.Create(auth, code, PJ_CATEGORY_ELLIPSOID);
    if (!ellipsoid) throw impl_->S.NotFound(auth, code, PJ_CATEGORY_ELLIPSOID, "ellipsoid", "an");
    return impl_->S.ReadEllipsoid(ellipsoid.get());
}

std::vector<RegistryOperation> Registry::OperationsBetween(std::string_view srcCrs,
                                                           std::string_view tgtCrs,
                                                           const OperationRequest &request) {
    Session &s = impl_->S;
    std::string src, tgt;
    PjPtr source = s.GeographicCrs(srcCrs, src);
    PjPtr target = s.GeographicCrs(tgtCrs, tgt);

    // A choice takes the candidates the last search between the same CRSs
    // kept, planned anew; a listing, which shows more of each, searches.
    std::string key;
    ReplanReads reads;
    if (!request.Deprecated) {
        key = CandidateKey(s, src, tgt);
        if (const auto kept = LoadCandidates(s, key)) {
            std::vector<RegistryOperation> ops(kept->size());
            bool all = true;
            for (std::size_t i = 0; i < ops.size() && all; ++i)
                all = Replan(s, (*kept)[i], reads, ops[i]);
            if (all) return ops;
        }
    }
    // How each candidate is made again: by DirectedCode of its code.
    std::map<std::string, CandidateRecipe> recipes;
    bool keep = !request.Deprecated;

    // Every operation PROJ's factory proposes, chains through an
    // intermediate CRS included.
    ObjListPtr list = s.FactoryOperations(source.get(), target.get(), true);
    s.LastProjMessage.clear();

    std::vector<RegistryOperation> direct, chains;
    std::set<std::string> seen;
    const int count = list ? proj_list_get_count(list.get()) : 0;
    for (int i = 0; i < count; ++i) {
        PjPtr pj(proj_list_get(s.Ctx, list.get(), i));
        if (!pj) continue;
        const PJ_TYPE type = proj_get_type(pj.get());
        const std::vector<PjPtr> steps = ChainSteps(s.Ctx, pj.get());
        std::string code;
        bool reverse = false;
        if (type == PJ_TYPE_CONCATENATED_OPERATION && proj_get_id_code(pj.get(), 0) == nullptr) {
            for (const PjPtr &step : steps) {
                if (!step || proj_get_type(step.get()) == PJ_TYPE_CONVERSION) continue;
                const std::string part = OperationCode(step.get());
                if (part.empty()) {
                    code.clear();
                    break;
                }
                code += (code.empty() ? "" : "+") + part;
            }
        } else {
            code = OperationCode(pj.get());
            if (const OperationId id = ParseOperationId(code); id.Inverse) {
                reverse = true;
                code = id.Plain();
            }
        }
        if (code.empty()) {
            // Without a code PROJ only proposes what it makes itself; of
            // that only the change between two CRSs of one datum is kept.
            PjPtr from(proj_get_source_crs(s.Ctx, pj.get()));
            PjPtr to(proj_get_target_crs(s.Ctx, pj.get()));
            if (from && to && s.SameDatum(from.get(), to.get())) code = kSameDatumCode;
        }
        if (code.empty() || !seen.insert(code + (reverse ? "~" : "")).second) continue;
        RegistryOperation op = s.Describe(pj.get(), code, &steps);
        op.Reverse = reverse;
        const bool fromSteps = s.Plan(pj.get(), op, request, &steps);
        op.Null = s.IsNullOperation(pj.get(), &steps);
        if (keep) {
            CandidateRecipe recipe;
            if (PjPtr from{proj_get_source_crs(s.Ctx, pj.get())}) recipe.From = IdOf(from.get());
            if (PjPtr to{proj_get_target_crs(s.Ctx, pj.get())}) recipe.To = IdOf(to.get());
            std::vector<const PJ *> parts;
            for (const PjPtr &step : steps) parts.push_back(step.get());
            if (type != PJ_TYPE_CONCATENATED_OPERATION) parts.assign(1, pj.get());
            if (op.Runs == RunKind::MissingGrid) {
                // A grid is missing: it stands for as long as the grid files
                // that decided it lie as they do now.
                const auto grids = WatchedGrids(s, pj.get(), parts, reads);
                keep = grids && !grids->empty();
                if (keep) {
                    recipe.Missing = true;
                    recipe.Grids = *grids;
                }
            } else {
                keep = fromSteps && !recipe.From.empty() && !recipe.To.empty();
                for (const PJ *part : parts) {
                    const std::optional<std::string> made = PartRecipe(part);
                    if (!made) keep = false;
                    if (!keep) break;
                    recipe.Parts.push_back(*made);
                }
            }
            if (keep) recipes.emplace(DirectedCode(code, reverse), std::move(recipe));
        }
        if (request.Deprecated && !reverse) op.Parameters = s.ParametersText(pj.get(), &steps);
        if (reverse) {
            // Listed under the operation it is the reverse of.
            std::swap(op.SourceCrs, op.TargetCrs);
            if (PjPtr forward = [&] {
                    const std::size_t colon = code.find(':');
                    return s.Create(code.substr(0, colon), code.substr(colon + 1),
                                    PJ_CATEGORY_COORDINATE_OPERATION);
                }()) {
                const RegistryOperation registered = s.Describe(forward.get(), code);
                if (request.Deprecated) op.Parameters = s.ParametersText(forward.get());
                op.Name = registered.Name;
                op.MethodName = registered.MethodName;
                op.MethodCode = registered.MethodCode;
                op.SourceCrs = registered.SourceCrs;
                op.TargetCrs = registered.TargetCrs;
            }
        } else if (type != PJ_TYPE_CONCATENATED_OPERATION && request.Deprecated) {
            // A listing names the method as registered (NTv2 rather than
            // PROJ's name for how it runs the grid); a choice needs no names.
            const std::size_t colon = code.find(':');
            if (PjPtr registered = s.Create(code.substr(0, colon), code.substr(colon + 1),
                                            PJ_CATEGORY_COORDINATE_OPERATION)) {
                const RegistryOperation r = s.Describe(registered.get(), code);
                op.MethodName = r.MethodName;
                op.MethodCode = r.MethodCode;
            }
        }
        NoteTranslation(op, type == PJ_TYPE_TRANSFORMATION);
        (code.find('+') == std::string::npos ? direct : chains).push_back(std::move(op));
    }

    // Deprecated operations between the two CRSs: the factory leaves them
    // out, so every registered transformation of the CRSs' authorities is
    // read and its ends compared.
    std::vector<std::string> authorities;
    if (request.Deprecated) {
        authorities.push_back(src.substr(0, src.find(':')));
        if (tgt.substr(0, tgt.find(':')) != authorities[0])
            authorities.push_back(tgt.substr(0, tgt.find(':')));
    }
    for (const std::string &auth : authorities) {
        StringListPtr codes(
            proj_get_codes_from_database(s.Ctx, auth.c_str(), PJ_TYPE_TRANSFORMATION, 1));
        if (!codes) continue;
        for (char **p = codes.get(); *p; ++p) {
            PjPtr pj = s.Create(auth, *p, PJ_CATEGORY_COORDINATE_OPERATION);
            if (!pj || !proj_is_deprecated(pj.get())) continue;
            PjPtr from(proj_get_source_crs(s.Ctx, pj.get()));
            PjPtr to(proj_get_target_crs(s.Ctx, pj.get()));
            if (!from || !to) continue;
            const bool forward = IdOf(from.get()) == src && IdOf(to.get()) == tgt;
            const bool backward = IdOf(from.get()) == tgt && IdOf(to.get()) == src;
            if (!forward && !backward) continue;
            const std::string code = auth + ':' + *p;
            RegistryOperation op = s.Describe(pj.get(), code);
            PjPtr runnable = s.Create(auth, *p, PJ_CATEGORY_COORDINATE_OPERATION, true);
            s.Plan(runnable ? runnable.get() : pj.get(), op, request);
            ReadTranslationParameters(s, pj.get(), op);
            op.Null = s.IsNullOperation(pj.get());
            op.Parameters = s.ParametersText(pj.get());
            op.Reverse = backward;
            if (backward && op.Refusal.empty()) op.Plan = Reversed(op.Plan);
            direct.push_back(std::move(op));
        }
    }
    s.LastProjMessage.clear();

    // Registered operations by code, the forward ones first; then the
    // chains, the most accurate first.
    std::sort(direct.begin(), direct.end(),
              [](const RegistryOperation &x, const RegistryOperation &y) {
                  if (x.Reverse != y.Reverse) return !x.Reverse;
                  return CodeLess(x.Code, y.Code);
              });
    std::stable_sort(chains.begin(), chains.end(),
                     [](const RegistryOperation &x, const RegistryOperation &y) {
                         const double ax = std::isnan(x.Accuracy) ? HUGE_VAL : x.Accuracy;
                         const double ay = std::isnan(y.Accuracy) ? HUGE_VAL : y.Accuracy;
                         return ax < ay;
                     });
    direct.insert(direct.end(), chains.begin(), chains.end());
    // One operation alone has nothing in the list to give way to, and the
    // records cost a reading of the database's schema.
    if (direct.size() > 1) MarkSuperseded(s.Supersessions(), direct);

    // Kept for the next run when every candidate plans again, from its
    // parts alone, exactly as it planned here.
    if (keep) {
        std::vector<CandidateRecipe> kept;
        kept.reserve(direct.size());
        for (const RegistryOperation &op : direct) {
            const auto found = recipes.find(DirectedCode(op.Code, op.Reverse));
            if (found == recipes.end()) return direct;
            CandidateRecipe recipe = std::move(found->second);
            recipe.Op = op;
            recipe.Op.Plan = OperationPlan{};
            recipe.Op.Runs = RunKind::Unusable;
            if (!recipe.Missing) {
                recipe.Op.MissingGrid.clear();
                recipe.Op.Refusal.clear();
            }
            recipe.Op.IsTranslation = false;
            recipe.Op.Shift = {};
            // One missing a grid keeps the ends of its plan, all the choice
            // reads of it.
            if (recipe.Missing) recipe.Plan = op.Plan;
            if (!ReplansAs(s, recipe, reads, op)) return direct;
            // A plan without a grid depends on the registry alone.
            if (!recipe.Missing && op.Runs == RunKind::Native &&
                std::all_of(op.Plan.Steps.begin(), op.Plan.Steps.end(), [](const auto &step) {
                    return std::holds_alternative<TranslationStep>(step) ||
                           std::holds_alternative<HelmertStep>(step) ||
                           std::holds_alternative<OffsetStep>(step);
                }))
                recipe.Plan = op.Plan;
            kept.push_back(std::move(recipe));
        }
        StoreCandidates(s, key, kept);
    }
    return direct;
}
