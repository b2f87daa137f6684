// bench [SECTION...]: runs every section, or only the named ones, and prints figures.
#include "bench/bench.h"

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv) {
    auto& all = bench::sections();
    // Sorting by name gives --list and the runs the same order, whatever order the sections
    // registered in.
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    if (argc > 1 && std::string(argv[1]) == "--list") {
        for (auto& s : all) std::printf("%s\n", s.name.c_str());
        return 0;
    }
    int ran = 0;
    for (auto& s : all) {
        bool wanted = argc <= 1;
        // A match at position 0 makes an argument a name prefix: "levels.m" runs
        // levels.measure.sized.
        for (int i = 1; i < argc; ++i) wanted = wanted || s.name.rfind(argv[i], 0) == 0;
        if (!wanted) continue;
        std::printf("== %s\n", s.name.c_str());
        std::fflush(stdout);
        s.run();
        ++ran;
    }
    // A mistyped name ends with status 1, so a calling script notices.
    if (ran == 0) {
        std::fprintf(stderr, "no such section; try --list\n");
        return 1;
    }
    return 0;
}
