#include "engine/JsonLinesAnalytics.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct AnalyticsFile : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("brellows-analytics-" + std::to_string(::getpid()));
    AnalyticsFile() { fs::remove_all(dir); }
    ~AnalyticsFile() override { fs::remove_all(dir); }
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
        a.clock = [] { return std::string("2024-05-01T12:00:00.000Z"); };
        a.start();
        a.progression(engine::ProgressionStatus::Complete, "Difficulty 0", "Level 6", "Level completed");
        a.adEvent(engine::AdAction::RewardReceived, engine::AdType::RewardedVideo, "house", "HINTS_x3_REWARDED_VIDEO");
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
    std::ofstream(dir / "plain") << "a file, not a folder";
    engine::JsonLinesAnalytics a((dir / "plain" / "analytics.jsonl").string());
    EXPECT_NO_THROW(a.start());
    EXPECT_NO_THROW(a.adEvent(engine::AdAction::Show, engine::AdType::Interstitial, "house", "LEVEL_WIN_INTERSTITIAL"));
    EXPECT_EQ(a.failures(), 2u);
    EXPECT_EQ(a.written(), 0u);
}

TEST(AnalyticsPath, StateFolderFromXdgElseHome) {
    const char* oldState = std::getenv("XDG_STATE_HOME");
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
    ASSERT_EQ(ts.size(), 24u) << ts;
    EXPECT_EQ(ts[10], 'T');
    EXPECT_EQ(ts[19], '.');
    EXPECT_EQ(ts.back(), 'Z');
}

}  // namespace
