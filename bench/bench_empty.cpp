// Wins that leave cells empty: winsWithEmptyCells over the shipped levels, each
// given its solution as `brellows-levels solve` gives it, on one thread.
// Figures per board size and in all: median, worst, total; and how many
// answers are yes, no or unknown (the target: none unknown, the whole set in
// well under a second).
#include "bench/bench.h"
#include "levels/Level.h"
#include "levels/Solver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <string>
#include <vector>

using namespace brellows::levels;

namespace {

std::string shippedDir() {
    for (const char* d : {"assets/brellows", "../assets/brellows", "../../assets/brellows", "../../../assets/brellows"})
        if (std::filesystem::exists(std::string(d) + "/0.txt")) return d;
    return {};
}

struct Figures {
    std::vector<double> ms;
    int yes = 0, no = 0, unknown = 0;

    void add(EmptyWin answer, double t) {
        ms.push_back(t);
        (answer == EmptyWin::Yes ? yes : answer == EmptyWin::No ? no : unknown) += 1;
    }
    void print(const std::string& what) {
        if (ms.empty()) return;
        std::sort(ms.begin(), ms.end());
        std::printf("  %-12s n=%-4zu median %7.2f ms  worst %8.2f ms  total %8.1f ms  yes %3d  no %3d  unknown %d\n",
                    what.c_str(), ms.size(), ms[ms.size() / 2], ms.back(), std::accumulate(ms.begin(), ms.end(), 0.0),
                    yes, no, unknown);
    }
};

}  // namespace

BENCH_SECTION("levels.empty") {
    const std::string dir = shippedDir();
    if (dir.empty()) {
        std::printf("  no level assets found (run from the repository)\n");
        return;
    }
    std::map<int, Figures> bySize;
    Figures all;
    for (int d = 0; d < kDifficulties; ++d) {
        std::ifstream in(dir + "/" + std::to_string(d) + ".txt");
        for (std::string line; std::getline(in, line);) {
            const std::optional<Level> level = parseLevel(line);
            if (!level) continue;
            const auto t0 = std::chrono::steady_clock::now();
            const EmptyWin answer = winsWithEmptyCells(level->puzzle(), &level->paths);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            bySize[level->size].add(answer, ms);
            all.add(answer, ms);
        }
    }
    std::printf("  wins with empty cells, shipped levels, one thread:\n");
    for (auto& [size, f] : bySize) f.print(std::to_string(size) + "x" + std::to_string(size));
    all.print("all shipped");
}
