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
    touched();
}

std::string MemoryPrefs::getString(std::string_view key, std::string_view def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(def);
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return std::string(def);
}

void MemoryPrefs::setString(std::string_view key, std::string_view value) {
    values_[std::string(key)] = std::string(value);
    touched();
}

void MemoryPrefs::touched() {
    if (holds_ > 0)
        pending_ = true;
    else
        changed();
}

void MemoryPrefs::release() {
    if (holds_ > 0 && --holds_ == 0) flush();
}

void MemoryPrefs::flush() {
    if (!pending_) return;
    pending_ = false;
    changed();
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
    out += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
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
    std::map<std::string, Value, std::less<>> loaded;
    std::map<std::string, std::string, std::less<>> kept;
    try {
        Json root = Json::parseLenient(read.bytes);
        if (!root.isObject()) throw BadData("not an object");
        for (auto& [k, v] : root.members()) {
            if (v.isNumber())
                loaded[k] = v.asInt();
            else if (v.isString())
                loaded[k] = v.asString();
            else
                kept[k] = v.dump();
        }
    } catch (const BadData& bad) {
        moveAside(bad.what());
        return;
    }
    values_ = std::move(loaded);
    kept_ = std::move(kept);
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

void FilePrefs::changed() {
    if (!writable_) return;
    namespace fs = std::filesystem;
    fs::path target(path_);
    std::error_code ec;
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    std::string tmp = path_ + ".tmp";
    std::string text = serialise(values_, kept_);
    auto failed = [this](const char* what) {
        if (log_ && !failing_) log_->write(std::string(what) + ": " + std::strerror(errno));
        failing_ = true;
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
    failing_ = false;
    std::string dir = target.has_parent_path() ? target.parent_path().string() : ".";
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

}  // namespace engine
