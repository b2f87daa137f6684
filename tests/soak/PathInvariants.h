#pragma once
// What must hold of the path fields after any pointer step, retry or hint:
// - every path is on the board, holds no cell twice and no cell of another
//   path, and enters no dot of another colour;
// - ColorData is exactly the paths (cell v holds c iff v is in paths[c]);
// - a colour drawn by hints is its stored solution without its first dot;
//   any other path starts on one of its dots and runs through neighbours;
// - linkedLines[c] is 1 exactly for hinted colours and for paths that run
//   from one dot of c to the other, 0 at both ends of the array;
// - a won board has every pair linked; a stroke in progress has its head at
//   its path's end.
// Returns the first fault, or an empty string.
#include "levels/Level.h"

#include <cstdint>
#include <string>
#include <vector>

struct PathView {
    const std::vector<std::vector<int32_t>>& paths;
    const std::vector<int32_t>& ColorData;
    const std::vector<int32_t>& DotColorData;
    const std::vector<int32_t>& linkedLines;
    int32_t pickColor, lasttx, lastty;
    bool isHolding, isWin;
    int32_t tipUsed;
    int32_t bsize;
};

inline std::string pathFault(const PathView& s, const brellows::levels::Level& level) {
    const int32_t n = s.bsize;
    const size_t cells = size_t(n) * size_t(n);
    const size_t pairs = level.paths.size();
    auto str = [](auto v) { return std::to_string(v); };
    if (n != level.size) return "board side " + str(n) + ", level side " + str(level.size);
    if (s.ColorData.size() != cells || s.DotColorData.size() != cells) return "cell arrays not bsize squared";
    if (s.paths.size() != pairs + 1 || s.linkedLines.size() != pairs + 2) return "colour arrays of the wrong size";
    auto cellId = [n](brellows::levels::Cell c) { return c.x + c.y * n; };
    auto neighbours = [n](int32_t a, int32_t b) {
        int ax = a % n, ay = a / n, bx = b % n, by = b / n;
        return (ax - bx) * (ax - bx) + (ay - by) * (ay - by) == 1;
    };
    std::vector<int32_t> owner(cells, 0);
    int32_t linked = 0;
    for (size_t c = 1; c <= pairs; ++c) {
        const auto& p = s.paths[c];
        const auto& solution = level.paths[c - 1];
        const int32_t dotA = cellId(solution.front()), dotB = cellId(solution.back());
        const std::string which = "colour " + str(c);
        for (size_t k = 0; k < p.size(); ++k) {
            int32_t v = p[k];
            if (v < 0 || size_t(v) >= cells) return which + ": cell " + str(v) + " off the board";
            if (owner[size_t(v)] != 0) return which + ": cell " + str(v) + " also in colour " + str(owner[size_t(v)]);
            owner[size_t(v)] = int32_t(c);
            int32_t d = s.DotColorData[size_t(v)];
            if (d != 0 && d != int32_t(c)) return which + ": enters the dot of colour " + str(d);
        }
        bool hinted = int32_t(c) <= s.tipUsed;
        bool shouldLink;
        if (hinted) {
            std::vector<int32_t> expect;
            for (size_t k = 1; k < solution.size(); ++k) expect.push_back(cellId(solution[k]));
            if (p != expect) return which + ": hinted, yet not its stored solution";
            shouldLink = true;
        } else {
            if (!p.empty() && p.front() != dotA && p.front() != dotB) return which + ": does not start on its dot";
            for (size_t k = 1; k < p.size(); ++k)
                if (!neighbours(p[k - 1], p[k])) return which + ": cells " + str(p[k - 1]) + ", " + str(p[k]) + " not neighbours";
            shouldLink = p.size() >= 2 && ((p.front() == dotA && p.back() == dotB) || (p.front() == dotB && p.back() == dotA));
        }
        if (s.linkedLines[c] != (shouldLink ? 1 : 0))
            return which + ": linkedLines " + str(s.linkedLines[c]) + ", path " + (shouldLink ? "linked" : "not linked");
        linked += shouldLink;
    }
    if (s.linkedLines.front() != 0 || s.linkedLines.back() != 0) return "linkedLines set outside the colours";
    for (size_t v = 0; v < cells; ++v)
        if (s.ColorData[v] != owner[v])
            return "ColorData[" + str(v) + "] is " + str(s.ColorData[v]) + ", the paths say " + str(owner[v]);
    if (s.isWin && size_t(linked) != pairs) return "won with " + str(linked) + " of " + str(pairs) + " pairs linked";
    if (s.isHolding && s.pickColor > 0) {
        if (size_t(s.pickColor) > pairs) return "stroke colour " + str(s.pickColor) + " outside the pairs";
        const auto& own = s.paths[size_t(s.pickColor)];
        if (own.empty()) return "a stroke of colour " + str(s.pickColor) + " without a path";
        if (own.back() != s.lasttx + s.lastty * n) return "the stroke's head is not its path's end";
    }
    return {};
}
