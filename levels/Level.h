#pragma once
// Level data shared by the game, the solver, the generator and the
// brellows-levels tool: a square board with pairs of dots, optionally with a
// path for each pair.
//
//   limits            board side, pairs, levels per difficulty
//   model             Cell, Path, Puzzle, Level
//   reading a line    readLevel: the one parser, fields as written
//   two checks        playableLevel (what the game loads), parseLevel +
//                     validate (what shipped levels are; Check.h adds uniqueness)
//   writing, grids    formatLevel, parseGrid, drawGrid
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brellows::levels {

inline constexpr int kMaxSize = 22;   // "r" may be 1..22
inline constexpr int kMaxPairs = 22;  // colour ids 1..22
inline constexpr int kDifficulties = 5;
// Levels each difficulty's asset must hold (easy, medium, advanced, hard, expert).
inline constexpr std::array<int, kDifficulties> kLevelsPerDifficulty{100, 99, 50, 50, 50};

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

// --- Reading a level line ---------------------------------------------------
// The game and the tools accept different texts. The game reads "x" and "y" as
// its JSON facility does (missing, empty or unreadable is 0, a number is
// truncated) and "r" as a decimal integer; shipped levels hold plain integers
// only. `readLevel` copies the fields out as written; the two checks below
// read them each their own way.

// "r", "x" or "y" as written.
struct Field {
    enum class Kind : uint8_t { Missing, Integer, Real, Text, Other };
    Kind kind = Kind::Missing;
    long long integer = 0;  // Integer, saturated at the int64 ends
    double real = 0;        // Real
    std::string text;       // Text: the string; Other: its JSON ("null", "true", "[1]")
};

struct CellText {
    bool object = false;  // the entry is a JSON object
    Field x, y;
};

// Lists are counted as the game's JSON facility counts them: an array's
// entries, an object's members (each an empty entry), else none.
struct PairText {
    bool listed = false;           // a JSON object with a "v" array
    std::vector<CellText> cells;   // the entries of "v"
};

struct LevelText {
    enum class Shape : uint8_t { NotJson, NotObject, Object };
    Shape shape = Shape::NotJson;
    Field size;                    // "r"
    bool listed = false;           // "l" is an array
    std::vector<PairText> pairs;   // the entries of "l"
};

// The one parser of level lines; never fails, the checks judge what it read.
LevelText readLevel(const std::string& line);

// What the game needs to play a level: a JSON object; "r" 1..kMaxSize, a JSON
// integer or a decimal integer as text (a real such as 2.0 is not one); at most
// kMaxPairs pairs; at least two cells in each "v", all on the board; both ends'
// "x" and "y" decimal text or empty, for the board to place the dots; and dots
// that can be linked (puzzleFault). Returns the level as the game reads it, or
// nothing and the first fault in the words of the game's load log in `fault`.
std::optional<Level> playableLevel(const LevelText& text, std::string* fault = nullptr);

// The first reason no linking can win a puzzle whatever its paths: a board
// side outside 1..kMaxSize, no pairs or more than kMaxPairs, a dot off the
// board, both dots of a pair on one cell, a cell holding dots of two pairs.
// Empty when there is none. In the words of the game's load log.
std::string puzzleFault(const Puzzle& puzzle);

// The level in the format levels are shipped in: "r", "x" and "y" JSON
// integers or strings of decimal digits ("x"/"y" may be left out). Returns
// nothing and sets `error` when the line is not in it; structural faults of the
// paths are left to `validate`.
std::optional<Level> parseLevel(const LevelText& text, std::string* error = nullptr);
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

// Faults of a parsed level that make it unusable as shipped content: besides
// what the game needs, contiguous paths that cover every cell once, no 2x2
// block of one path and no pair's dots side by side. Each entry is one
// human-readable line. Uniqueness is not checked here (Check.h).
std::vector<std::string> validate(const Level& level);

// The rules for shipped levels beyond validity.
bool hasSquareBlock(const Path& path);       // a 2x2 block of cells of this path
bool endpointsAdjacent(const Path& path);

}  // namespace brellows::levels
