// brellows-kill-test: `brellows --headless --script` wins levels one after
// another through the game screen (the stored solution stroked, the rate
// prompt answered "later", the level-complete panel's continue) with a real
// preference file, and is killed with SIGKILL at a random moment. After each
// kill the file must load as it is and the progress in it must hold:
//   - it is read whole (nothing moved aside, nothing refused);
//   - every "brellow_<d>_<n>" is 1, and "levelPassed<d>" is one more than
//     the highest level completed in d (the two are written in one step);
//   - the continue position "levelPassed"/"difficultyPassed" names a level
//     that is completed, but on a level of the rate prompt, where the
//     completion follows once the prompt is answered;
//   - nothing written before is lost: completions stay, counts never fall.
// Options: --kills N (default 100), --game PATH (the brellows program),
// --assets DIR, --max-delay-ms N (latest kill, default 600), --seed N.
#include "engine/Prefs.h"
#include "levels/Level.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace lv = brellows::levels;
namespace fs = std::filesystem;

constexpr int kLevelsPerRun = 25;
constexpr int kRateEvery = 15;  // the rate prompt follows the win of levels 15, 30, ... (0-based)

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
// last level of a difficulty ends the run (its panel leads elsewhere).
std::string winScript(const std::vector<lv::Level>& levels, int d, int first, int count) {
    std::string s = "level " + std::to_string(d) + " " + std::to_string(first) + "\n";
    const int last = int(levels.size()) - 1;
    for (int n = first; n < first + count && n <= last; ++n) {
        for (const lv::Path& p : levels[size_t(n)].paths) {
            s += "stroke";
            for (lv::Cell c : p) s += " " + std::to_string(c.x) + " " + std::to_string(c.y);
            s += "\n";
        }
        s += "wait 2.6\n";
        if (n >= 1 && n % kRateEvery == 0) s += "tap btnRateLater\nwait 2.2\n";
        if (n == last) break;
        s += "tap btnConti\nwait 0.5\n";
    }
    return s;
}

struct Progress {
    std::map<std::string, int32_t> values;
};

// The checks of one saved file; the first fault, or "".
std::string checkFile(const std::string& path, const Progress& before, Progress& now) {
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
        char tail = 0;
        if (std::sscanf(k.c_str(), "brellow_%d_%d%c", &d, &n, &tail) == 2) {
            if (v != 1) return k + " is " + std::to_string(v);
            if (d < 0 || d >= lv::kDifficulties || n < 0) return k + ": no such level";
            highest[size_t(d)] = std::max(highest[size_t(d)], n);
        }
    }
    for (int d = 0; d < lv::kDifficulties; ++d) {
        int32_t passed = get("levelPassed" + std::to_string(d), 0);
        if (passed != highest[size_t(d)] + 1)
            return "levelPassed" + std::to_string(d) + " is " + std::to_string(passed) + ", highest completed " +
                   std::to_string(highest[size_t(d)]);
    }
    const int32_t at = get("levelPassed", 0), atD = get("difficultyPassed", 0);
    if (at >= 1) {
        const int32_t won = at - 1;
        bool ratePrompt = won >= 1 && won % kRateEvery == 0;
        if (!ratePrompt && get("brellow_" + std::to_string(atD) + "_" + std::to_string(won), 0) != 1)
            return "levelPassed " + std::to_string(at) + " of difficulty " + std::to_string(atD) +
                   " ahead of the completions";
    }
    for (auto& [k, v] : before.values) {
        if (k.rfind("brellow_", 0) == 0 && get(k, 0) != 1) return "lost " + k;
        if (k.rfind("levelPassed", 0) == 0 && k != "levelPassed" && get(k, 0) < v) return k + " fell from " + std::to_string(v);
    }
    return {};
}

int usage() {
    std::fprintf(stderr, "usage: brellows-kill-test --game PATH [--kills N] [--assets DIR] [--max-delay-ms N] [--seed N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int kills = 100;
    int maxDelayMs = 600;
    std::string game, assets = BRELLOWS_ASSET_DIR;
    uint64_t seed = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!v) return usage();
        ++i;
        if (a == "--kills") kills = std::atoi(v);
        else if (a == "--game") game = v;
        else if (a == "--assets") assets = v;
        else if (a == "--max-delay-ms") maxDelayMs = std::atoi(v);
        else if (a == "--seed") seed = std::strtoull(v, nullptr, 10);
        else return usage();
    }
    if (game.empty() || kills <= 0 || maxDelayMs <= 0) return usage();
    const auto levels = shippedLevels(assets);

    std::string tmpl = (fs::temp_directory_path() / "brellows-kill-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return 2;
    const fs::path dir(tmpl);
    const std::string prefsPath = (dir / "prefs.json").string();
    const std::string scriptPath = (dir / "run.script").string();

    std::mt19937_64 rng(seed);
    Progress before, now;
    int killed = 0, finished = 0, broken = 0, wins = 0;
    int iteration = 0;
    for (; killed < kills; ++iteration) {
        const int d = int(rng() % lv::kDifficulties);
        const auto& list = levels[size_t(d)];
        if (list.empty()) continue;
        const int first = int(rng() % list.size());
        {
            std::ofstream out(scriptPath);
            out << winScript(list, d, first, kLevelsPerRun);
        }
        const auto delay = std::chrono::microseconds(rng() % (uint64_t(maxDelayMs) * 1000));
        pid_t pid = ::fork();
        if (pid < 0) return 2;
        if (pid == 0) {
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            ::execl(game.c_str(), game.c_str(), "--headless", "--script", scriptPath.c_str(), "--prefs",
                    prefsPath.c_str(), "--assets", assets.c_str(), static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        std::this_thread::sleep_for(delay);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
            ++killed;
        } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            ++finished;
        } else {
            std::fprintf(stderr, "run %d (difficulty %d from level %d) ended with status %d before the kill\n",
                         iteration, d, first, status);
            return 1;
        }
        std::string fault = checkFile(prefsPath, before, now);
        if (!fault.empty()) {
            ++broken;
            std::fprintf(stderr, "run %d (difficulty %d from level %d, killed after %lld us): %s\n", iteration, d,
                         first, (long long)delay.count(), fault.c_str());
            fs::copy_file(prefsPath, dir / ("broken-" + std::to_string(iteration) + ".json"), fs::copy_options::overwrite_existing);
            break;
        }
        int completed = 0;
        for (auto& [k, v] : now.values) completed += k.rfind("brellow_", 0) == 0;
        wins = completed;
        before = now;
    }
    std::printf("kill test: %d kills, %d runs ended before their kill, %d broken saves, %d levels completed (seed %llu)\n",
                killed, finished, broken, wins, (unsigned long long)seed);
    if (broken == 0) fs::remove_all(dir);
    else std::fprintf(stderr, "files kept in %s\n", dir.c_str());
    return broken == 0 ? 0 : 1;
}
