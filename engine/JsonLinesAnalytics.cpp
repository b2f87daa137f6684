#include "engine/JsonLinesAnalytics.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace engine {

JsonLinesAnalytics::JsonLinesAnalytics(std::string path) : path_(std::move(path)) {}

std::string JsonLinesAnalytics::defaultPath(std::string_view appFolder) {
    std::string base;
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
    writeLine(R"({"ts":")" + clock() + "\"," + body.substr(1));
}

void JsonLinesAnalytics::writeLine(const std::string& line) {
#ifdef __EMSCRIPTEN__
    EM_ASM({ console.info(UTF8ToString($0)); }, line.c_str());
    ++written_;
#else
    std::error_code ec;
    std::filesystem::path p(path_);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    std::ofstream out(p, std::ios::app | std::ios::binary);
    if (out) out << line << '\n';
    if (out) out.flush();
    if (out) {
        ++written_;
    } else {
        ++failures_;
    }
#endif
}

}  // namespace engine
