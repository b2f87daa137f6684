#pragma once
// Board geometry shared by the solver's searches. A board is stored with a
// wall border one cell wide, so a step in any of the four directions from a
// board cell stays inside the arrays, and one array size fits every board. The
// links between cells are numbered two per cell: its right link and its up
// link; a cell's left and down links are those of its neighbours.
#include "levels/Level.h"

#include <array>
#include <vector>

namespace brellows::levels::solver {

constexpr int kWidth = kMaxSize + 2;  // widest board with its wall border
constexpr int kCells = kWidth * kWidth;
constexpr int kLinks = 2 * kCells;
// The generator solves boards cut into many short pieces, so the searches take
// far more colours than a shipped level has.
constexpr int kColours = kMaxSize * kMaxSize / 2;

class Board {
protected:
    // A side outside 1..kMaxSize gives a board with no cells; the searches
    // check the side before they use it.
    explicit Board(int size)
        : size_(size), width_(size + 2), step_{1, -1, width_, -width_}, linkStep_{0, -2, 1, 1 - 2 * width_} {
        if (size_ < 1 || size_ > kMaxSize) return;
        for (int y = 0; y < size_; ++y)
            for (int x = 0; x < size_; ++x) interior_.push_back(at(x, y));
    }

    int at(int x, int y) const { return (x + 1) + (y + 1) * width_; }
    Cell cellOf(int i) const { return {i % width_ - 1, i / width_ - 1}; }
    bool inside(int i) const {
        Cell c = cellOf(i);
        return c.x >= 0 && c.y >= 0 && c.x < size_ && c.y < size_;
    }
    // Directions 0..3 are right, left, up, down: the right link of the cell,
    // of the one to its left, the up link of the cell, of the one below.
    int linkId(int i, int d) const { return 2 * i + linkStep_[d]; }

    int size_, width_;
    std::array<int, 4> step_;      // cell index step in each direction
    std::array<int, 4> linkStep_;  // see linkId
    std::vector<int> interior_;    // the board cells, row by row from the bottom
};

}  // namespace brellows::levels::solver
