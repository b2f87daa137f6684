// brellows-kill-test: `brellows --headless --script` wins levels one after
// another through the game screen (the stored solution stroked, the rate
// prompt answered "later", the level-complete panel's continue) with a real
// preference file, and is killed with SIGKILL at a random moment. With
// --instances 2 two games play on the one file at once (each its own levels),
// each killed at its own moment. After each round the file must load as it
// is and the progress in it must hold:
//   - it is read whole (nothing moved aside, nothing refused);
//   - every "brellow_<d>_<n>" is 1, and "levelPassed<d>" is one more than
//     the highest level completed in d;
//   - no completion without a win: a level completed this round is one a
//     game of the round stroked, and a game completes its levels in order;
//   - the continue position "levelPassed"/"difficultyPassed" names a level
//     that is completed (the completion is written in the same step);
//   - nothing is lost: completions stay, counts never fall, and every level
//     a game reported won (its dump after the win's wait) is in the file.
// The kill moment is uniform in a window: by default the time an unkilled
// game takes to its third win, measured once at the start, so a slow build
// (sanitizers) is killed as far into its play as a fast one.
// Options: --kills N (default 100), --game PATH (the brellows program),
// --assets DIR, --instances 1|2, --max-delay-ms N (a fixed window), --seed N.
#include "engine/Prefs.h"
#include "levels/Level.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace lv = brellows::levels;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kLevelsPerRun = 25;
constexpr int kRateEvery = 15;  // the rate prompt follows the win of levels 15, 30, ... (0-based)
constexpr int kWindowWins = 5;  // the measured window reaches this many wins

class NoLog : public engine::Log {
public:
    void write(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

std::vector<std::vector<lv::Level>> shippedLevels(const std::string& assets) {
    std::vector<std::vector<lv::Level>> out(lv::kDifficulties);
    for (int d = 0; d < lv::kDifficulties; ++d) {
        std::ifstream in(assets + "/brellows/" + std::to_string(d) + ".txt");
        std::string line;
        while (std::getline(in, line) && out[size_t(d)].size() < size_t(lv::kLevelsPerDifficulty[size_t(d)])) {
            auto level = lv::playableLevel(lv::readLevel(line));
            if (!level) break;
            out[size_t(d)].push_back(std::move(*level));
        }
    }
    return out;
}

// Levels first..first+count-1 of difficulty d, each won and continued; the
// last level of a difficulty ends the run (its panel leads elsewhere). A
// dump after each win's wait reports what the game holds by then.
std::string winScript(const std::vector<lv::Level>& levels, int d, int first, int count) {
    std::string s = "level " + std::to_string(d) + " " + std::to_string(first) + "\n";
    const int last = int(levels.size()) - 1;
    for (int n = first; n < first + count && n <= last; ++n) {
        for (const lv::Path& p : levels[size_t(n)].paths) {
            s += "stroke";
            for (lv::Cell c : p) s += " " + std::to_string(c.x) + " " + std::to_string(c.y);
            s += "\n";
        }
        s += "wait 2.6\ndump\n";
        if (n >= 1 && n % kRateEvery == 0) s += "tap btnRateLater\nwait 2.2\n";
        if (n == last) break;
        s += "tap btnConti\nwait 0.5\n";
    }
    return s;
}

struct Progress {
    std::map<std::string, int32_t> values;
};

// One game of a round: its levels, and what it reported won.
struct Game {
    int d = 0, first = 0, count = 0;
    std::string script, out;
    pid_t pid = -1;
    Clock::duration delay{};
    std::set<std::string> reported;  // "brellow_<d>_<n>" keys of its last whole dump
};

bool parseCompletion(const std::string& k, int& d, int& n) {
    char tail = 0;
    return std::sscanf(k.c_str(), "brellow_%d_%d%c", &d, &n, &tail) == 2;
}

// The completions of the game's last whole dump line.
std::set<std::string> reportedWins(const std::string& outPath) {
    std::ifstream in(outPath);
    std::set<std::string> last;
    for (std::string line; std::getline(in, line);) {
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.is_object() || !j.contains("prefs") || !j["prefs"].is_object()) continue;
        last.clear();
        for (auto& [k, v] : j["prefs"].items()) {
            int d = 0, n = 0;
            if (parseCompletion(k, d, n) && v == 1) last.insert(k);
        }
    }
    return last;
}

// The checks of one saved file after a round; the first fault, or "".
std::string checkFile(const std::string& path, const std::vector<Game>& games, const Progress& before,
                      Progress& now) {
    NoLog log;
    engine::FilePrefs prefs(path, &log);
    for (auto& f : fs::directory_iterator(fs::path(path).parent_path()))
        if (f.path().filename().string().find(".corrupt-") != std::string::npos) return "the file was moved aside";
    if (!prefs.writable()) return "the file was refused: " + (log.lines.empty() ? std::string() : log.lines[0]);
    if (!log.lines.empty()) return "loading logged: " + log.lines[0];
    now.values.clear();
    for (auto& [k, v] : prefs.values())
        if (auto* i = std::get_if<int32_t>(&v)) now.values[k] = *i;
    auto get = [&](const std::string& k, int32_t def) {
        auto it = now.values.find(k);
        return it == now.values.end() ? def : it->second;
    };
    std::vector<int32_t> highest(lv::kDifficulties, -1);
    for (auto& [k, v] : now.values) {
        int d = 0, n = 0;
        if (!parseCompletion(k, d, n)) continue;
        if (v != 1) return k + " is " + std::to_string(v);
        if (d < 0 || d >= lv::kDifficulties || n < 0) return k + ": no such level";
        highest[size_t(d)] = std::max(highest[size_t(d)], n);
        if (before.values.count(k)) continue;
        // New this round: a level one of the games stroked, all of whose
        // levels before it (in that game) are completed too.
        bool won = false;
        for (const Game& g : games) {
            if (g.d != d || n < g.first || n >= g.first + g.count) continue;
            bool inOrder = true;
            for (int m = g.first; m < n && inOrder; ++m) inOrder = get("brellow_" + std::to_string(d) + "_" + std::to_string(m), 0) == 1;
            won = won || inOrder;
        }
        if (!won) return k + " completed without a win";
    }
    for (int d = 0; d < lv::kDifficulties; ++d) {
        int32_t passed = get("levelPassed" + std::to_string(d), 0);
        if (passed != highest[size_t(d)] + 1)
            return "levelPassed" + std::to_string(d) + " is " + std::to_string(passed) + ", highest completed " +
                   std::to_string(highest[size_t(d)]);
    }
    const int32_t at = get("levelPassed", 0), atD = get("difficultyPassed", 0);
    if (at >= 1 && get("brellow_" + std::to_string(atD) + "_" + std::to_string(at - 1), 0) != 1)
        return "levelPassed " + std::to_string(at) + " of difficulty " + std::to_string(atD) +
               " ahead of the completions";
    for (auto& [k, v] : before.values) {
        if (k.rfind("brellow_", 0) == 0 && get(k, 0) != 1) return "lost " + k;
        if (k.rfind("levelPassed", 0) == 0 && k != "levelPassed" && get(k, 0) < v) return k + " fell from " + std::to_string(v);
    }
    for (size_t i = 0; i < games.size(); ++i)
        for (const std::string& k : games[i].reported)
            if (get(k, 0) != 1) return "game " + std::to_string(i + 1) + " won " + k + ", the file lost it";
    return {};
}

pid_t launch(const std::string& game, const std::string& assets, const std::string& prefs, const Game& g) {
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    if (!std::freopen(g.out.c_str(), "w", stdout)) std::_Exit(126);
    if (!std::freopen("/dev/null", "w", stderr)) std::_Exit(126);
    ::execl(game.c_str(), game.c_str(), "--headless", "--script", g.script.c_str(), "--prefs", prefs.c_str(),
            "--assets", assets.c_str(), static_cast<char*>(nullptr));
    std::_Exit(127);
}

void writeScript(const Game& g, const std::vector<lv::Level>& levels) {
    std::ofstream out(g.script);
    out << winScript(levels, g.d, g.first, g.count);
}

// The time an unkilled game takes from its start to the dump after its
// kWindowWins-th win, on a file of its own.
Clock::duration measureWindow(const std::string& game, const std::string& assets, const fs::path& dir,
                              const std::vector<lv::Level>& levels) {
    Game g;
    g.first = 1;  // clear of the rate prompt
    g.count = kWindowWins;
    g.script = (dir / "measure.script").string();
    g.out = (dir / "measure.out").string();
    writeScript(g, levels);
    const auto start = Clock::now();
    pid_t pid = launch(game, assets, (dir / "measure.json").string(), g);
    if (pid < 0) return {};
    int status = 0;
    ::waitpid(pid, &status, 0);
    const auto took = Clock::now() - start;
    fs::remove(dir / "measure.json");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || reportedWins(g.out).size() != size_t(kWindowWins)) return {};
    return took;
}

int usage() {
    std::fprintf(stderr,
                 "usage: brellows-kill-test --game PATH [--kills N] [--assets DIR] [--instances 1|2] "
                 "[--max-delay-ms N] [--seed N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int kills = 100;
    int maxDelayMs = 0;  // 0: measured
    int instances = 1;
    std::string game, assets = BRELLOWS_ASSET_DIR;
    uint64_t seed = uint64_t(Clock::now().time_since_epoch().count());
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!v) return usage();
        ++i;
        if (a == "--kills") kills = std::atoi(v);
        else if (a == "--game") game = v;
        else if (a == "--assets") assets = v;
        else if (a == "--instances") instances = std::atoi(v);
        else if (a == "--max-delay-ms") maxDelayMs = std::atoi(v);
        else if (a == "--seed") seed = std::strtoull(v, nullptr, 10);
        else return usage();
    }
    if (game.empty() || kills <= 0 || maxDelayMs < 0 || instances < 1 || instances > 2) return usage();
    const auto levels = shippedLevels(assets);
    if (levels[0].size() < size_t(kWindowWins + 1)) {
        std::fprintf(stderr, "kill test: too few levels in %s\n", assets.c_str());
        return 2;
    }

    std::string tmpl = (fs::temp_directory_path() / "brellows-kill-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return 2;
    const fs::path dir(tmpl);
    const std::string prefsPath = (dir / "prefs.json").string();

    Clock::duration window = std::chrono::milliseconds(maxDelayMs);
    if (maxDelayMs == 0) {
        window = measureWindow(game, assets, dir, levels[0]);
        if (window <= Clock::duration::zero()) {
            std::fprintf(stderr, "kill test: the game did not win %d levels unkilled\n", kWindowWins);
            return 1;
        }
    }
    const auto windowUs = uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(window).count());

    std::mt19937_64 rng(seed);
    Progress before, now;
    int killed = 0, finished = 0, broken = 0, wins = 0, reported = 0;
    int iteration = 0;
    for (; killed < kills; ++iteration) {
        std::vector<Game> games(static_cast<size_t>(instances));
        for (size_t i = 0; i < games.size(); ++i) {
            Game& g = games[i];
            do g.d = int(rng() % lv::kDifficulties);
            while (levels[size_t(g.d)].empty());
            g.first = int(rng() % levels[size_t(g.d)].size());
            g.count = kLevelsPerRun;
            g.script = (dir / ("run" + std::to_string(i) + ".script")).string();
            g.out = (dir / ("run" + std::to_string(i) + ".out")).string();
            g.delay = std::chrono::microseconds(rng() % windowUs);
            writeScript(g, levels[size_t(g.d)]);
        }
        const auto start = Clock::now();
        for (Game& g : games)
            if ((g.pid = launch(game, assets, prefsPath, g)) < 0) return 2;
        std::vector<Game*> order;
        for (Game& g : games) order.push_back(&g);
        std::sort(order.begin(), order.end(), [](const Game* a, const Game* b) { return a->delay < b->delay; });
        for (Game* g : order) {
            std::this_thread::sleep_until(start + g->delay);
            ::kill(g->pid, SIGKILL);
        }
        for (Game& g : games) {
            int status = 0;
            ::waitpid(g.pid, &status, 0);
            if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
                ++killed;
            } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
                ++finished;
            } else {
                std::fprintf(stderr, "run %d (difficulty %d from level %d) ended with status %d before the kill\n",
                             iteration, g.d, g.first, status);
                return 1;
            }
            g.reported = reportedWins(g.out);
            reported += int(g.reported.size());
        }
        std::string fault = checkFile(prefsPath, games, before, now);
        if (!fault.empty()) {
            ++broken;
            std::fprintf(stderr, "run %d (", iteration);
            for (const Game& g : games)
                std::fprintf(stderr, "%sdifficulty %d from level %d, killed after %lld us", &g == &games[0] ? "" : "; ",
                             g.d, g.first, (long long)std::chrono::duration_cast<std::chrono::microseconds>(g.delay).count());
            std::fprintf(stderr, "): %s\n", fault.c_str());
            fs::copy_file(prefsPath, dir / ("broken-" + std::to_string(iteration) + ".json"), fs::copy_options::overwrite_existing);
            break;
        }
        int completed = 0;
        for (auto& [k, v] : now.values) completed += k.rfind("brellow_", 0) == 0;
        wins = completed;
        before = now;
    }
    std::printf("kill test: %d kills of %d game%s on one file, window %lld ms%s, %d runs ended before their kill, "
                "%d broken saves, %d levels completed, %d completions the games reported checked (seed %llu)\n",
                killed, instances, instances == 1 ? "" : "s",
                (long long)std::chrono::duration_cast<std::chrono::milliseconds>(window).count(),
                maxDelayMs == 0 ? " (measured)" : "", finished, broken, wins, reported, (unsigned long long)seed);
    if (broken == 0) fs::remove_all(dir);
    else std::fprintf(stderr, "files kept in %s\n", dir.c_str());
    return broken == 0 ? 0 : 1;
}
