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

#ifdef BRELLOWS_HAVE_SAT
#include <cadical.hpp>
#endif

namespace brellows::levels {

namespace {

using solver::Board;
using solver::kCells;
using solver::kColours;

constexpr uint8_t kWall = 255;   // colour of the border cells
constexpr uint8_t kNoDir = 255;  // `back` of a dot
constexpr int kJoin = -2;        // a way on that links the two ends
// winsWithEmptyCells: the first search's nodes (open boards show a win at
// once), the frontier count's transitions where there is no SAT back end.
constexpr uint64_t kQuickEmptyNodes = 500;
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

#ifdef BRELLOWS_HAVE_SAT

// The SAT back end for wins with empty cells. Clauses over link variables (one
// per pair of neighbouring cells), a used variable per free cell and colour
// variables (one per cell and pair): a dot has its colour alone and one link,
// a used cell a colour and two links, an unused cell none; linked cells share
// their colours; some free cell is unused. A model is a win with that cell
// empty once its loops are dropped: the cells linked to a dot all have the
// dot's colour alone, so they run to the one other dot of that colour, and a
// loop holds no dot. So no loop needs ruling out, and a model is an answer.
// Also: two neighbours of one colour are linked. Any win with empty cells can
// be made so (where a path touches itself, cut the corner and leave the cells
// cut off empty), so no answer is lost, and the clause prunes hard; the same
// holds for the clauses of a shortest win below.
class EmptySat {
public:
    static constexpr int kMostColours = 40;  // more: boards cut into many short pieces, left to the others

    explicit EmptySat(const Puzzle& p) : n_(p.size), k_(static_cast<int>(p.ends.size())) {
        if (n_ < 1 || n_ > kMaxSize || k_ < 1 || k_ > kMostColours) return;
        const int cells = n_ * n_;
        dot_.assign(size_t(cells), -1);
        for (int c = 0; c < k_; ++c)
            for (Cell e : {p.ends[size_t(c)].first, p.ends[size_t(c)].second}) {
                if (e.x < 0 || e.y < 0 || e.x >= n_ || e.y >= n_) return;
                int& d = dot_[size_t(e.x + e.y * n_)];
                if (d >= 0) return;
                d = c;
            }
        valid_ = true;
        int next = 1;
        right_.assign(size_t(cells), 0);
        up_.assign(size_t(cells), 0);
        used_.assign(size_t(cells), 0);
        for (int i = 0; i < cells; ++i) {
            if (i % n_ + 1 < n_) right_[size_t(i)] = next++;
            if (i / n_ + 1 < n_) up_[size_t(i)] = next++;
            if (dot_[size_t(i)] < 0) used_[size_t(i)] = next++;
        }
        firstColour_ = next;
        sat_.set("quiet", 1);
        sat_.set("lucky", 0);  // its guesses rarely hit here and cost more than the proofs
        sat_.reserve(firstColour_ + cells * k_ - 1);
        encode();
    }

    bool valid() const { return valid_; }

    // 10: a win with an empty cell, 20: none, 0: the conflict limit came first.
    int run(uint64_t conflictLimit) {
        if (conflictLimit) sat_.limit("conflicts", static_cast<int>(std::min<uint64_t>(conflictLimit, INT32_MAX)));
        return sat_.solve();
    }

private:
    int colour(int cell, int c) const { return firstColour_ + cell * k_ + c; }

    void clause(std::initializer_list<int> lits) {
        for (int l : lits) sat_.add(l);
        sat_.add(0);
    }

    void encode() {
        const int cells = n_ * n_;
        bool anyFree = false;
        for (int i = 0; i < cells; ++i) {
            const int x = i % n_, y = i / n_;
            std::vector<int> ls;
            if (x + 1 < n_) ls.push_back(right_[size_t(i)]);
            if (x > 0) ls.push_back(right_[size_t(i - 1)]);
            if (y + 1 < n_) ls.push_back(up_[size_t(i)]);
            if (y > 0) ls.push_back(up_[size_t(i - n_)]);
            const int m = static_cast<int>(ls.size());
            if (dot_[size_t(i)] >= 0) {
                for (int c = 0; c < k_; ++c) clause({c == dot_[size_t(i)] ? colour(i, c) : -colour(i, c)});
                for (int l : ls) sat_.add(l);
                sat_.add(0);
                for (int a = 0; a < m; ++a)
                    for (int b = a + 1; b < m; ++b) clause({-ls[size_t(a)], -ls[size_t(b)]});
                continue;
            }
            anyFree = true;
            const int u = used_[size_t(i)];
            sat_.add(-u);
            for (int c = 0; c < k_; ++c) sat_.add(colour(i, c));
            sat_.add(0);
            for (int c = 0; c < k_; ++c) clause({-colour(i, c), u});
            for (int l : ls) clause({-l, u});
            for (int a = 0; a < m; ++a)
                for (int b = a + 1; b < m; ++b)
                    for (int c = b + 1; c < m; ++c) clause({-ls[size_t(a)], -ls[size_t(b)], -ls[size_t(c)]});
            for (int skip = 0; skip < m; ++skip) {
                sat_.add(-u);
                for (int a = 0; a < m; ++a)
                    if (a != skip) sat_.add(ls[size_t(a)]);
                sat_.add(0);
            }
        }
        for (int i = 0; i < cells; ++i) {
            const int x = i % n_, y = i / n_;
            for (int d = 0; d < 2; ++d) {
                if (d == 0 ? x + 1 >= n_ : y + 1 >= n_) continue;
                const int j = d == 0 ? i + 1 : i + n_, v = d == 0 ? right_[size_t(i)] : up_[size_t(i)];
                for (int c = 0; c < k_; ++c) {
                    clause({-v, -colour(i, c), colour(j, c)});
                    clause({-v, colour(i, c), -colour(j, c)});
                    clause({v, -colour(i, c), -colour(j, c)});
                }
            }
        }
        // In a win with the fewest covered cells, an empty cell between two
        // cells of one path would be a shorter way between them: two such
        // cells across it do not occur, and two round a corner have the
        // corner's other cell between them.
        for (int e = 0; e < cells; ++e) {
            if (dot_[size_t(e)] >= 0) continue;
            const int x = e % n_, y = e / n_, u = used_[size_t(e)];
            const int left = x > 0 ? e - 1 : -1, right = x + 1 < n_ ? e + 1 : -1;
            const int down = y > 0 ? e - n_ : -1, up = y + 1 < n_ ? e + n_ : -1;
            for (int c = 0; c < k_; ++c) {
                if (left >= 0 && right >= 0) clause({u, -colour(left, c), -colour(right, c)});
                if (down >= 0 && up >= 0) clause({u, -colour(down, c), -colour(up, c)});
                for (int a : {left, right})
                    for (int b : {down, up}) {
                        if (a < 0 || b < 0) continue;
                        const int corner = a + (b - e);
                        clause({u, -colour(a, c), -colour(b, c), colour(corner, c)});
                    }
            }
        }
        // Some free cell is left empty.
        for (int i = 0; i < cells; ++i)
            if (dot_[size_t(i)] < 0) sat_.add(-used_[size_t(i)]);
        sat_.add(0);
        if (!anyFree) clause({});
    }

    int n_, k_;
    bool valid_ = false;
    std::vector<int> dot_, right_, up_, used_;
    int firstColour_ = 0;
    CaDiCaL::Solver sat_;
};

#endif

}  // namespace

EmptyWin winsWithEmptyCells(const Puzzle& puzzle, const std::vector<Path>* full, uint64_t nodeLimit) {
    if (full) {
        // A path that touches itself can cut the corner and leave cells empty.
        for (const Path& p : *full)
            for (size_t i = 0; i < p.size(); ++i)
                for (size_t j = i + 2; j < p.size(); ++j)
                    if (adjacent(p[i], p[j])) return EmptyWin::Yes;
    }
    // Open boards show a win soon; a short search first, then SAT where the
    // build has it (it settles every shipped level), else the frontier count,
    // which proves "no" where the search would wander, within a bound of
    // work; past it the search goes on to its node limit.
    {
        PathSearch quick(puzzle, kRelaxed);
        if (!quick.valid()) return EmptyWin::No;
        quick.maxSolutions = 1;
        quick.nodeLimit = nodeLimit ? std::min(nodeLimit, kQuickEmptyNodes) : kQuickEmptyNodes;
        quick.run();
        if (!quick.found.empty()) return EmptyWin::Yes;
        if (!quick.aborted) return EmptyWin::No;
    }
    if (const EmptyWin sat = winsWithEmptyCellsSat(puzzle, nodeLimit); sat != EmptyWin::Unknown) return sat;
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

EmptyWin winsWithEmptyCellsSat(const Puzzle& puzzle, uint64_t conflictLimit) {
#ifdef BRELLOWS_HAVE_SAT
    EmptySat sat(puzzle);
    if (!sat.valid()) return EmptyWin::Unknown;
    const int r = sat.run(conflictLimit);
    return r == 10 ? EmptyWin::Yes : r == 20 ? EmptyWin::No : EmptyWin::Unknown;
#else
    (void)puzzle;
    (void)conflictLimit;
    return EmptyWin::Unknown;
#endif
}

double forcedShare(const Puzzle& puzzle) {
    PathSearch search(puzzle, kLocal);
    return search.localShare();
}

}  // namespace brellows::levels
