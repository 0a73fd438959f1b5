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
#include <string_view>
#include <system_error>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "session.h"

namespace {

constexpr std::string_view kMagic = "kestrano candidate operations 1";
// Far above any real list (ED50 to WGS 84 keeps about 20 KB).
constexpr std::size_t kMaxFileBytes = 8u << 20;

class Writer {
public:
    void Put(std::string_view field) {
        text_ += std::to_string(field.size());
        text_ += ':';
        text_ += field;
        text_ += '\n';
    }
    void Put(double value) {
        char buffer[64];
        const auto [end, ec] =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::hex);
        Put(std::string_view(buffer, ec == std::errc() ? end - buffer : 0));
    }
    void Put(bool value) { Put(std::string_view(value ? "1" : "0")); }
    void Put(std::size_t value) { Put(std::string_view(std::to_string(value))); }
    const std::string &Text() const { return text_; }

private:
    std::string text_;
};

class Reader {
public:
    explicit Reader(std::string_view text) : rest_(text) {}
    bool Get(std::string &field) {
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
    bool Get(double &value) {
        std::string field;
        if (!Get(field) || field.empty()) return false;
        // to_chars writes a NaN as "nan" (an unknown accuracy); from_chars
        // reads it back.
        const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value,
                                               std::chars_format::hex);
        return ec == std::errc() && end == field.data() + field.size();
    }
    bool Get(bool &value) {
        std::string field;
        if (!Get(field) || (field != "0" && field != "1")) return false;
        value = field == "1";
        return true;
    }
    bool Get(std::size_t &value) {
        std::string field;
        if (!Get(field) || field.empty()) return false;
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

void PutEllipsoid(Writer &w, const TEllipsoid &e) {
    w.Put(e.EquatorRadius);
    w.Put(e.InverseFlattening);
}

bool GetEllipsoid(Reader &r, TEllipsoid &e) {
    return r.Get(e.EquatorRadius) && r.Get(e.InverseFlattening);
}

void PutOperation(Writer &w, const CandidateRecipe &c) {
    const RegistryOperation &op = c.Op;
    w.Put(op.Code);
    w.Put(op.Name);
    w.Put(op.MethodName);
    w.Put(op.MethodCode);
    w.Put(op.SourceCrs);
    w.Put(op.TargetCrs);
    w.Put(op.Accuracy);
    w.Put(op.Area.Name);
    w.Put(op.Area.West);
    w.Put(op.Area.South);
    w.Put(op.Area.East);
    w.Put(op.Area.North);
    w.Put(op.Area.Known);
    w.Put(op.Deprecated);
    w.Put(op.Reverse);
    w.Put(op.Null);
    w.Put(op.SupersededBy);
    w.Put(c.From);
    w.Put(c.To);
    w.Put(c.Parts.size());
    for (const std::string &part : c.Parts) w.Put(part);
    w.Put(c.Plan.has_value());
    if (!c.Plan) return;
    const OperationPlan &plan = *c.Plan;
    w.Put(plan.SourcePrimeMeridian);
    w.Put(plan.TargetPrimeMeridian);
    PutEllipsoid(w, plan.SourceEllipsoid);
    PutEllipsoid(w, plan.TargetEllipsoid);
    w.Put(plan.Steps.size());
    for (const OperationStep &step : plan.Steps) {
        if (const auto *t = std::get_if<TranslationStep>(&step)) {
            w.Put(std::string_view("translation"));
            PutEllipsoid(w, t->A);
            PutEllipsoid(w, t->B);
            w.Put(t->Shift.dX);
            w.Put(t->Shift.dY);
            w.Put(t->Shift.dZ);
        } else if (const auto *h = std::get_if<HelmertStep>(&step)) {
            const THelmert &p = h->Parameters;
            w.Put(std::string_view("helmert"));
            PutEllipsoid(w, h->A);
            PutEllipsoid(w, h->B);
            for (const double v : {p.tX, p.tY, p.tZ, p.rX, p.rY, p.rZ, p.dS}) w.Put(v);
            w.Put(p.Convention == RotationConvention::CoordinateFrame);
            w.Put(p.HasPivot);
            for (const double v : {p.Pivot.X, p.Pivot.Y, p.Pivot.Z}) w.Put(v);
        } else if (const auto *o = std::get_if<OffsetStep>(&step)) {
            w.Put(std::string_view("offset"));
            w.Put(o->Lat);
            w.Put(o->Lon);
            w.Put(o->Height);
        } else {
            w.Put(std::string_view("?"));  // never kept (Keepable)
        }
    }
}

bool GetOperation(Reader &r, CandidateRecipe &c) {
    RegistryOperation &op = c.Op;
    std::size_t parts = 0;
    if (!(r.Get(op.Code) && r.Get(op.Name) && r.Get(op.MethodName) && r.Get(op.MethodCode) &&
          r.Get(op.SourceCrs) && r.Get(op.TargetCrs) && r.Get(op.Accuracy) &&
          r.Get(op.Area.Name) && r.Get(op.Area.West) && r.Get(op.Area.South) &&
          r.Get(op.Area.East) && r.Get(op.Area.North) && r.Get(op.Area.Known) &&
          r.Get(op.Deprecated) && r.Get(op.Reverse) && r.Get(op.Null) && r.Get(op.SupersededBy) &&
          r.Get(c.From) && r.Get(c.To) && r.Get(parts)))
        return false;
    if (parts > 64) return false;
    c.Parts.resize(parts);
    for (std::string &part : c.Parts)
        if (!r.Get(part)) return false;
    bool planned = false;
    if (!r.Get(planned)) return false;
    if (!planned) return true;
    OperationPlan &plan = c.Plan.emplace();
    std::size_t steps = 0;
    if (!(r.Get(plan.SourcePrimeMeridian) && r.Get(plan.TargetPrimeMeridian) &&
          GetEllipsoid(r, plan.SourceEllipsoid) && GetEllipsoid(r, plan.TargetEllipsoid) &&
          r.Get(steps)) ||
        steps > 64)
        return false;
    for (std::size_t i = 0; i < steps; ++i) {
        std::string kind;
        if (!r.Get(kind)) return false;
        if (kind == "translation") {
            TranslationStep t;
            if (!(GetEllipsoid(r, t.A) && GetEllipsoid(r, t.B) && r.Get(t.Shift.dX) &&
                  r.Get(t.Shift.dY) && r.Get(t.Shift.dZ)))
                return false;
            plan.Steps.push_back(t);
        } else if (kind == "helmert") {
            HelmertStep h;
            THelmert &p = h.Parameters;
            bool frame = false;
            if (!(GetEllipsoid(r, h.A) && GetEllipsoid(r, h.B) && r.Get(p.tX) && r.Get(p.tY) &&
                  r.Get(p.tZ) && r.Get(p.rX) && r.Get(p.rY) && r.Get(p.rZ) && r.Get(p.dS) &&
                  r.Get(frame) && r.Get(p.HasPivot) && r.Get(p.Pivot.X) && r.Get(p.Pivot.Y) &&
                  r.Get(p.Pivot.Z)))
                return false;
            p.Convention =
                frame ? RotationConvention::CoordinateFrame : RotationConvention::PositionVector;
            plan.Steps.push_back(h);
        } else if (kind == "offset") {
            OffsetStep o;
            if (!(r.Get(o.Lat) && r.Get(o.Lon) && r.Get(o.Height))) return false;
            plan.Steps.push_back(o);
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string CandidateKey(Session &s, const std::string &src, const std::string &tgt) {
    Writer key;
    key.Put(kMagic);
    const PJ_INFO info = proj_info();
    key.Put(std::string_view(info.release ? info.release : ""));
    const char *db = proj_context_get_database_path(s.Ctx);
    key.Put(std::string_view(db ? db : ""));
    struct stat st {};
    if (db && ::stat(db, &st) == 0) {
        key.Put(std::to_string(st.st_size) + ' ' + std::to_string(st.st_mtim.tv_sec) + '.' +
                std::to_string(st.st_mtim.tv_nsec));
    } else {
        key.Put(std::string_view());
    }
    for (const char *item : {"DATABASE.LAYOUT.VERSION.MAJOR", "DATABASE.LAYOUT.VERSION.MINOR",
                             "EPSG.VERSION", "ESRI.VERSION", "IGNF.VERSION", "NKG.VERSION",
                             "PROJ_DATA.VERSION"}) {
        const char *value = proj_context_get_database_metadata(s.Ctx, item);
        key.Put(std::string_view(value ? value : ""));
    }
    s.LastProjMessage.clear();
    // The build whose rules planned what is kept: this module's file.
    Dl_info self{};
    struct stat built {};
    if (::dladdr(reinterpret_cast<void *>(&CandidateKey), &self) && self.dli_fname &&
        ::stat(self.dli_fname, &built) == 0) {
        key.Put(std::string(self.dli_fname) + ' ' + std::to_string(built.st_size) + ' ' +
                std::to_string(built.st_mtim.tv_sec) + '.' + std::to_string(built.st_mtim.tv_nsec));
    } else {
        return {};  // without it nothing kept could be trusted
    }
    key.Put(src);
    key.Put(tgt);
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
    if (!r.Get(magic) || magic != kMagic || !r.Get(kept) || kept != key || !r.Get(count) ||
        count > 100000)
        return std::nullopt;
    std::vector<CandidateRecipe> candidates(count);
    for (CandidateRecipe &c : candidates)
        if (!GetOperation(r, c)) return std::nullopt;
    std::string end;
    if (!r.Get(end) || end != "end" || !r.AtEnd()) return std::nullopt;
    return candidates;
}

void StoreCandidates(Session &s, const std::string &key,
                     const std::vector<CandidateRecipe> &candidates) {
    if (key.empty()) return;
    const std::string path = FilePath(s, key, true);
    if (path.empty()) return;
    Writer w;
    w.Put(kMagic);
    w.Put(key);
    w.Put(candidates.size());
    for (const CandidateRecipe &c : candidates) PutOperation(w, c);
    w.Put(std::string_view("end"));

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
