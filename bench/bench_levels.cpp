// Level solver and generator figures: proof times per board size and the time
// to generate every shipped level.
#include "bench/bench.h"
#include "levels/Daily.h"
#include "levels/Frontier.h"
#include "levels/Generator.h"
#include "levels/Level.h"
#include "levels/Random.h"
#include "levels/SatSolver.h"
#include "levels/Solver.h"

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

SolveResult solveWith(const std::string& solver, const Puzzle& p, const SolveOptions& o = {});

double solveTimed(const std::string& solver, const Puzzle& p, Times& t) {
    auto t0 = Clock::now();
    SolveResult r = solveWith(solver, p);
    double ms = msSince(t0);
    t.ms.push_back(ms);
    t.maxNodes = std::max(t.maxNodes, r.nodes);
    if (r.status != Status::Unique) ++t.notUnique;
    return ms;
}

void print(const std::string& what, Times& t) {
    if (t.ms.empty()) return;
    std::sort(t.ms.begin(), t.ms.end());
    std::printf("  %-22s n=%-4zu median %8.2f ms  p90 %8.2f ms  worst %8.2f ms  max nodes %llu%s\n", what.c_str(),
                t.ms.size(), t.ms[t.ms.size() / 2], t.ms[t.ms.size() * 9 / 10], t.ms.back(),
                static_cast<unsigned long long>(t.maxNodes),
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

// BENCH_SOLVER=search|sat|auto picks the back end (default: search and sat, one after the other).
std::vector<std::string> solvers() {
    const char* v = std::getenv("BENCH_SOLVER");
    if (v && *v) return {v};
    if (!haveSat()) return {"search"};
    return {"search", "sat"};
}

SolveResult solveWith(const std::string& solver, const Puzzle& p, const SolveOptions& o) {
    return solver == "sat" ? solveSat(p, o) : solver == "auto" ? prove(p, o) : solve(p, o);
}

}  // namespace

BENCH_SECTION("levels.shipped") {
    std::string dir = levelDir();
    if (dir.empty()) {
        std::printf("  no level assets found (run from the repository)\n");
        return;
    }
    std::vector<Level> levels;
    for (int d = 0; d < kDifficulties; ++d) {
        std::ifstream in(dir + "/" + std::to_string(d) + ".txt");
        for (std::string line; std::getline(in, line);)
            if (auto level = parseLevel(line)) levels.push_back(std::move(*level));
    }
    for (const std::string& solver : solvers()) {
        std::map<int, Times> bySize;
        Times all;
        for (const Level& level : levels) {
            Times& t = bySize[level.size];
            solveTimed(solver, level.puzzle(), t);
            all.ms.push_back(t.ms.back());
            all.maxNodes = std::max(all.maxNodes, t.maxNodes);
        }
        std::printf("  %s: solve + uniqueness proof of the shipped levels, by board size:\n", solver.c_str());
        for (auto& [size, t] : bySize) {
            all.notUnique += t.notUnique;
            print(std::to_string(size) + "x" + std::to_string(size), t);
        }
        print("all shipped", all);
    }
}

// Fresh boards: random full-coverage linkings of 15x15 and 20x20 into n-1..n+2
// pairs (at most 22), not necessarily unique, each solved with the uniqueness
// proof. BENCH_FRESH_BOARDS sets how many per size (default 100) and
// BENCH_NODE_LIMIT the nodes a board may take (default 200000; boards that hit
// it count as unknown and are left out of the times).
BENCH_SECTION("levels.fresh") {
    const int count = envInt("BENCH_FRESH_BOARDS", 100);
    const uint64_t limit = static_cast<uint64_t>(envInt("BENCH_NODE_LIMIT", 200000));
    const int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (const std::string& solver : solvers())
    for (int size : {15, 20}) {
        std::vector<Level> boards(count);
        std::vector<double> ms(count);
        std::vector<SolveResult> results(count);
        std::atomic<int> next{0};
        auto work = [&] {
            for (int i; (i = next.fetch_add(1)) < count;) {
                int pairs = std::min(size - 1 + i % 4, kMaxPairs);
                boards[i] = randomPartition(size, pairs, mixSeed(uint64_t(size) * 7919u + uint64_t(i)));
                SolveOptions o;
                o.nodeLimit = limit;
                auto t0 = Clock::now();
                results[i] = solveWith(solver, boards[i].puzzle(), o);
                ms[i] = msSince(t0);
            }
        };
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t) pool.emplace_back(work);
        for (auto& t : pool) t.join();
        Times times;
        std::map<size_t, int> pairs;
        int verdicts[4] = {0, 0, 0, 0};
        for (int i = 0; i < count; ++i) {
            ++pairs[boards[i].paths.size()];
            ++verdicts[static_cast<int>(results[i].status)];
            if (results[i].status == Status::Unknown) continue;
            times.ms.push_back(ms[i]);
            times.maxNodes = std::max(times.maxNodes, results[i].nodes);
        }
        std::printf("  %s, %dx%d: %d boards on %d threads; pairs:", solver.c_str(), size, size, count, threads);
        for (auto [k, n] : pairs) std::printf(" %zu:%d", k, n);
        std::printf("; unique %d, several %d, none %d, unknown %d (node limit %llu)\n", verdicts[1], verdicts[2],
                    verdicts[0], verdicts[3], static_cast<unsigned long long>(limit));
        print("fresh " + std::to_string(size) + "x" + std::to_string(size), times);
    }
}

// `auto` against the search and SAT alone on the fresh 20x20 boards the search
// does not settle within 20000 nodes (where auto starts SAT beside it): auto
// should take about as long as the faster of the two. BENCH_AUTO_BOARDS sets
// how many fresh boards to look through (default 20, the first of the fresh
// section's); each back end may take BENCH_NODE_LIMIT nodes or conflicts
// (default 200000), a board SAT does not settle within it counts as SAT's
// time at the limit. One board at a time, as auto uses a second thread.
// Designer-like boards: square 8x8 to 17x17 with about one pair per side
// (n-1..n+1 pairs, long paths), random full-coverage linkings from fixed
// seeds, some unique and some with several solutions. Each is proved by
// `prove` (the three back ends) and by the frontier count alone; per size the
// median, the worst and the boards left undecided. BENCH_DESIGNER_BOARDS sets
// the boards per size (default 20), BENCH_NODE_LIMIT the limit of `prove`
// (default 200000), BENCH_DESIGNER_ONLY one of the two ("prove" or "frontier").
BENCH_SECTION("levels.designer") {
    const int perSize = envInt("BENCH_DESIGNER_BOARDS", 20);
    const uint64_t limit = static_cast<uint64_t>(envInt("BENCH_NODE_LIMIT", 200000));
    const char* only = std::getenv("BENCH_DESIGNER_ONLY");
    for (const char* how : {"prove", "frontier"}) {
        if (only && *only && std::string(only) != how) continue;
        std::printf("  %s:\n", how);
        for (int n = 8; n <= 17; ++n) {
            std::vector<double> ms;
            int undecided = 0, verdicts[4] = {0, 0, 0, 0};
            size_t peak = 0;
            for (int i = 0; i < perSize; ++i) {
                const Level l = randomPartition(n, n - 1 + i % 3, mixSeed(uint64_t(n) * 104729u + uint64_t(i)));
                const auto t0 = Clock::now();
                Status status = Status::Unknown;
                if (std::string(how) == "prove") {
                    SolveOptions o;
                    o.nodeLimit = limit;
                    status = prove(l.puzzle(), o).status;
                } else {
                    FrontierCount f(l.puzzle());
                    f.run();
                    peak = std::max(peak, f.peakBytes());
                    if (!f.overflow()) status = f.count() == 0 ? Status::None : f.count() == 1 ? Status::Unique : Status::Several;
                }
                ms.push_back(msSince(t0));
                ++verdicts[static_cast<int>(status)];
                if (status == Status::Unknown) ++undecided;
            }
            std::sort(ms.begin(), ms.end());
            std::printf("    %2dx%-2d n=%d  median %9.2f ms  worst %9.2f ms  undecided %d  (unique %d, several %d, none %d)",
                        n, n, perSize, ms[ms.size() / 2], ms.back(), undecided, verdicts[1], verdicts[2], verdicts[0]);
            if (peak) std::printf("  peak %zu MB", peak >> 20);
            std::printf("\n");
        }
    }
}

BENCH_SECTION("levels.auto") {
    if (!haveSat()) {
        std::printf("  no SAT back end in this build\n");
        return;
    }
    const int count = envInt("BENCH_AUTO_BOARDS", 20);
    const uint64_t limit = static_cast<uint64_t>(envInt("BENCH_NODE_LIMIT", 200000));
    const int size = 20;
    std::vector<double> ratios;
    double worstAuto = 0;
    for (int i = 0; i < count; ++i) {
        int pairs = std::min(size - 1 + i % 4, kMaxPairs);
        Puzzle p = randomPartition(size, pairs, mixSeed(uint64_t(size) * 7919u + uint64_t(i))).puzzle();
        SolveOptions quick;
        quick.nodeLimit = 20000;
        if (solve(p, quick).status != Status::Unknown) continue;
        SolveOptions o;
        o.nodeLimit = limit;
        double ms[3];
        Status status[3];
        const char* names[3] = {"search", "sat", "auto"};
        for (int k = 0; k < 3; ++k) {
            auto t0 = Clock::now();
            status[k] = solveWith(names[k], p, o).status;
            ms[k] = msSince(t0);
        }
        double faster = std::min(status[0] == Status::Unknown ? 1e30 : ms[0], status[1] == Status::Unknown ? 1e30 : ms[1]);
        std::printf("  board %2d, %zu pairs: search %8.1f ms (%s), sat %8.1f ms (%s), auto %8.1f ms (%s)\n", i,
                    p.ends.size(), ms[0], statusName(status[0]), ms[1], statusName(status[1]), ms[2],
                    statusName(status[2]));
        worstAuto = std::max(worstAuto, ms[2]);
        if (faster < 1e30) ratios.push_back(ms[2] / faster);
    }
    if (ratios.empty()) {
        std::printf("  no board needed SAT beside the search\n");
        return;
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("  auto / the faster settled back end over %zu boards: median %.2f, worst %.2f; slowest auto %.1f ms\n",
                ratios.size(), ratios[ratios.size() / 2], ratios.back(), worstAuto);
}

// The cost of one node of the search for full solutions, per board side, on
// random full-cover linkings (n-1..n+1 pairs) on this thread: proofs as the
// generator runs them (the linking known, 250 nodes at most) and longer ones
// (nothing known, no repair, BENCH_NODE_LIMIT nodes at most, default 20000).
// BENCH_NODE_BOARDS boards per side (default 30).
BENCH_SECTION("levels.nodes") {
    const int count = std::max(1, envInt("BENCH_NODE_BOARDS", 30));
    const uint64_t limit = static_cast<uint64_t>(envInt("BENCH_NODE_LIMIT", 20000));
    for (int size : {8, 10, 12, 15, 20}) {
        for (bool generator : {true, false}) {
            uint64_t nodes = 0;
            double ms = 0;
            for (int i = 0; i < count; ++i) {
                const Level l = randomPartition(size, std::min(size - 1 + i % 3, kMaxPairs), mixSeed(uint64_t(size) * 6007u + uint64_t(i)));
                SolveOptions o;
                o.nodeLimit = generator ? 250 : limit;
                o.known = generator ? &l.paths : nullptr;
                o.repair = generator;
                const auto t0 = Clock::now();
                nodes += solve(l.puzzle(), o).nodes;
                ms += msSince(t0);
            }
            std::printf("  %2dx%-2d %-9s n=%d  nodes %9llu  %9.1f ms  %6.2f us per node\n", size, size,
                        generator ? "generator" : "long", count, static_cast<unsigned long long>(nodes), ms,
                        1000.0 * ms / double(std::max<uint64_t>(1, nodes)));
        }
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

// The sized-level settings of the sections below: levels 0..BENCH_SIZED_LEVELS-1
// (default 20) of base seed BENCH_SIZED_SEED (default 1), sides
// BENCH_SIZED_FROM (default 5) to 15, generator BENCH_SIZED_VERSION (1 or 2,
// default 2, the game's).
struct SizedRun {
    int count = std::max(1, envInt("BENCH_SIZED_LEVELS", 20));
    uint64_t base = static_cast<uint64_t>(envInt("BENCH_SIZED_SEED", 1));
    int from = std::clamp(envInt("BENCH_SIZED_FROM", kMinSizedSide), kMinSizedSide, kMaxSizedSide);
    GeneratorVersion version = static_cast<GeneratorVersion>(std::clamp(envInt("BENCH_SIZED_VERSION", 2), 1, 2));
};

// Endless levels generated one after the other on this thread as the game
// makes them. "first" is level 0, what a player waits for.
BENCH_SECTION("levels.sized") {
    const SizedRun run;
    for (int size = run.from; size <= kMaxSizedSide; ++size) {
        std::vector<double> ms;
        int failed = 0;
        for (int i = 0; i < run.count; ++i) {
            auto t0 = Clock::now();
            failed += !generateSized(size, endlessSeed(run.base, size, uint64_t(i)), run.version);
            ms.push_back(msSince(t0));
        }
        const double first = ms[0];
        std::sort(ms.begin(), ms.end());
        std::printf("  %2dx%-2d n=%-3d first %8.1f ms  median %8.1f ms  p90 %8.1f ms  worst %8.1f ms%s\n", size, size,
                    run.count, first, ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back(), failed ? "  (SOME FAILED)" : "");
        std::fflush(stdout);
    }
}

// The difficulty measure of the same endless levels, per side: pairs, score,
// cells per path and forced share as min / median / max, and the time each
// level took to make, so that a change of generator can be held to the
// levels it made before.
BENCH_SECTION("levels.measure.sized") {
    const SizedRun run;
    auto spread = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        char text[64];
        std::snprintf(text, sizeof text, "%7.2f %7.2f %7.2f", v.front(), v[v.size() / 2], v.back());
        return std::string(text);
    };
    std::printf("  generator V%d, min / median / max\n  %-6s %-23s %-23s %-23s %-23s %s\n", int(run.version), "side",
                "pairs", "score", "meanLength", "forced", "ms");
    for (int size = run.from; size <= kMaxSizedSide; ++size) {
        std::vector<double> pairs, score, length, forced, ms;
        int failed = 0;
        for (int i = 0; i < run.count; ++i) {
            auto t0 = Clock::now();
            auto level = generateSized(size, endlessSeed(run.base, size, uint64_t(i)), run.version);
            ms.push_back(msSince(t0));
            if (!level) {
                ++failed;
                continue;
            }
            const Measure m = measureLevel(*level);
            pairs.push_back(double(level->paths.size()));
            score.push_back(m.score);
            length.push_back(m.meanLength);
            forced.push_back(m.forced);
        }
        if (pairs.empty()) continue;
        std::printf("  %2dx%-3d %-23s %-23s %-23s %-23s %s%s\n", size, size, spread(pairs).c_str(), spread(score).c_str(),
                    spread(length).c_str(), spread(forced).c_str(), spread(ms).c_str(), failed ? "  (SOME FAILED)" : "");
        std::fflush(stdout);
    }
}
