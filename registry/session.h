#pragma once
// Internal to the registry: one PROJ context and what every lookup shares
// (codes, objects, messages, the CRSs at the ends of an operation).

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <proj.h>

#include "opcode.h"
#include "registry.h"

struct PjDeleter {
    void operator()(PJ *pj) const { proj_destroy(pj); }
};
using PjPtr = std::unique_ptr<PJ, PjDeleter>;

struct StringListDeleter {
    void operator()(char **list) const { proj_string_list_destroy(list); }
};
using StringListPtr = std::unique_ptr<char *, StringListDeleter>;

struct ObjListDeleter {
    void operator()(PJ_OBJ_LIST *list) const { proj_list_destroy(list); }
};
using ObjListPtr = std::unique_ptr<PJ_OBJ_LIST, ObjListDeleter>;

std::string Text(const char *s);
bool IsDigits(std::string_view s);
// "AUTH:CODE" of an object's first identifier, or "" when it has none.
std::string IdOf(const PJ *obj);
// An operation's code as the user gives it to --op: PROJ's marks of a
// registry operation taken between 3D variants left out ("EPSG:1133" for
// "DERIVED_FROM(EPSG):1133"), one used backwards as "INVERSE(EPSG):1149";
// "" when it has none.
std::string OperationCode(const PJ *op);
// The same taken apart; empty Auth when it has none.
OperationId IdentifierOf(const PJ *op);
// The steps of a concatenated operation, in order (null where PROJ gives
// none); empty for any other object. PROJ sets a step up anew at every
// fetch, so a chain's steps are fetched once and handed to whatever reads them.
std::vector<PjPtr> ChainSteps(PJ_CONTEXT *ctx, const PJ *op);
// An angle unit ("degree", "grad", ...; `toRadians` radians per unit) in
// arc-seconds per unit: exact for degrees and grads, as far as the
// registry's figures go; other units through radians.
double ArcsecPerUnit(std::string_view name, double toRadians);
// "EPSG:1133 (ED50 to WGS 84 (1))": how messages name a registry object.
std::string Label(const std::string &code, const char *name);
// "a geographic CRS", "a transformation", ...
const char *TypeDescription(PJ_TYPE type);
// Codes in order: by authority, numeric codes by value.
bool CodeLess(const std::string &a, const std::string &b);

// One grid file an operation uses, as PROJ describes it ("" where it gives
// no text).
struct GridUsed {
    std::string ShortName;  // the name the operation gives the file
    std::string FullName;   // where PROJ found it; "" when it did not
    std::string Url;        // where PROJ's download tool fetches it
    bool Available = false;
    // The name PROJ's download tool knows the file by: the address's last
    // part, "" without an address.
    std::string CdnName() const { return Url.empty() ? Url : Url.substr(Url.rfind('/') + 1); }
};
// Grid `index` of `op`; nullopt when PROJ cannot describe it.
std::optional<GridUsed> GridUsedAt(PJ_CONTEXT *ctx, const PJ *op, int index);
// Where PROJ looks for grid files, for messages: its search path, or
// "PROJ's folders" when it reports none.
std::string GridSearchPlaces();
// The folders of PROJ's search path, in its order (an empty entry kept as
// "").
std::vector<std::string> GridFolders();

// The method of an operation as the registry names it.
struct MethodInfo {
    std::string Name;  // "Position Vector transformation (geog2D domain)"
    std::string Auth;  // "EPSG", or empty for PROJ's own methods
    std::string Code;  // "9606"
    bool Is(const char *auth, std::initializer_list<const char *> codes) const;
};

// What a CRS at one end of an operation means for the points.
struct CrsEnd {
    std::string Code;   // "EPSG:4230"
    std::string Label;  // "EPSG:4230 (ED50)"
    PJ_TYPE Type = PJ_TYPE_UNKNOWN;
    bool Geographic = false;   // geographic 2D or 3D
    double PrimeMeridian = 0;  // arc-seconds east of Greenwich
    TEllipsoid Ellipsoid;      // of its datum
    // Where latitude, longitude and height sit among the CRS's axes, and
    // each axis' unit in radians (angles) or meters (the height).
    int LatAxis = 0, LonAxis = 1, HeightAxis = -1;
    double LatUnit = 0.0, LonUnit = 0.0, HeightUnit = 1.0;
    std::string LatUnitName, LonUnitName;
};

class Session {
public:
    // Opens PROJ's database. @exception RegistryError when it cannot be opened.
    Session();
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    PJ_CONTEXT *Ctx = nullptr;
    std::string LastProjMessage;  // PROJ's last diagnostic, for messages that need a cause

    // Every authority the database holds, read at the first call (reading
    // them takes PROJ some 20 ms, so only a code whose authority cannot be
    // told otherwise pays for it).
    const std::vector<std::string> &Authorities() const;

    // Splits "AUTH:CODE" and spells AUTH as the database does; blanks around
    // the text are dropped and a numeric code loses its leading zeros, so
    // what comes out is the registry's own spelling.
    std::pair<std::string, std::string> ParseCode(std::string_view text) const;
    // `auth` as the database spells it, or "" when it holds no such authority.
    std::string SpellAuthority(std::string_view auth) const;
    // The registry's object. With `alternativeGrids`, grid operations come
    // as PROJ runs them (its own names for grid files and methods, which
    // find the files PROJ has installed); without, as registered.
    PjPtr Create(const std::string &auth, const std::string &code, PJ_CATEGORY category,
                 bool alternativeGrids = false);
    // The texts of the parameters of the registry's operation `origin` as
    // registered (not as PROJ runs it): the file names a grid operation's
    // record gives. Empty when there is no such operation.
    std::vector<std::string> RegisteredFileNames(const OperationId &origin);
    // The error for a code that gave no object of `wanted`.
    RegistryError NotFound(const std::string &auth, const std::string &code, PJ_CATEGORY wanted,
                           const char *wantedWhat, const char *wantedArticle);

    RegistryEllipsoid ReadEllipsoid(const PJ *ellipsoid);
    RegistryEllipsoid DatumEllipsoid(const PJ *crs, const char *role, const std::string &opLabel);
    // The CRS `crs` as an end of an operation, read once per identifier.
    // @exception RegistryError when its prime meridian, axes or datum
    // cannot be read.
    CrsEnd ReadEnd(const PJ *crs, const char *role, const std::string &opLabel);
    // Refuses an end that is not geographic, or whose height is not in
    // meters, naming the reason.
    void RequireGeographic(const CrsEnd &end, const char *role, const std::string &opLabel);

    MethodInfo Method(const PJ *op);
    // The coordinate operation one step's text names ("epsg:01133",
    // "INVERSE(EPSG):1149"), as registered; `step` gets the text taken
    // apart and `id` the registry's own spelling of its code.
    // @exception RegistryError for a malformed or unknown code, or one of
    //            something that is not a coordinate operation
    PjPtr NamedOperation(std::string_view text, OperationId &step, std::string &id);
    // Every operation PROJ's factory proposes from `from` to `to`, from
    // every authority; never a ballpark one, grids listed whether installed
    // or not; with `intermediate`, the chains through another CRS too.
    ObjListPtr FactoryOperations(const PJ *from, const PJ *to, bool intermediate);
    // The geographic CRS registered as `text`, or the reason it is unusable.
    PjPtr GeographicCrs(std::string_view text, std::string &code);

    // Code, name, method, CRSs, accuracy, area and deprecation of `op`.
    // `steps`: ChainSteps(op), when the caller has them already.
    RegistryOperation Describe(const PJ *op, const std::string &id,
                               const std::vector<PjPtr> *steps = nullptr);
    // The plan of `op` (registry.cpp's rules: native steps where every
    // step has a native method, else PROJ runs it whole); sets `op.Runs`
    // and `op.Refusal`. True when the plan follows from the steps alone
    // (PlanNatively settled it), so that the same steps, read again from
    // the registry, plan it the same way without `pj`.
    bool Plan(const PJ *pj, RegistryOperation &op, const OperationRequest &request,
              const std::vector<PjPtr> *steps = nullptr);
    // The source and target CRS of `pj` as ends of a plan; false (with
    // op.Runs and op.Refusal set) when either cannot be one.
    bool PlanEnds(const PJ *pj, const std::string &label, CrsEnd &from, CrsEnd &to,
                  RegistryOperation &op);
    // The native plan of an operation made of `parts` (a chain's steps, or
    // the operation alone) between `from` and `to`: true, with op.Plan,
    // op.Runs and op.Refusal set, when every part runs natively or a grid
    // a part needs is missing; false when only PROJ can tell.
    bool PlanNatively(const std::vector<const PJ *> &parts, const CrsEnd &from, const CrsEnd &to,
                      RegistryOperation &op);

    // The native steps of registry operations already planned forwards, by
    // "AUTH:CODE": the chains PROJ proposes use the same few operations
    // backwards over and over, and each costs a database read and a PROJ
    // set-up to plan.
    std::map<std::string, std::vector<OperationStep>> NativeForward;

    // The parameters of `op` as a listing shows them: "dX=-87 m dY=-98 m
    // dZ=-121 m", a Helmert's convention in parentheses, a grid's file
    // name; a chain's steps joined by " + ", conversions left out.
    std::string ParametersText(const PJ *op, const std::vector<PjPtr> *steps = nullptr);
    // Whether two CRSs share one datum (or datum ensemble).
    bool SameDatum(const PJ *crsA, const PJ *crsB);
    // Whether `op` changes nothing between two different datums: every
    // step a transformation without a grid whose parameters are all zero
    // (reference epochs aside). Such an operation only says that the two
    // datums coincide within its accuracy.
    bool IsNullOperation(const PJ *op, const std::vector<PjPtr> *steps = nullptr);
    // The registry's supersession records between the same two CRSs:
    // "EPSG:1459" -> {"EPSG:1594"}. Empty when they cannot be read.
    const std::map<std::string, std::vector<std::string>> &Supersessions();

private:
    static void Log(void *data, int level, const char *message);

private:
    mutable std::optional<std::vector<std::string>> authorities_;
    std::optional<std::map<std::string, std::vector<std::string>>> supersessions_;
    std::map<std::string, CrsEnd> ends_;  // ReadEnd's, by identifier
};
