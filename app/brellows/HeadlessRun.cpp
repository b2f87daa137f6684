// Headless runs: the game on the headless backend with a fixed 1/60 s frame.
#include "app/brellows/Options.h"

#include <cstdio>

int runHeadless(const Options& o) {
    if (o.script.empty()) {
        std::fprintf(stderr, "brellows: --headless needs --script FILE\n");
        return 2;
    }
    std::fprintf(stderr, "brellows: scripted runs are not available in this build yet\n");
    return 2;
}
