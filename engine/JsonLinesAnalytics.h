#pragma once
// Analytics as JSON lines, one event per line with its time first:
//   {"ts":"2024-05-01T12:00:00.123Z","type":"progression","status":"complete","names":[...]}
// Desktop: appended to a file. Browser: the console.
// - The file is opened once, at the first line, as the preference file is
//   read: a regular file only, never through a symbolic link, never waiting
//   (a FIFO at its name is refused, not opened for good). The folder is made
//   when missing. When it cannot be opened the run goes on without
//   analytics, logged once.
// - Each line is one write, whole or not at all: a short write (a full disk)
//   is cut back to where the line began, so every line of the file is JSON.
//   A line that is not written is counted and dropped (logged once per run
//   of failures); play goes on and the next line is tried.
// - The file stays under kMaxBytes: a line that would pass it first moves
//   the file to FILE.1 (replacing an earlier one) and starts a new file.
#include "engine/Services.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

class JsonLinesAnalytics : public Analytics {
public:
    // `path` is the file on the desktop; the browser ignores it. `log`, when
    // given, hears of a file that cannot be opened or written.
    explicit JsonLinesAnalytics(std::string path, Log* log = nullptr);
    ~JsonLinesAnalytics() override;
    JsonLinesAnalytics(const JsonLinesAnalytics&) = delete;
    JsonLinesAnalytics& operator=(const JsonLinesAnalytics&) = delete;

    static constexpr size_t kMaxBytes = size_t(1) << 20;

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
    // False once the file could not be opened: the run has no analytics.
    bool enabled() const { return !off_; }
    // The time stamp of each line (tests set a fixed one).
    std::function<std::string()> clock = timestampNow;

private:
    void writeLine(const std::string& line);
    bool open();
    void say(const std::string& what);

    std::string path_;
    Log* log_;
    int fd_ = -1;
    bool off_ = false;
    bool failing_ = false;
    size_t written_ = 0;
    size_t failures_ = 0;
};

}  // namespace engine
