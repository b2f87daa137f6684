// Endless levels meet the rules of the shipped ones, proved as the web build
// proves them: the search alone (no SAT back end), on one thread. Each case
// is one size and a block of endless indices, so ctest spreads them over cores.
#include "levels/Daily.h"
#include "levels/Level.h"
#include "levels/Solver.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

using namespace brellows::levels;

namespace {

constexpr uint64_t kBaseSeed = 2027;
constexpr int kLevelsPerSize = 200;
constexpr int kBlock = 25;

// The faults of a generated level as shipped content, empty when it has none.
std::string faultsOf(const Level& level, int size) {
    std::string out;
    auto fault = [&](const std::string& f) { out += f + "; "; };
    if (level.size != size) fault("side " + std::to_string(level.size));
    const int pairs = static_cast<int>(level.paths.size());
    if (pairs < 2 || pairs > kMaxPairs) fault(std::to_string(pairs) + " pairs");
    for (const std::string& f : validate(level)) fault(f);
    for (size_t k = 0; k < level.paths.size(); ++k)
        if (level.paths[k].size() < 3) fault("pair " + std::to_string(k + 1) + " is shorter than 3 cells");
    // What the tool writes reads back as the same level.
    auto back = parseLevel(formatLevel(level));
    if (!back || formatLevel(*back) != formatLevel(level)) fault("does not read back from its line");
    if (!out.empty()) return out;
    SolveResult r = solve(level.puzzle());
    if (r.status != Status::Unique) fault(std::string("solution is ") + statusName(r.status));
    return out;
}

class SizedQuality : public testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(SizedQuality, LevelsMeetTheShippedRules) {
    const auto [size, first] = GetParam();
    for (int i = first; i < first + kBlock; ++i) {
        auto level = generateSized(size, endlessSeed(kBaseSeed, size, uint64_t(i)));
        ASSERT_TRUE(level) << size << "x" << size << " index " << i;
        const std::string faults = faultsOf(*level, size);
        EXPECT_EQ(faults, "") << size << "x" << size << " index " << i << ": " << formatLevel(*level);
    }
}

std::string caseName(const testing::TestParamInfo<std::tuple<int, int>>& param) {
    const int side = std::get<0>(param.param), first = std::get<1>(param.param);
    return std::to_string(side) + "x" + std::to_string(side) + "_" + std::to_string(first) + "to" +
           std::to_string(first + kBlock - 1);
}

INSTANTIATE_TEST_SUITE_P(Endless, SizedQuality,
                         testing::Combine(testing::Range(kMinSizedSide, kMaxSizedSide + 1),
                                          testing::Range(0, kLevelsPerSize, kBlock)),
                         caseName);

}  // namespace
