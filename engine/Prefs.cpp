#include "engine/Prefs.h"

#include "engine/Errors.h"
#include "engine/Json.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <cstdio>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

int32_t MemoryPrefs::getInt(std::string_view key, int32_t def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (auto* i = std::get_if<int32_t>(&it->second)) return *i;
    return def;
}

void MemoryPrefs::setInt(std::string_view key, int32_t value) {
    values_[std::string(key)] = value;
    touched(key);
}

std::string MemoryPrefs::getString(std::string_view key, std::string_view def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(def);
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return std::string(def);
}

void MemoryPrefs::setString(std::string_view key, std::string_view value) {
    values_[std::string(key)] = std::string(value);
    touched(key);
}

void MemoryPrefs::touched(std::string_view key) {
    if (dirty_.find(key) == dirty_.end()) dirty_.emplace(key);
    if (holds_ > 0)
        pending_ = true;
    else
        store();
}

void MemoryPrefs::store() {
    pending_ = !changed();
    if (!pending_) dirty_.clear();
}

bool MemoryPrefs::takeTheirs(const std::string& key, const Value& theirs) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(key, theirs);
        return true;
    }
    if (it->second == theirs) return false;
    const auto* a = std::get_if<int32_t>(&it->second);
    const auto* b = std::get_if<int32_t>(&theirs);
    if (progress_ && progress_(key)) {
        // Progress only rises: the higher of the two, whoever set it.
        if (a && b && *b > *a) it->second = theirs;
        if (a && b) return *b > *a;
    }
    if (dirty_.find(key) != dirty_.end()) return false;
    it->second = theirs;
    return true;
}

void MemoryPrefs::release() {
    if (holds_ > 0 && --holds_ == 0) flush();
}

void MemoryPrefs::flush() {
    if (pending_) store();
}

bool MemoryPrefs::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

std::vector<std::pair<std::string, std::string>> MemoryPrefs::entries() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (auto& [k, v] : values_)
        out.emplace_back(k, std::holds_alternative<int32_t>(v) ? std::to_string(std::get<int32_t>(v))
                                                               : std::get<std::string>(v));
    return out;
}

FilePrefs::FilePrefs(std::string path, Log* log) : path_(std::move(path)), log_(log) { load(); }

std::string FilePrefs::defaultPath(std::string_view app) {
    std::string path;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') {
        path.append(x);
    } else if (const char* h = std::getenv("HOME"); h && *h) {
        path.append(h).append("/.local/share");
    } else {
        path.append(".");
    }
    path.append("/").append(app).append("/prefs.json");
    return path;
}

namespace {

// A JSON string; text that is not UTF-8 (set by the game, never read from a
// file) has its bad bytes replaced rather than failing the whole write.
void appendQuoted(std::string& out, std::string_view text) {
    out += nlohmann::ordered_json(text).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

std::string FilePrefs::serialise(const std::map<std::string, Value, std::less<>>& values,
                                 const std::map<std::string, std::string, std::less<>>& kept) {
    // Both maps in key order, merged, one pass: {"key":value,...}
    std::string out = "{";
    auto v = values.begin();
    auto k = kept.begin();
    auto comma = [&out] {
        if (out.size() > 1) out += ',';
    };
    while (v != values.end() || k != kept.end()) {
        if (k != kept.end() && (v == values.end() || k->first < v->first)) {
            comma();
            appendQuoted(out, k->first);
            out += ':';
            out += k->second;
            ++k;
            continue;
        }
        if (k != kept.end() && k->first == v->first) ++k;  // the game's own value wins
        comma();
        appendQuoted(out, v->first);
        out += ':';
        if (auto* i = std::get_if<int32_t>(&v->second))
            out += std::to_string(*i);
        else
            appendQuoted(out, std::get<std::string>(v->second));
        ++v;
    }
    out += "}\n";
    return out;
}

namespace {

// The members of a JSON object as raw key and value texts, split by the
// grammar alone (no value is read); nullopt when the text is not one object
// of members or nests deeper than Json::kMaxDepth.
using RawMembers = std::vector<std::pair<std::string_view, std::string_view>>;
std::optional<RawMembers> splitMembers(std::string_view t) {
    size_t i = 0;
    auto space = [&] {
        while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r')) ++i;
    };
    auto string = [&]() -> bool {  // at '"': past the closing quote
        for (++i; i < t.size(); ++i) {
            if (t[i] == '\\') ++i;
            else if (t[i] == '"') return ++i, true;
        }
        return false;
    };
    auto value = [&]() -> bool {
        if (i >= t.size()) return false;
        if (t[i] == '"') return string();
        int depth = 0;
        const size_t from = i;
        while (i < t.size()) {
            char c = t[i];
            if (c == '"') {
                if (!string()) return false;
                continue;
            }
            if (c == '{' || c == '[') {
                if (++depth > Json::kMaxDepth) return false;
            } else if (c == '}' || c == ']') {
                if (depth == 0) break;
                --depth;
            } else if (depth == 0 && (c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
                break;
            }
            ++i;
        }
        return depth == 0 && i > from;
    };
    RawMembers out;
    space();
    if (i >= t.size() || t[i] != '{') return std::nullopt;
    ++i;
    space();
    if (i < t.size() && t[i] == '}') {
        ++i;
    } else {
        for (;;) {
            space();
            if (i >= t.size() || t[i] != '"') return std::nullopt;
            const size_t k = i;
            if (!string()) return std::nullopt;
            std::string_view key = t.substr(k, i - k);
            space();
            if (i >= t.size() || t[i] != ':') return std::nullopt;
            ++i;
            space();
            const size_t v = i;
            if (!value()) return std::nullopt;
            out.emplace_back(key, t.substr(v, i - v));
            space();
            if (i < t.size() && t[i] == ',') {
                ++i;
                continue;
            }
            if (i < t.size() && t[i] == '}') {
                ++i;
                break;
            }
            return std::nullopt;
        }
    }
    space();
    if (i != t.size()) return std::nullopt;
    return out;
}

// One member read into `c`: a number or a string is a value, anything else
// is kept as written; an object is not this file's format.
void readMember(FilePrefs::Contents& c, const std::string& key, const Json& v) {
    if (v.isNumber())
        c.values[key] = v.asInt();
    else if (v.isString())
        c.values[key] = v.asString();
    else
        c.kept[key] = v.dump();
}

}  // namespace

FilePrefs::Contents FilePrefs::parse(std::string_view text) {
    Contents c;
    std::optional<Json> root;
    try {
        root = Json::parseLenient(text);
    } catch (const BadData&) {
        // One member the reader refuses alone spoils the whole text: read
        // the members one by one and drop those that do not read.
        std::optional<RawMembers> members = splitMembers(text);
        if (!members) throw;
        for (auto& [rawKey, rawValue] : *members) {
            std::string name;
            try {
                Json key = Json::parseLenient(rawKey);
                if (!key.isString()) throw BadData("key is not a string");
                name = key.asString();
                Json one = Json::parseLenient("{" + std::string(rawKey) + ":" + std::string(rawValue) + "}");
                if (!one.isObject()) throw BadData("not an object");
                for (auto& [k, v] : one.members()) readMember(c, k, v);
            } catch (const BadData& bad) {
                if (name.empty()) name = std::string(rawKey.substr(0, 60));
                c.dropped.push_back(name + " (" + bad.what() + ")");
            }
        }
        return c;
    }
    if (!root->isObject()) throw BadData("not an object");
    for (auto& [k, v] : root->members()) readMember(c, k, v);
    return c;
}

void FilePrefs::load() {
    FileRead read = readFileBounded(path_, kMaxBytes);
    using S = FileRead::Status;
    if (read.status == S::Missing) return;  // first run
    if (read.status == S::NotRegular || read.status == S::Failed) {
        writable_ = false;
        if (log_)
            log_->write("cannot read preferences " + path_ + ": " + read.error +
                        "; playing on defaults, the file is left as it is");
        return;
    }
    if (read.status == S::TooLarge) {
        moveAside(read.error);
        return;
    }
    Contents c;
    try {
        c = parse(read.bytes);
    } catch (const BadData& bad) {
        moveAside(bad.what());
        return;
    }
    if (log_)
        for (const std::string& d : c.dropped) log_->write("preferences: dropped unreadable value " + d);
    values_ = std::move(c.values);
    kept_ = std::move(c.kept);
}

// What another game wrote to the file since this one last read or wrote it.
// A file that does not read now is written over as before.
void FilePrefs::takeFromFile() {
    FileRead read = readFileBounded(path_, kMaxBytes);
    if (!read.ok()) return;
    Contents c;
    try {
        c = parse(read.bytes);
    } catch (const BadData&) {
        return;
    }
    for (auto& [k, v] : c.values) takeTheirs(k, v);
    for (auto& [k, raw] : c.kept)
        if (values_.find(k) == values_.end()) kept_[k] = raw;
}

// Renames the file to the first free FILE.corrupt-<time>[-N]; an earlier copy
// is never replaced.
void FilePrefs::moveAside(const std::string& why) {
    const std::string stem = path_ + ".corrupt-" + std::to_string(std::time(nullptr));
    std::string aside;
    bool moved = false;
    for (int n = 1; n <= 100 && !moved; ++n) {
        aside = n == 1 ? stem : stem + "-" + std::to_string(n);
        // A hard link, like the no-replace rename, fails on an existing name.
        auto linkAside = [&] {
            int r = ::link(path_.c_str(), aside.c_str());
            if (r == 0) ::unlink(path_.c_str());
            return r;
        };
#ifdef RENAME_NOREPLACE
        int r = ::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE);
        if (r != 0 && (errno == EINVAL || errno == ENOSYS)) r = linkAside();
#else
        int r = linkAside();
#endif
        if (r == 0) moved = true;
        else if (errno != EEXIST) break;
    }
    if (log_)
        log_->write("preferences file unreadable (" + why + "), moved aside to " + aside +
                    (moved ? "" : " (move failed)") + "; starting from defaults");
    if (!moved) writable_ = false;  // what cannot be kept aside is not written over
}

bool FilePrefs::changed() {
    if (!writable_) {
        failing_ = true;  // kept from being replaced: nothing is saved this run
        return false;
    }
    namespace fs = std::filesystem;
    fs::path target(path_);
    std::error_code ec;
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    // Another game on the same file waits for this read-merge-replace (and
    // this one for its); a lock held too long (a stopped process) is passed by.
    struct Lock {
        int fd;
        ~Lock() {
            if (fd >= 0) ::close(fd);
        }
    } lock{::open((path_ + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)};
    if (lock.fd >= 0)
        for (int tries = 0; tries < 100 && ::flock(lock.fd, LOCK_EX | LOCK_NB) != 0; ++tries) ::usleep(2000);
    takeFromFile();
    return write();
}

bool FilePrefs::write() {
    std::string tmp = path_ + ".tmp";
    std::string text = serialise(values_, kept_);
    auto failed = [this](const char* what) {
        if (log_ && !failing_)
            log_->write(std::string(what) + ": " + std::strerror(errno) + "; kept in memory, tried again");
        failing_ = true;
        return false;
    };
    // Created here and now, never through a link: a leftover of an earlier
    // crash (or anything else at that name) is removed, not followed.
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(tmp.c_str(), flags, 0600);
    if (fd < 0 && errno == EEXIST && ::unlink(tmp.c_str()) == 0) fd = ::open(tmp.c_str(), flags, 0600);
    if (fd < 0) return failed("cannot write preferences");
    ::fchmod(fd, 0600);
    size_t done = 0;
    bool ok = true;
    while (done < text.size()) {
        ssize_t w = ::write(fd, text.data() + done, text.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        done += size_t(w);
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    int err = errno;
    ::close(fd);
    if (!ok) {
        ::unlink(tmp.c_str());
        errno = err;
        return failed("cannot write preferences");
    }
    if (beforeRename) beforeRename();
    if (::rename(tmp.c_str(), path_.c_str()) != 0) {
        err = errno;
        ::unlink(tmp.c_str());
        errno = err;
        return failed("cannot replace preferences");
    }
    if (failing_ && log_) log_->write("preferences saved again");
    failing_ = false;
    std::filesystem::path target(path_);
    std::string dir = target.has_parent_path() ? target.parent_path().string() : ".";
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

}  // namespace engine
