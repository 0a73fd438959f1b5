// The registry session: one PROJ context, codes, objects and messages, and
// what an operation's CRSs mean for the points.
//
// Sources: IOGP, Geomatics Guidance Note 7-2 (Coordinate Conversions and
// Transformations including Formulas) for the ellipsoid relation
// f = (a - b) / a, so 1/f = a / (a - b); PROJ's C API reference (proj.org,
// "C API for ISO-19111 functionality") for the calls.

#include "session.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "fileapi.h"
#include "msgtext.h"
#include "opcode.h"

// Constructing a std::string from a null pointer is undefined, so null becomes "" here. The result
// is a copy, which stays valid after the PROJ object that owned the characters is destroyed.
std::string Text(const char *s) { return s ? std::string(s) : std::string(); }

// Folds only ASCII A to Z, byte by byte, so the result does not depend on the locale. "epsg"
// equals "EPSG", while bytes above 127 must match exactly.
static bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Through unsigned char a byte above 127 stays positive, whatever the sign of plain char
        // on the platform.
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        const auto la = (ca >= 'A' && ca <= 'Z') ? ca + ('a' - 'A') : ca;
        const auto lb = (cb >= 'A' && cb <= 'Z') ? cb + ('a' - 'A') : cb;
        if (la != lb) return false;
    }
    return true;
}

bool IsDigits(std::string_view s) {
    // std::all_of is true for an empty range, so without the first test "" would count as a
    // number.
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "AUTH:CODE" of an object's first identifier, or "" when it has none.
std::string IdOf(const PJ *obj) {
    // Index 0 is the first identifier. Objects may have none, and a null on either side then gives
    // "" rather than half a code.
    const char *auth = proj_get_id_auth_name(obj, 0);
    const char *code = proj_get_id_code(obj, 0);
    if (!auth || !code) return {};
    return std::string(auth) + ':' + code;
}

OperationId IdentifierOf(const PJ *op) {
    const char *auth = proj_get_id_auth_name(op, 0);
    const char *code = proj_get_id_code(op, 0);
    // Unlike IdOf, this also treats empty strings as no identifier. The returned id then keeps its
    // empty Auth, which is what OperationCode tests for.
    if (!auth || !code || !*auth || !*code) return {};
    return ParseOperationId(std::string(auth) + ':' + code);
}

std::string OperationCode(const PJ *op) {
    const OperationId id = IdentifierOf(op);
    return id.Auth.empty() ? std::string() : id.Text();
}

// "EPSG:1133 (ED50 to WGS 84 (1))": how messages name a registry object.
std::optional<GridUsed> GridUsedAt(PJ_CONTEXT *ctx, const PJ *op, int index) {
    // PROJ keeps ownership of these strings. They are copied through Text before the function
    // returns, so a GridUsed may outlive `op`.
    const char *shortName = nullptr, *fullName = nullptr, *package = nullptr, *url = nullptr;
    int direct = 0, open = 0, available = 0;
    if (!proj_coordoperation_get_grid_used(ctx, op, index, &shortName, &fullName, &package, &url,
                                           &direct, &open, &available))
        return std::nullopt;
    // A null text becomes "", so FullName is empty for a file PROJ did not locate. The flag is
    // turned from PROJ's int into a bool.
    return GridUsed{Text(shortName), Text(fullName), Text(url), available != 0};
}

std::string GridSearchPlaces() {
    const PJ_INFO info = proj_info();
    return info.searchpath && *info.searchpath ? std::string(info.searchpath)
                                               : std::string("PROJ's folders");
}

std::vector<std::string> GridFolders() {
    std::vector<std::string> folders;
    const PJ_INFO info = proj_info();
    // Each pass takes the text before the next colon and continues behind it. "/a::/b" gives "/a",
    // "" and "/b", in the order PROJ searches them.
    for (std::string_view rest = info.searchpath ? info.searchpath : ""; !rest.empty();) {
        const std::size_t colon = rest.find(':');
        folders.emplace_back(rest.substr(0, colon));
        // Without another colon the rest is set to empty, which ends the loop. Adding 1 to npos
        // would wrap to 0 and take the same folder again forever.
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return folders;
}

std::string Label(const std::string &code, const char *name) {
    std::string label = code;
    // A null or empty name leaves the code alone, so messages never show an empty pair of
    // parentheses.
    if (name && *name) {
        label += " (";
        label += name;
        label += ')';
    }
    return label;
}

const char *TypeDescription(PJ_TYPE type) {
    // Each phrase carries its own article because callers put it straight after "is". None
    // contains " (", which NotFound relies on when it splits a kind from its detail.
    switch (type) {
    case PJ_TYPE_ELLIPSOID: return "an ellipsoid";
    case PJ_TYPE_PRIME_MERIDIAN: return "a prime meridian";
    case PJ_TYPE_GEODETIC_REFERENCE_FRAME:
    case PJ_TYPE_DYNAMIC_GEODETIC_REFERENCE_FRAME:
    case PJ_TYPE_VERTICAL_REFERENCE_FRAME:
    case PJ_TYPE_DYNAMIC_VERTICAL_REFERENCE_FRAME:
    case PJ_TYPE_TEMPORAL_DATUM:
    case PJ_TYPE_ENGINEERING_DATUM:
    case PJ_TYPE_PARAMETRIC_DATUM: return "a datum";
    case PJ_TYPE_DATUM_ENSEMBLE: return "a datum ensemble";
    case PJ_TYPE_GEOCENTRIC_CRS: return "a geocentric CRS";
    case PJ_TYPE_GEOGRAPHIC_CRS:
    case PJ_TYPE_GEOGRAPHIC_2D_CRS:
    case PJ_TYPE_GEOGRAPHIC_3D_CRS: return "a geographic CRS";
    case PJ_TYPE_PROJECTED_CRS: return "a projected CRS";
    case PJ_TYPE_VERTICAL_CRS: return "a vertical CRS";
    case PJ_TYPE_COMPOUND_CRS: return "a compound CRS";
    case PJ_TYPE_CRS:
    case PJ_TYPE_GEODETIC_CRS:
    case PJ_TYPE_TEMPORAL_CRS:
    case PJ_TYPE_ENGINEERING_CRS:
    case PJ_TYPE_BOUND_CRS:
    case PJ_TYPE_OTHER_CRS: return "a CRS";
    case PJ_TYPE_CONVERSION: return "a conversion";
    case PJ_TYPE_TRANSFORMATION: return "a transformation";
    case PJ_TYPE_CONCATENATED_OPERATION: return "a concatenated operation";
    case PJ_TYPE_OTHER_COORDINATE_OPERATION: return "a coordinate operation";
    // Types without a phrase of their own still get text, so callers can append the result without
    // a null check.
    default: return "an object";
    }
}

bool CodeLess(const std::string &a, const std::string &b) {
    // Without a colon, find gives npos and npos + 1 wraps to 0, so the whole string is taken as
    // the code.
    const std::string_view ca = std::string_view(a).substr(a.find(':') + 1);
    const std::string_view cb = std::string_view(b).substr(b.find(':') + 1);
    const std::string_view aa = std::string_view(a).substr(0, a.find(':'));
    const std::string_view ab = std::string_view(b).substr(0, b.find(':'));
    // The authority decides first; codes are only compared within one authority.
    if (aa != ab) return aa < ab;
    // Numeric codes by value: shorter digit strings are smaller numbers.
    if (IsDigits(ca) && IsDigits(cb) && ca.size() != cb.size()) return ca.size() < cb.size();
    // Digit strings of equal length sort by text just as by value, so "1133" comes before "1149".
    // The length test above puts "9606" before "15934", which plain text order would reverse. It
    // counts digits, so it expects codes without leading zeros.
    return ca < cb;
}

void Session::Log(void *data, int level, const char *message) {
    // PROJ's levels grow with verbosity, so this keeps errors and drops debug and trace output.
    if (level > PJ_LOG_ERROR || !message) return;
    try {
        // PROJ starts its messages with the name of the function that
        // failed ("proj_create_from_database: "), which tells a user nothing.
        std::string_view text = message;
        const std::size_t colon = text.find(": ");
        // The prefix goes only when the text starts with "proj_" and has no blank before the
        // colon. "proj_create_from_database: crs not found" becomes "crs not found", while a
        // sentence with a colon further on is kept whole.
        if (text.rfind("proj_", 0) == 0 && colon != std::string_view::npos &&
            text.substr(0, colon).find(' ') == std::string_view::npos)
            text.remove_prefix(colon + 2);
        // `data` is the Session given to proj_log_func. The assignment copies the text, so PROJ's
        // buffer need not outlive the call, and a newer error replaces the older one.
        static_cast<Session *>(data)->LastProjMessage = text;
    } catch (...) {
        // A diagnostic that cannot be stored is dropped; PROJ must not see an exception.
    }
}

Session::Session() {
    Ctx = proj_context_create();
    if (!Ctx) throw RegistryError("cannot start PROJ (out of memory?)");
    // PROJ keeps `this` for its callback, so the session must stay at one address, and the class
    // cannot be copied. Logging is set up before the database is touched so that a failure to open
    // it leaves its cause in LastProjMessage.
    proj_log_func(Ctx, this, &Session::Log);
    UseRegularFilesOnly(Ctx);
    // Asking for the path makes PROJ open the database, so a missing one is reported here and not
    // at the first lookup.
    if (!proj_context_get_database_path(Ctx)) {
        std::string message = "cannot open PROJ's database of coordinate operations";
        if (!LastProjMessage.empty()) message += ": " + LastProjMessage;
        message += " (is the proj-data package installed?)";
        // A constructor that throws never gets its destructor run, so the context has to be
        // released by hand.
        proj_context_destroy(Ctx);
        throw RegistryError(message);
    }
}

const std::vector<std::string> &Session::Authorities() const {
    // The cache is filled before the query is made. If PROJ returns no list, an empty one is kept
    // and later calls do not ask again.
    if (!authorities_) {
        authorities_.emplace();
        StringListPtr list(proj_get_authorities_from_database(Ctx));
        if (list)
            for (char **p = list.get(); *p; ++p) authorities_->emplace_back(*p);
    }
    return *authorities_;
}

std::string Session::SpellAuthority(std::string_view auth) const {
    // An authority with an ellipsoid gives its spelling through it, at a
    // fraction of the cost of the whole list.
    const std::string name(auth);
    // The last argument admits deprecated ellipsoids too. Any ellipsoid will do, since only the
    // authority in its identifier is read.
    StringListPtr ellipsoids(proj_get_codes_from_database(Ctx, name.c_str(), PJ_TYPE_ELLIPSOID, 1));
    if (ellipsoids && *ellipsoids.get()) {
        // The first code in the list is enough. The object's identifier comes from the database,
        // so "epsg" comes back as "EPSG".
        PjPtr ellipsoid(proj_create_from_database(Ctx, name.c_str(), *ellipsoids.get(),
                                                  PJ_CATEGORY_ELLIPSOID, 0, nullptr));
        const char *spelled = ellipsoid ? proj_get_id_auth_name(ellipsoid.get(), 0) : nullptr;
        // The spelling counts only if it differs from the given text in case alone. `spelled`
        // belongs to the ellipsoid, but the returned string copies it before the ellipsoid is
        // destroyed.
        if (spelled && EqualsNoCase(spelled, auth)) return spelled;
    }
    // Reached when the authority has no ellipsoid or does not exist; only this path pays for
    // reading the whole list.
    for (const std::string &a : Authorities())
        if (EqualsNoCase(a, auth)) return a;
    return {};
}

// PROJ objects must be destroyed before the context they were made with, so no PjPtr from this
// session may outlive it. The cached ends hold plain values and are not affected.
Session::~Session() { proj_context_destroy(Ctx); }

// Splits "AUTH:CODE" and spells AUTH as the database does.
std::pair<std::string, std::string> Session::ParseCode(std::string_view given) const {
    // The user's text, shortened and escaped like any in a message.
    const std::string quoted = MessageQuoted(given);
    // Blanks around a code are not part of it ("EPSG:1133 " from a list).
    std::string_view text = given;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    // The first colon splits the text, so a further one stays in the code. " epsg:01133 " ends up
    // as the pair "EPSG" and "1133".
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        throw RegistryError(quoted +
                            " is not a registry code: expected AUTHORITY:CODE, e.g. EPSG:1133");
    const std::string_view auth = text.substr(0, colon);
    const std::string_view code = text.substr(colon + 1);
    if (auth.empty() || code.empty())
        throw RegistryError(quoted +
                            " is not a registry code: expected AUTHORITY:CODE, e.g. EPSG:1133");
    const std::string known = SpellAuthority(auth);
    if (known.empty()) {
        std::string message = quoted + " is not a registry code: unknown authority '";
        message += MessageQuote(auth);
        message += "'";
        // The list is left out when no authorities could be read, so the message does not end in
        // an empty "(known:)".
        if (!Authorities().empty()) {
            message += " (known:";
            for (const std::string &a : Authorities()) message += ' ' + a;
            message += ')';
        }
        throw RegistryError(message);
    }
    // Only EPSG is held to digits, because other authorities may use letters in their codes. The
    // test uses the database's spelling, so "epsg" is covered as well.
    if (known == "EPSG" && !IsDigits(code))
        throw RegistryError(
            quoted + " is not a registry code: EPSG codes are whole numbers, e.g. EPSG:1133");
    // Blanks at the ends are already gone, so what is found here lies inside the code or is a line
    // break.
    if (code.find_first_of(" \t\r\n") != std::string_view::npos)
        throw RegistryError(quoted + " is not a registry code: it contains a blank");
    // The registry writes numeric codes without leading zeros, and every
    // comparison of codes after this point relies on that one spelling.
    return {known, WithoutLeadingZeros(code)};
}

PjPtr Session::Create(const std::string &auth, const std::string &code, PJ_CATEGORY category,
                      bool alternativeGrids) {
    // Cleared first, so that a message present after a null result belongs to this lookup.
    // NotFound depends on that, and must be called before another lookup replaces the message.
    LastProjMessage.clear();
    return PjPtr(proj_create_from_database(Ctx, auth.c_str(), code.c_str(), category,
                                           alternativeGrids ? 1 : 0, nullptr));
}

// The error for a code that gave no object of `category`: says what the
// code is instead, if anything (registry codes of different kinds may
// coincide, so every kind found is named), or why PROJ could not read it.
RegistryError Session::NotFound(const std::string &auth, const std::string &code,
                                PJ_CATEGORY wanted, const char *wantedWhat,
                                const char *wantedArticle) {
    const std::string id = MessageQuote(auth + ':' + code);
    // The probes below go through Create, which clears LastProjMessage, so the reason for the
    // original failure is saved first.
    const std::string readFailure = LastProjMessage;
    // The datum must come before the ensemble, because datumFound is set by the one and read by
    // the other.
    const PJ_CATEGORY others[] = {
        PJ_CATEGORY_DATUM,     PJ_CATEGORY_DATUM_ENSEMBLE, PJ_CATEGORY_CRS,
        PJ_CATEGORY_ELLIPSOID, PJ_CATEGORY_PRIME_MERIDIAN, PJ_CATEGORY_COORDINATE_OPERATION};
    std::vector<std::string> kinds;
    // Holds the name of the latest object found. It is used only when exactly one kind was found,
    // so it then belongs to that one.
    std::string onlyName;
    bool datumFound = false;
    for (PJ_CATEGORY category : others) {
        if (category == wanted) continue;
        // PROJ hands out a datum ensemble as a datum too: named once.
        if (category == PJ_CATEGORY_DATUM_ENSEMBLE && datumFound) continue;
        PjPtr other = Create(auth, code, category);
        if (!other) continue;
        if (category == PJ_CATEGORY_DATUM) datumFound = true;
        std::string kind = TypeDescription(proj_get_type(other.get()));
        const char *name = proj_get_name(other.get());
        onlyName = Text(name);
        std::string detail = Text(name);
        // Asked for an ellipsoid, a datum or CRS names the one it has.
        if (wanted == PJ_CATEGORY_ELLIPSOID && category != PJ_CATEGORY_COORDINATE_OPERATION) {
            // An ellipsoid was wanted, so the message points to the one this object uses. An
            // object without an ellipsoid just keeps its name.
            if (PjPtr ellipsoid{proj_get_ellipsoid(Ctx, other.get())}) {
                detail += ", whose ellipsoid is " +
                          Label(IdOf(ellipsoid.get()), proj_get_name(ellipsoid.get()));
            }
        }
        if (!detail.empty()) kind += " (" + detail + ")";
        kinds.push_back(std::move(kind));
    }
    // Messages from probes that failed are expected and must not turn up as the cause of a later
    // error.
    LastProjMessage.clear();
    if (kinds.size() == 1) {
        // "EPSG:1133 (ED50 to WGS 84 (1)) is a transformation, not an ellipsoid"
        std::string kind = kinds.front();
        // The first " (" is where the detail starts, even if the name has parentheses too. "a
        // transformation (ED50 to WGS 84 (1))" splits at 16 into "a transformation" and "ED50 to
        // WGS 84 (1)"; the 3 taken off the length are " (" and the last ")".
        const std::size_t paren = kind.find(" (");
        std::string detail;
        if (paren != std::string::npos) {
            detail = kind.substr(paren + 2, kind.size() - paren - 3);
            kind.resize(paren);
        }
        std::string extra;
        // The detail begins with the name, which Label already prints. Only what follows it, such
        // as ", whose ellipsoid is ...", is added after the kind.
        if (detail.size() > onlyName.size()) extra = detail.substr(onlyName.size());
        return RegistryError(Label(id, onlyName.c_str()) + " is " + kind + extra + ", not " +
                             wantedArticle + ' ' + wantedWhat);
    }
    if (!kinds.empty()) {
        std::string message = id + " is not " + wantedArticle + ' ' + wantedWhat + ": it is ";
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            // Joins three kinds as "A, B and C" and two as "A and B".
            if (i > 0) message += i + 1 == kinds.size() ? " and " : ", ";
            message += kinds[i];
        }
        return RegistryError(message);
    }
    // PROJ says "... not found" for a code that is not there; anything
    // else is a record it found and could not read.
    if (!readFailure.empty() && readFailure.find("not found") == std::string::npos)
        return RegistryError(id + " cannot be read from the registry: " + readFailure);
    // Reached when PROJ gave no message or said "not found", and no other category has the code.
    return RegistryError("unknown code " + id + ": the registry has no " + wantedWhat +
                         " with this code");
}

RegistryEllipsoid Session::ReadEllipsoid(const PJ *ellipsoid) {
    RegistryEllipsoid result;
    result.Code = IdOf(ellipsoid);
    result.Name = Text(proj_get_name(ellipsoid));
    double a = 0.0, b = 0.0, storedInvF = 0.0;
    // bComputed tells which figure the record defines. When it is nonzero, b was derived and the
    // stored inverse flattening is used; when it is 0, b is the given figure and 1/f is worked out
    // from it.
    int bComputed = 1;
    if (!proj_ellipsoid_get_parameters(Ctx, ellipsoid, &a, &b, &bComputed, &storedInvF))
        throw RegistryError(Label(result.Code, proj_get_name(ellipsoid)) +
                            " has no readable axes in the registry");
    const std::string label = "the ellipsoid " + Label(result.Code, proj_get_name(ellipsoid));
    // The formulas need a positive, finite equator radius.
    if (!(a > 0.0) || !std::isfinite(a))
        throw RegistryError(label + " has no usable semi-major axis");
    double inverseFlattening = storedInvF;
    if (!bComputed) {
        // Stored with its semi-minor axis: 1/f = a / (a - b), both in meters.
        const double axisDifference = a - b;
        // a == b is a sphere (handled below); b > a is not an oblate ellipsoid.
        if (axisDifference < 0.0 || !std::isfinite(b))
            throw RegistryError(label + " has a semi-minor axis longer than its semi-major axis");
        // With a = 6378206.4 and b = 6356583.8 the difference is 21622.6 and 1/f is about
        // 294.9787. Equal axes give 0 instead of a division by zero, and the sphere check below
        // refuses them.
        inverseFlattening = axisDifference == 0.0 ? 0.0 : a / axisDifference;
    }
    // 1/f of 0 (or infinite) is how the registry stores a sphere.
    if (inverseFlattening == 0.0 || !std::isfinite(inverseFlattening))
        throw RegistryError(label + " is a sphere; the shift formulas divide by the flattening");
    if (inverseFlattening < 0.0) throw RegistryError(label + " has a negative inverse flattening");
    result.Ellipsoid = TEllipsoid{a, inverseFlattening};
    return result;
}

RegistryEllipsoid Session::DatumEllipsoid(const PJ *crs, const char *role,
                                          const std::string &opLabel) {
    PjPtr ellipsoid(proj_get_ellipsoid(Ctx, crs));
    if (!ellipsoid)
        throw RegistryError(opLabel + ": the " + role + " CRS " +
                            Label(IdOf(crs), proj_get_name(crs)) + " has no ellipsoid");
    try {
        return ReadEllipsoid(ellipsoid.get());
    } catch (const RegistryError &e) {
        // ReadEllipsoid knows only the ellipsoid, so its error is thrown again with the operation
        // in front.
        throw RegistryError(opLabel + ": " + e.Message());
    }
}

bool MethodInfo::Is(const char *auth, std::initializer_list<const char *> codes) const {
    // A code means something only within its authority, so both must match. PROJ's own methods
    // have an empty Auth and do not match "EPSG", whatever their code.
    if (Auth != auth) return false;
    return std::any_of(codes.begin(), codes.end(), [this](const char *c) { return Code == c; });
}

MethodInfo Session::Method(const PJ *op) {
    const char *name = nullptr, *auth = nullptr, *code = nullptr;
    MethodInfo info;
    // A chain has no single method, so it gets empty fields; Describe puts its name together from
    // the steps.
    if (proj_get_type(op) == PJ_TYPE_CONCATENATED_OPERATION) return info;
    if (proj_coordoperation_get_method_info(Ctx, op, &name, &auth, &code)) {
        info.Name = Text(name);
        info.Auth = Text(auth);
        info.Code = Text(code);
    }
    // An operation without a readable method is not an error here, so PROJ's complaint is dropped
    // and the fields stay empty.
    LastProjMessage.clear();
    return info;
}

double ArcsecPerUnit(std::string_view name, double toRadians) {
    if (name == "degree") return 3600.0;
    // 400 grads make a full circle, so one is 0.9 degrees, or 3240 arc-seconds. The fixed figures
    // avoid the rounding that a trip through radians would add.
    if (name == "grad") return 3240.0;
    if (name == "arc-second") return 1.0;
    return toRadians * RadToArcSec;
}

CrsEnd Session::ReadEnd(const PJ *crs, const char *role, const std::string &opLabel) {
    CrsEnd end;
    end.Code = IdOf(crs);
    // The candidates between two CRSs share a few ends, each read once.
    if (!end.Code.empty())
        if (const auto known = ends_.find(end.Code); known != ends_.end()) return known->second;
    end.Label = Label(end.Code, proj_get_name(crs));
    end.Type = proj_get_type(crs);
    end.Geographic = end.Type == PJ_TYPE_GEOGRAPHIC_2D_CRS || end.Type == PJ_TYPE_GEOGRAPHIC_3D_CRS;
    const std::string where = opLabel + ": its " + role + " CRS " + end.Label;

    PjPtr meridian(proj_get_prime_meridian(Ctx, crs));
    double longitude = 0.0, toRadians = 0.0;
    const char *unitName = nullptr;
    // The tests run left to right, so the parameters are not asked of a null meridian, and
    // `longitude` is checked only once it has been filled in.
    if (!meridian ||
        !proj_prime_meridian_get_parameters(Ctx, meridian.get(), &longitude, &toRadians,
                                            &unitName) ||
        !std::isfinite(longitude)) {
        throw RegistryError(where + " has a prime meridian that cannot be read from the registry");
    }
    // Paris at 2.5969213 grads gives 2.5969213 * 3240, about 8414.025 arc-seconds. Greenwich is
    // exactly 0 whatever its unit.
    end.PrimeMeridian =
        longitude == 0.0 ? 0.0 : longitude * ArcsecPerUnit(Text(unitName), toRadians);

    if (end.Geographic) {
        PjPtr cs(proj_crs_get_coordinate_system(Ctx, crs));
        // A coordinate system that cannot be read counts as having no axes, so the check after the
        // loop refuses it.
        const int axes = cs ? proj_cs_get_axis_count(Ctx, cs.get()) : 0;
        // The axis fields of CrsEnd have defaults that look valid (0 and 1), so these flags record
        // whether each axis was really found.
        bool lat = false, lon = false;
        for (int i = 0; i < axes; ++i) {
            const char *direction = nullptr, *name = nullptr;
            double toBase = 0.0;
            if (!proj_cs_get_axis_info(Ctx, cs.get(), i, nullptr, nullptr, &direction, &toBase,
                                       &name, nullptr, nullptr))
                continue;
            const std::string_view dir = direction ? direction : "";
            if (dir == "north" || dir == "south") {
                end.LatAxis = i;
                // The sign carries the direction: value times unit is radians north, also for an
                // axis that counts south. RequireGeographic later recognizes such an axis by its
                // negative unit.
                end.LatUnit = toBase * (dir == "south" ? -1.0 : 1.0);
                end.LatUnitName = Text(name);
                lat = true;
            } else if (dir == "east" || dir == "west") {
                end.LonAxis = i;
                end.LonUnit = toBase * (dir == "west" ? -1.0 : 1.0);
                end.LonUnitName = Text(name);
                lon = true;
            } else if (dir == "up") {
                // Reached only for an axis that points up. A 2D CRS has none and keeps HeightAxis
                // at -1, which marks the height as absent.
                end.HeightAxis = i;
                end.HeightUnit = toBase;
            }
        }
        // Both horizontal axes are required, the height is not. A unit of 0 would turn all angles
        // into 0, so it counts as unreadable.
        if (!lat || !lon || !(end.LatUnit != 0.0) || !(end.LonUnit != 0.0)) {
            throw RegistryError(where + " has axes that cannot be read from the registry");
        }
    }
    end.Ellipsoid = DatumEllipsoid(crs, role, opLabel).Ellipsoid;
    LastProjMessage.clear();
    // Stored only once everything has been read. A CRS that fails throws before this, so the next
    // operation that uses it tries again and gets an error under its own label.
    if (!end.Code.empty()) ends_.emplace(end.Code, end);
    return end;
}

void Session::RequireGeographic(const CrsEnd &end, const char *role, const std::string &opLabel) {
    const std::string where = opLabel + ": its " + role + " CRS " + end.Label;
    // Must come first: ReadEnd fills in the axis fields only for a geographic CRS, so for others
    // the checks below would look at defaults.
    if (!end.Geographic) {
        throw RegistryError(where + " is " + TypeDescription(end.Type) +
                            "; kestrano-batch reads and writes geographic coordinates "
                            "(latitude, longitude, height) only");
    }
    // Without a height axis there is nothing to refuse, so 2D CRSs pass. Heights in international
    // feet (unit 0.3048) do not.
    if (end.HeightAxis >= 0 && end.HeightUnit != 1.0) {
        throw RegistryError(where +
                            " gives heights in another unit than meters; "
                            "kestrano-batch reads and writes heights in meters");
    }
    if (end.LatUnit < 0.0 || end.LonUnit < 0.0) {
        throw RegistryError(where +
                            " counts latitude south or longitude west; kestrano-batch "
                            "reads latitude north and longitude east");
    }
}

PjPtr Session::GeographicCrs(std::string_view text, std::string &id) {
    auto [auth, code] = ParseCode(text);
    PjPtr crs = Create(auth, code, PJ_CATEGORY_CRS);
    // NotFound is called right after the failed Create, while LastProjMessage still holds the
    // reason.
    if (!crs) throw NotFound(auth, code, PJ_CATEGORY_CRS, "CRS", "a");
    // The registry's own identifier: what every operation's ends are compared with.
    id = IdOf(crs.get());
    // An object without an identifier keeps the code it was asked for, so `id` is not left empty.
    if (id.empty()) id = auth + ':' + code;
    const PJ_TYPE type = proj_get_type(crs.get());
    if (type != PJ_TYPE_GEOGRAPHIC_2D_CRS && type != PJ_TYPE_GEOGRAPHIC_3D_CRS)
        throw RegistryError(Label(id, proj_get_name(crs.get())) + " is " + TypeDescription(type) +
                            ", not a geographic CRS");
    return crs;
}

std::vector<PjPtr> ChainSteps(PJ_CONTEXT *ctx, const PJ *op) {
    std::vector<PjPtr> steps;
    if (proj_get_type(op) != PJ_TYPE_CONCATENATED_OPERATION) return steps;
    const int count = proj_concatoperation_get_step_count(ctx, op);
    // A step PROJ cannot give stays in the list as null, so position i matches step i of the
    // chain. Callers must test each entry before using it.
    for (int i = 0; i < count; ++i) steps.emplace_back(proj_concatoperation_get_step(ctx, op, i));
    return steps;
}

RegistryOperation Session::Describe(const PJ *op, const std::string &id,
                                    const std::vector<PjPtr> *steps) {
    RegistryOperation result;
    result.Code = id;
    result.Name = Text(proj_get_name(op));
    // For a chain this is empty, so MethodName starts as "" and is built below, while MethodCode
    // stays empty.
    const MethodInfo method = Method(op);
    result.MethodName = method.Name;
    result.MethodCode = method.Code;
    if (proj_get_type(op) == PJ_TYPE_CONCATENATED_OPERATION) {
        // A chain's method: its steps', conversions left out.
        const std::vector<PjPtr> fetched = steps ? std::vector<PjPtr>() : ChainSteps(Ctx, op);
        // Uses the caller's steps when there are any, and otherwise those fetched here. Both are
        // bound by reference, as a vector of PjPtr cannot be copied.
        for (const PjPtr &step : steps ? *steps : fetched) {
            if (!step || proj_get_type(step.get()) == PJ_TYPE_CONVERSION) continue;
            const MethodInfo m = Method(step.get());
            // The separator goes in only once a name is there, so two steps read "A + B" even when
            // a conversion stood before them.
            if (!result.MethodName.empty()) result.MethodName += " + ";
            result.MethodName += m.Name.empty() ? std::string("unknown") : m.Name;
        }
    }
    // A CRS that PROJ does not give leaves the field empty, and so does one without an identifier.
    if (PjPtr source{proj_get_source_crs(Ctx, op)}) result.SourceCrs = IdOf(source.get());
    if (PjPtr target{proj_get_target_crs(Ctx, op)}) result.TargetCrs = IdOf(target.get());

    const double accuracy = proj_coordoperation_get_accuracy(Ctx, op);
    // PROJ reports an unknown accuracy as a negative number.
    result.Accuracy = accuracy >= 0.0 ? accuracy : std::numeric_limits<double>::quiet_NaN();

    double west = 0.0, south = 0.0, east = 0.0, north = 0.0;
    const char *areaName = nullptr;
    // The name and the box are independent: an area may have a name and still leave Known false,
    // and the box must not be used then.
    if (proj_get_area_of_use(Ctx, op, &west, &south, &east, &north, &areaName)) {
        result.Area.Name = Text(areaName);
        // PROJ fills in -1000 for a box it does not have.
        if (west > -1000.0 && south > -1000.0 && east > -1000.0 && north > -1000.0) {
            result.Area.West = west;
            result.Area.South = south;
            result.Area.East = east;
            result.Area.North = north;
            result.Area.Known = true;
        }
    }
    result.Deprecated = proj_is_deprecated(op) != 0;
    // The queries above may fail for optional data, and such messages must not be quoted as the
    // cause of a later error.
    LastProjMessage.clear();
    return result;
}

PjPtr Session::NamedOperation(std::string_view text, OperationId &step, std::string &id) {
    step = ParseOperationId(text);
    // Text that does not parse as an operation id goes to ParseCode as it was given, so the error
    // quotes what the user wrote. ParseCode returns strings of its own, so the view made here need
    // not last beyond the call.
    const auto [auth, code] = ParseCode(step.Auth.empty() ? text : std::string_view(step.Plain()));
    // Taken as registered, without PROJ's alternative grid names, which is the default of Create.
    PjPtr op = Create(auth, code, PJ_CATEGORY_COORDINATE_OPERATION);
    if (!op)
        throw NotFound(auth, code, PJ_CATEGORY_COORDINATE_OPERATION, "coordinate operation", "a");
    id = IdOf(op.get());
    if (id.empty()) id = auth + ':' + code;
    return op;
}

ObjListPtr Session::FactoryOperations(const PJ *from, const PJ *to, bool intermediate) {
    // "any" admits operations from all authorities. The factory is a raw pointer freed below, so a
    // return or throw added in between would leak it.
    PJ_OPERATION_FACTORY_CONTEXT *factory = proj_create_operation_factory_context(Ctx, "any");
    if (!factory) throw RegistryError("cannot search PROJ's database for operations");
    proj_operation_factory_context_set_allow_ballpark_transformations(Ctx, factory, 0);
    // Grid files play no part in the choice, so an operation whose grid is not installed is still
    // listed.
    proj_operation_factory_context_set_grid_availability_use(Ctx, factory,
                                                             PROJ_GRID_AVAILABILITY_IGNORED);
    // An operation qualifies when its area of use only overlaps that of the CRSs; it does not have
    // to cover it.
    proj_operation_factory_context_set_spatial_criterion(
        Ctx, factory, PROJ_SPATIAL_CRITERION_PARTIAL_INTERSECTION);
    // By default PROJ looks for chains through another CRS only when there is no direct operation.
    // This setting lists them next to the direct ones.
    if (intermediate) {
        proj_operation_factory_context_set_allow_use_intermediate_crs(
            Ctx, factory, PROJ_INTERMEDIATE_CRS_USE_ALWAYS);
    }
    // Superseded operations are listed; the caller says which supersedes which.
    proj_operation_factory_context_set_discard_superseded(Ctx, factory, 0);
    // The list can be null when PROJ fails, so callers have to check it. It does not depend on the
    // factory, which can go right after.
    ObjListPtr list(proj_create_operations(Ctx, from, to, factory));
    proj_operation_factory_context_destroy(factory);
    LastProjMessage.clear();
    return list;
}

std::vector<std::string> Session::RegisteredFileNames(const OperationId &origin) {
    std::vector<std::string> names;
    // The origin's parts go to Create as they are, without ParseCode, so they must already be in
    // the registry's spelling. An unknown operation gives a count of 0 and an empty result.
    const PjPtr registered = Create(origin.Auth, origin.Code, PJ_CATEGORY_COORDINATE_OPERATION);
    const int count = registered ? proj_coordoperation_get_param_count(Ctx, registered.get()) : 0;
    for (int i = 0; i < count; ++i) {
        const char *value = nullptr;
        // Only the text form of the value is asked for. Numeric parameters have no such text and
        // are skipped, which leaves the file names.
        if (proj_coordoperation_get_param(Ctx, registered.get(), i, nullptr, nullptr, nullptr,
                                          nullptr, &value, nullptr, nullptr, nullptr, nullptr,
                                          nullptr) &&
            value && *value)
            names.emplace_back(value);
    }
    return names;
}
