#include "board/PathLook.h"

#include "state/GameData.h"

#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

namespace look {

namespace {

double linear(float v) {
    double c = double(v);
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

engine::Color opaque(engine::Color c) { return {c.r, c.g, c.b, 1}; }

// The share of the colour in its fill over the face: 70 % unless that falls
// short of the contrast, then up to 90 %; a colour that needs more lies on a
// pale tint instead, so its line still shows on the fill.
constexpr float kFillShare = 0.7f;
constexpr float kMaxFillShare = 0.9f;
// A pale tint keeps as much of the colour as lets the line stand this much
// on it (and it on the face).
constexpr double kPaleContrast = 3.5;
// Above the least, against rounding to 8 bits on the way to the screen.
constexpr double kMargin = 0.05;

}  // namespace

double luminance(engine::Color c) { return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b); }

double contrast(engine::Color a, engine::Color b) {
    double la = luminance(a), lb = luminance(b);
    if (la < lb) std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}

namespace {

ColorLook make(int32_t id, engine::Color cell) {
    const engine::Color line = opaque(GameData::palette()[size_t(id)]);
    cell = opaque(cell);
    const double least = kMinContrast + kMargin;
    for (int k = 0; float(k) <= (kMaxFillShare - kFillShare) * 100 + 0.5f; ++k) {
        engine::Color fill = engine::Color::lerp(cell, line, kFillShare + float(k) / 100);
        if (contrast(fill, cell) >= least) return {line, fill, engine::Color(1, 1, 1, 0.16f), false};
    }
    for (int k = 99; k > 0; --k) {
        engine::Color tint = engine::Color::lerp(engine::Color::white(), line, float(k) / 100);
        if (contrast(line, tint) >= kPaleContrast && contrast(tint, cell) >= kPaleContrast) return {line, tint, tint, true};
    }
    return {line, engine::Color::white(), engine::Color::white(), true};
}

}  // namespace

ColorLook colorLook(int32_t id, engine::Color cell) {
    if (id < 1 || id > GameData::kMaxPairs) throw std::out_of_range("colour id " + std::to_string(id));
    // The board's own face: worked out once.
    static const auto board = [] {
        std::array<ColorLook, GameData::kColorCount> all{};
        for (int32_t k = 1; k <= GameData::kMaxPairs; ++k) all[size_t(k)] = make(k, engine::Color::hex(kCell));
        return all;
    }();
    if (cell == engine::Color::hex(kCell)) return board[size_t(id)];
    return make(id, cell);
}

engine::Color inkOn(engine::Color ground) {
    const engine::Color dark = engine::Color::hex(0x12162B), light = engine::Color::white();
    return contrast(dark, ground) >= contrast(light, ground) ? dark : light;
}

Shape markShape(int32_t id) {
    // The six shapes round in id order, but 18 takes the circle: the plus
    // is 12's, the magenta it is taken for.
    using S = Shape;
    static constexpr std::array<Shape, 23> kShapes{
        S::Circle,  // id 0, unused
        S::Circle,  S::Square, S::Diamond, S::Triangle, S::Hexagon, S::Plus,     // 1..6
        S::Circle,  S::Square, S::Diamond, S::Triangle, S::Hexagon, S::Plus,     // 7..12
        S::Circle,  S::Square, S::Diamond, S::Triangle, S::Hexagon, S::Circle,   // 13..18
        S::Circle,  S::Square, S::Diamond, S::Triangle,                          // 19..22
    };
    if (id < 1 || id > GameData::kMaxPairs) throw std::out_of_range("colour id " + std::to_string(id));
    return kShapes[size_t(id)];
}

}  // namespace look
