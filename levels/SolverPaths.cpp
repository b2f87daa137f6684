// The path-growing search: paths grow cell by cell from their dots, and a
// pair is linked when its two ends meet. It answers two questions the search
// for full solutions does not: whether the pairs can be linked with cells left
// empty (kRelaxed; the game accepts such a win), and how much of a board the
// two local rules fix (kLocal): a path end with one way on must take it, and a
// free cell with two ways in must be entered by both. Every rule used here
// holds in every linking it is asked about (a path end needs a way on; a
// free cell that must be covered needs two), so a dead end is a proof.
#include "levels/Frontier.h"
#include "levels/Solver.h"
#include "levels/SolverBoard.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>

namespace brellows::levels {

namespace {

using solver::Board;
using solver::kCells;
using solver::kColours;

constexpr uint8_t kWall = 255;   // colour of the border cells
constexpr uint8_t kNoDir = 255;  // `back` of a dot
constexpr int kJoin = -2;        // a way on that links the two ends
// winsWithEmptyCells: the first search's nodes, the frontier count's transitions.
constexpr uint64_t kQuickEmptyNodes = 4000;
constexpr uint64_t kEmptyFrontierWork = 400000;

// kRelaxed: the search for wins that leave cells empty; kLocal: the share of
// cells the local rules fix.
enum Mode { kRelaxed, kLocal };

struct PathState {
    std::array<uint8_t, kCells> colour;      // 0 free, kWall, or colour 1..k
    std::array<uint8_t, kCells> back;        // direction to the previous cell of the path
    std::array<int16_t, 2 * kColours> head;  // the growing end of each path: 2 (c - 1) and 2 (c - 1) + 1
    std::array<uint8_t, kColours + 1> open;  // colour c not yet linked
    int openCount = 0;
    int free = 0;
};

// Grows paths from their dots.

class PathSearch : private Board {
public:
    PathSearch(const Puzzle& p, Mode mode) : Board(p.size), colours_(static_cast<int>(p.ends.size())), mode_(mode) {
        valid_ = size_ >= 1 && size_ <= kMaxSize && colours_ <= kColours;
        if (!valid_) return;
        PathState& s = root_;
        s.colour.fill(kWall);
        s.back.fill(kNoDir);
        s.open.fill(0);
        for (int i : interior_) s.colour[i] = 0;
        s.free = size_ * size_;
        for (int c = 1; c <= colours_; ++c) {
            auto [a, b] = p.ends[c - 1];
            for (Cell e : {a, b}) {
                if (e.x < 0 || e.y < 0 || e.x >= size_ || e.y >= size_ || s.colour[at(e.x, e.y)] != 0) {
                    valid_ = false;
                    return;
                }
                s.colour[at(e.x, e.y)] = static_cast<uint8_t>(c);
                --s.free;
            }
            s.head[2 * (c - 1)] = static_cast<int16_t>(at(a.x, a.y));
            s.head[2 * (c - 1) + 1] = static_cast<int16_t>(at(b.x, b.y));
            s.open[c] = 1;
        }
        s.openCount = colours_;
        freeAtStart_ = s.free;
        for (auto* v : {&region_, &queue_}) v->resize(kCells);
    }

    bool valid() const { return valid_; }

    uint64_t nodes = 0;
    uint64_t nodeLimit = 0;
    int maxSolutions = 2;
    bool aborted = false;
    std::vector<std::vector<Path>> found;

    void run() {
        if (!valid_) return;
        stack_.clear();
        stack_.push_back(root_);
        search(0);
    }

    // Local rules only, from the start; returns the share of free cells fixed.
    double localShare() {
        if (!valid_ || freeAtStart_ == 0) return 1.0;
        PathState s = root_;
        if (!propagate(s)) return 1.0;
        return double(freeAtStart_ - s.free) / freeAtStart_;
    }

private:
    int colours_;
    Mode mode_;
    bool valid_ = false;
    PathState root_{};
    int freeAtStart_ = 0;
    std::deque<PathState> stack_;  // one state per depth; grows without moving
    std::vector<int> region_, queue_;  // per cell: its free region; the cells to visit
    std::vector<int> regionSize_;

    // The colour of the path end at `cell`, 0 when no open end is there.
    int headColour(const PathState& s, int cell) const {
        uint8_t c = s.colour[cell];
        if (c == 0 || c == kWall || !s.open[c]) return 0;
        return (s.head[2 * (c - 1)] == cell || s.head[2 * (c - 1) + 1] == cell) ? c : 0;
    }

    // The two ends of colour c meet.
    static void link(PathState& s, int c) {
        s.open[c] = 0;
        --s.openCount;
    }

    // Path end `end` steps on to cell `to`.
    void extend(PathState& s, int end, int to) {
        int from = s.head[end];
        int c = end / 2 + 1;
        s.colour[to] = static_cast<uint8_t>(c);
        for (int d = 0; d < 4; ++d)
            if (to + step_[d] == from) s.back[to] = static_cast<uint8_t>(d);
        s.head[end] = static_cast<int16_t>(to);
        --s.free;
    }

    // Applies the forced moves until none is left; false on a contradiction.
    bool propagate(PathState& s) {
        for (;;) {
            bool changed = false;
            for (int c = 1; c <= colours_; ++c) {
                for (int j = 0; j < 2 && s.open[c]; ++j) {
                    int end = 2 * (c - 1) + j;
                    int h = s.head[end], other = s.head[end ^ 1];
                    int options = 0, last = -1;
                    for (int d : step_) {
                        int t = h + d;
                        if (s.colour[t] == 0) {
                            ++options;
                            last = t;
                        } else if (t == other) {
                            ++options;
                            last = kJoin;
                        }
                    }
                    if (options == 0) return false;
                    if (options == 1) {
                        if (last == kJoin)
                            link(s, c);
                        else
                            extend(s, end, last);
                        changed = true;
                    }
                }
            }
            if (mode_ != kRelaxed) {
                for (int e : interior_) {
                    if (s.colour[e] != 0) continue;
                    int ways = 0, heads = 0, headCell = -1, headCol = 0;
                    bool clash = false;
                    for (int d : step_) {
                        int t = e + d;
                        uint8_t v = s.colour[t];
                        if (v == 0) {
                            ++ways;
                        } else if (v != kWall) {
                            int colour = headColour(s, t);
                            if (!colour) continue;
                            ++ways;
                            if (heads == 0) {
                                headCell = t;
                                headCol = colour;
                            } else if (colour != headCol) {
                                clash = true;
                            }
                            ++heads;
                        }
                    }
                    if (ways < 2) return false;
                    if (ways == 2 && heads > 0) {
                        if (clash) return false;
                        int end = 2 * (headCol - 1) + (s.head[2 * (headCol - 1)] == headCell ? 0 : 1);
                        extend(s, end, e);
                        changed = true;
                    }
                }
            }
            if (!changed) return true;
        }
    }

    // Labels the free regions and counts their cells.
    void labelRegions(const PathState& s) {
        for (int e : interior_) region_[e] = -1;
        int regions = 0;
        regionSize_.clear();
        for (int e : interior_) {
            if (s.colour[e] != 0 || region_[e] >= 0) continue;
            int read = 0, write = 0;
            queue_[write++] = e;
            region_[e] = regions;
            while (read < write) {
                int u = queue_[read++];
                for (int d : step_) {
                    int t = u + d;
                    if (s.colour[t] == 0 && region_[t] < 0) {
                        region_[t] = regions;
                        queue_[write++] = t;
                    }
                }
            }
            regionSize_.push_back(write);
            ++regions;
        }
    }

    // The free regions an end touches (up to four).
    void touching(const PathState& s, int h, std::array<int, 4>& out, int& count) const {
        count = 0;
        for (int d : step_) {
            int t = h + d;
            if (s.colour[t] != 0) continue;
            int r = region_[t];
            if (std::find(out.begin(), out.begin() + count, r) == out.begin() + count) out[count++] = r;
        }
    }

    // Every open colour needs its two ends next to each other or on one free
    // region; false when one is cut off.
    bool regionsOk(const PathState& s) {
        labelRegions(s);
        for (int c = 1; c <= colours_; ++c) {
            if (!s.open[c]) continue;
            int h1 = s.head[2 * (c - 1)], h2 = s.head[2 * (c - 1) + 1];
            bool linked = false;
            for (int d : step_) linked = linked || h1 + d == h2;
            std::array<int, 4> r1{}, r2{};
            int n1 = 0, n2 = 0;
            touching(s, h1, r1, n1);
            touching(s, h2, r2, n2);
            for (int i = 0; i < n1 && !linked; ++i)
                linked = std::find(r2.begin(), r2.begin() + n2, r1[i]) != r2.begin() + n2;
            if (!linked) return false;
        }
        return true;
    }

    // Each pair's path, dot to dot: the cells behind its two ends, joined.
    std::vector<Path> paths(const PathState& s) const {
        std::vector<Path> out;
        for (int c = 1; c <= colours_; ++c) {
            auto walk = [&](int cell) {
                Path p;
                for (;;) {
                    p.push_back(cellOf(cell));
                    uint8_t b = s.back[cell];
                    if (b == kNoDir) break;
                    cell += step_[b];
                }
                std::reverse(p.begin(), p.end());
                return p;
            };
            Path a = walk(s.head[2 * (c - 1)]);
            Path b = walk(s.head[2 * (c - 1) + 1]);
            a.insert(a.end(), b.rbegin(), b.rend());
            out.push_back(std::move(a));
        }
        return out;
    }

    bool done() const { return aborted || static_cast<int>(found.size()) >= maxSolutions; }

    // One node: forced moves, then a linking with an empty cell is a win, and
    // otherwise the end with the fewest ways on branches.
    void search(int depth) {
        ++nodes;
        if (nodeLimit && nodes > nodeLimit) {
            aborted = true;
            return;
        }
        if (stack_.size() < static_cast<size_t>(depth + 2)) stack_.emplace_back();
        PathState& s = stack_[depth];
        if (!propagate(s)) return;
        if (s.openCount == 0) {
            if (s.free > 0) found.push_back(paths(s));
            return;
        }
        if (s.free == 0) return;  // only full solutions remain
        if (!regionsOk(s)) return;

        // Branch on the path end with the fewest ways on, in the smallest region:
        // a small region that cannot be filled is found out before the search
        // spreads over the rest of the board.
        int bestEnd = -1, bestCount = 5, bestKey = 1 << 30;
        std::array<int, 4> bestWays{};
        for (int c = 1; c <= colours_; ++c) {
            if (!s.open[c]) continue;
            for (int j = 0; j < 2; ++j) {
                int end = 2 * (c - 1) + j;
                int h = s.head[end], other = s.head[end ^ 1];
                std::array<int, 4> ways{};
                int count = 0, region = 1 << 20;
                for (int d : step_) {
                    int t = h + d;
                    if (s.colour[t] == 0) {
                        ways[count++] = t;
                        region = std::min(region, regionSize_[region_[t]]);
                    } else if (t == other) {
                        ways[count++] = kJoin;
                    }
                }
                int key = count * 4096 + region;
                if (key < bestKey) {
                    bestKey = key;
                    bestCount = count;
                    bestEnd = end;
                    bestWays = ways;
                }
            }
        }
        order(s, bestEnd, bestWays, bestCount);
        for (int i = 0; i < bestCount && !done(); ++i) {
            PathState& child = stack_[depth + 1];
            child = stack_[depth];
            if (bestWays[i] == kJoin)
                link(child, bestEnd / 2 + 1);
            else
                extend(child, bestEnd, bestWays[i]);
            search(depth + 1);
        }
    }

    // Heads for the other end: a short link leaves cells empty soonest.
    void order(const PathState& s, int end, std::array<int, 4>& ways, int count) const {
        Cell o = cellOf(s.head[end ^ 1]);
        std::array<int, 4> key{};
        for (int i = 0; i < count; ++i) {
            Cell c = cellOf(ways[i]);
            key[i] = ways[i] == kJoin ? -1 : std::abs(c.x - o.x) + std::abs(c.y - o.y);
        }
        for (int i = 1; i < count; ++i)
            for (int j = i; j > 0 && key[j] < key[j - 1]; --j) {
                std::swap(key[j], key[j - 1]);
                std::swap(ways[j], ways[j - 1]);
            }
    }
};

}  // namespace

EmptyWin winsWithEmptyCells(const Puzzle& puzzle, const std::vector<Path>* full, uint64_t nodeLimit) {
    if (full) {
        // A path that touches itself can cut the corner and leave cells empty.
        for (const Path& p : *full)
            for (size_t i = 0; i < p.size(); ++i)
                for (size_t j = i + 2; j < p.size(); ++j)
                    if (adjacent(p[i], p[j])) return EmptyWin::Yes;
    }
    // Open boards show a win soon; a short search first, then the frontier
    // count, which proves "no" where the search would wander, within a bound
    // of work; past it the search goes on to its node limit.
    {
        PathSearch quick(puzzle, kRelaxed);
        if (!quick.valid()) return EmptyWin::No;
        quick.maxSolutions = 1;
        quick.nodeLimit = nodeLimit ? std::min(nodeLimit, kQuickEmptyNodes) : kQuickEmptyNodes;
        quick.run();
        if (!quick.found.empty()) return EmptyWin::Yes;
        if (!quick.aborted) return EmptyWin::No;
    }
    FrontierCount frontier(puzzle, FrontierCount::Mode::Empty);
    frontier.step(kEmptyFrontierWork);
    if (frontier.finished() && !frontier.overflow()) return frontier.count() ? EmptyWin::Yes : EmptyWin::No;
    PathSearch search(puzzle, kRelaxed);
    search.maxSolutions = 1;
    search.nodeLimit = nodeLimit;
    search.run();
    if (!search.found.empty()) return EmptyWin::Yes;
    return search.aborted ? EmptyWin::Unknown : EmptyWin::No;
}

double forcedShare(const Puzzle& puzzle) {
    PathSearch search(puzzle, kLocal);
    return search.localShare();
}

}  // namespace brellows::levels
