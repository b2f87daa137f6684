/*
 * Checks the analytics sink that appends one JSON object per line to a file, by sending events and
 * reading the file back from disk. The fixture gives each test an empty temporary folder and a
 * reader that parses every line, so a line cut short fails the test. Beyond the normal case, the
 * tests put obstacles in the way: paths that can't be opened, a full disk and a file that reaches
 * its size bound. In these the counters of written and failed events, the log and the file's
 * content have to agree. The default path and the time stamp's form are checked apart from any
 * file.
 */
#include "engine/JsonLinesAnalytics.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
// Keeps a copy of each logged line, because the view passed in need not outlive the call.
struct Lines : engine::Log {
    void write(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};
}  // namespace

namespace {

struct AnalyticsFile : ::testing::Test {
    // The process id keeps test processes running side by side out of each other's folder. The
    // folder is also removed before the test, in case an earlier process with the same id left
    // one.
    fs::path dir = fs::temp_directory_path() / ("brellows-analytics-" + std::to_string(::getpid()));
    AnalyticsFile() { fs::remove_all(dir); }
    ~AnalyticsFile() override { fs::remove_all(dir); }
    // The ordered JSON type keeps the keys in file order, so a dump can be compared with the exact
    // text. A broken line makes parse() throw.
    std::vector<nlohmann::ordered_json> lines(const fs::path& p) {
        std::ifstream in(p);
        std::vector<nlohmann::ordered_json> out;
        for (std::string l; std::getline(in, l);) out.push_back(nlohmann::ordered_json::parse(l));
        return out;
    }
};

TEST_F(AnalyticsFile, AppendsOneTimeStampedJsonLinePerEventMakingTheFolder) {
    fs::path file = dir / "app" / "analytics.jsonl";
    for (int run = 0; run < 2; ++run) {  // a second run appends
        engine::JsonLinesAnalytics a(file.string());
        // A fixed clock makes the whole line predictable, time stamp included.
        a.clock = [] { return std::string("2024-05-01T12:00:00.000Z"); };
        a.start();
        a.progression(engine::ProgressionStatus::Complete, "Difficulty 0", "Level 6", "Level completed");
        a.adEvent(engine::AdAction::RewardReceived, engine::AdType::RewardedVideo, "house", "HINTS_x3_REWARDED_VIDEO");
        // The counter belongs to the object and not to the file: it reads 3 in both runs, while
        // the file ends up with 6 lines.
        EXPECT_EQ(a.written(), 3u);
        EXPECT_EQ(a.failures(), 0u);
    }
    auto got = lines(file);
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0].dump(), R"({"ts":"2024-05-01T12:00:00.000Z","type":"start"})");
    EXPECT_EQ(got[1].dump(),
              R"({"ts":"2024-05-01T12:00:00.000Z","type":"progression","status":"complete",)"
              R"("names":["Difficulty 0","Level 6","Level completed"]})");
    EXPECT_EQ(got[2].dump(),
              R"({"ts":"2024-05-01T12:00:00.000Z","type":"ad","action":"reward received",)"
              R"("adType":"rewarded video","network":"house","placement":"HINTS_x3_REWARDED_VIDEO"})");
    EXPECT_EQ(got[5], got[2]);
}

TEST_F(AnalyticsFile, AFailedWriteIsCountedAndDoesNotThrow) {
    fs::create_directories(dir);
    // A regular file stands where a folder is needed, so the path below it can't be created
    // whatever rights the process has.
    std::ofstream(dir / "plain") << "a file, not a folder";
    engine::JsonLinesAnalytics a((dir / "plain" / "analytics.jsonl").string());
    EXPECT_NO_THROW(a.start());
    EXPECT_NO_THROW(a.adEvent(engine::AdAction::Show, engine::AdType::Interstitial, "house", "LEVEL_WIN_INTERSTITIAL"));
    EXPECT_EQ(a.failures(), 2u);
    EXPECT_EQ(a.written(), 0u);
}

// Anything but a regular file at the path (a FIFO with or without a reader,
// a link, a folder) is not opened for good and never waited on: the run goes
// on without analytics, said once; nothing is written through a link.
TEST_F(AnalyticsFile, WhatIsNotARegularFileRunsWithoutAnalyticsLoggedOnce) {
    enum class Kind { Fifo, FifoWithReader, Link, Folder, FileAsFolder };
    for (Kind kind : {Kind::Fifo, Kind::FifoWithReader, Kind::Link, Kind::Folder, Kind::FileAsFolder}) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::path file = dir / "analytics.jsonl";
        int reader = -1;
        switch (kind) {
            // With no reader, an ordinary blocking open for writing would wait here forever, and
            // the test would hang instead of failing.
            case Kind::Fifo: ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); break;
            case Kind::FifoWithReader:
                ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
                // Non-blocking, since opening the read end would otherwise wait for a writer.
                reader = ::open(file.c_str(), O_RDONLY | O_NONBLOCK);
                ASSERT_GE(reader, 0);
                break;
            case Kind::Link:
                std::ofstream(dir / "victim") << "keep";
                fs::create_symlink(dir / "victim", file);
                break;
            case Kind::Folder: fs::create_directories(file); break;
            case Kind::FileAsFolder:
                std::ofstream(dir / "plain") << "a file, not a folder";
                file = dir / "plain" / "analytics.jsonl";
                break;
        }
        Lines log;
        engine::JsonLinesAnalytics a(file.string(), &log);
        a.start();
        a.progression(engine::ProgressionStatus::Start, "Difficulty 0", "Level 1", "");
        EXPECT_FALSE(a.enabled()) << int(kind);
        EXPECT_EQ(a.written(), 0u) << int(kind);
        // Both events count as failures, but the log gets a single line, so a long run does not
        // fill it with the same message.
        EXPECT_EQ(a.failures(), 2u) << int(kind);
        ASSERT_EQ(log.lines.size(), 1u) << int(kind);
        EXPECT_NE(log.lines[0].find("running without analytics"), std::string::npos) << log.lines[0];
        if (kind == Kind::Link) {
            std::ifstream in(dir / "victim");
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
        }
        if (reader >= 0) {
            char buf[64];
            // The result is 0 when nobody has the write end open, or -1 when there is nothing to
            // read; a positive count would mean that bytes got into the FIFO.
            EXPECT_LE(::read(reader, buf, sizeof buf), 0);
            ::close(reader);
        }
    }
}

// A line the disk has no room for is not left in part: the file is cut back
// to where it began, and the next line, once there is room, is whole. The
// room is a file size limit on this process.
TEST_F(AnalyticsFile, ALineIsWrittenWholeOrNotAtAll) {
    fs::path file = dir / "analytics.jsonl";
    Lines log;
    engine::JsonLinesAnalytics a(file.string(), &log);
    a.clock = [] { return std::string("2024-05-01T12:00:00.000Z"); };
    a.start();
    const auto size = fs::file_size(file);
    // Going over the limit raises this signal, which ends the process by default. Ignored, it lets
    // the write fail with an error instead.
    auto old = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit tight = saved;
    // Only the soft limit is lowered, so the process may raise it again. The start line alone is
    // 48 characters plus its line end, so at most the first 20 bytes of it could reach the file,
    // and those have to be cut off again.
    tight.rlim_cur = rlim_t(size + 20);  // 20 bytes left
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    a.start();
    a.progression(engine::ProgressionStatus::Complete, "Difficulty 0", "Level 6", "Level completed");
    // The limit applies to every file this process writes, so it is lifted before the checks,
    // whose own output could be hit by it.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, old);
    EXPECT_EQ(fs::file_size(file), size);
    EXPECT_EQ(a.failures(), 2u);
    EXPECT_EQ(log.lines.size(), 1u);
    a.progression(engine::ProgressionStatus::Complete, "Difficulty 0", "Level 7", "Level completed");
    auto got = lines(file);  // each line parses
    // What remains is the first start line and the one for Level 7; the two events sent under the
    // limit left no trace.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1]["names"][1], "Level 7");
}

// Past the bound the file moves to FILE.1 and a new one begins; no file is
// ever over it.
TEST_F(AnalyticsFile, TheFileRotatesPastItsBound) {
    fs::path file = dir / "analytics.jsonl";
    engine::JsonLinesAnalytics a(file.string());
    const std::string placement(1000, 'p');
    size_t sent = 0;
    // Each line is longer than its placement of 1000 characters, so the bound is reached well
    // within this count. The count is there to end the loop if the file never rotates.
    while (!fs::exists(file.string() + ".1") && sent < 3 * engine::JsonLinesAnalytics::kMaxBytes / 1000) {
        a.adEvent(engine::AdAction::Show, engine::AdType::Banner, "house", placement);
        ++sent;
    }
    a.adEvent(engine::AdAction::Show, engine::AdType::Banner, "house", placement);
    ASSERT_TRUE(fs::exists(file.string() + ".1"));
    EXPECT_LE(fs::file_size(file.string() + ".1"), engine::JsonLinesAnalytics::kMaxBytes);
    // The lines of both files together must equal the events sent, so the move to the second file
    // loses none and writes none twice.
    EXPECT_EQ(lines(file).size() + lines(file.string() + ".1").size(), sent + 1);
    EXPECT_EQ(a.failures(), 0u);
}

TEST(AnalyticsPath, StateFolderFromXdgElseHome) {
    const char* oldState = std::getenv("XDG_STATE_HOME");
    // Copied before the variable is changed, because the pointer from getenv may no longer be
    // valid after setenv. Later the pointer is only compared with null, to tell an unset variable
    // from an empty one.
    std::string saved = oldState ? oldState : "";
    std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("XDG_STATE_HOME", "/var/state", 1);
    EXPECT_EQ(engine::JsonLinesAnalytics::defaultPath("game"), "/var/state/game/analytics.jsonl");
    ::setenv("XDG_STATE_HOME", "relative", 1);  // not absolute: ignored
    ::setenv("HOME", "/home/p", 1);
    EXPECT_EQ(engine::JsonLinesAnalytics::defaultPath("game"), "/home/p/.local/state/game/analytics.jsonl");
    ::setenv("HOME", home.c_str(), 1);
    if (oldState) ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
    else ::unsetenv("XDG_STATE_HOME");
}

TEST(AnalyticsPath, TimeStampIsIsoUtcWithMilliseconds) {
    std::string ts = engine::JsonLinesAnalytics::timestampNow();
    // The form is that of 2024-05-01T12:00:00.000Z: 24 characters, with the T at index 10, the
    // point before the milliseconds at 19 and the Z last.
    ASSERT_EQ(ts.size(), 24u) << ts;
    EXPECT_EQ(ts[10], 'T');
    EXPECT_EQ(ts[19], '.');
    EXPECT_EQ(ts.back(), 'Z');
}

}  // namespace
