#include "board/PathRules.h"

#include <algorithm>
#include <cmath>
#include <functional>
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

// A segment that crosses a corner's column and row lines both within this
// many cells of it counts as crossing at the corner.
constexpr double kNearCorner = 0.1;

bool cellFree(const PathState& s, int32_t v) {
    return v >= 0 && size_t(v) < s.ColorData.size() && s.ColorData[size_t(v)] == 0;
}

// A cut path comes back when its colour still has what the cut left, the
// stroke holds none of the cells the cut freed and the pointer is on none.
bool canRestore(const PathState& s, const PathCut& cut, int32_t over) {
    if (cut.color <= 0 || size_t(cut.color) >= s.paths.size() || locked(s, cut.color)) return false;
    if (size_t(cut.color) >= s.linkedLines.size() || cut.kept < 1 || cut.kept >= cut.cells.size()) return false;
    const auto& p = s.paths[size_t(cut.color)];
    if (p.size() != cut.kept || !std::equal(p.begin(), p.end(), cut.cells.begin())) return false;
    for (size_t j = cut.kept; j < cut.cells.size(); ++j)
        if (cut.cells[j] == over || !cellFree(s, cut.cells[j])) return false;
    return true;
}

void restore(PathState& s, const PathCut& cut, PathEffects& out) {
    auto& p = s.paths[size_t(cut.color)];
    for (size_t j = cut.kept; j < cut.cells.size(); ++j) {
        int32_t v = cut.cells[j];
        p.push_back(v);
        s.ColorData[size_t(v)] = cut.color;
        emit(out, PathEffect::Fill, v, cut.color);
        showLastLink(s, cut.color, p, out);
    }
    if (!cut.linked) return;
    s.linkedLines[size_t(cut.color)] = 1;
    haptic(out, kHapticSelection);
    emit(out, PathEffect::LinkSound);
    for (int32_t v : p)
        if (at(s.DotColorData, v, "cell") != 0) emit(out, PathEffect::PairLinked, v, cut.color);
}

// Latest first: a colour cut twice comes back a cut at a time.
void restoreCuts(PathState& s, int32_t over, PathEffects& out) {
    if (!s.isHolding || s.isWin) return;
    for (size_t k = s.cuts.size(); k-- > 0;) {
        if (!canRestore(s, s.cuts[k], over)) continue;
        restore(s, s.cuts[k], out);
        s.cuts.erase(s.cuts.begin() + long(k));
    }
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
    s.cuts.clear();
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
                    s.cuts.push_back({col, p, 0, at(s.linkedLines, col, "colour") == 1});
                    while (!p.empty()) {
                        int32_t v = p.back();
                        removePath(s, col, int32_t(p.size()) - 1, v, out);
                        at(s.ColorData, v, "cell") = 0;
                        if (v == c.id) break;
                    }
                    s.cuts.back().kept = p.size();
                }
            }
        }
    }
    restoreCuts(s, onBoard ? c.id : -1, out);
    checkWin(s, out);
}

void release(PathState& s) {
    if (!s.isWin) s.isHolding = false;
    s.cuts.clear();
}

void sample(PathState& s, BoardPoint from, BoardPoint to, PathEffects& out) {
    const int32_t n = s.bsize;
    auto onBoard = [n](double x, double y) { return x >= 0 && y >= 0 && x < n && y < n; };
    if (!std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(to.x) || !std::isfinite(to.y)) return;
    double fx = std::floor(from.x), fy = std::floor(from.y), tx = std::floor(to.x), ty = std::floor(to.y);
    if (std::fabs(tx - fx) + std::fabs(ty - fy) <= 1) {
        if (onBoard(to.x, to.y)) hover(s, {int32_t(tx), int32_t(ty), int32_t(tx) + int32_t(ty) * n}, out);
        return;
    }
    // At a corner the walk keeps out of a cell the stroke could not enter or
    // would cut when the other side cell is open.
    auto closed = [&s](PathCell c) {
        int32_t d = s.DotColorData[size_t(c.id)], col = s.ColorData[size_t(c.id)];
        return (d != 0 && d != s.pickColor) || (col != 0 && col != s.pickColor);
    };
    const std::vector<PathCell> cells = segmentCells(from, to, n, closed);
    for (const PathCell& c : cells) {
        int32_t before = size_t(c.id) < s.ColorData.size() ? s.ColorData[size_t(c.id)] : 0;
        int32_t pick = s.pickColor;
        hover(s, c, out);
        bool start = double(c.tx) == fx && double(c.ty) == fy;
        if (!start && before != 0 && before != pick && cellFree(s, c.id)) hover(s, c, out);
    }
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

// --- the cells of a pointer's segment ---------------------------------------------

std::vector<PathCell> segmentCells(BoardPoint a, BoardPoint b, int32_t bsize,
                                   const std::function<bool(PathCell)>& closed) {
    std::vector<PathCell> out;
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y) || bsize <= 0)
        return out;
    const double dx = b.x - a.x, dy = b.y - a.y;
    // Only the part within a cell of the board is walked.
    double t0 = 0, t1 = 1;
    const double lo = -1, hi = double(bsize) + 1;
    for (auto [p, d] : {std::pair{a.x, dx}, std::pair{a.y, dy}}) {
        if (d == 0) {
            if (p < lo || p > hi) return out;
            continue;
        }
        double u = (lo - p) / d, v = (hi - p) / d;
        if (u > v) std::swap(u, v);
        t0 = std::max(t0, u);
        t1 = std::min(t1, v);
    }
    if (t0 > t1) return out;
    auto cellAt = [](double t, double from, double to) {
        return int64_t(std::floor(t == 0 ? from : t == 1 ? to : from + (to - from) * t));
    };
    int64_t x = cellAt(t0, a.x, b.x), y = cellAt(t0, a.y, b.y);
    const int64_t ex = cellAt(t1, a.x, b.x), ey = cellAt(t1, a.y, b.y);
    const int64_t sx = ex > x ? 1 : ex < x ? -1 : 0, sy = ey > y ? 1 : ey < y ? -1 : 0;
    // How far along the segment a boundary is, as a fraction over |d| (kept
    // apart so two crossings compare exactly by cross-multiplying).
    auto ahead = [](int64_t cell, int64_t step, double p) { return std::fabs(double(step > 0 ? cell + 1 : cell) - p); };
    auto nearness = [&](int64_t cx, int64_t cy) {
        // Squared distance from the centre of cell (cx, cy) to the segment.
        double px = double(cx) + 0.5 - a.x, py = double(cy) + 0.5 - a.y;
        double len = dx * dx + dy * dy;
        double t = len > 0 ? std::clamp((px * dx + py * dy) / len, 0.0, 1.0) : 0;
        double qx = px - t * dx, qy = py - t * dy;
        return qx * qx + qy * qy;
    };
    // How far a point is from the middle line of its cell's column, and of its row.
    auto offMiddle = [](double p) { return std::fabs(p - std::floor(p) - 0.5); };
    // A finger on the middle line of a row is moving along that row: near a
    // corner, x first when a lies on its row's middle and b on its column's.
    const double alongRowFirst = offMiddle(a.y) + offMiddle(b.x), alongColumnFirst = offMiddle(a.x) + offMiddle(b.y);
    auto put = [&] {
        if (x >= 0 && y >= 0 && x < bsize && y < bsize)
            out.push_back({int32_t(x), int32_t(y), int32_t(x) + int32_t(y) * bsize});
    };
    put();
    while (x != ex || y != ey) {
        bool stepX;
        if (x == ex) stepX = false;
        else if (y == ey) stepX = true;
        else {
            double tx = ahead(x, sx, a.x) * std::fabs(dy), ty = ahead(y, sy, a.y) * std::fabs(dx);
            // Where it crosses the column line and the row line, from their corner.
            double cx = double(sx > 0 ? x + 1 : x), cy = double(sy > 0 ? y + 1 : y);
            double offColumn = std::fabs(a.y + dy * (cx - a.x) / dx - cy);
            double offRow = std::fabs(a.x + dx * (cy - a.y) / dy - cx);
            bool nearCorner = std::max(offColumn, offRow) < kNearCorner;
            auto isClosed = [&](int64_t cx2, int64_t cy2) {
                bool on = cx2 >= 0 && cy2 >= 0 && cx2 < bsize && cy2 < bsize;
                return closed && on && closed({int32_t(cx2), int32_t(cy2), int32_t(cx2) + int32_t(cy2) * bsize});
            };
            int closedX = nearCorner ? isClosed(x + sx, y) : 0, closedY = nearCorner ? isClosed(x, y + sy) : 0;
            if (closedX != closedY) stepX = closedY;
            else if (nearCorner && alongRowFirst != alongColumnFirst) stepX = alongRowFirst < alongColumnFirst;
            else if (tx != ty) stepX = tx < ty;
            else {
                double nx = nearness(x + sx, y), ny = nearness(x, y + sy);
                stepX = nx != ny ? nx < ny : std::fabs(dx) >= std::fabs(dy);
            }
        }
        if (stepX) x += sx;
        else y += sy;
        put();
    }
    return out;
}

}  // namespace PathRules
