#pragma once
// The shipped levels, read by the one level model; a bad line is reported
// on stderr and left out.
#include "levels/Level.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

struct ShippedLevel {
    int difficulty = 0, number = 0;
    brellows::levels::Level level;
};

inline std::vector<ShippedLevel> shippedLevels(const std::string& assets) {
    namespace lv = brellows::levels;
    std::vector<ShippedLevel> out;
    for (int d = 0; d < lv::kDifficulties; ++d) {
        std::ifstream in(assets + "/brellows/" + std::to_string(d) + ".txt");
        std::string line;
        for (int n = 0; std::getline(in, line); ++n) {
            if (line.empty()) continue;
            std::string fault;
            auto level = lv::playableLevel(lv::readLevel(line), &fault);
            if (!level) {
                std::fprintf(stderr, "brellows/%d:%d: %s\n", d, n + 1, fault.c_str());
                continue;
            }
            out.push_back({d, n, std::move(*level)});
        }
    }
    return out;
}
