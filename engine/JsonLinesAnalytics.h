#pragma once
// Analytics as JSON lines, one event per line with its time first:
//   {"ts":"2024-05-01T12:00:00.123Z","type":"progression","status":"complete","names":[...]}
// Desktop: appended to a file (the folder is made when missing). Browser:
// the console. A line that cannot be written is counted and dropped; play
// goes on.
#include "engine/Services.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

class JsonLinesAnalytics : public Analytics {
public:
    // `path` is the file on the desktop; the browser ignores it.
    explicit JsonLinesAnalytics(std::string path);

    // $XDG_STATE_HOME/<appFolder>/analytics.jsonl, else
    // ~/.local/state/<appFolder>/analytics.jsonl.
    static std::string defaultPath(std::string_view appFolder);
    // UTC time as ISO 8601 with milliseconds.
    static std::string timestampNow();

    void start() override;
    void send(const AnalyticsEvent& event) override;

    const std::string& path() const { return path_; }
    size_t written() const { return written_; }
    size_t failures() const { return failures_; }
    // The time stamp of each line (tests set a fixed one).
    std::function<std::string()> clock = timestampNow;

private:
    void writeLine(const std::string& line);

    std::string path_;
    size_t written_ = 0;
    size_t failures_ = 0;
};

}  // namespace engine
