#include "engine/Prefs.h"

#include "engine/Json.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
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
    changed();
}

std::string MemoryPrefs::getString(std::string_view key, std::string_view def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(def);
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return std::string(def);
}

void MemoryPrefs::setString(std::string_view key, std::string_view value) {
    values_[std::string(key)] = std::string(value);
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

std::string FilePrefs::serialise(const std::map<std::string, Value, std::less<>>& values) {
    Json root = Json::object();
    for (auto& [k, v] : values) {
        if (auto* i = std::get_if<int32_t>(&v))
            root.set(k, Json::number(int64_t(*i)));
        else
            root.set(k, Json::string(std::get<std::string>(v)));
    }
    return root.dump() + "\n";
}

void FilePrefs::load() {
    std::ifstream in(path_, std::ios::binary);
    if (!in) return;  // first run
    std::stringstream ss;
    ss << in.rdbuf();
    in.close();
    bool ok = true;
    std::map<std::string, Value, std::less<>> loaded;
    try {
        Json root = Json::parse(ss.str());
        if (!root.isObject()) throw std::runtime_error("not an object");
        for (auto& k : root.keys()) {
            Json v = root[k];
            if (v.isNumber())
                loaded[k] = v.asInt();
            else if (v.isString())
                loaded[k] = v.asString();
            else
                throw std::runtime_error("bad value for " + k);
        }
    } catch (const std::exception&) {
        ok = false;
    }
    if (ok) {
        values_ = std::move(loaded);
        return;
    }
    std::string aside = path_ + ".corrupt-" + std::to_string(std::time(nullptr));
    std::error_code ec;
    std::filesystem::rename(path_, aside, ec);
    if (log_)
        log_->write("preferences file unreadable, moved aside to " + aside + (ec ? " (move failed)" : "") +
                    "; starting from defaults");
}

void FilePrefs::changed() {
    namespace fs = std::filesystem;
    fs::path target(path_);
    std::error_code ec;
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    std::string tmp = path_ + ".tmp";
    std::string text = serialise(values_);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (log_) log_->write("cannot write preferences: " + std::string(std::strerror(errno)));
        return;
    }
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
    ::close(fd);
    if (!ok) {
        if (log_) log_->write("cannot write preferences: " + std::string(std::strerror(errno)));
        ::unlink(tmp.c_str());
        return;
    }
    if (beforeRename) beforeRename();
    if (::rename(tmp.c_str(), path_.c_str()) != 0) {
        if (log_) log_->write("cannot replace preferences: " + std::string(std::strerror(errno)));
        ::unlink(tmp.c_str());
        return;
    }
    std::string dir = target.has_parent_path() ? target.parent_path().string() : ".";
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

}  // namespace engine
