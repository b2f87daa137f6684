#pragma once
// A level as a short URL-safe code, for sharing by address.
//
// The code is a version character followed by base64url (no padding) of a
// bit stream, most significant bit first:
//
//   version '1'
//   5 bits   board side (1..kMaxSize)
//   5 bits   pair count (1..kMaxPairs)
//   1 bit    1 when the paths are carried
//   per pair, with b = bits of size*size - 1 (at least 1):
//     no paths:  b bits first dot's cell, b bits second dot's cell
//     paths:     b bits first cell, b bits steps (1..size*size-1), then
//                2 bits per step (0 right, 1 up, 2 left, 3 down)
//   zero bits up to the byte's end
//
// A cell is x + y * size, row 0 the bottom row. The longest code, a full
// 22x22 board with 22 pairs and its paths, has 224 characters; a 15x15 with
// 22 pairs has 131 with its paths and 63 without.
#include "levels/Level.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brellows::levels {

inline constexpr char kLinkVersion = '1';
// Longest text decodeLink reads; every code encodeLink writes is shorter.
inline constexpr size_t kMaxLinkChars = 400;
// The search for a code without paths ends at this many solver nodes or
// after this time, whichever comes first, and the code is refused.
inline constexpr uint64_t kLinkSolveNodes = uint64_t(1) << 19;
inline constexpr std::chrono::milliseconds kLinkSolveTime{1000};

// The code of a level. With `paths`, its paths go along (they must each be a
// chain of neighbours on the board); without, only the dots.
std::string encodeLink(const Level& level, bool paths = true);

// Finds the paths of a code that carries only its dots: one per pair, dot to
// dot, or nothing and the reason in `fault`.
using LinkSolver = std::optional<std::vector<Path>> (*)(const Puzzle& puzzle, std::string* fault);

// The solver's full solution, within kLinkSolveNodes and kLinkSolveTime.
std::optional<std::vector<Path>> solveLink(const Puzzle& puzzle, std::string* fault);

// The level of a code, or nothing and the reason in `fault`. Carried paths
// must be chains of neighbours that share no cell; without them `solver`
// finds them for the game's hints (a null solver refuses such a code: the
// browser's page leaves the search to its level worker, linkWithPaths). The
// level returned is one the game can play (playableLevel).
std::optional<Level> decodeLink(std::string_view code, std::string* fault = nullptr, LinkSolver solver = solveLink);

// The code of the same level with its paths, found by solveLink when `code`
// has none; nothing and decodeLink's reason in `fault` when it is refused.
std::optional<std::string> linkWithPaths(std::string_view code, std::string* fault);

// The code in a text that is a code or a whole address: the value of the
// first "level" query field when there is a '?', else the text itself with
// surrounding spaces trimmed.
std::string_view linkCode(std::string_view text);

// The address of a level: `base` without its query or fragment, then
// "?level=" and the code.
std::string linkAddress(std::string_view base, const Level& level);

}  // namespace brellows::levels
