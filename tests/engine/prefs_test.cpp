// Preference stores: memory semantics and the crash-safe file.
#include "engine/Engine.h"
#include "engine/Prefs.h"
#include "engine/backend/headless/Headless.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <vector>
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
void spit(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
std::vector<std::string> copiesAside(const fs::path& dir) {
    std::vector<std::string> out;
    for (auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().find(".corrupt-") != std::string::npos) out.push_back(slurp(entry.path()));
    std::sort(out.begin(), out.end());
    return out;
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
    for (const char* junk : {"{\"tipRemain\": 2", "[1,2]", "{\"a\":}", "\x01\x02garbage"}) {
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

// Only a missing file is a first run. A file that cannot be opened or is not a
// regular file stays as it is: one log line, defaults in memory, no writes.
TEST(Prefs, UnreadableFileIsLeftAloneAndNeverWritten) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
    };
    std::vector<Case> cases = {
        {"folder", [](const fs::path& f) { fs::create_directory(f); }},
        {"fifo", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }},
        {"character device", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }},
        {"link loop", [](const fs::path& f) { fs::create_symlink(f.filename(), f); }},
    };
    if (::geteuid() != 0)
        cases.push_back({"no permission", [](const fs::path& f) {
                             spit(f, R"({"levelPassed":9})");
                             fs::permissions(f, fs::perms::none);
                         }});
    for (const Case& c : cases) {
        TempDir d;
        auto file = d.path / "prefs.json";
        c.make(file);
        auto before = fs::symlink_status(file).type();
        engine::headless::RecordingLog log;
        {
            FilePrefs p(file.string(), &log);  // a FIFO must not block here
            EXPECT_FALSE(p.writable()) << c.what;
            EXPECT_EQ(p.getInt("levelPassed", 0), 0) << c.what;
            p.setInt("levelPassed", 1);
            EXPECT_EQ(p.getInt("levelPassed", 0), 1) << c.what;
        }
        ASSERT_EQ(log.lines.size(), 1u) << c.what;
        EXPECT_NE(log.lines[0].find("cannot read preferences"), std::string::npos) << log.lines[0];
        EXPECT_EQ(fs::symlink_status(file).type(), before) << c.what;
        EXPECT_EQ(std::distance(fs::directory_iterator(d.path), fs::directory_iterator()), 1) << c.what;
        if (fs::is_regular_file(fs::symlink_status(file))) fs::permissions(file, fs::perms::owner_all);
    }
}

// A value the game does not read (as a newer version might write) is skipped
// and written back as it was; a key that is not UTF-8 is dropped alone.
TEST(Prefs, ValuesOfOtherKindsAreKeptAndTheRestReads) {
    TempDir d;
    auto file = d.path / "prefs.json";
    spit(file, "{\"a\":true,\"b\":null,\"c\":[1,\"x\",[]],\"o\":{\"k\":[]},\"levelPassed\":4,\"name\":\"z\",\"bad\xff\":1,"
               "\"s\":\"\xfe\",\"f\":2.5}");
    engine::headless::RecordingLog log;
    FilePrefs p(file.string(), &log);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(p.getInt("levelPassed", 0), 4);
    EXPECT_EQ(p.getString("name", ""), "z");
    EXPECT_EQ(p.getInt("f", 0), 2);
    EXPECT_FALSE(p.hasKey("a"));
    EXPECT_FALSE(p.hasKey("s"));
    p.setInt("levelPassed", 5);
    EXPECT_EQ(slurp(file), R"({"a":true,"b":null,"c":[1,"x",[]],"f":2,"levelPassed":5,"name":"z","o":{"k":[]}})" "\n");
    p.setInt("a", 1);  // the game's own value replaces a kept one
    EXPECT_EQ(slurp(file), R"({"a":1,"b":null,"c":[1,"x",[]],"f":2,"levelPassed":5,"name":"z","o":{"k":[]}})" "\n");
    EXPECT_TRUE(copiesAside(d.path).empty());
}

// Each bad file gets its own copy, even within one second; nesting that would
// overflow the stack and files over the size bound are bad data too.
TEST(Prefs, CorruptFilesEachGetTheirOwnCopy) {
    TempDir d;
    auto file = d.path / "prefs.json";
    const std::vector<std::string> junk = {"{\"x\":" + std::string(100000, '[') + std::string(100000, ']') + "}",
                                           "{\"tipRemain\":", std::string(FilePrefs::kMaxBytes + 1, ' ')};
    for (const std::string& text : junk) {
        spit(file, text);
        engine::headless::RecordingLog log;
        FilePrefs p(file.string(), &log);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find("moved aside"), std::string::npos) << log.lines[0];
        EXPECT_FALSE(fs::exists(file));
    }
    std::vector<std::string> expected = junk;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(copiesAside(d.path), expected);
}

// The temporary file is made afresh: something planted at its name (a link to
// another file) is replaced, never written through.
TEST(Prefs, TemporaryFileIsNeverFollowed) {
    TempDir d;
    auto file = d.path / "prefs.json";
    auto victim = d.path / "victim";
    spit(victim, "keep me");
    fs::create_symlink(victim, file.string() + ".tmp");
    FilePrefs p(file.string(), nullptr);
    p.setInt("levelPassed", 3);
    EXPECT_EQ(slurp(victim), "keep me");
    EXPECT_EQ(slurp(file), "{\"levelPassed\":3}\n");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(file.string() + ".tmp")));
}

// Under an engine, every write of a frame (and those between frames) reaches
// the file in one replace at the end of the frame, and at the engine's end.
TEST(Prefs, AFramesWritesReachTheFileInOneStep) {
    TempDir d;
    auto file = d.path / "prefs.json";
    engine::headless::HeadlessPlatform hp("", file.string(), 1);
    auto& store = static_cast<FilePrefs&>(*hp.prefs);
    int replaces = 0;
    store.beforeRename = [&] { ++replaces; };
    {
        engine::Engine e(hp.platform());
        e.prefs().setInt("levelPassed", 6);
        e.prefs().setInt("brellow_0_5", 1);
        EXPECT_FALSE(fs::exists(file));
        e.frame(1.0f / 60);
        EXPECT_EQ(replaces, 1);
        EXPECT_EQ(slurp(file), "{\"brellow_0_5\":1,\"levelPassed\":6}\n");
        e.frame(1.0f / 60);
        EXPECT_EQ(replaces, 1);  // nothing new, nothing written
        e.prefs().setString("PlayerLanguage", "spanish");
    }
    EXPECT_EQ(replaces, 2);
    EXPECT_EQ(FilePrefs(file.string(), nullptr).getString("PlayerLanguage", ""), "spanish");
    // Without an engine, each set is stored at once.
    store.setInt("levelPassed", 7);
    EXPECT_EQ(replaces, 3);
}

// A member the JSON reader refuses on its own (a number out of range, a lone
// surrogate escape) is dropped alone and logged; every other key reads, and
// the next write keeps them.
TEST(Prefs, AnUnreadableMemberIsDroppedAloneAndTheRestKept) {
    struct Case {
        const char* member;
        const char* name;
    };
    const Case cases[] = {
        {R"("big":1e400)", "big"},
        {R"("small":-1e400)", "small"},
        {R"("s":"\ud800")", "s"},
        {R"("t":"a\udc00b")", "t"},
        {R"("\ud800":1)", "\\ud800"},
    };
    for (const Case& c : cases) {
        TempDir d;
        auto file = d.path / "prefs.json";
        spit(file, std::string(R"({"brellow_0_0":1,)") + c.member + R"(,"levelPassed0":1,"name":"z","kept":[1]})");
        engine::headless::RecordingLog log;
        FilePrefs p(file.string(), &log);
        EXPECT_EQ(p.getInt("brellow_0_0", 0), 1) << c.member;
        EXPECT_EQ(p.getInt("levelPassed0", 0), 1) << c.member;
        EXPECT_EQ(p.getString("name", ""), "z") << c.member;
        EXPECT_EQ(p.values().size(), 3u) << c.member;
        ASSERT_EQ(log.lines.size(), 1u) << c.member;
        EXPECT_NE(log.lines[0].find("dropped"), std::string::npos) << log.lines[0];
        EXPECT_NE(log.lines[0].find(c.name), std::string::npos) << log.lines[0];
        EXPECT_TRUE(copiesAside(d.path).empty()) << c.member;
        p.setInt("levelPassed0", 2);
        EXPECT_EQ(slurp(file), R"({"brellow_0_0":1,"kept":[1],"levelPassed0":2,"name":"z"})" "\n") << c.member;
    }
}

// A write that fails stays pending: logged once, `failing()` until a flush
// gets it through, with nothing set again in between.
TEST(Prefs, AFailedWriteIsTriedAgainAtTheNextFlush) {
    TempDir d;
    auto file = d.path / "prefs.json";
    engine::headless::HeadlessPlatform hp("", file.string(), 1);
    engine::Engine e(hp.platform());
    fs::create_directory(file.string() + ".tmp");  // the temporary file cannot be made
    e.prefs().setInt("brellow_0_0", 1);
    e.frame(1.0f / 60);
    EXPECT_TRUE(e.prefs().failing());
    e.frame(1.0f / 60);
    EXPECT_FALSE(fs::exists(file));
    auto failures = std::count_if(hp.log.lines.begin(), hp.log.lines.end(),
                                  [](const std::string& l) { return l.find("cannot write preferences") == 0; });
    EXPECT_EQ(failures, 1);
    fs::remove(file.string() + ".tmp");
    e.frame(1.0f / 60);
    EXPECT_FALSE(e.prefs().failing());
    EXPECT_EQ(slurp(file), "{\"brellow_0_0\":1}\n");
}

// Two games on one file: each write takes what the other stored since. A
// key this game did not set is theirs; one both set is this game's, but a
// progress key keeps the higher value.
TEST(Prefs, TwoStoresOnOneFileKeepEachOthersProgress) {
    TempDir d;
    auto file = d.path / "prefs.json";
    auto progress = [](std::string_view k) { return k.starts_with("won"); };
    FilePrefs a(file.string(), nullptr), b(file.string(), nullptr);
    a.keepHighest(progress);
    b.keepHighest(progress);
    b.hold();
    for (const char* k : {"won_0", "won_1", "won_2"}) b.setInt(k, 1);
    b.setInt("wonCount", 3);
    b.setInt("at", 3);
    b.setString("lang", "spanish");
    b.release();
    a.hold();
    a.setInt("won_0", 1);
    a.setInt("wonCount", 1);  // lower than what b stored: b's stays
    a.setInt("at", 1);        // the position goes either way: a's, the last set
    a.release();
    EXPECT_EQ(slurp(file), R"({"at":1,"lang":"spanish","wonCount":3,"won_0":1,"won_1":1,"won_2":1})" "\n");
    EXPECT_EQ(a.getString("lang", ""), "spanish");
    // b, writing again, takes a's position and keeps the rest.
    b.setInt("won_3", 1);
    EXPECT_EQ(slurp(file), R"({"at":1,"lang":"spanish","wonCount":3,"won_0":1,"won_1":1,"won_2":1,"won_3":1})" "\n");
}
