// The board's colours against its cells, and the colour-blind marks against
// simulated colour vision: plain functions, no engine.
#include "board/PathLook.h"
#include "state/GameData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

using engine::Color;

namespace {

Color cellColor() { return Color::hex(look::kCell); }

}  // namespace

TEST(Contrast, MatchesTheWcagFigures) {
    EXPECT_NEAR(look::contrast(Color::white(), Color(0, 0, 0)), 21.0, 1e-9);
    EXPECT_NEAR(look::contrast(Color(0, 0, 0), Color::white()), 21.0, 1e-9);
    EXPECT_NEAR(look::contrast(Color::hex(0x777777), Color::white()), 4.48, 0.01);
    // Colour 13 on the navy cell: the path that could hardly be seen.
    EXPECT_NEAR(look::contrast(Color::hex(0x31336C), Color::hex(0x1C2242)), 1.34, 0.01);
}

// Every colour's fill, line and dot stand 3:1 on what they lie on: the fill
// and a dark colour's pale ring on the cell, the line on the cell or, for a
// pale colour, on its tint, and the dot on its ring.
TEST(ColorLook, EveryColourStandsThreeToOneOnTheCell) {
    const Color cell = cellColor();
    for (int32_t id = 1; id <= GameData::kMaxPairs; ++id) {
        SCOPED_TRACE("colour " + std::to_string(id));
        const look::ColorLook lk = look::colorLook(id);
        EXPECT_EQ(lk.line.r, GameData::palette()[size_t(id)].r);
        EXPECT_FLOAT_EQ(lk.fill.a, 1);
        EXPECT_GE(look::contrast(lk.fill, cell), look::kMinContrast);
        if (lk.pale) {
            EXPECT_GE(look::contrast(lk.line, lk.fill), look::kMinContrast);
            EXPECT_GE(look::contrast(lk.ring, cell), look::kMinContrast);
            EXPECT_GE(look::contrast(lk.line, lk.ring), look::kMinContrast);
        } else {
            EXPECT_GE(look::contrast(lk.line, cell), look::kMinContrast);
        }
    }
}

TEST(ColorLook, OnlyTheColoursTooDarkOrTooFullForTheBoardLieOnATint) {
    std::vector<int32_t> pale;
    for (int32_t id = 1; id <= GameData::kMaxPairs; ++id)
        if (look::colorLook(id).pale) pale.push_back(id);
    EXPECT_EQ(pale, (std::vector<int32_t>{3, 13, 17, 18, 19, 20}));
    // The face the look is worked out for changes it.
    EXPECT_NE(look::colorLook(13, Color::hex(0xE0E0E0)).fill, look::colorLook(13).fill);
    EXPECT_THROW(look::colorLook(0), std::out_of_range);
    EXPECT_THROW(look::colorLook(GameData::kMaxPairs + 1), std::out_of_range);
}

// --- colour vision --------------------------------------------------------------

namespace {

// Machado, Oliveira and Fernandes (2009), severity 1.0, on linear RGB.
using Matrix = std::array<std::array<double, 3>, 3>;
constexpr Matrix kProtanopia{{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}};
constexpr Matrix kDeuteranopia{{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}};
constexpr Matrix kNormal{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
// Colours nearer than this in CIELAB (CIE76) are taken for one another.
constexpr double kThreshold = 15;

double linear(float v) { return v <= 0.04045f ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

std::array<double, 3> lab(const std::array<double, 3>& rgb) {
    const double x = (0.4124564 * rgb[0] + 0.3575761 * rgb[1] + 0.1804375 * rgb[2]) / 0.95047;
    const double y = 0.2126729 * rgb[0] + 0.7151522 * rgb[1] + 0.0721750 * rgb[2];
    const double z = (0.0193339 * rgb[0] + 0.1191920 * rgb[1] + 0.9503041 * rgb[2]) / 1.08883;
    auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

std::array<double, 3> seen(const Matrix& m, Color c) {
    const std::array<double, 3> v{linear(c.r), linear(c.g), linear(c.b)};
    std::array<double, 3> out{};
    for (size_t i = 0; i < 3; ++i)
        out[i] = std::clamp(m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2], 0.0, 1.0);
    return lab(out);
}

std::vector<std::pair<int, int>> confused(const Matrix& m) {
    std::vector<std::pair<int, int>> pairs;
    const auto& p = GameData::palette();
    for (int a = 1; a <= GameData::kMaxPairs; ++a)
        for (int b = a + 1; b <= GameData::kMaxPairs; ++b) {
            auto la = seen(m, p[size_t(a)]), lb = seen(m, p[size_t(b)]);
            double d = std::hypot(la[0] - lb[0], la[1] - lb[1], la[2] - lb[2]);
            if (d < kThreshold) pairs.push_back({a, b});
        }
    return pairs;
}

struct Vision {
    const char* name;
    Matrix m;
    std::vector<std::pair<int, int>> pairs;
};

}  // namespace

// The pairs each vision takes for one another; every one of them differs
// in its mark's shape, so even the paths' marks (shape alone) tell them
// apart, and each dot's mark (shape and id) is its colour's alone.
TEST(ColourVision, EveryPairTakenForOneAnotherHasMarksOfItsOwn) {
    const std::vector<Vision> visions{
        {"normal", kNormal, {{3, 8}, {5, 10}, {5, 21}, {12, 18}}},
        {"protanopia", kProtanopia,
         {{1, 2}, {2, 9}, {3, 8}, {4, 6}, {5, 10}, {5, 21}, {7, 9}, {10, 11}, {10, 21}, {11, 15}, {12, 14}, {12, 18},
          {14, 18}, {15, 16}, {17, 18}}},
        {"deuteranopia", kDeuteranopia,
         {{1, 2}, {1, 4}, {2, 4}, {3, 8}, {4, 7}, {5, 10}, {5, 21}, {8, 9}, {9, 22}, {10, 21}, {11, 15}, {12, 18},
          {14, 18}, {15, 16}}},
    };
    for (const Vision& v : visions) {
        SCOPED_TRACE(v.name);
        EXPECT_EQ(confused(v.m), v.pairs);
        for (auto [a, b] : v.pairs) EXPECT_NE(look::markShape(a), look::markShape(b)) << a << " and " << b;
    }
    std::set<std::pair<look::Shape, int32_t>> marks;
    for (int32_t id = 1; id <= GameData::kMaxPairs; ++id) marks.insert({look::markShape(id), id});
    EXPECT_EQ(marks.size(), size_t(GameData::kMaxPairs));
    EXPECT_THROW(look::markShape(0), std::out_of_range);
}

TEST(ColourVision, PathsAreMarkedOnEveryThirdCell) {
    std::vector<int32_t> marked;
    for (int32_t i = -1; i < 10; ++i)
        if (look::marksStep(i)) marked.push_back(i);
    EXPECT_EQ(marked, (std::vector<int32_t>{2, 5, 8}));
}
