// The candidates between two CRSs kept between runs (candidates.h).
//
// The file is a sequence of fields, each written as its length in bytes,
// a colon, the bytes and a newline, so that any text (a name with a tab or
// a newline) comes back as it was; numbers are written in hexadecimal
// floating point, which reads back to the bit.

#include "candidates.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string_view>
#include <system_error>
#include <tuple>
#include <type_traits>
#include <variant>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "opcode.h"
#include "session.h"

namespace {

constexpr std::string_view kMagic = "kestrano candidate operations 1";
// Far above any real list (ED50 to WGS 84 keeps about 20 KB).
constexpr std::size_t kMaxFileBytes = 8u << 20;

// The file's fields, written by Writer and read back by Reader, each
// through Field(): the layout below is written once for both ways.
class Writer {
public:
    bool Field(std::string_view field) {
        text_ += std::to_string(field.size());
        text_ += ':';
        text_ += field;
        text_ += '\n';
        return true;
    }
    bool Field(const std::string &field) { return Field(std::string_view(field)); }
    bool Field(double value) {
        char buffer[64];
        const auto [end, ec] =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::hex);
        return Field(std::string_view(buffer, ec == std::errc() ? end - buffer : 0));
    }
    bool Field(bool value) { return Field(std::string_view(value ? "1" : "0")); }
    bool Field(std::size_t value) { return Field(std::string_view(std::to_string(value))); }
    const std::string &Text() const { return text_; }

private:
    std::string text_;
};

class Reader {
public:
    explicit Reader(std::string_view text) : rest_(text) {}
    bool Field(std::string &field) {
        std::size_t length = 0;
        const auto [end, ec] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), length);
        if (ec != std::errc() || end == rest_.data()) return false;
        const std::size_t head = static_cast<std::size_t>(end - rest_.data());
        if (head >= rest_.size() || rest_[head] != ':' || rest_.size() - head - 1 < length + 1 ||
            rest_[head + 1 + length] != '\n')
            return false;
        field.assign(rest_.substr(head + 1, length));
        rest_.remove_prefix(head + 2 + length);
        return true;
    }
    bool Field(double &value) {
        std::string field;
        if (!Field(field) || field.empty()) return false;
        // to_chars writes a NaN as "nan" (an unknown accuracy); from_chars
        // reads it back.
        const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value,
                                               std::chars_format::hex);
        return ec == std::errc() && end == field.data() + field.size();
    }
    bool Field(bool &value) {
        std::string field;
        if (!Field(field) || (field != "0" && field != "1")) return false;
        value = field == "1";
        return true;
    }
    bool Field(std::size_t &value) {
        std::string field;
        if (!Field(field) || field.empty()) return false;
        const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
        return ec == std::errc() && end == field.data() + field.size();
    }
    bool AtEnd() const { return rest_.empty(); }

private:
    std::string_view rest_;
};

// FNV-1a: a file name from the key; the key itself is in the file and
// compared whole, so two keys with one name only cost a search.
std::uint64_t Hash(std::string_view text) {
    std::uint64_t h = 14695981039346656037ull;
    for (const unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// PROJ's user-writable folder (made, with its parents, when `create`)
// and ours in it.
std::string Folder(Session &s, bool create) {
    const char *user = proj_context_get_user_writable_directory(s.Ctx, create ? 1 : 0);
    s.LastProjMessage.clear();
    if (!user || !*user) return {};
    return std::string(user) + "/kestrano";
}

// The folder is used only when it is this user's own and no one else can
// write in it: PROJ's folder is /tmp/proj for a process without a home, and
// what is kept there decides how points are shifted.
bool OwnFolder(const std::string &folder) {
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string FilePath(Session &s, const std::string &key, bool create) {
    const std::string folder = Folder(s, create);
    if (folder.empty()) return {};
    char name[40];
    std::snprintf(name, sizeof name, "/candidates-%016llx",
                  static_cast<unsigned long long>(Hash(key)));
    return folder + name;
}

// A count of items that follow, at most `limit` (a damaged file may say
// anything); `items` is resized to it when reading.
template <class Io, class Items>
bool Count(Io &io, Items &items, std::size_t limit) {
    std::size_t n = items.size();
    if (!io.Field(n) || n > limit) return false;
    if constexpr (!std::is_const_v<Items>) items.resize(n);
    return true;
}

template <class Io, class Ellipsoid>
bool EllipsoidFields(Io &io, Ellipsoid &e) {
    return io.Field(e.EquatorRadius) && io.Field(e.InverseFlattening);
}

bool ConventionField(Writer &w, RotationConvention c) {
    return w.Field(c == RotationConvention::CoordinateFrame);
}

bool ConventionField(Reader &r, RotationConvention &c) {
    bool frame = false;
    if (!r.Field(frame)) return false;
    c = frame ? RotationConvention::CoordinateFrame : RotationConvention::PositionVector;
    return true;
}

// One step of a plan without a grid: its kind, then its numbers.
template <class Io, class Step>
bool StepFields(Io &io, Step &step, std::string &kind) {
    if (!io.Field(kind)) return false;
    if (kind == "translation") {
        auto &t = std::get<TranslationStep>(step);
        return EllipsoidFields(io, t.A) && EllipsoidFields(io, t.B) && io.Field(t.Shift.dX) &&
               io.Field(t.Shift.dY) && io.Field(t.Shift.dZ);
    }
    if (kind == "helmert") {
        auto &h = std::get<HelmertStep>(step);
        auto &p = h.Parameters;
        return EllipsoidFields(io, h.A) && EllipsoidFields(io, h.B) && io.Field(p.tX) &&
               io.Field(p.tY) && io.Field(p.tZ) && io.Field(p.rX) && io.Field(p.rY) &&
               io.Field(p.rZ) && io.Field(p.dS) && ConventionField(io, p.Convention) &&
               io.Field(p.HasPivot) && io.Field(p.Pivot.X) && io.Field(p.Pivot.Y) &&
               io.Field(p.Pivot.Z);
    }
    if (kind == "offset") {
        auto &o = std::get<OffsetStep>(step);
        return io.Field(o.Lat) && io.Field(o.Lon) && io.Field(o.Height);
    }
    return false;  // grids and PROJ's steps are never kept
}

const char *KindOf(const OperationStep &step) {
    if (std::holds_alternative<TranslationStep>(step)) return "translation";
    if (std::holds_alternative<HelmertStep>(step)) return "helmert";
    if (std::holds_alternative<OffsetStep>(step)) return "offset";
    return "";
}

// A kept candidate: its description, its parts, and its plan when kept.
template <class Io, class Recipe>
bool RecipeFields(Io &io, Recipe &c) {
    auto &op = c.Op;
    if (!(io.Field(op.Code) && io.Field(op.Name) && io.Field(op.MethodName) &&
          io.Field(op.MethodCode) && io.Field(op.SourceCrs) && io.Field(op.TargetCrs) &&
          io.Field(op.Accuracy) && io.Field(op.Area.Name) && io.Field(op.Area.West) &&
          io.Field(op.Area.South) && io.Field(op.Area.East) && io.Field(op.Area.North) &&
          io.Field(op.Area.Known) && io.Field(op.Deprecated) && io.Field(op.Reverse) &&
          io.Field(op.Null) && io.Field(op.SupersededBy) && io.Field(c.From) &&
          io.Field(c.To) && Count(io, c.Parts, 64)))
        return false;
    for (auto &part : c.Parts)
        if (!io.Field(part)) return false;
    if (!(io.Field(c.Missing) && io.Field(op.MissingGrid) && io.Field(op.Refusal) &&
          Count(io, c.Grids, 64)))
        return false;
    for (auto &[name, presence] : c.Grids)
        if (!(io.Field(name) && io.Field(presence))) return false;
    bool planned = c.Plan.has_value();
    if (!io.Field(planned)) return false;
    if (!planned) return true;
    if constexpr (!std::is_const_v<Recipe>) c.Plan.emplace();
    auto &plan = *c.Plan;
    if (!(io.Field(plan.SourcePrimeMeridian) && io.Field(plan.TargetPrimeMeridian) &&
          EllipsoidFields(io, plan.SourceEllipsoid) && EllipsoidFields(io, plan.TargetEllipsoid)))
        return false;
    std::size_t steps = plan.Steps.size();
    if (!io.Field(steps) || steps > 64) return false;
    for (std::size_t i = 0; i < steps; ++i) {
        if constexpr (std::is_const_v<Recipe>) {
            std::string kind = KindOf(plan.Steps[i]);
            if (!StepFields(io, plan.Steps[i], kind)) return false;
        } else {
            // The kind comes first: the step is made of that kind.
            std::string kind;
            Reader probe = io;
            if (!probe.Field(kind)) return false;
            OperationStep step;
            if (kind == "translation") step = TranslationStep{};
            else if (kind == "helmert") step = HelmertStep{};
            else if (kind == "offset") step = OffsetStep{};
            else return false;
            if (!StepFields(io, step, kind)) return false;
            plan.Steps.push_back(std::move(step));
        }
    }
    return true;
}

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameEllipsoid(const TEllipsoid &a, const TEllipsoid &b) {
    return SameBits(a.EquatorRadius, b.EquatorRadius) &&
           SameBits(a.InverseFlattening, b.InverseFlattening);
}

// Whether two plans have the same steps, number for number.
bool SamePlan(const OperationPlan &a, const OperationPlan &b) {
    if (a.Steps.size() != b.Steps.size() ||
        !SameBits(a.SourcePrimeMeridian, b.SourcePrimeMeridian) ||
        !SameBits(a.TargetPrimeMeridian, b.TargetPrimeMeridian) ||
        !SameEllipsoid(a.SourceEllipsoid, b.SourceEllipsoid) ||
        !SameEllipsoid(a.TargetEllipsoid, b.TargetEllipsoid))
        return false;
    for (std::size_t i = 0; i < a.Steps.size(); ++i) {
        if (a.Steps[i].index() != b.Steps[i].index()) return false;
        const bool same = std::visit(
            [&](const auto &x) {
                using T = std::decay_t<decltype(x)>;
                const T &y = std::get<T>(b.Steps[i]);
                if constexpr (std::is_same_v<T, TranslationStep>) {
                    return SameEllipsoid(x.A, y.A) && SameEllipsoid(x.B, y.B) &&
                           SameBits(x.Shift.dX, y.Shift.dX) && SameBits(x.Shift.dY, y.Shift.dY) &&
                           SameBits(x.Shift.dZ, y.Shift.dZ);
                } else if constexpr (std::is_same_v<T, HelmertStep>) {
                    const THelmert &p = x.Parameters, &q = y.Parameters;
                    return SameEllipsoid(x.A, y.A) && SameEllipsoid(x.B, y.B) &&
                           SameBits(p.tX, q.tX) && SameBits(p.tY, q.tY) && SameBits(p.tZ, q.tZ) &&
                           SameBits(p.rX, q.rX) && SameBits(p.rY, q.rY) && SameBits(p.rZ, q.rZ) &&
                           SameBits(p.dS, q.dS) && p.Convention == q.Convention &&
                           p.HasPivot == q.HasPivot && SameBits(p.Pivot.X, q.Pivot.X) &&
                           SameBits(p.Pivot.Y, q.Pivot.Y) && SameBits(p.Pivot.Z, q.Pivot.Z);
                } else if constexpr (std::is_same_v<T, OffsetStep>) {
                    return SameBits(x.Lat, y.Lat) && SameBits(x.Lon, y.Lon) &&
                           SameBits(x.Height, y.Height);
                } else if constexpr (std::is_same_v<T, GridStep>) {
                    return x.Path == y.Path && x.Name == y.Name && x.Reverse == y.Reverse;
                } else {
                    return false;  // PROJ's steps are never kept
                }
            },
            a.Steps[i]);
        if (!same) return false;
    }
    return true;
}

}  // namespace

std::string CandidateKey(Session &s, const std::string &src, const std::string &tgt) {
    Writer key;
    key.Field(kMagic);
    const PJ_INFO info = proj_info();
    key.Field(std::string_view(info.release ? info.release : ""));
    const char *db = proj_context_get_database_path(s.Ctx);
    key.Field(std::string_view(db ? db : ""));
    struct stat st {};
    if (db && ::stat(db, &st) == 0) {
        key.Field(std::to_string(st.st_size) + ' ' + std::to_string(st.st_mtim.tv_sec) + '.' +
                std::to_string(st.st_mtim.tv_nsec));
    } else {
        key.Field(std::string_view());
    }
    for (const char *item : {"DATABASE.LAYOUT.VERSION.MAJOR", "DATABASE.LAYOUT.VERSION.MINOR",
                             "EPSG.VERSION", "ESRI.VERSION", "IGNF.VERSION", "NKG.VERSION",
                             "PROJ_DATA.VERSION"}) {
        const char *value = proj_context_get_database_metadata(s.Ctx, item);
        key.Field(std::string_view(value ? value : ""));
    }
    s.LastProjMessage.clear();
    // Where PROJ looks for grids, and whether it may fetch them: a
    // candidate kept as missing a grid is judged by what lies there.
    key.Field(std::string_view(info.searchpath ? info.searchpath : ""));
    const char *user = proj_context_get_user_writable_directory(s.Ctx, 0);
    key.Field(std::string_view(user ? user : ""));
    key.Field(proj_context_is_network_enabled(s.Ctx) != 0);
    s.LastProjMessage.clear();
    // The build whose rules planned what is kept: this module's file.
    Dl_info self{};
    struct stat built {};
    if (::dladdr(reinterpret_cast<void *>(&CandidateKey), &self) && self.dli_fname &&
        ::stat(self.dli_fname, &built) == 0) {
        key.Field(std::string(self.dli_fname) + ' ' + std::to_string(built.st_size) + ' ' +
                std::to_string(built.st_mtim.tv_sec) + '.' + std::to_string(built.st_mtim.tv_nsec));
    } else {
        return {};  // without it nothing kept could be trusted
    }
    key.Field(src);
    key.Field(tgt);
    return key.Text();
}

std::optional<std::vector<CandidateRecipe>> LoadCandidates(Session &s, const std::string &key) {
    if (key.empty()) return std::nullopt;
    const std::string path = FilePath(s, key, false);
    if (path.empty()) return std::nullopt;
    if (!OwnFolder(path.substr(0, path.rfind('/')))) return std::nullopt;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::string text;
    struct stat st {};
    bool whole = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                 static_cast<std::size_t>(st.st_size) <= kMaxFileBytes;
    if (whole) {
        text.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        whole = got == text.size();
    }
    ::close(fd);
    if (!whole) return std::nullopt;

    Reader r(text);
    std::string magic, kept;
    std::size_t count = 0;
    if (!r.Field(magic) || magic != kMagic || !r.Field(kept) || kept != key || !r.Field(count) ||
        count > 100000)
        return std::nullopt;
    std::vector<CandidateRecipe> candidates(count);
    for (CandidateRecipe &c : candidates)
        if (!RecipeFields(r, c)) return std::nullopt;
    std::string end;
    if (!r.Field(end) || end != "end" || !r.AtEnd()) return std::nullopt;
    return candidates;
}

void StoreCandidates(Session &s, const std::string &key,
                     const std::vector<CandidateRecipe> &candidates) {
    if (key.empty()) return;
    const std::string path = FilePath(s, key, true);
    if (path.empty()) return;
    Writer w;
    w.Field(kMagic);
    w.Field(key);
    w.Field(candidates.size());
    for (const CandidateRecipe &c : candidates) RecipeFields(w, c);
    w.Field(std::string_view("end"));

    const std::string folder = path.substr(0, path.rfind('/'));
    ::mkdir(folder.c_str(), 0700);
    if (!OwnFolder(folder)) return;
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return;
    const std::string &text = w.Text();
    std::size_t put = 0;
    while (put < text.size()) {
        const ssize_t n = ::write(fd, text.data() + put, text.size() - put);
        if (n <= 0) break;
        put += static_cast<std::size_t>(n);
    }
    const bool written = ::close(fd) == 0 && put == text.size();
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) ::unlink(temporary.c_str());
}

void NoteTranslation(RegistryOperation &op, bool singleTransformation) {
    if (op.Runs != RunKind::Native && op.Runs != RunKind::Proj) return;
    for (const OperationStep &step : op.Plan.Steps) {
        if (const auto *t = std::get_if<TranslationStep>(&step);
            t && op.Plan.Steps.size() == 1 && singleTransformation) {
            op.IsTranslation = true;
            // As registered, like the direction the listing shows.
            op.Shift = t->Shift;
            if (op.Reverse) op.Shift = {-t->Shift.dX, -t->Shift.dY, -t->Shift.dZ};
        }
    }
}

std::optional<std::string> PartRecipe(const PJ *part) {
    if (!part) return std::nullopt;
    const PJ_TYPE type = proj_get_type(part);
    if (type == PJ_TYPE_CONVERSION) return std::string();
    if (type != PJ_TYPE_TRANSFORMATION) return std::nullopt;
    const OperationId id = IdentifierOf(part);
    if (id.Auth.empty() || id.Code.empty()) return std::nullopt;
    return id.Text();
}

bool Replan(Session &s, const CandidateRecipe &kept, ReplanReads &reads, RegistryOperation &op) {
    std::map<std::string, CrsEnd> &ends = reads.Ends;
    op = kept.Op;
    const bool single = kept.Parts.size() == 1 && !kept.Parts[0].empty();
    if (kept.Missing) {
        for (const auto &[name, presence] : kept.Grids)
            if (GridPresence(name, reads) != presence) return false;
        op.Runs = RunKind::MissingGrid;
        // Its plan holds only what the choice reads of any candidate: the
        // prime meridians and ellipsoids of its ends.
        if (kept.Plan) op.Plan = *kept.Plan;
        return true;
    }
    if (kept.Plan) {
        op.Plan = *kept.Plan;
        op.Runs = RunKind::Native;
        NoteTranslation(op, single);
        return true;
    }
    const std::string label = Label(op.Code, op.Name.c_str());
    CrsEnd from, to;
    try {
        for (const auto &[id, end, role] : {std::tuple{&kept.From, &from, "source"},
                                            std::tuple{&kept.To, &to, "target"}}) {
            auto found = ends.find(*id);
            if (found == ends.end()) {
                const std::size_t colon = id->find(':');
                if (colon == std::string::npos) return false;
                PjPtr crs = s.Create(id->substr(0, colon), id->substr(colon + 1), PJ_CATEGORY_CRS);
                if (!crs) return false;
                CrsEnd read = s.ReadEnd(crs.get(), role, label);
                s.RequireGeographic(read, role, label);
                found = ends.emplace(*id, std::move(read)).first;
            }
            *end = found->second;
        }
    } catch (const RegistryError &) {
        return false;
    }
    std::vector<const PJ *> parts;
    for (const std::string &part : kept.Parts) {
        if (part.empty()) continue;  // a conversion: no step
        auto found = reads.Parts.find(part);
        if (found == reads.Parts.end()) {
            const OperationId id = ParseOperationId(part);
            PjPtr read = s.Create(id.Auth, id.Code, PJ_CATEGORY_COORDINATE_OPERATION, true);
            if (read && id.Inverse) read.reset(proj_coordoperation_create_inverse(s.Ctx, read.get()));
            found = reads.Parts.emplace(part, std::move(read)).first;
        }
        if (!found->second) return false;
        parts.push_back(found->second.get());
    }
    s.LastProjMessage.clear();
    if (!s.PlanNatively(parts, from, to, op)) return false;
    NoteTranslation(op, single);
    return true;
}

bool ReplansAs(Session &s, const CandidateRecipe &kept, ReplanReads &reads,
               const RegistryOperation &planned) {
    RegistryOperation again;
    return Replan(s, kept, reads, again) && again.Runs == planned.Runs &&
           again.MissingGrid == planned.MissingGrid && again.Refusal == planned.Refusal &&
           again.IsTranslation == planned.IsTranslation &&
           SameBits(again.Shift.dX, planned.Shift.dX) &&
           SameBits(again.Shift.dY, planned.Shift.dY) &&
           SameBits(again.Shift.dZ, planned.Shift.dZ) && SamePlan(again.Plan, planned.Plan);
}

std::size_t GridPresence(const std::string &name, ReplanReads &reads) {
    if (name.empty()) return 0;
    const auto regular = [](const std::string &path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    };
    if (name.front() == '/') return regular(name) ? 1 : 0;
    const auto lower = [](std::string text) {
        for (char &c : text)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return text;
    };
    const std::string wanted = lower(name);
    bool otherCase = false;
    for (const std::string &folder : GridFolders()) {
        if (folder.empty()) continue;
        if (regular(folder + '/' + name)) return 1;
        if (name.find('/') != std::string::npos) continue;  // a file in a subfolder: exact only
        auto listed = reads.Folders.find(folder);
        if (listed == reads.Folders.end()) {
            std::set<std::string> names;
            std::error_code error;
            for (std::filesystem::directory_iterator it(folder, error);
                 !error && it != std::filesystem::directory_iterator(); it.increment(error))
                names.insert(lower(it->path().filename().string()));
            listed = reads.Folders.emplace(folder, std::move(names)).first;
        }
        otherCase = otherCase || listed->second.count(wanted) != 0;
    }
    return otherCase ? 2 : 0;
}

std::optional<std::vector<std::pair<std::string, std::size_t>>> WatchedGrids(
    Session &s, const PJ *op, const std::vector<const PJ *> &parts, ReplanReads &reads) {
    if (proj_context_is_network_enabled(s.Ctx)) return std::nullopt;
    std::vector<std::pair<std::string, std::size_t>> grids;
    const int count = proj_coordoperation_get_grid_used_count(s.Ctx, op);
    for (int i = 0; i < count; ++i) {
        const std::optional<GridUsed> grid = GridUsedAt(s.Ctx, op, i);
        if (!grid || grid->ShortName.empty()) return std::nullopt;
        const std::size_t presence = GridPresence(grid->ShortName, reads);
        grids.emplace_back(grid->ShortName, presence);
        if (presence == 1 && !grid->Available) return std::nullopt;
        if (grid->Available && presence != 1) {
            // Found under another name: PROJ knows the file by its older
            // name too (BETA2007.gsb for de_adv_BETA2007.tif); that file is
            // watched as well.
            const std::string &found = grid->FullName;
            if (found.empty() || found.front() != '/' || GridPresence(found, reads) != 1)
                return std::nullopt;
            grids.emplace_back(found, 1);
        }
    }
    // The file names as registered, which the native planner looks for too.
    for (const PJ *part : parts) {
        if (!part || proj_coordoperation_get_grid_used_count(s.Ctx, part) == 0) continue;
        const OperationId origin = IdentifierOf(part);
        if (origin.Auth.empty()) return std::nullopt;
        for (const std::string &name : s.RegisteredFileNames(origin))
            grids.emplace_back(name, GridPresence(name, reads));
    }
    s.LastProjMessage.clear();
    return grids;
}
