#include "board/PathRules.h"

#include <stdexcept>
#include <string>

namespace PathRules {

namespace {

// Entry i of an array indexed by a colour id or a cell index from content.
template <class T>
T& at(std::vector<T>& v, int32_t i, const char* what) {
    if (i < 0 || size_t(i) >= v.size())
        throw std::out_of_range(std::string(what) + " " + std::to_string(i) + " outside the board's arrays (" +
                                std::to_string(v.size()) + ")");
    return v[size_t(i)];
}
template <class T>
const T& at(const std::vector<T>& v, int32_t i, const char* what) {
    return at(const_cast<std::vector<T>&>(v), i, what);
}

void emit(PathEffects& out, PathEffect::Kind k, int32_t cell = -1, int32_t color = 0, int32_t value = 0) {
    out.push_back({k, cell, color, value});
}

void haptic(PathEffects& out, int32_t kind) { emit(out, PathEffect::Haptic, -1, 0, kind); }

// The segment from the second-to-last cell of a path towards its last cell.
void showLastLink(const PathState& s, int32_t color, const std::vector<int32_t>& p, PathEffects& out) {
    int32_t a = p[p.size() - 2], b = p.back();
    int32_t diff = b - a;
    int32_t dir;
    if (diff == 1) dir = Right;
    else if (diff == -1) dir = Left;
    else if (diff == s.bsize) dir = Up;
    else if (diff == -s.bsize) dir = Down;
    else return;
    emit(out, PathEffect::ShowSegment, a, color, dir);
}

}  // namespace

bool locked(const PathState& s, int32_t color) { return color <= s.tipUsed; }

bool isNeighbourOfHead(const PathState& s, PathCell c) {
    int dx = c.tx - s.lasttx, dy = c.ty - s.lastty;
    return (dy == 0 && (dx == 1 || dx == -1)) || (dx == 0 && (dy == 1 || dy == -1));
}

// --- pointer hooks ------------------------------------------------------------

void press(PathState& s, PathCell c, PathEffects& out) {
    if (s.isWin || s.isHolding) return;
    // A cell of another board than the loaded level (arrays of another size).
    if (c.id < 0 || size_t(c.id) >= s.ColorData.size() || size_t(c.id) >= s.DotColorData.size()) return;
    int32_t d = s.DotColorData[size_t(c.id)];
    if (d != 0) {
        // A stroke starts afresh on a dot: its colour's old path goes.
        if (locked(s, d)) return;
        clearOldPath(s, d, out);
        s.pickColor = d;
        s.ColorData[size_t(c.id)] = d;
        at(s.paths, d, "colour").clear();
        addPath(s, d, c.id, out);
        emit(out, PathEffect::StrokeCell, c.id, d);
    } else {
        // A stroke continues from a path cell: the path is cut back to it.
        int32_t col = s.ColorData[size_t(c.id)];
        if (col == 0) return;
        if (locked(s, col)) return;
        s.pickColor = col;
        at(s.linkedLines, col, "colour") = 0;
        auto& p = at(s.paths, col, "colour");
        while (p.size() > 1 && p.back() != c.id) {
            int32_t v = p.back();
            emit(out, PathEffect::ClearCell, v);
            at(s.ColorData, v, "cell") = 0;
            removePath(s, col, int32_t(p.size()) - 1, v, out);
        }
    }
    s.isHolding = true;
    s.lasttx = c.tx;
    s.lastty = c.ty;
    emit(out, PathEffect::Held, c.id);
    checkWin(s, out);
}

void hover(PathState& s, PathCell c, PathEffects& out) {
    if (s.isWin || !s.isHolding) return;
    bool onBoard = c.id >= 0 && size_t(c.id) < s.ColorData.size() && size_t(c.id) < s.DotColorData.size();
    int32_t pick = s.pickColor;
    if (onBoard && pick > 0 && size_t(pick) < s.paths.size()) {
        int32_t d = s.DotColorData[size_t(c.id)];
        int32_t col = s.ColorData[size_t(c.id)];
        const auto& own = s.paths[size_t(pick)];
        bool otherDot = d == pick && !own.empty() && own.front() != c.id;
        if ((d == 0 && col == 0) || otherDot) {
            if (isNeighbourOfHead(s, c)) addColor(s, c, out);
        } else if (col != 0 && isNeighbourOfHead(s, c)) {
            auto& p = at(s.paths, col, "colour");
            if (col == pick) {
                // Step back along the own path to this cell.
                while (!p.empty() && p.back() != c.id) {
                    int32_t v = p.back();
                    removePath(s, col, int32_t(p.size()) - 1, v, out);
                    at(s.ColorData, v, "cell") = 0;
                    s.lasttx = c.tx;
                    s.lastty = c.ty;
                }
            } else {
                if (locked(s, col)) return;
                emit(out, PathEffect::UnlinkSound);
                if (d == 0) {
                    // Cut the other path from its far end down to this cell;
                    // the stroke takes the cell on a later frame.
                    while (!p.empty()) {
                        int32_t v = p.back();
                        removePath(s, col, int32_t(p.size()) - 1, v, out);
                        at(s.ColorData, v, "cell") = 0;
                        if (v == c.id) break;
                    }
                }
            }
        }
    }
    checkWin(s, out);
}

void release(PathState& s) {
    if (!s.isWin) s.isHolding = false;
}

// --- steps ----------------------------------------------------------------------

void clearOldPath(PathState& s, int32_t color, PathEffects& out) {
    auto& p = at(s.paths, color, "colour");
    while (!p.empty()) {
        int32_t v = p.back();
        at(s.ColorData, v, "cell") = 0;
        removePath(s, color, int32_t(p.size()) - 1, v, out);
        at(s.linkedLines, color, "colour") = 0;
    }
}

void addColor(PathState& s, PathCell c, PathEffects& out) {
    int32_t d = at(s.DotColorData, c.id, "cell");
    int32_t pick = s.pickColor;
    addPath(s, pick, c.id, out);
    at(s.ColorData, c.id, "cell") = pick;
    emit(out, PathEffect::StrokeCell, c.id, pick);
    if (d != 0 && at(s.paths, d, "colour").size() >= 2) {
        at(s.linkedLines, d, "colour") = 1;
        s.pickColor = 0;
        haptic(out, kHapticSelection);
        emit(out, PathEffect::LinkSound);
        for (int32_t v : s.paths[size_t(d)])
            if (at(s.DotColorData, v, "cell") != 0) emit(out, PathEffect::PairLinked, v, d);
    }
    s.lasttx = c.tx;
    s.lastty = c.ty;
}

void addPath(PathState& s, int32_t color, int32_t cell, PathEffects& out) {
    auto& p = at(s.paths, color, "colour");
    emit(out, PathEffect::AddSound, cell);
    haptic(out, kHapticLight);
    p.push_back(cell);
    // Every cell of the path, not only the new one.
    for (int32_t v : p) emit(out, PathEffect::Fill, v, color);
    if (p.size() >= 2) showLastLink(s, color, p, out);
}

void removePath(PathState& s, int32_t color, int32_t index, int32_t cell, PathEffects& out) {
    auto& p = at(s.paths, color, "colour");
    if (index < 0 || size_t(index) >= p.size())
        throw std::out_of_range("no entry " + std::to_string(index) + " in the path");
    emit(out, PathEffect::HideSegments, p[size_t(index)]);
    p.erase(p.begin() + index);
    haptic(out, kHapticWarning);
    emit(out, PathEffect::Unfill, cell);
    // The predecessor's segment pointed at the removed cell.
    if (index >= 1) emit(out, PathEffect::HideSegments, p[size_t(index) - 1]);
    at(s.linkedLines, color, "colour") = 0;
}

// --- win ----------------------------------------------------------------------

void checkWin(PathState& s, PathEffects& out) {
    int32_t linked = 0;
    for (int32_t v : s.linkedLines)
        if (v == 1) ++linked;
    if (linked < s.winLinkCount) return;
    s.isHolding = false;
    s.isWin = true;
    emit(out, PathEffect::Won);
}

// --- hints --------------------------------------------------------------------

void drawHints(PathState& s, const std::vector<std::vector<PathCell>>& solutions, int32_t upTo, PathEffects& out) {
    auto cellOf = [&](const PathCell& c) {
        if (c.tx < 0 || c.ty < 0 || c.tx >= s.bsize || c.ty >= s.bsize)
            throw std::out_of_range("hint cell (" + std::to_string(c.tx) + ", " + std::to_string(c.ty) +
                                    ") off the board");
        return c.tx + s.bsize * c.ty;
    };
    for (int32_t c = 1; c <= upTo; ++c) {
        if (size_t(c) > solutions.size()) throw std::out_of_range("no solution for colour " + std::to_string(c));
        const std::vector<PathCell>& v = solutions[size_t(c) - 1];
        auto& p = at(s.paths, c, "colour");
        p.clear();
        for (size_t j = 1; j < v.size(); ++j) {
            const PathCell& from = v[j - 1];
            const PathCell& to = v[j];
            const int32_t id = cellOf(to);
            const int32_t before = cellOf(from);
            p.push_back(id);
            at(s.ColorData, id, "cell") = c;
            int32_t dir = -1;
            if (to.tx == from.tx + 1 && to.ty == from.ty) dir = Right;
            else if (to.tx == from.tx - 1 && to.ty == from.ty) dir = Left;
            else if (to.tx == from.tx && to.ty == from.ty - 1) dir = Down;
            else if (to.tx == from.tx && to.ty == from.ty + 1) dir = Up;
            if (dir >= 0) emit(out, PathEffect::ShowSegment, before, c, dir);
            emit(out, PathEffect::Fill, id, c);
            at(s.linkedLines, c, "colour") = 1;
        }
    }
}

}  // namespace PathRules
