/*
 * Appends analytics events as JSON lines to a file, or prints them to the console in the browser.
 * start and send build a line and pass it to writeLine, which opens the file on first use, moves a
 * full one aside and writes the line. Two flags remember trouble: off_ follows a failed open and
 * is never cleared, while failing_ lasts from a failed write to the next good one.
 */
#include "engine/JsonLinesAnalytics.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace engine {

JsonLinesAnalytics::JsonLinesAnalytics(std::string path, Log* log) : path_(std::move(path)), log_(log) {}

JsonLinesAnalytics::~JsonLinesAnalytics() {
    if (fd_ >= 0) ::close(fd_);
}

std::string JsonLinesAnalytics::defaultPath(std::string_view appFolder) {
    std::string base;
    // A relative or empty value is passed over for HOME, and without that the current folder is
    // used.
    if (const char* x = std::getenv("XDG_STATE_HOME"); x && *x == '/') {
        base = x;
    } else if (const char* h = std::getenv("HOME"); h && *h) {
        base = std::string(h) + "/.local/state";
    } else {
        base = ".";
    }
    return base + "/" + std::string(appFolder) + "/analytics.jsonl";
}

std::string JsonLinesAnalytics::timestampNow() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    // The remainder is the part past the whole second: 1714564800123 gives 123.
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&t, &utc);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, int(ms));
    return buf;
}

void JsonLinesAnalytics::start() { writeLine(R"({"ts":")" + clock() + R"(","type":"start"})"); }

void JsonLinesAnalytics::send(const AnalyticsEvent& event) {
    // The event's own object, with the time stamp in front.
    std::string body = event.toJson();
    // substr(1) removes the event's own opening brace. The comma before it means toJson must give
    // an object with at least one member.
    writeLine(R"({"ts":")" + clock() + "\"," + body.substr(1));
}

void JsonLinesAnalytics::say(const std::string& what) {
    if (log_) log_->write("analytics " + path_ + ": " + what);
}

bool JsonLinesAnalytics::open() {
    std::error_code ec;
    std::filesystem::path p(path_);
    // The error is not looked at here; a missing folder makes the open below fail, and that is
    // logged.
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    // Non-blocking: a FIFO without a reader fails at once, one with a reader
    // opens and is refused by the check below.
    int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        say(std::string("cannot open (") + std::strerror(errno) + "); running without analytics");
        return false;
    }
    struct stat st {};
    // Checks the opened descriptor rather than the path, so the answer is about the very file that
    // will be written.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        say("not a regular file; running without analytics");
        return false;
    }
    fd_ = fd;
    return true;
}

void JsonLinesAnalytics::writeLine(const std::string& line) {
#ifdef __EMSCRIPTEN__
    EM_ASM({ console.info(UTF8ToString($0)); }, line.c_str());
    ++written_;
#else
    // One failed open turns analytics off for good, so later lines do not try again.
    if (!off_ && fd_ < 0 && !open()) off_ = true;
    if (off_) {
        ++failures_;
        return;
    }
    const std::string whole = line + '\n';
    struct stat st {};
    if (::fstat(fd_, &st) != 0) st.st_size = 0;
    // With 1048500 bytes in the file, a 100-byte line would pass 1048576 and rotates it. An empty
    // file is never rotated, even for a line longer than the limit.
    if (size_t(st.st_size) + whole.size() > kMaxBytes && st.st_size > 0) {
        // The full file becomes FILE.1; the line starts a new one.
        ::close(fd_);
        // Keeps the destructor from closing the old descriptor again if the reopen fails.
        fd_ = -1;
        if (::rename(path_.c_str(), (path_ + ".1").c_str()) != 0) say(std::string("cannot rotate: ") + std::strerror(errno));
        if (!open()) {
            off_ = true;
            ++failures_;
            return;
        }
        st.st_size = 0;
    }
    const off_t begin = st.st_size;
    ssize_t w;
    do {
        w = ::write(fd_, whole.data(), whole.size());
    } while (w < 0 && errno == EINTR);
    if (w == ssize_t(whole.size())) {
        ++written_;
        failing_ = false;
        return;
    }
    // A short write sets no errno, so it is reported as a full disk.
    const int err = w < 0 ? errno : ENOSPC;
    // A part of a line is no line: cut back to where it began.
    if (w > 0 && ::ftruncate(fd_, begin) != 0) say(std::string("cannot cut a short line: ") + std::strerror(errno));
    ++failures_;
    if (!failing_) say(std::string("line not written (") + std::strerror(err) + "); dropping lines until one is");
    failing_ = true;
#endif
}

}  // namespace engine
