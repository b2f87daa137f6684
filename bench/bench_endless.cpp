// Endless and daily levels: how long the game's background job takes to make
// a level of each side (the press-to-board time when no level was made ahead),
// against the times a player waits for: the first level of 7x7 in 300 ms, of
// 10x10 in 1 s, of 15x15 in 3 s, and the next of any side within the 10 s a
// player takes on the current one. BENCH_ENDLESS_COUNT levels per side
// (default 10), endless levels 0.. of base seed BENCH_ENDLESS_BASE (default 2024).
#include "bench/bench.h"
#include "engine/ThreadJobs.h"
#include "state/GenerateJob.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

// One job through the desktop's job thread, from the start to its answer on
// this (the main) thread.
double jobMs(engine::ThreadJobs& jobs, int side, uint64_t seed, bool* made) {
    const auto t0 = Clock::now();
    bool done = false;
    jobs.start(kGenerateJob, generateRequest(side, seed), [&](bool ok, std::string line) {
        *made = ok && !line.empty();
        done = true;
    });
    while (!done) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        jobs.poll();
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

}  // namespace

BENCH_SECTION("endless") {
    const int count = std::max(1, envInt("BENCH_ENDLESS_COUNT", 10));
    const uint64_t base = uint64_t(envInt("BENCH_ENDLESS_BASE", 2024));
    engine::ThreadJobs jobs;
    jobs.define(kGenerateJob, [](const std::string& r) { return generateJob(r); });
    std::printf("endless: a level made by the background job, per side (%d levels, base %llu)\n", count,
                static_cast<unsigned long long>(base));
    struct Target {
        int side;
        double firstMs;
    };
    const Target targets[] = {{7, 300}, {10, 1000}, {15, 3000}};
    for (int side = 5; side <= 15; ++side) {
        std::vector<double> ms;
        int failed = 0;
        for (int i = 0; i < count; ++i) {
            bool made = false;
            ms.push_back(jobMs(jobs, side, brellows::levels::endlessSeed(base, side, uint64_t(i)), &made));
            failed += !made;
        }
        const double first = ms.front();
        std::sort(ms.begin(), ms.end());
        std::string verdict;
        for (const Target& t : targets)
            if (t.side == side) verdict = first <= t.firstMs ? "  first within target" : "  FIRST OVER TARGET";
        verdict += ms.back() <= 10000 ? "  next within 10 s" : "  NEXT OVER 10 s";
        std::printf("  %2dx%-2d first %8.1f ms  median %8.1f ms  p90 %8.1f ms  worst %8.1f ms%s%s\n", side, side, first,
                    ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back(), verdict.c_str(),
                    failed ? "  (SOME NOT MADE)" : "");
    }
    std::printf("  with a level made ahead (stored in levelsReady<side>), the board is built at the press\n");
}
