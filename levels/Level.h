#pragma once
// Level data shared by the solver, the generator and the brellows-levels tool:
// a square board with pairs of dots, optionally with a path for each pair.
#include <optional>
#include <string>
#include <vector>

namespace brellows::levels {

inline constexpr int kMaxSize = 22;   // "r" may be 1..22
inline constexpr int kMaxPairs = 22;

struct Cell {
    int x = 0;
    int y = 0;  // row 0 is the bottom row
    friend bool operator==(const Cell&, const Cell&) = default;
};

inline bool adjacent(Cell a, Cell b) {
    int dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy == 1;
}

using Path = std::vector<Cell>;

// A puzzle: the board side and the two dots of each pair (colour id = index + 1).
struct Puzzle {
    int size = 0;
    std::vector<std::pair<Cell, Cell>> ends;
};

// A level as stored: the board side and one path per pair, dot to dot.
struct Level {
    int size = 0;
    std::vector<Path> paths;

    Puzzle puzzle() const;
};

// Parses one level line. Returns nothing and sets `error` when the line is not
// a readable level; structural faults of the paths are left to `validate`.
std::optional<Level> parseLevel(const std::string& line, std::string* error = nullptr);

// Writes a level line: {"r":n,"c":n,"l":[{"v":[{"x":..,"y":..},..]},..]}.
std::string formatLevel(const Level& level);

// Parses an ASCII grid (first line = top row; a letter or digit marks a dot,
// anything else is empty). `symbols` receives the character of each pair.
std::optional<Puzzle> parseGrid(const std::vector<std::string>& rows, std::string* symbols,
                                std::string* error = nullptr);

// Draws a board, top row first: dots in upper case (or their symbol), path cells
// in lower case, empty cells as '.'.
std::string drawGrid(int size, const std::vector<Path>& paths, const std::string& symbols = {});

// Faults of a parsed level that make it unusable as shipped content; each
// entry is one human-readable line. Uniqueness is not checked here.
std::vector<std::string> validate(const Level& level);

// The rules for shipped levels beyond validity.
bool hasSquareBlock(const Path& path);       // a 2x2 block of cells of this path
bool endpointsAdjacent(const Path& path);

}  // namespace brellows::levels
