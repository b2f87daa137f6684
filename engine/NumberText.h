#pragma once
// A number as the shortest decimal text that reads back the same: 3 → "3",
// 2.5 → "2.5", 0.1 → "0.1".
#include <cstdio>
#include <cstdlib>
#include <string>

namespace engine {

inline std::string shortestText(double v) {
    char buf[40];
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    return buf;
}

}  // namespace engine
