/*
 * Turns a date, or a player's base seed and an index, into a level seed, and turns a size and seed
 * into a level. Everything is computed from the arguments alone, with no clock or stored state, so
 * equal input gives an equal seed.
 */
#include "levels/Daily.h"

#include "levels/Generator.h"
#include "levels/Random.h"

#include <algorithm>
#include <cstdio>

namespace brellows::levels {

bool validDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Century years are leap only when divisible by 400: 2000 has a 29 February, 1900 has not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

bool parseDate(const std::string& text, int* year, int* month, int* day) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < lengths[k]; ++i) {
            // The length test above keeps every index in range, and accepting digits alone rules
            // out signs and spaces. The outputs are written only once the whole date is valid.
            const char c = text[starts[k] + i];
            if (c < '0' || c > '9') return false;
            parts[k] = parts[k] * 10 + (c - '0');
        }
    if (!validDate(parts[0], parts[1], parts[2])) return false;
    *year = parts[0], *month = parts[1], *day = parts[2];
    return true;
}

uint64_t dailySeed(int year, int month, int day, int size) {
    char text[64];
    // Every byte of this text feeds the hash, so changing its wording or padding would change
    // every day's seed.
    const int len = std::snprintf(text, sizeof text, "brellows-daily-%04d-%02d-%02d-%dx%d", year, month, day, size, size);
    uint64_t h = 0xcbf29ce484222325ull;
    for (int i = 0; i < len; ++i) {
        h ^= static_cast<unsigned char>(text[i]);
        h *= 0x100000001b3ull;
    }
    return h;
}

std::optional<Level> generateSized(int size, uint64_t seed, GeneratorVersion version) {
    if (size < kMinSizedSide || size > kMaxSizedSide) return std::nullopt;
    LevelTarget target;
    target.size = size;
    target.minPairs = std::min(size - 1, kMaxPairs);
    target.maxPairs = std::min(size + 1, kMaxPairs);
    target.pairs = std::min(size, kMaxPairs);
    // The tries run in a fixed order and the first success wins, which keeps the result tied to
    // the seed.
    for (int t = 0; t < 40; ++t)
        if (auto g = generateLevel(target, mixSeed(seed + t), version, false)) return std::move(g->level);
    return std::nullopt;
}

uint64_t endlessSeed(uint64_t base, int size, uint64_t index) {
    // Without the inner mix, base 0 would give size 7, index 1 the same seed as size 8, index 0,
    // since both sum to 8. Without the outer one, index 1 would start at the second seed that
    // generateSized tries for index 0.
    return mixSeed(mixSeed(base ^ static_cast<uint64_t>(size)) + index);
}

}  // namespace brellows::levels
