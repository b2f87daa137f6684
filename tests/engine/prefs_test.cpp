// Preference stores: memory semantics and the crash-safe file.
#include "engine/Prefs.h"
#include "engine/backend/headless/Headless.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using engine::FilePrefs;

namespace {
struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() / ("brellows-prefs-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(reinterpret_cast<uintptr_t>(this)));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
};
std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

TEST(Prefs, DefaultsKindsAndKeys) {
    engine::MemoryPrefs p;
    EXPECT_EQ(p.getInt("tipRemain", 3), 3);
    EXPECT_FALSE(p.hasKey("tipRemain"));
    p.setInt("tipRemain", 0);
    EXPECT_EQ(p.getInt("tipRemain", 3), 0);
    p.setString("PlayerLanguage", "spanish");
    EXPECT_EQ(p.getString("PlayerLanguage", "english"), "spanish");
    // A key read with the other kind yields the default.
    EXPECT_EQ(p.getInt("PlayerLanguage", 9), 9);
    EXPECT_EQ(p.getString("tipRemain", "x"), "x");
    EXPECT_TRUE(p.hasKey("PlayerLanguage"));
}

TEST(Prefs, FileWritesThroughAndSurvivesRestart) {
    TempDir d;
    auto file = d.path / "sub" / "prefs.json";
    {
        FilePrefs p(file.string(), nullptr);
        p.setInt("brellow_3_12", 1);
        p.setString("PlayerLanguage", "spanish");
    }
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    FilePrefs again(file.string(), nullptr);
    EXPECT_EQ(again.getInt("brellow_3_12", 0), 1);
    EXPECT_EQ(again.getString("PlayerLanguage", "english"), "spanish");
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
}

TEST(Prefs, CrashBetweenWriteAndRenameKeepsTheOldFile) {
    TempDir d;
    auto file = d.path / "prefs.json";
    FilePrefs p(file.string(), nullptr);
    p.setInt("levelPassed", 4);
    std::string before = slurp(file);
    p.beforeRename = [] { throw std::runtime_error("power cut"); };
    EXPECT_THROW(p.setInt("levelPassed", 5), std::runtime_error);
    EXPECT_EQ(slurp(file), before);  // whole old file, never half a new one
    FilePrefs restarted(file.string(), nullptr);
    EXPECT_EQ(restarted.getInt("levelPassed", 0), 4);
}

TEST(Prefs, CorruptFileIsMovedAsideAndDefaultsApply) {
    TempDir d;
    auto file = d.path / "prefs.json";
    for (const char* junk : {"{\"tipRemain\": 2", "[1,2]", "{\"a\":{}}", "\x01\x02garbage"}) {
        {
            std::ofstream out(file);
            out << junk;
        }
        engine::headless::RecordingLog log;
        FilePrefs p(file.string(), &log);
        EXPECT_EQ(p.getInt("tipRemain", 3), 3) << junk;
        ASSERT_EQ(log.lines.size(), 1u) << junk;
        EXPECT_NE(log.lines[0].find("moved aside"), std::string::npos);
        EXPECT_FALSE(fs::exists(file));
        bool aside = false;
        for (auto& entry : fs::directory_iterator(d.path))
            if (entry.path().filename().string().rfind("prefs.json.corrupt-", 0) == 0) {
                aside = true;
                fs::remove(entry.path());
            }
        EXPECT_TRUE(aside) << junk;
        p.setInt("tipRemain", 1);  // the store works on afterwards
        EXPECT_EQ(FilePrefs(file.string(), nullptr).getInt("tipRemain", 3), 1);
        fs::remove(file);
    }
}

// The program's folder under $XDG_DATA_HOME (absolute only), else ~/.local/share.
TEST(Prefs, DefaultPathFollowsXdgDataHomeThenHome) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/data", "/home/p", "/data/game/prefs.json"},
        {"relative", "/home/p", "/home/p/.local/share/game/prefs.json"},
        {"", "/home/p", "/home/p/.local/share/game/prefs.json"},
        {nullptr, "/home/p", "/home/p/.local/share/game/prefs.json"},
        {nullptr, nullptr, "./game/prefs.json"},
    };
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    auto put = [](const char* name, const char* v) { v ? ::setenv(name, v, 1) : ::unsetenv(name); };
    auto xdg = saved("XDG_DATA_HOME"), home = saved("HOME");
    for (const Case& c : cases) {
        put("XDG_DATA_HOME", c.xdg);
        put("HOME", c.home);
        EXPECT_EQ(FilePrefs::defaultPath("game"), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
    put("XDG_DATA_HOME", xdg ? xdg->c_str() : nullptr);
    put("HOME", home ? home->c_str() : nullptr);
}
