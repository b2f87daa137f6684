#pragma once
// Level generation. A level starts as a random path through every cell, cut
// into short pieces; pieces whose ends touch are then joined one by one, each
// join kept only while the puzzle still has exactly one full solution, until
// the wanted number of pairs is left. The pieces are that solution.
#include "levels/Level.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace brellows::levels {

struct LevelTarget {
    int size = 5;
    int minPairs = 4;  // joins stop at `pairs`; a result above maxPairs is retried
    int maxPairs = 7;
    int pairs = 5;
};

struct Measure {
    uint64_t nodes = 0;    // search nodes of the uniqueness proof
    double forced = 0;     // share of free cells fixed by forced moves alone
    double meanLength = 0; // cells per path
    double score = 0;      // the difficulty: higher is harder
};

struct Generated {
    Level level;
    Measure measure;
    int attempts = 0;
};

// V1 orders equal join keys as the standard library's sort does, so it
// repeats only on the library it ran on (it made the shipped levels, with
// libstdc++). V2 breaks every tie and gives the same levels on every build.
enum class GeneratorVersion { V1 = 1, V2 = 2 };

// One level to `target`, reproducible from `seed`. Nothing when every attempt
// failed. Without `measure`, Generated::measure stays empty: measuring takes a
// full proof of the level, and the level is the same either way.
std::optional<Generated> generateLevel(const LevelTarget& target, uint64_t seed,
                                       GeneratorVersion version = GeneratorVersion::V1, bool measure = true);

// A random full-coverage linking of an n x n board into `pairs` paths (fewer
// when the cut leaves no more joins), not checked for uniqueness: puzzles of a
// given size for timing the solver. Reproducible from `seed`.
Level randomPartition(int n, int pairs, uint64_t seed);

// The difficulty measure of a level with a unique full solution.
Measure measureLevel(const Level& level);

// The target of each slot of a difficulty: sizes rise in three steps, and a size
// shared with the difficulty before gets fewer pairs than it had there.
std::vector<LevelTarget> ladder(int difficulty, int count);

// Generates `count` levels of a difficulty, ordered by size and then by measured
// difficulty. Slot i uses a seed made from (seed, difficulty, i), so the result
// does not depend on `threads`. `progress` is called after each level.
std::vector<Generated> generateDifficulty(int difficulty, int count, uint64_t seed, int threads,
                                          const std::function<void(int done, int total)>& progress = {});

// The generator's guarantees for one level, as fault lines (empty when fine).
std::vector<std::string> checkGenerated(const Level& level);

}  // namespace brellows::levels
