// Level solver and generator figures: proof times per board size and the time
// to generate every shipped level.
#ifdef BRELLOWS_HAVE_LEVELS
#include "bench/bench.h"
#include "tools/levels/Generator.h"
#include "tools/levels/Level.h"
#include "tools/levels/Random.h"
#include "tools/levels/Solver.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

using namespace brellows::levels;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

struct Times {
    std::vector<double> ms;
    uint64_t maxNodes = 0;
    int notUnique = 0;
};

double solveTimed(const Puzzle& p, Times& t) {
    auto t0 = Clock::now();
    SolveResult r = solve(p);
    double ms = msSince(t0);
    t.ms.push_back(ms);
    t.maxNodes = std::max(t.maxNodes, r.nodes);
    if (r.status != Status::Unique) ++t.notUnique;
    return ms;
}

void print(const std::string& what, Times& t) {
    if (t.ms.empty()) return;
    std::sort(t.ms.begin(), t.ms.end());
    std::printf("  %-22s n=%-4zu median %8.2f ms  worst %8.2f ms  max nodes %llu%s\n", what.c_str(), t.ms.size(),
                t.ms[t.ms.size() / 2], t.ms.back(), static_cast<unsigned long long>(t.maxNodes),
                t.notUnique ? "  (NOT ALL UNIQUE)" : "");
}

std::string levelDir() {
    for (const char* d : {"assets/brellows", "../assets/brellows", "../../assets/brellows", "../../../assets/brellows"})
        if (std::filesystem::exists(std::string(d) + "/0.txt")) return d;
    return {};
}

int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

}  // namespace

BENCH_SECTION("levels.shipped") {
    std::string dir = levelDir();
    if (dir.empty()) {
        std::printf("  no level assets found (run from the repository)\n");
        return;
    }
    std::map<int, Times> bySize;
    Times all;
    for (int d = 0; d < kDifficulties; ++d) {
        std::ifstream in(dir + "/" + std::to_string(d) + ".txt");
        for (std::string line; std::getline(in, line);) {
            auto level = parseLevel(line);
            if (!level) continue;
            Times& t = bySize[level->size];
            solveTimed(level->puzzle(), t);
            all.ms.push_back(t.ms.back());
            all.maxNodes = std::max(all.maxNodes, t.maxNodes);
        }
    }
    std::printf("  solve + uniqueness proof of the shipped levels, by board size:\n");
    for (auto& [size, t] : bySize) {
        all.notUnique += t.notUnique;
        print(std::to_string(size) + "x" + std::to_string(size), t);
    }
    print("all shipped", all);
}

// Fresh boards from the generator (BENCH_FRESH_BOARDS sets how many; default 100).
BENCH_SECTION("levels.fresh") {
    const int count = envInt("BENCH_FRESH_BOARDS", 100);
    const int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int size : {15, 20}) {
        std::vector<std::optional<Generated>> boards(count);
        std::atomic<int> next{0};
        auto t0 = Clock::now();
        auto work = [&] {
            for (int i; (i = next.fetch_add(1)) < count;) {
                LevelTarget target;
                target.size = size;
                target.minPairs = std::min(size - 1, kMaxPairs);
                target.maxPairs = std::min(size + 2, kMaxPairs);
                target.pairs = target.minPairs;
                for (int tries = 0; !boards[i] && tries < 12; ++tries)
                    boards[i] = generateLevel(target, mixSeed(uint64_t(size) * 7919u + uint64_t(i) * 31u + tries));
            }
        };
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t) pool.emplace_back(work);
        for (auto& t : pool) t.join();
        double genMs = msSince(t0);
        Times times;
        std::map<size_t, int> pairs;
        for (auto& b : boards) {
            if (!b) continue;
            ++pairs[b->level.paths.size()];
            solveTimed(b->level.puzzle(), times);
        }
        std::printf("  %dx%d: %zu of %d boards generated in %.1f s on %d threads; pairs:", size, size, times.ms.size(),
                    count, genMs / 1000, threads);
        for (auto [k, n] : pairs) std::printf(" %zu:%d", k, n);
        std::printf("\n");
        print("fresh " + std::to_string(size) + "x" + std::to_string(size), times);
    }
}

// All 349 levels, generated and proved on BENCH_GENERATE_THREADS threads (default 2).
BENCH_SECTION("levels.generate") {
    const int threads = envInt("BENCH_GENERATE_THREADS", 2);
    auto t0 = Clock::now();
    int total = 0;
    for (int d = 0; d < kDifficulties; ++d) {
        auto td = Clock::now();
        auto levels = generateDifficulty(d, kLevelsPerDifficulty[d], 2024, threads);
        total += static_cast<int>(levels.size());
        std::printf("  difficulty %d: %zu levels in %.1f s\n", d, levels.size(), msSince(td) / 1000);
    }
    std::printf("  all %d levels generated and proved in %.1f s on %d threads\n", total, msSince(t0) / 1000, threads);
}
#endif
