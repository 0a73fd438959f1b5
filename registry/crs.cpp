// The CRSs that points are read and written in: geographic ones as they
// are, projected ones as their base geographic CRS and the map projection
// on top of it (its method, parameters, axes and unit).
//
// Sources: IOGP Guidance Note 7-2 for the projection parameters and their
// units; PROJ's C API reference for the calls.

#include <cstdlib>
#include <cstring>

#include <proj_experimental.h>
#include "crs.h"
#include "proj_step.h"
#include "registry.h"

#include "msgtext.h"
#include "session.h"

void DescribeGeoid(Session &s, const PJ *op, RegistryOperation &geoid) {
    geoid.IsGeoid = true;
    const GridUsed grid = GridUsedAt(s.Ctx, op, 0).value_or(GridUsed{});
    geoid.GeoidGrid = grid.FullName;
    geoid.Parameters = "grid=" + grid.ShortName;
    if (!geoid.GeoidGrid.empty()) {
        geoid.Runs = RunKind::Native;
        return;
    }
    const std::string file = grid.Url.empty() ? grid.ShortName : grid.CdnName();
    geoid.Runs = RunKind::MissingGrid;
    geoid.MissingGrid = file;
    geoid.Refusal = Label(geoid.Code, geoid.Name.c_str()) + " needs the geoid grid file " +
                    MessageQuote(file) + ", which is not installed (looked for in " +
                    GridSearchPlaces() + "); get it with 'projsync --file " + file +
                    "', or convert by a copy you have with --geoid FILE";
}

namespace {

PjPtr CrsOf(Session &s, std::string_view text, std::string &id) {
    const auto [auth, code] = s.ParseCode(text);
    PjPtr crs = s.Create(auth, code, PJ_CATEGORY_CRS);
    if (!crs) throw s.NotFound(auth, code, PJ_CATEGORY_CRS, "CRS", "a");
    id = IdOf(crs.get());
    if (id.empty()) id = auth + ':' + code;
    return crs;
}

// The vertical CRS of a compound one: heights above a geoid, in meters.
void ReadVertical(Session &s, const PJ *vertical, const std::string &id, RegistryCrs &result) {
    result.Vertical = id;
    result.VerticalLabel = Label(id, proj_get_name(vertical));
    const PJ_TYPE type = proj_get_type(vertical);
    if (type != PJ_TYPE_VERTICAL_CRS)
        throw RegistryError(result.VerticalLabel + " is " + TypeDescription(type) +
                            ", not a vertical CRS");
    PjPtr cs(proj_crs_get_coordinate_system(s.Ctx, vertical));
    double toMeters = 0.0;
    const char *unit = nullptr, *direction = nullptr;
    if (!cs || !proj_cs_get_axis_info(s.Ctx, cs.get(), 0, nullptr, nullptr, &direction, &toMeters,
                                      &unit, nullptr, nullptr))
        throw RegistryError(result.VerticalLabel + " has an axis that cannot be read");
    if (toMeters != 1.0 || std::string_view(direction ? direction : "") != "up")
        throw RegistryError(result.VerticalLabel + " gives heights in " + Text(unit) +
                            (toMeters == 1.0 ? " counted down" : "") +
                            "; kestrano-batch reads and writes heights in meters, up");
}

// The geoid models between `base` (promoted to 3D) and the vertical CRS.
void ReadGeoids(Session &s, const PJ *base, const PJ *vertical, RegistryCrs &result) {
    PjPtr base3D(proj_get_type(base) == PJ_TYPE_GEOGRAPHIC_3D_CRS
                     ? proj_clone(s.Ctx, base)
                     : proj_crs_promote_to_3D(s.Ctx, nullptr, base));
    if (!base3D) throw RegistryError(result.Label + ": its base CRS has no 3D form");
    ObjListPtr list = s.FactoryOperations(base3D.get(), vertical, false);
    const int count = list ? proj_list_get_count(list.get()) : 0;
    for (int i = 0; i < count; ++i) {
        PjPtr op(proj_list_get(s.Ctx, list.get(), i));
        // A geoid model is one transformation by one grid of geoid heights.
        if (!op || proj_get_type(op.get()) != PJ_TYPE_TRANSFORMATION ||
            proj_coordoperation_get_grid_used_count(s.Ctx, op.get()) != 1)
            continue;
        const OperationId id = IdentifierOf(op.get());
        if (id.Auth.empty() || id.Inverse) continue;
        RegistryOperation geoid = s.Describe(op.get(), id.Plain());
        DescribeGeoid(s, op.get(), geoid);
        geoid.SourceCrs = IdOf(base3D.get());
        geoid.TargetCrs = result.Vertical;
        result.Geoids.push_back(std::move(geoid));
    }
    s.LastProjMessage.clear();
}

}  // namespace

RegistryCrs ReadCrs(Session &s, std::string_view text) {
    // "EPSG:4326+5773": a horizontal and a vertical CRS, as PROJ writes them.
    std::string_view horizontal = text, vertical;
    if (const std::size_t plus = text.find('+'); plus != std::string_view::npos) {
        horizontal = text.substr(0, plus);
        vertical = text.substr(plus + 1);
    }
    std::string id;
    PjPtr crs = CrsOf(s, horizontal, id);
    PjPtr verticalCrs;
    std::string verticalId;
    if (!vertical.empty()) {
        const std::string full = vertical.find(':') == std::string_view::npos
                                     ? id.substr(0, id.find(':') + 1) + std::string(vertical)
                                     : std::string(vertical);
        verticalCrs = CrsOf(s, full, verticalId);
    } else if (proj_get_type(crs.get()) == PJ_TYPE_COMPOUND_CRS) {
        PjPtr whole = std::move(crs);
        crs.reset(proj_crs_get_sub_crs(s.Ctx, whole.get(), 0));
        verticalCrs.reset(proj_crs_get_sub_crs(s.Ctx, whole.get(), 1));
        if (!crs || !verticalCrs)
            throw RegistryError(Label(id, proj_get_name(whole.get())) +
                                ": its parts cannot be read");
        verticalId = IdOf(verticalCrs.get());
    }
    RegistryCrs result = ReadHorizontal(s, crs.get(), verticalCrs ? IdOf(crs.get()) : id);
    if (verticalCrs) {
        ReadVertical(s, verticalCrs.get(), verticalId, result);
        PjPtr base(result.Projected ? proj_get_source_crs(s.Ctx, crs.get())
                                    : proj_clone(s.Ctx, crs.get()));
        ReadGeoids(s, base.get(), verticalCrs.get(), result);
        // The name the user gave: the compound CRS, or the pair.
        result.Code = vertical.empty() ? id : result.Code + '+' + verticalId;
        result.Label = vertical.empty() ? Label(id, nullptr) + " (" + result.Label + " + " +
                                              result.VerticalLabel + ")"
                                        : result.Label + " + " + result.VerticalLabel;
    }
    return result;
}

RegistryCrs ReadHorizontal(Session &s, const PJ *crs, const std::string &id) {
    RegistryCrs result;
    result.Code = id;
    result.Label = Label(result.Code, proj_get_name(crs));
    const PJ_TYPE type = proj_get_type(crs);
    if (type == PJ_TYPE_GEOGRAPHIC_2D_CRS || type == PJ_TYPE_GEOGRAPHIC_3D_CRS) {
        result.BaseCrs = result.Code;
        return result;
    }
    if (type != PJ_TYPE_PROJECTED_CRS)
        throw RegistryError(result.Label + " is " + TypeDescription(type) +
                            ", not a geographic or projected CRS");
    result.Projected = true;

    PjPtr base(proj_get_source_crs(s.Ctx, crs));
    const PJ_TYPE baseType = base ? proj_get_type(base.get()) : PJ_TYPE_UNKNOWN;
    if (baseType != PJ_TYPE_GEOGRAPHIC_2D_CRS && baseType != PJ_TYPE_GEOGRAPHIC_3D_CRS)
        throw RegistryError(result.Label + " is not based on a geographic CRS");
    result.BaseCrs = IdOf(base.get());
    if (result.BaseCrs.empty())
        throw RegistryError(result.Label + ": its base CRS has no code in the registry");
    const CrsEnd baseEnd = s.ReadEnd(base.get(), "base", result.Label);
    result.Parameters.Ellipsoid = baseEnd.Ellipsoid;

    PjPtr conversion(proj_crs_get_coordoperation(s.Ctx, crs));
    if (!conversion) throw RegistryError(result.Label + ": its conversion cannot be read");
    result.Conversion = Label(IdOf(conversion.get()), proj_get_name(conversion.get()));
    const MethodInfo method = s.Method(conversion.get());
    result.MethodName = method.Name;
    if (method.Auth == "EPSG") result.MethodCode = std::atoi(method.Code.c_str());

    const int count = proj_coordoperation_get_param_count(s.Ctx, conversion.get());
    for (int i = 0; i < count; ++i) {
        const char *paramAuth = nullptr, *paramCode = nullptr, *category = nullptr;
        double value = 0.0, toBase = 0.0;
        if (!proj_coordoperation_get_param(s.Ctx, conversion.get(), i, nullptr, &paramAuth,
                                           &paramCode, &value, nullptr, &toBase, nullptr, nullptr,
                                           nullptr, &category) ||
            !paramAuth || std::strcmp(paramAuth, "EPSG") != 0 || !paramCode)
            continue;
        const int id = std::atoi(paramCode);
        // PROJ's factors take angles to radians and lengths to meters.
        result.Parameters.Values[id] = value * (toBase > 0.0 ? toBase : 1.0);
    }

    PjPtr cs(proj_crs_get_coordinate_system(s.Ctx, crs));
    const int axes = cs ? proj_cs_get_axis_count(s.Ctx, cs.get()) : 0;
    if (axes != 2) throw RegistryError(result.Label + " has axes that cannot be read");
    bool east = false, north = false;
    double units[2] = {0.0, 0.0};
    std::string abbreviations[2];
    for (int i = 0; i < axes; ++i) {
        const char *direction = nullptr, *unitName = nullptr, *abbreviation = nullptr;
        double toMeters = 0.0;
        if (!proj_cs_get_axis_info(s.Ctx, cs.get(), i, nullptr, &abbreviation, &direction,
                                   &toMeters, &unitName, nullptr, nullptr))
            throw RegistryError(result.Label + " has axes that cannot be read");
        units[i] = toMeters;
        abbreviations[i] = Text(abbreviation);
        result.UnitName = Text(unitName);
        const std::string_view dir = direction ? direction : "";
        if ((dir == "east" || dir == "west") && !east) {
            result.EastingAxis = i;
            result.EastingSign = dir == "west" ? -1.0 : 1.0;
            east = true;
        } else if ((dir == "north" || dir == "south") && !north) {
            result.NorthingAxis = i;
            result.NorthingSign = dir == "south" ? -1.0 : 1.0;
            north = true;
        }
    }
    if (!east || !north || result.EastingAxis == result.NorthingAxis) {
        // Axes along meridians (a polar stereographic's "south along 90
        // degrees East") are the projection's own easting and northing,
        // told apart by their abbreviations (E, X; N, Y).
        const bool northFirst = abbreviations[0] == "N" || abbreviations[0] == "Y" ||
                                abbreviations[1] == "E" || abbreviations[1] == "X";
        result.EastingAxis = northFirst ? 1 : 0;
        result.NorthingAxis = northFirst ? 0 : 1;
        result.EastingSign = result.NorthingSign = 1.0;
    }
    if (!(units[0] > 0.0) || units[0] != units[1])
        throw RegistryError(result.Label + " has axes in two different units");
    result.UnitToMeters = units[0];

    if (!HasNativeProjection(result.MethodCode)) {
        // PROJ runs the conversion, from the base CRS to this one and back.
        PjPtr toProjected(proj_create_crs_to_crs_from_pj(s.Ctx, base.get(), crs, nullptr, nullptr));
        if (!toProjected)
            throw RegistryError(result.Label + ": PROJ cannot set up its conversion (" +
                                result.MethodName + ")");
        result.ProjForward = MakeProjProjection(toProjected.get(), baseEnd, result, false);
        result.ProjInverse = MakeProjProjection(toProjected.get(), baseEnd, result, true);
    }
    s.LastProjMessage.clear();
    return result;
}
