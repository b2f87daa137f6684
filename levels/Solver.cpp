#include "levels/Solver.h"

#include "levels/Random.h"

#include <algorithm>
#include <bit>
#include <array>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_set>

namespace brellows::levels {

const char* statusName(Status s) {
    switch (s) {
        case Status::None: return "none";
        case Status::Unique: return "unique";
        case Status::Several: return "several";
        case Status::Unknown: return "unknown";
    }
    return "unknown";
}

namespace {

constexpr int kW = kMaxSize + 2;  // board with a wall border
constexpr int kCells = kW * kW;
constexpr uint8_t kWall = 255;
constexpr uint8_t kNoDir = 255;
constexpr int kJoin = -2;
// The generator solves boards cut into many short pieces, so the search takes
// far more colours than a shipped level has.
constexpr int kColours = kMaxSize * kMaxSize / 2;

struct State {
    std::array<uint8_t, kCells> col;     // 0 free, kWall, or colour 1..k
    std::array<uint8_t, kCells> back;    // direction to the previous cell of the path
    std::array<int16_t, 2 * kColours> head;
    std::array<uint8_t, kColours + 1> open;  // colour c not yet linked
    int openCount = 0;
    int free = 0;
};

// Grows paths from their dots: the search for wins that leave cells empty
// (kRelaxed) and the share of cells the local rules fix (kLocal).
enum Mode { kRelaxed, kLocal };

class Search {
public:
    Search(const Puzzle& p, Mode mode) : n_(p.size), k_(static_cast<int>(p.ends.size())), mode_(mode) {
        W_ = n_ + 2;
        dir_ = {1, -1, W_, -W_};
        valid_ = n_ >= 1 && n_ <= kMaxSize && k_ <= kColours;
        if (!valid_) return;
        State& s = root_;
        s.col.fill(kWall);
        s.back.fill(kNoDir);
        s.open.fill(0);
        for (int y = 0; y < n_; ++y)
            for (int x = 0; x < n_; ++x) {
                s.col[at(x, y)] = 0;
                interior_.push_back(at(x, y));
            }
        s.free = n_ * n_;
        for (int c = 1; c <= k_; ++c) {
            auto [a, b] = p.ends[c - 1];
            for (Cell e : {a, b}) {
                if (e.x < 0 || e.y < 0 || e.x >= n_ || e.y >= n_ || s.col[at(e.x, e.y)] != 0) {
                    valid_ = false;
                    return;
                }
                s.col[at(e.x, e.y)] = static_cast<uint8_t>(c);
                --s.free;
            }
            s.head[2 * (c - 1)] = static_cast<int16_t>(at(a.x, a.y));
            s.head[2 * (c - 1) + 1] = static_cast<int16_t>(at(b.x, b.y));
            s.open[c] = 1;
        }
        s.openCount = k_;
        freeAtStart_ = s.free;
        for (auto* v : {&label_, &queue_}) v->resize(kCells);
    }

    bool valid() const { return valid_; }
    int at(int x, int y) const { return (x + 1) + (y + 1) * W_; }
    Cell cellOf(int i) const { return {i % W_ - 1, i / W_ - 1}; }

    uint64_t nodes = 0;
    uint64_t nodeLimit = 0;
    int maxSolutions = 2;
    bool aborted = false;
    double rootFilled = 0;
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
        State s = root_;
        if (!propagate(s)) return 1.0;
        return double(freeAtStart_ - s.free) / freeAtStart_;
    }

private:
    int n_, k_, W_;
    Mode mode_;
    bool valid_ = false;
    std::array<int, 4> dir_{};
    std::vector<int> interior_;
    State root_{};
    int freeAtStart_ = 0;
    std::deque<State> stack_;  // one state per depth; grows without moving
    std::vector<int> label_, queue_;
    std::vector<int> size_;

    int headColour(const State& s, int cell) const {
        uint8_t c = s.col[cell];
        if (c == 0 || c == kWall || !s.open[c]) return 0;
        return (s.head[2 * (c - 1)] == cell || s.head[2 * (c - 1) + 1] == cell) ? c : 0;
    }

    static void link(State& s, int c) {
        s.open[c] = 0;
        --s.openCount;
    }

    void extend(State& s, int end, int to) {
        int from = s.head[end];
        int c = end / 2 + 1;
        s.col[to] = static_cast<uint8_t>(c);
        for (int d = 0; d < 4; ++d)
            if (to + dir_[d] == from) s.back[to] = static_cast<uint8_t>(d);
        s.head[end] = static_cast<int16_t>(to);
        --s.free;
    }

    // Applies the forced moves until none is left; false on a contradiction.
    bool propagate(State& s) {
        for (;;) {
            bool changed = false;
            for (int c = 1; c <= k_; ++c) {
                for (int j = 0; j < 2 && s.open[c]; ++j) {
                    int end = 2 * (c - 1) + j;
                    int h = s.head[end], other = s.head[end ^ 1];
                    int options = 0, last = -1;
                    for (int d : dir_) {
                        int t = h + d;
                        if (s.col[t] == 0) {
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
                    if (s.col[e] != 0) continue;
                    int ways = 0, heads = 0, headCell = -1, headCol = 0;
                    bool clash = false;
                    for (int d : dir_) {
                        int t = e + d;
                        uint8_t v = s.col[t];
                        if (v == 0) {
                            ++ways;
                        } else if (v != kWall) {
                            int hc = headColour(s, t);
                            if (!hc) continue;
                            ++ways;
                            if (heads == 0) {
                                headCell = t;
                                headCol = hc;
                            } else if (hc != headCol) {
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

    // Labels the free regions; returns their count.
    int labelRegions(const State& s) {
        for (int e : interior_) label_[e] = -1;
        int regions = 0;
        size_.clear();
        for (int e : interior_) {
            if (s.col[e] != 0 || label_[e] >= 0) continue;
            int qh = 0, qt = 0;
            queue_[qt++] = e;
            label_[e] = regions;
            while (qh < qt) {
                int u = queue_[qh++];
                for (int d : dir_) {
                    int t = u + d;
                    if (s.col[t] == 0 && label_[t] < 0) {
                        label_[t] = regions;
                        queue_[qt++] = t;
                    }
                }
            }
            size_.push_back(qt);
            ++regions;
        }
        return regions;
    }

    // The free regions an end touches (up to four).
    void touching(const State& s, int h, std::array<int, 4>& out, int& count) const {
        count = 0;
        for (int d : dir_) {
            int t = h + d;
            if (s.col[t] != 0) continue;
            int r = label_[t];
            if (std::find(out.begin(), out.begin() + count, r) == out.begin() + count) out[count++] = r;
        }
    }

    // Every open colour needs its two ends next to each other or on one free
    // region; false when one is cut off.
    bool regionsOk(const State& s) {
        labelRegions(s);
        for (int c = 1; c <= k_; ++c) {
            if (!s.open[c]) continue;
            int h1 = s.head[2 * (c - 1)], h2 = s.head[2 * (c - 1) + 1];
            bool linked = false;
            for (int d : dir_) linked = linked || h1 + d == h2;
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

    std::vector<Path> paths(const State& s) const {
        std::vector<Path> out;
        for (int c = 1; c <= k_; ++c) {
            auto walk = [&](int cell) {
                Path p;
                for (;;) {
                    p.push_back(cellOf(cell));
                    uint8_t b = s.back[cell];
                    if (b == kNoDir) break;
                    cell += dir_[b];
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

    void search(int depth) {
        ++nodes;
        if (nodeLimit && nodes > nodeLimit) {
            aborted = true;
            return;
        }
        if (stack_.size() < static_cast<size_t>(depth + 2)) stack_.emplace_back();
        State& s = stack_[depth];
        if (!propagate(s)) return;
        if (depth == 0) rootFilled = freeAtStart_ ? double(freeAtStart_ - s.free) / freeAtStart_ : 1.0;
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
        std::array<int, 4> bestOpts{};
        for (int c = 1; c <= k_; ++c) {
            if (!s.open[c]) continue;
            for (int j = 0; j < 2; ++j) {
                int end = 2 * (c - 1) + j;
                int h = s.head[end], other = s.head[end ^ 1];
                std::array<int, 4> opts{};
                int count = 0, region = 1 << 20;
                for (int d : dir_) {
                    int t = h + d;
                    if (s.col[t] == 0) {
                        opts[count++] = t;
                        region = std::min(region, size_[label_[t]]);
                    } else if (t == other) {
                        opts[count++] = kJoin;
                    }
                }
                int key = count * 4096 + region;
                if (key < bestKey) {
                    bestKey = key;
                    bestCount = count;
                    bestEnd = end;
                    bestOpts = opts;
                }
            }
        }
        order(s, bestEnd, bestOpts, bestCount);
        for (int i = 0; i < bestCount && !done(); ++i) {
            State& child = stack_[depth + 1];
            child = stack_[depth];
            if (bestOpts[i] == kJoin)
                link(child, bestEnd / 2 + 1);
            else
                extend(child, bestEnd, bestOpts[i]);
            search(depth + 1);
        }
    }

    // Heads for the other end: a short link leaves cells empty soonest.
    void order(const State& s, int end, std::array<int, 4>& opts, int count) const {
        Cell o = cellOf(s.head[end ^ 1]);
        std::array<int, 4> key{};
        for (int i = 0; i < count; ++i) {
            Cell c = cellOf(opts[i]);
            key[i] = opts[i] == kJoin ? -1 : std::abs(c.x - o.x) + std::abs(c.y - o.y);
        }
        for (int i = 1; i < count; ++i)
            for (int j = i; j > 0 && key[j] < key[j - 1]; --j) {
                std::swap(key[j], key[j - 1]);
                std::swap(opts[j], opts[j - 1]);
            }
    }
};


// The search for full solutions works on the links between cells: every free
// cell takes exactly two links, every dot one. Deductions apply anywhere on the
// board, not only at path ends: a cell with as many open links left as it
// needs takes them all, a link that would close a loop or join two colours is
// ruled out, and the region rules (see regionsOk) bind colours to the free
// regions they can fill and rule out the links that lead elsewhere.
class LinkSearch {
public:
    explicit LinkSearch(const Puzzle& p) : n_(p.size), k_(static_cast<int>(p.ends.size())), puzzle_(p) {
        W_ = n_ + 2;
        dir_ = {1, -1, W_, -W_};
        linkStep_ = {0, -2, 1, 1 - 2 * W_};
        valid_ = n_ >= 1 && n_ <= kMaxSize && k_ <= kColours;
        if (!valid_) return;
        Node& s = root_;
        s.link.fill(kOff);
        s.need.fill(0);
        for (int y = 0; y < n_; ++y)
            for (int x = 0; x < n_; ++x) {
                int i = at(x, y);
                interior_.push_back(i);
                live_.push_back(i);
                shade_[i] = ((x + y) & 1) ? 1 : -1;
                s.need[i] = 2;
                ++s.open;
                s.colour[i] = 0;
                s.up[i] = static_cast<int16_t>(i);
                s.endA[i] = s.endB[i] = static_cast<int16_t>(i);
            }
        for (int i : interior_)
            for (int d = 0; d < 4; ++d)
                if (inside(i + dir_[d])) s.link[linkId(i, d)] = kUnknown;
        for (int c = 1; c <= k_; ++c) {
            auto [a, b] = p.ends[c - 1];
            for (Cell e : {a, b}) {
                if (e.x < 0 || e.y < 0 || e.x >= n_ || e.y >= n_ || s.need[at(e.x, e.y)] != 2) {
                    valid_ = false;
                    return;
                }
                int i = at(e.x, e.y);
                s.need[i] = 1;
                s.colour[i] = static_cast<uint8_t>(c);
                dotColour_[i] = static_cast<uint8_t>(c);
            }
            dots_.push_back({at(a.x, a.y), at(b.x, b.y)});
        }
        queue_.reserve(kCells * 8);
        bfs_.resize(kCells);
    }

    bool valid() const { return valid_; }
    uint64_t nodes = 0, nodeLimit = 0;
    int maxSolutions = 2;
    bool aborted = false, repairs = true;  // repairs: see SolveOptions::repair
    double rootFilled = 0;
    std::vector<std::vector<Path>> found;

    // Searches in rounds under a node budget that grows from round to round.
    // The rounds take turns between branching on the most hemmed-in path end
    // and sweeping the board in one of its eight scan orders; what a round
    // learnt (solutions, states without a completion) carries over, and the
    // last, unbudgeted round finishes the proof. Short rounds in many orders
    // find the solutions of open boards far sooner than one long run.
    void run() {
        if (!valid_) return;
        // The outer rim in scan coordinates, in order round the board: up the
        // last column, back along the last row, down the first column.
        rim_.clear();
        for (int y = 0; y < n_; ++y) rim_.push_back(y * n_ + n_ - 1);
        for (int x = n_ - 2; x >= 0; --x) rim_.push_back((n_ - 1) * n_ + x);
        for (int y = n_ - 2; y >= 1; --y) rim_.push_back(y * n_);
        uint64_t budget = kFirstBudget;
        for (int round = 0; !done(); ++round) {
            int way = round % kWays;
            scan_ = way == 0 ? nullptr : &scans_[way - 1];
            if (round > 0 && round < kWays) setUpScan(way - 1);  // most boards never get this far
            roundEnd_ = nodes + (round == 0 ? kFirstRound : budget);
            if ((nodeLimit && roundEnd_ >= nodeLimit) || round >= kWays * kRounds) roundEnd_ = 0;
            stopped_ = false;
            stack_.clear();
            stack_.push_back(root_);
            queue_.clear();
            for (int i : interior_) queue_.push_back(i);
            search(0, 0);
            if (!stopped_) break;
            // After the first round, and after every full turn of them with
            // as many nodes as the turn had.
            if (repairs && (round == 0 || way == kWays - 1) && (repair(round == 0 ? kRepairBudget : kWays * budget), done()))
                break;
            if (way == kWays - 1) budget += budget / 2;
        }
    }

private:
    static constexpr uint8_t kUnknown = 0, kOn = 1, kOff = 2;
    struct Node {
        std::array<uint8_t, 2 * kCells> link;  // right and up link of each cell
        std::array<uint8_t, kCells> need;      // links still to take
        // Per segment (valid at its root): colour, the two open ends.
        std::array<uint8_t, kCells> colour;
        std::array<int16_t, kCells> up, endA, endB;
        int open = 0;  // cells that still need a link
    };

    int n_, k_, W_;
    Puzzle puzzle_;
    bool valid_ = false;
    std::array<int, 4> dir_{}, linkStep_{};
    std::vector<int> interior_;
    std::vector<int> live_;  // cells whose links a search may still decide (fewer in a window search)
    std::vector<int> shade_ = std::vector<int>(kCells);  // +1 or -1 by chequer square
    std::vector<std::pair<int, int>> dots_;
    Node root_{};
    std::deque<Node> stack_;
    std::vector<int> queue_, bfs_;
    std::vector<uint8_t> dotColour_ = std::vector<uint8_t>(kCells);

    int at(int x, int y) const { return (x + 1) + (y + 1) * W_; }
    Cell cellOf(int i) const { return {i % W_ - 1, i / W_ - 1}; }
    bool inside(int i) const {
        Cell c = cellOf(i);
        return c.x >= 0 && c.y >= 0 && c.x < n_ && c.y < n_;
    }
    // Right, left, up, down: the right link of the cell, of the one to the
    // left, the up link of the cell, of the one below.
    int linkId(int i, int d) const { return 2 * i + linkStep_[d]; }
    static int find(Node& s, int i) {
        while (s.up[i] != i) {
            s.up[i] = s.up[s.up[i]];
            i = s.up[i];
        }
        return i;
    }

    // Turns a link on; false on a contradiction.
    bool turnOn(Node& s, int a, int d) {
        int b = a + dir_[d];
        int ra = find(s, a), rb = find(s, b);
        if (ra == rb) return false;  // a loop
        uint8_t ca = s.colour[ra], cb = s.colour[rb];
        if (ca && cb && ca != cb) return false;
        if (s.need[a] == 0 || s.need[b] == 0) return false;
        s.link[linkId(a, d)] = kOn;
        s.open -= (--s.need[a] == 0) + (--s.need[b] == 0);
        // The joined segment's ends are the far ends of the two parts.
        int fa = s.endA[ra] == a ? s.endB[ra] : s.endA[ra];
        int fb = s.endA[rb] == b ? s.endB[rb] : s.endA[rb];
        s.up[rb] = static_cast<int16_t>(ra);
        s.colour[ra] = ca ? ca : cb;
        s.endA[ra] = static_cast<int16_t>(fa);
        s.endB[ra] = static_cast<int16_t>(fb);
        queue_.push_back(a);
        queue_.push_back(b);
        queue_.push_back(fa);
        queue_.push_back(fb);
        return true;
    }

    void turnOff(Node& s, int a, int d) {
        s.link[linkId(a, d)] = kOff;
        queue_.push_back(a);
        queue_.push_back(a + dir_[d]);
    }

    bool propagate(Node& s) {
        while (!queue_.empty()) {
            int i = queue_.back();
            queue_.pop_back();
            int unknown = 0;
            for (int d = 0; d < 4; ++d) {
                if (s.link[linkId(i, d)] != kUnknown) continue;
                int j = i + dir_[d];
                int ri = find(s, i), rj = find(s, j);
                uint8_t ci = s.colour[ri], cj = s.colour[rj];
                if (s.need[i] == 0 || s.need[j] == 0 || ri == rj || (ci && cj && ci != cj))
                    turnOff(s, i, d);
                else
                    ++unknown;
            }
            if (unknown < s.need[i]) {
                queue_.clear();
                return false;
            }
            if (unknown == s.need[i] && unknown > 0) {
                for (int d = 0; d < 4; ++d)
                    if (s.link[linkId(i, d)] == kUnknown && !turnOn(s, i, d)) {
                        queue_.clear();
                        return false;
                    }
            }
        }
        return true;
    }

    // Region reasoning over the uncoloured cells. A colour's path runs from one
    // open end through a single free region to the other, so each region must
    // be filled by colours whose two ends both touch it, and each colour fills
    // one region: links from an end into a region its colour cannot fill are
    // ruled out. On the chequered board a path whose ends have the same shade
    // adds one cell of the other shade, which bounds the shades a region can
    // hold. A pocket behind a one-cell neck with no open end touching it can
    // never be filled. Sets `changed` when links were ruled out.
    bool regionsOk(Node& s, bool& changed) {
        changed = false;
        for (int i : live_) {
            uncol_[i] = s.colour[find(s, i)] == 0;
            disc_[i] = -1;
            touch_[i] = 0;
        }
        int regions = walkRegions(s);
        count_.assign(regions, 0);
        fixedSum_.assign(regions, 0);
        plus_.assign(regions, 0);
        minus_.assign(regions, 0);
        // Candidate regions of each open colour: those both its ends touch.
        for (int c = 1; c <= k_; ++c) {
            Cand& cd = cand_[c];
            cd.n = 0;
            cd.direct = false;
            cd.open = false;
            int ra = find(s, dots_[c - 1].first), rb = find(s, dots_[c - 1].second);
            if (ra == rb) continue;
            cd.open = true;
            int ha = s.endA[ra] == dots_[c - 1].first ? s.endB[ra] : s.endA[ra];
            int hb = s.endA[rb] == dots_[c - 1].second ? s.endB[rb] : s.endA[rb];
            cd.head[0] = ha;
            cd.head[1] = hb;
            std::array<int, 4> r1{}, r2{};
            int n1 = 0, n2 = 0;
            for (int d = 0; d < 4; ++d) {
                if (s.link[linkId(ha, d)] != kUnknown) continue;
                int v = ha + dir_[d];
                if (v == hb) {
                    cd.direct = true;
                    continue;
                }
                if (!uncol_[v]) continue;
                ++touch_[v];
                if (std::find(r1.begin(), r1.begin() + n1, label_[v]) == r1.begin() + n1) r1[n1++] = label_[v];
            }
            for (int d = 0; d < 4; ++d) {
                if (s.link[linkId(hb, d)] != kUnknown) continue;
                int v = hb + dir_[d];
                if (!uncol_[v]) continue;
                ++touch_[v];
                if (std::find(r2.begin(), r2.begin() + n2, label_[v]) == r2.begin() + n2) r2[n2++] = label_[v];
            }
            for (int i = 0; i < n1; ++i)
                if (std::find(r2.begin(), r2.begin() + n2, r1[i]) != r2.begin() + n2) cd.r[cd.n++] = r1[i];
            if (cd.n == 0 && !cd.direct) return false;
            int pa = shade_[ha] > 0, pb = shade_[hb] > 0;
            cd.sign = pa != pb ? 0 : pa == 0 ? 1 : -1;
            for (int i = 0; i < cd.n; ++i) ++count_[cd.r[i]];
        }
        // A region only one colour can fill takes that colour.
        for (bool again = true; again;) {
            again = false;
            for (int r = 0; r < regions; ++r) {
                if (count_[r] == 0) return false;
                if (count_[r] != 1) continue;
                int c = 1;
                while (c <= k_ && !(cand_[c].open && candHolds(c, r))) ++c;
                if (c > k_) return false;
                Cand& cd = cand_[c];
                if (cd.n == 1 && !cd.direct) continue;
                for (int i = 0; i < cd.n; ++i)
                    if (cd.r[i] != r) {
                        --count_[cd.r[i]];
                        again = true;
                    }
                cd.n = 1;
                cd.r[0] = r;
                cd.direct = false;
            }
        }
        // Shades: colours bound to a region add their share, the others may.
        for (int c = 1; c <= k_; ++c) {
            const Cand& cd = cand_[c];
            if (!cd.open || cd.sign == 0) continue;
            for (int i = 0; i < cd.n; ++i) {
                int r = cd.r[i];
                if (cd.n == 1 && !cd.direct)
                    fixedSum_[r] += cd.sign;
                else
                    (cd.sign > 0 ? plus_[r] : minus_[r]) += 1;
            }
        }
        for (int r = 0; r < regions; ++r) {
            int need = rdiff_[r] - fixedSum_[r];
            if (need > plus_[r] || -need > minus_[r]) return false;
        }
        if (!pocketsOk()) return false;
        if (!necksOk(s, changed)) return false;
        // Links from an end into a region its colour cannot fill.
        for (int c = 1; c <= k_; ++c) {
            const Cand& cd = cand_[c];
            if (!cd.open) continue;
            for (int j = 0; j < 2; ++j) {
                int h = cd.head[j];
                for (int d = 0; d < 4; ++d) {
                    if (s.link[linkId(h, d)] != kUnknown) continue;
                    int v = h + dir_[d];
                    bool ok = v == cd.head[j ^ 1] ? cd.direct : uncol_[v] && candHolds(c, label_[v]);
                    if (ok) continue;
                    turnOff(s, h, d);
                    changed = true;
                }
            }
        }
        return true;
    }

    // One depth-first walk per region of uncoloured cells (cells joined by
    // links not ruled out) labels the regions, sums their shades,
    // and lists the cut pairs (p, u): taking cell p out parts the subtree
    // below u from the rest of the region. A subtree is one span of discovery
    // times. Returns the number of regions.
    int walkRegions(const Node& s) {
        // The ways on from each uncoloured cell, one bit per direction.
        for (int i : live_) {
            int m = 0;
            for (int d = 0; d < 4; ++d) m |= ((s.link[linkId(i, d)] != kOff) & (uncol_[i + dir_[d]] != 0)) << d;
            ways_[i] = m;
        }
        int regions = 0, time = 0;
        rdiff_.clear();
        cuts_.clear();
        cutsOf_.clear();
        for (int root : live_) {
            if (!uncol_[root] || disc_[root] >= 0) continue;
            int first = static_cast<int>(cuts_.size()), diff = 0, top = 0;
            bfs_[top++] = root;
            discover(root, -1, regions, time);
            diff += shade_[root];
            while (top) {
                int u = bfs_[top - 1];
                if (next_[u]) {
                    int d = std::countr_zero(static_cast<unsigned>(next_[u]));
                    next_[u] &= next_[u] - 1;
                    int v = u + dir_[d];
                    if (disc_[v] < 0) {
                        discover(v, u, regions, time);
                        diff += shade_[v];
                        bfs_[top++] = v;
                    } else if (v != upc_[u]) {
                        low_[u] = std::min(low_[u], disc_[v]);
                    }
                    continue;
                }
                --top;
                last_[u] = time - 1;
                int p = upc_[u];
                if (p < 0) continue;
                low_[p] = std::min(low_[p], low_[u]);
                if (low_[u] >= disc_[p]) {
                    cutChild_[u] = 1;
                    cutParent_[p] = 1;
                    cuts_.push_back({p, u});
                }
            }
            cutsOf_.push_back({first, static_cast<int>(cuts_.size())});
            rdiff_.push_back(diff);
            ++regions;
        }
        cells_ = time;
        return regions;
    }

    void discover(int v, int parent, int region, int& time) {
        ord_[time] = v;
        disc_[v] = low_[v] = time++;
        upc_[v] = parent;
        next_[v] = ways_[v];
        label_[v] = region;
        cutChild_[v] = cutParent_[v] = 0;
    }

    // A pocket of uncoloured cells behind a one-cell neck that no open end
    // touches: a path would have to enter and leave it through the neck.
    bool pocketsOk() {
        if (cuts_.empty()) return true;
        // Open-end touches summed over discovery order: a subtree's total is
        // the difference at the ends of its span.
        before_[0] = 0;
        for (int t = 0; t < cells_; ++t) before_[t + 1] = before_[t] + touch_[ord_[t]];
        for (auto [p, u] : cuts_)
            if (before_[last_[u] + 1] == before_[disc_[u]]) return false;
        return true;
    }

    // A colour bound to one region must pass every neck cell that cuts its
    // two ends' ways in apart. Two colours cannot share such a cell, and no
    // other colour's end may link into it.
    bool necksOk(Node& s, bool& changed) {
        if (cuts_.empty()) return true;
        for (int e : live_) mand_[e] = 0;
        // The nearest cut child at or above each cell of the walk: the cuts
        // whose subtree holds a cell are the chain of these from it upwards.
        for (int t = 0; t < cells_; ++t) {
            int u = ord_[t], p = upc_[u];
            cutUp_[u] = cutChild_[u] ? u : p >= 0 ? cutUp_[p] : -1;
        }
        for (int c = 1; c <= k_; ++c) {
            const Cand& cd = cand_[c];
            if (!cd.open || cd.n != 1 || cd.direct) continue;
            int r = cd.r[0];
            std::array<int, 8> in{};
            int side[2] = {0, 0}, count = 0;
            for (int j = 0; j < 2; ++j) {
                int h = cd.head[j];
                for (int d = 0; d < 4; ++d) {
                    int v = h + dir_[d];
                    if (s.link[linkId(h, d)] != kUnknown || !uncol_[v] || label_[v] != r) continue;
                    in[count++] = v;
                    ++side[j];
                }
            }
            // Whether taking out x (the parent of v) parts one end's ways in,
            // bar those at x, into v's subtree and the other's outside it.
            std::array<int, 8> when{};
            for (int e = 0; e < count; ++e) when[e] = disc_[in[e]];
            auto apart = [&](int x, int v) {
                int below[2] = {0, 0}, at[2] = {0, 0};
                const int tx = disc_[x], lo = disc_[v];
                const unsigned span = static_cast<unsigned>(last_[v] - lo);
                for (int e = 0; e < count; ++e) {
                    int j = e >= side[0], t = when[e];
                    at[j] += t == tx;
                    below[j] += t != tx && static_cast<unsigned>(t - lo) <= span;
                }
                return (below[0] + at[0] == side[0] && below[1] == 0) ||
                       (below[1] + at[1] == side[1] && below[0] == 0);
            };
            auto claim = [&](int x) {
                if (mand_[x] && mand_[x] != c) return false;
                mand_[x] = static_cast<uint8_t>(c);
                return true;
            };
            // Such a cut either has a way in below it (v on the cut chain
            // above a way in) or has all of one end's ways in at x.
            ++stamp_;
            for (int e = 0; e < count; ++e) {
                int u = in[e];
                for (int v = cutUp_[u]; v >= 0 && mark_[v] != stamp_; v = cutUp_[upc_[v]]) {
                    mark_[v] = stamp_;
                    if (apart(upc_[v], v) && !claim(upc_[v])) return false;
                }
                for (int d = 0; d < 4 && cutParent_[u]; ++d) {
                    int v = u + dir_[d];
                    if (!uncol_[v] || upc_[v] != u || !cutChild_[v]) continue;
                    if (apart(u, v) && !claim(u)) return false;
                }
            }
        }
        for (auto [x, v] : cuts_) {
            uint8_t c = mand_[x];
            if (!c) continue;
            for (int d = 0; d < 4; ++d) {
                if (s.link[linkId(x, d)] != kUnknown) continue;
                int y = x + dir_[d];
                uint8_t cy = s.colour[find(s, y)];
                if ((cy && cy != c) || (mand_[y] && mand_[y] != c)) {
                    turnOff(s, x, d);
                    changed = true;
                }
            }
        }
        return true;
    }

    bool candHolds(int c, int r) const {
        for (int i = 0; i < cand_[c].n; ++i)
            if (cand_[c].r[i] == r) return true;
        return false;
    }

    struct Cand {
        std::array<int, 4> r;
        int n;
        bool direct, open;
        int sign;
        int head[2];
    };
    std::vector<Cand> cand_ = std::vector<Cand>(kColours + 1);
    std::vector<int> label_ = std::vector<int>(kCells), touch_ = std::vector<int>(kCells),
                     disc_ = std::vector<int>(kCells), low_ = std::vector<int>(kCells),
                     upc_ = std::vector<int>(kCells), next_ = std::vector<int>(kCells),
                     ord_ = std::vector<int>(kCells), ways_ = std::vector<int>(kCells), cutUp_ = std::vector<int>(kCells),
                     before_ = std::vector<int>(kCells + 1);
    std::vector<uint8_t> uncol_ = std::vector<uint8_t>(kCells), mand_ = std::vector<uint8_t>(kCells),
                         cutChild_ = std::vector<uint8_t>(kCells), cutParent_ = std::vector<uint8_t>(kCells);
    std::vector<int> last_ = std::vector<int>(kCells);
    int cells_ = 0;  // cells the last region walk reached
    std::vector<std::pair<int, int>> cuts_, cutsOf_;
    std::vector<int> rdiff_, count_, fixedSum_, plus_, minus_;

    std::vector<Path> paths(Node& s) const {
        std::vector<Path> out;
        for (auto [a, b] : dots_) {
            Path p;
            int prev = -1, cur = a;
            for (;;) {
                p.push_back(cellOf(cur));
                if (cur == b) break;
                int next = -1;
                for (int d = 0; d < 4; ++d)
                    if (s.link[linkId(cur, d)] == kOn && cur + dir_[d] != prev) next = cur + dir_[d];
                if (next < 0) break;
                prev = cur;
                cur = next;
            }
            out.push_back(std::move(p));
        }
        return out;
    }

    bool done() const { return aborted || static_cast<int>(found.size()) >= maxSolutions; }

    void search(int depth, int from) {
        ++nodes;
        if ((nodeLimit && nodes > nodeLimit) || (roundEnd_ && nodes > roundEnd_)) {
            (nodeLimit && nodes > nodeLimit ? aborted : stopped_) = true;
            queue_.clear();
            return;
        }
        if (stack_.size() < static_cast<size_t>(depth + 2)) stack_.emplace_back();
        Node& s = stack_[depth];
        if (!propagate(s)) return;
        if (depth == 0) rootFilled = 1.0 - double(openCells(s)) / std::max<size_t>(1, interior_.size());
        if (openCells(s) == 0) {
            reached(s);
            return;
        }
        if (!scan_) {
            if (!regionsSettled(s)) return;
            if (openCells(s) == 0) {
                reached(s);
                return;
            }
            branchOnEnd(depth);
            return;
        }
        // Branch on the first cell in scan order with an undecided link. All
        // cells before it are settled, so the links crossing into the rest of
        // the board tell all that matters for a completion: a state whose
        // subtree held no solution is remembered and cut off when reached again.
        Scan& sc = *scan_;
        int q = firstOpen(s, from);
        Key first = signature(s, q);
        if (!crossingsOk(s, first, q) || sc.dead.count(first)) return;
        if (!regionsSettled(s)) return;
        if (openCells(s) == 0) {
            reached(s);
            return;
        }
        q = firstOpen(s, q);
        Key key = signature(s, q);
        if (key != first && (!crossingsOk(s, key, q) || sc.dead.count(key))) return;
        int cell = sc.order[q];
        int d = s.link[linkId(cell, sc.along)] == kUnknown ? sc.along : sc.across;
        uint64_t before = reached_;
        // The furthest state any sweep reached so far guides the value order:
        // a round rebuilds it quickly and searches on around it.
        if (s.open <= bestOpen_) {
            bestOpen_ = s.open;
            bestLink_ = s.link;
        }
        uint8_t best = bestLink_[linkId(cell, d)];
        bool onFirst = best == kUnknown ? firstChoice() : best == kOn;
        branch(depth, cell, d, onFirst, q);
        if (!aborted && !stopped_ && !done() && reached_ == before && remembered_ < kDeadLimit) {
            remembered_ += sc.dead.insert(key).second;
            remembered_ += sc.dead.insert(first).second;
        }
    }

    static int openCells(const Node& s) { return s.open; }

    // Region rules and forced links until neither finds more; false on a
    // contradiction.
    bool regionsSettled(Node& s) {
        for (bool changed = true; changed;) {
            if (!regionsOk(s, changed)) {
                queue_.clear();
                return false;
            }
            if (changed && !propagate(s)) return false;
        }
        return true;
    }

    // Branches on an open end that needs one more link, with the fewest
    // choices; coloured ends first.
    void branchOnEnd(int depth) {
        Node& s = stack_[depth];
        int best = -1, bestKey = 1 << 30;
        for (int i : live_) {
            if (s.need[i] != 1) continue;
            int choices = 0;
            for (int d = 0; d < 4; ++d) choices += s.link[linkId(i, d)] == kUnknown;
            int key = choices * 2 + (s.colour[find(s, i)] ? 0 : 1);
            if (key < bestKey) {
                bestKey = key;
                best = i;
            }
        }
        if (best < 0) return;  // only free cells are left open: they cannot be covered
        // Take the way into the most hemmed-in neighbour first: paths that
        // hug walls and other paths leave fewer pockets behind.
        int d = -1, dKey = 1 << 30;
        for (int e = 0; e < 4; ++e) {
            if (s.link[linkId(best, e)] != kUnknown) continue;
            int v = best + dir_[e], ways = 0;
            for (int f = 0; f < 4; ++f) ways += s.link[linkId(v, f)] == kUnknown;
            if (ways < dKey) {
                dKey = ways;
                d = e;
            }
        }
        // Two branches: this link taken, or ruled out. A known solution's
        // branch goes first: the search reaches it at once and then backtracks
        // through its near variants, where a second solution usually lies.
        bool onFirst = known_.empty() || knownOn_[linkId(best, d)];
        branch(depth, best, d, onFirst, 0);
    }

    // The two children of a node: the link from `cell` towards `d` taken and
    // ruled out, the taken one first when `onFirst`.
    void branch(int depth, int cell, int d, bool onFirst, int from) {
        for (int pass = 0; pass < 2 && !done() && !stopped_; ++pass) {
            Node& child = stack_[depth + 1];
            child = stack_[depth];
            if ((pass == 0) != onFirst)
                turnOff(child, cell, d);
            else if (!turnOn(child, cell, d)) {
                queue_.clear();
                continue;
            }
            search(depth + 1, from);
        }
    }

public:
    // Takes a full solution known beforehand; false (and ignored) unless it
    // links every pair dot to dot, without gaps, covering every cell once.
    bool setKnown(const std::vector<Path>& known) {
        if (!valid_ || static_cast<int>(known.size()) != k_) return false;
        std::vector<uint8_t> seen(kCells, 0);
        std::vector<Path> paths = known;
        int covered = 0;
        for (int c = 0; c < k_; ++c) {
            Path& p = paths[c];
            if (p.empty()) return false;
            if (at(p.front().x, p.front().y) != dots_[c].first) std::reverse(p.begin(), p.end());
            for (size_t i = 0; i < p.size(); ++i) {
                Cell e = p[i];
                if (e.x < 0 || e.y < 0 || e.x >= n_ || e.y >= n_) return false;
                if (seen[at(e.x, e.y)]++ || (i > 0 && !adjacent(p[i - 1], e))) return false;
                ++covered;
            }
            if (at(p.front().x, p.front().y) != dots_[c].first || at(p.back().x, p.back().y) != dots_[c].second)
                return false;
        }
        if (covered != n_ * n_) return false;
        knownOn_ = layoutOf(paths).on;
        known_ = std::move(paths);
        return true;
    }

private:
    std::vector<Path> known_;      // empty: none
    std::vector<uint8_t> knownOn_;  // its links, 1 where on

    // A full solution; one seen in an earlier round is not counted again.
    void reached(Node& s) {
        ++reached_;
        std::vector<Path> p = paths(s);
        if (std::find(found.begin(), found.end(), p) == found.end()) found.push_back(std::move(p));
        // A first solution other than the known one makes two.
        if (!known_.empty() && found.size() == 1 && found[0] != known_) found.push_back(known_);
    }

    // A rough linking of every pair is quick to find on an open board, where
    // the search can take long over its first full solution. The linking's
    // empty cells are then taken a small window at a time: the links reaching
    // outside the window keep their value, and the window is searched for a
    // completion that covers all its cells. Once the board is covered, windows
    // across it look for a second solution next to the first.
    void repair(uint64_t budget) {
        repairEnd_ = nodes + budget;
        Random rng(0x5eedull + static_cast<uint64_t>(n_) * 131 + static_cast<uint64_t>(k_) * 7 + repairs_++);
        std::vector<Path> first;
        if (!found.empty()) {
            if (nearTried_) return;
            first = found[0];
        } else {
            // Fresh linkings until one fills up.
            for (int attempt = 0;; ++attempt) {
                if (attempt == kAttempts || nodes > repairEnd_ || (nodeLimit && nodes >= nodeLimit)) return;
                if (route(rng, first) && fill(rng, first) && layoutOf(first).empty == 0) break;
            }
            found.push_back(first);
            if (!known_.empty() && first != known_) found.push_back(known_);
        }
        nearTried_ = true;
        Layout full = layoutOf(first);
        // The sweeps rebuild this solution first and search on around it.
        bestOpen_ = 0;
        for (size_t id = 0; id < bestLink_.size(); ++id) bestLink_[id] = full.on[id] ? kOn : kOff;
        if (done()) return;
        std::vector<std::pair<int, int>> corners;
        const int k = std::min(n_, kSecondWindow), step = std::max(1, k - 2);
        for (int y = 0; y + k <= n_ + k - 2; y += step)
            for (int x = 0; x + k <= n_ + k - 2; x += step)
                corners.push_back({std::min(x, n_ - k), std::min(y, n_ - k)});
        for (size_t i = corners.size(); i > 1; --i) std::swap(corners[i - 1], corners[rng.below(static_cast<int>(i))]);
        LinkSearch& h = helper();
        for (auto [x, y] : corners) {
            if (nodeLimit && nodes >= nodeLimit) return;
            windowSearch(h, full, box(x, y, x + k - 1, y + k - 1), -1, 2, kSecondBudget);
            for (std::vector<Path>& p : h.found)
                if (std::find(found.begin(), found.end(), p) == found.end()) {
                    found.push_back(std::move(p));
                    return;
                }
        }
    }

    // Each pair by a cheapest way that avoids the other dots; pairs may share
    // cells at a price that rises on every pass and on every cell shared
    // before. Each pass lays anew the pairs that share a cell, until none do.
    bool route(Random& rng, std::vector<Path>& out) {
        std::vector<int> order(k_);
        for (int c = 0; c < k_; ++c) order[c] = c;
        std::vector<double> history(kCells, 0.0), dist(kCells), base(kCells);
        for (int i : interior_) base[i] = 1.0 + 0.5 * (rng.below(1024) / 1024.0);
        std::vector<int> use(kCells, 0), prev(kCells);
        std::vector<uint8_t> again(k_, 1), closed(kCells);
        std::vector<int> cx(kCells), cy(kCells);
        for (int i = 0; i < kCells; ++i) {
            closed[i] = !inside(i) || dotColour_[i];
            cx[i] = i % W_;
            cy[i] = i / W_;
        }
        out.assign(k_, {});
        using Item = std::pair<double, int>;
        std::vector<Item> heap;
        double pressure = 0.5;
        for (int pass = 0; pass < kRoutePasses; ++pass, pressure *= 1.3) {
            for (int i = k_ - 1; i > 0; --i) std::swap(order[i], order[rng.below(i + 1)]);
            for (int c : order) {
                if (!again[c]) continue;
                const int from = dots_[c].first, to = dots_[c].second;
                // A*: every cell on the way costs at least 1.
                auto guess = [&](int v) { return std::max(0, std::abs(cx[v] - cx[to]) + std::abs(cy[v] - cy[to]) - 1); };
                for (Cell q : out[c]) --use[at(q.x, q.y)];
                std::fill(dist.begin(), dist.end(), 1e300);
                dist[from] = 0;
                heap.assign(1, {guess(from), from});
                while (!heap.empty()) {
                    std::pop_heap(heap.begin(), heap.end(), std::greater<>());
                    auto [fu, u] = heap.back();
                    heap.pop_back();
                    if (u == to) break;
                    if (fu > dist[u] + guess(u)) continue;
                    for (int d : dir_) {
                        int v = u + d;
                        if (closed[v] && v != to) continue;
                        double dv = dist[u] + (v == to ? 0.0 : (base[v] + history[v]) * (1.0 + pressure * use[v]));
                        if (dv >= dist[v]) continue;
                        dist[v] = dv;
                        prev[v] = u;
                        heap.push_back({dv + guess(v), v});
                        std::push_heap(heap.begin(), heap.end(), std::greater<>());
                    }
                }
                if (dist[to] >= 1e300) return false;
                Path& p = out[c];
                p.clear();
                for (int v = to;; v = prev[v]) {
                    p.push_back(cellOf(v));
                    ++use[v];
                    if (v == from) break;
                }
                std::reverse(p.begin(), p.end());
            }
            int shared = 0;
            for (int i : interior_)
                if (use[i] > 1) {
                    ++shared;
                    history[i] += 1.0;
                }
            if (shared == 0) return true;
            for (int c = 0; c < k_; ++c) {
                again[c] = 0;
                for (Cell q : out[c]) again[c] |= use[at(q.x, q.y)] > 1;
            }
        }
        return false;
    }

    // Covers the empty cells of a linking window by window; false when the
    // budget runs out first.
    bool fill(Random& rng, std::vector<Path>& paths) {
        Layout cur = layoutOf(paths);
        LinkSearch& h = helper();
        int fails = 0, moves = 0;
        while (cur.empty > 0) {
            if (fails > kFillFails || moves > 4 * n_ || nodes > repairEnd_ || (nodeLimit && nodes >= nodeLimit))
                return false;
            // An empty cell at random and the nearest one of the other shade:
            // a window can only be covered when its empty cells have as
            // many of one shade as of the other.
            int pick = rng.below(cur.empty), e = -1;
            for (int i : interior_)
                if (!cur.covered[i] && pick-- == 0) {
                    e = i;
                    break;
                }
            Cell c = cellOf(e), f = c;
            int near = 1 << 20;
            for (int i : interior_) {
                if (cur.covered[i]) continue;
                Cell g = cellOf(i);
                int dist = std::abs(g.x - c.x) + std::abs(g.y - c.y);
                if (((g.x + g.y + c.x + c.y) & 1) && dist < near) {
                    near = dist;
                    f = g;
                }
            }
            int hole = -1;
            std::vector<uint8_t> window;
            if (fails % 3 == 2 && near > 1 && n_ >= kFillWindow) {
                // Move the empty cell towards the other: a window round it,
                // reaching towards the other, is covered but for one cell of
                // the same shade inside it, nearer the other.
                const int k = kFillWindow;
                int sx = f.x >= c.x ? 0 : k - 1, sy = f.y >= c.y ? 0 : k - 1;
                int x0 = std::clamp(c.x - sx - 1 + rng.below(3), 0, n_ - k);
                int y0 = std::clamp(c.y - sy - 1 + rng.below(3), 0, n_ - k);
                int best = near, ties = 0;
                for (int y = y0 + 1; y < y0 + k - 1; ++y)
                    for (int x = x0 + 1; x < x0 + k - 1; ++x) {
                        int i = at(x, y);
                        int dist = std::abs(f.x - x) + std::abs(f.y - y);
                        if (((x + y + c.x + c.y) & 1) || dotColour_[i] || !cur.covered[i] || dist > best) continue;
                        if (dist < best) {
                            best = dist;
                            ties = 0;
                        }
                        if (rng.below(++ties) == 0) hole = i;
                    }
                if (hole < 0) {
                    ++fails;
                    continue;
                }
                window = box(x0, y0, x0 + k - 1, y0 + k - 1);
            } else if (fails % 3 == 1) {
                // The two cells and every path next to them, whole.
                window.assign(kCells, 0);
                for (Cell g : {c, f}) {
                    int gi = at(g.x, g.y);
                    window[gi] = 1;
                    for (int d : dir_)
                        if (cur.owner[gi + d] > 0)
                            for (Cell q : paths[cur.owner[gi + d] - 1]) window[at(q.x, q.y)] = 1;
                }
            } else {
                // A box round both, grown until its empty cells balance.
                int k = std::min({n_, kFillWindow + fails / 6, kFillWindow + 3});
                int w = std::min(n_, std::max(k, std::abs(f.x - c.x) + 1));
                int hgt = std::min(n_, std::max(k, std::abs(f.y - c.y) + 1));
                int lx = std::min(c.x, f.x), ly = std::min(c.y, f.y);
                int x0 = std::clamp(lx - rng.below(w - std::abs(f.x - c.x)), 0, n_ - w);
                int y0 = std::clamp(ly - rng.below(hgt - std::abs(f.y - c.y)), 0, n_ - hgt);
                int x1 = x0 + w - 1, y1 = y0 + hgt - 1;
                for (;;) {
                    int balance = 0;
                    for (int y = y0; y <= y1; ++y)
                        for (int x = x0; x <= x1; ++x)
                            if (!cur.covered[at(x, y)]) balance += ((x + y) & 1) ? 1 : -1;
                    if (balance == 0) break;
                    // The whole board out of balance: no cover of the empty
                    // cells exists (the board has no full solution).
                    if (x0 == 0 && y0 == 0 && x1 == n_ - 1 && y1 == n_ - 1) return false;
                    switch (rng.below(4)) {
                        case 0: x0 = std::max(0, x0 - 1); break;
                        case 1: x1 = std::min(n_ - 1, x1 + 1); break;
                        case 2: y0 = std::max(0, y0 - 1); break;
                        default: y1 = std::min(n_ - 1, y1 + 1); break;
                    }
                }
                window = box(x0, y0, x1, y1);
            }
            windowSearch(h, cur, window, hole, 1, kFillStep);
            if (h.found.empty()) {
                ++fails;
                continue;
            }
            if (hole >= 0)
                ++moves;
            fails = 0;
            paths = std::move(h.found[0]);
            cur = layoutOf(paths);
        }
        return true;
    }

    // A linking of every pair as links and covered cells.
    struct Layout {
        std::vector<uint8_t> on, covered, owner;  // owner: pair + 1
        int empty = 0;
    };

    Layout layoutOf(const std::vector<Path>& paths) const {
        Layout l;
        l.on.assign(2 * kCells, 0);
        l.covered.assign(kCells, 0);
        l.owner.assign(kCells, 0);
        for (size_t c = 0; c < paths.size(); ++c)
            for (size_t i = 0; i < paths[c].size(); ++i) {
                const Path& p = paths[c];
                int a = at(p[i].x, p[i].y);
                l.covered[a] = 1;
                l.owner[a] = static_cast<uint8_t>(c + 1);
                if (i + 1 == p.size()) break;
                int b = at(p[i + 1].x, p[i + 1].y);
                for (int d = 0; d < 4; ++d)
                    if (a + dir_[d] == b) l.on[linkId(a, d)] = 1;
            }
        for (int i : interior_) l.empty += !l.covered[i];
        return l;
    }

    std::vector<uint8_t> box(int x0, int y0, int x1, int y1) const {
        std::vector<uint8_t> w(kCells, 0);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) w[at(x, y)] = 1;
        return w;
    }

    LinkSearch& helper() {
        if (!helper_) helper_ = std::make_unique<LinkSearch>(puzzle_);
        return *helper_;
    }

    // Runs the window search on `h` and counts its nodes here.
    void windowSearch(LinkSearch& h, const Layout& cur, const std::vector<uint8_t>& window, int hole, int want,
                      uint64_t budget) {
        uint64_t before = h.nodes;
        if (nodeLimit) budget = std::min(budget, nodeLimit - std::min(nodeLimit, nodes));
        if (budget == 0) {
            h.found.clear();
            return;
        }
        h.searchWindow(cur, window, hole, want, budget);
        nodes += h.nodes - before;
    }

    // Completions of `cur` that change only the cells marked in `window` and
    // cover all of them but `hole` (-1: none), up to `want` of them in
    // `found`. Empty cells outside the window, and the hole, stay empty.
    void searchWindow(const Layout& cur, const std::vector<uint8_t>& window, int hole, int want, uint64_t budget) {
        found.clear();
        maxSolutions = want;
        queue_.clear();
        Node& r = scratch_;
        r = root_;
        auto inWindow = [&](int i) { return window[i] != 0; };
        for (int i : interior_)
            if ((!inWindow(i) && !cur.covered[i]) || i == hole) {
                r.need[i] = 0;
                --r.open;
                r.colour[i] = kLeftOut;
            }
        for (int i : interior_)
            for (int d : {0, 2}) {
                int j = i + dir_[d];
                if (!inside(j) || (inWindow(i) && inWindow(j))) continue;
                if (!cur.on[linkId(i, d)]) {
                    turnOff(r, i, d);
                } else if (!turnOn(r, i, d)) {
                    queue_.clear();
                    return;
                }
            }
        // Only the window and the uncoloured pieces of path that pass through
        // it can change: the region rules and the choice of end look at those.
        live_.clear();
        for (int i : interior_) {
            uncol_[i] = 0;
            mand_[i] = 0;
            if (inWindow(i) || r.colour[find(r, i)] == 0) live_.push_back(i);
        }
        scan_ = nullptr;
        stopped_ = false;
        roundEnd_ = nodes + budget;
        stack_.clear();
        stack_.push_back(r);
        search(0, 0);
    }

    static constexpr double kNoise = 0.5;
    static constexpr uint8_t kLeftOut = 255;  // colour of an empty cell outside the window
    static constexpr int kRoutePasses = 600, kAttempts = 20, kFillFails = 40, kFillWindow = 5, kSecondWindow = 6;
    static constexpr uint64_t kFillStep = 150, kRepairBudget = 60000, kSecondBudget = 300;
    std::unique_ptr<LinkSearch> helper_;
    uint64_t repairs_ = 0, repairEnd_ = 0;
    bool nearTried_ = false;  // windows round the first solution searched
    Node scratch_{};

    // Which value of a link the furthest state leaves open to try first: in
    // the first sweep the link taken, later a fixed pseudo-random mix.
    bool firstChoice() {
        if (scan_ == &scans_[0] && nodes < 2 * kFirstBudget) return true;
        rng_ ^= rng_ << 13;
        rng_ ^= rng_ >> 7;
        rng_ ^= rng_ << 17;
        return rng_ & 1;
    }

    // Scan index of the first cell with an undecided link, from `from` on
    // (the cells before `from` are settled).
    int firstOpen(const Node& s, int from) const {
        const Scan& sc = *scan_;
        int total = static_cast<int>(interior_.size());
        for (int q = from; q < total; ++q) {
            int i = sc.order[q];
            if (s.link[linkId(i, sc.along)] == kUnknown || s.link[linkId(i, sc.across)] == kUnknown) return q;
        }
        return total;
    }

    // The settled cells before scan index q meet the rest of the board across
    // n + 1 links: the links to the next row of the last n settled cells and
    // the link along the row of the one just before q. Each crossing link is
    // off, on a path from a dot (its colour), or on a piece that comes back
    // across another crossing link (numbered in order). Only links inside the
    // settled part are followed.
    using Key = std::array<uint8_t, 24>;
    static constexpr uint8_t kPiece = 243;
    Key signature(const Node& s, int q) const {
        const Scan& sc = *scan_;
        Key key{};
        key[0] = static_cast<uint8_t>(q & 255);
        key[1] = static_cast<uint8_t>(q >> 8);
        uint8_t* slot = key.data() + 2;
        uint8_t pieces = 0;
        for (int j = 0; j <= n_; ++j) {
            int from = j < n_ ? q - n_ + j : q - 1;
            int d = j < n_ ? sc.across : sc.along;
            if (slot[j] || from < 0 || (j == n_ && q % n_ == 0)) continue;
            int cur = sc.order[from];
            if (s.link[linkId(cur, d)] != kOn) continue;
            // Walk back through the settled cells to a dot or another crossing.
            int came = d;
            for (;;) {
                if (dotColour_[cur]) {
                    slot[j] = dotColour_[cur];
                    break;
                }
                int e = 0;
                while (e < 4 && (e == came || s.link[linkId(cur, e)] != kOn)) ++e;
                if (e == 4) break;
                int next = cur + dir_[e];
                if (sc.pos[next] >= q) {
                    int other = e == sc.along ? n_ : sc.pos[cur] - (q - n_);
                    slot[j] = slot[other] = static_cast<uint8_t>(kPiece + pieces++);
                    break;
                }
                cur = next;
                came = e ^ 1;
            }
        }
        return key;
    }

    // The open part is a disc. A colour with both ends on its border (crossing
    // links from the settled part, or dots on the outer rim away from the
    // settled part) cuts it in two, so two such colours in the order a b a b
    // along the border must cross. Pieces of path in the settled part act as
    // bridges between their two crossings and can lead round such a cut.
    bool crossingsOk(Node& s, const Key& key, int q) {
        const Scan& sc = *scan_;
        const uint8_t* slot = key.data() + 2;
        const int x = q % n_;
        std::array<uint8_t, 5 * kMaxSize> ord;
        int len = 0;
        // A dot next to the settled part sits on the border where its link
        // from there is off; it is taken there and not again on the rim.
        ++stamp_;
        auto open = [&](int scanCell) -> uint8_t {
            if (scanCell >= n_ * n_) return 0;  // past the last row: the wall
            int cell = sc.order[scanCell];
            uint8_t c = dotColour_[cell];
            if (!c || mark_[cell] == stamp_) return 0;
            mark_[cell] = stamp_;
            auto [da, db] = dots_[c - 1];
            return find(s, da) == find(s, db) ? 0 : c;
        };
        auto crossing = [&](int j, int into) -> uint8_t { return slot[j] ? slot[j] : open(into); };
        for (int j = n_ - x; j < n_; ++j) ord[len++] = crossing(j, q + j);
        ord[len++] = slot[n_] || slot[0] ? slot[n_] : open(q);
        for (int j = 0; j < n_ - x; ++j) ord[len++] = slot[j] || j > 0 ? crossing(j, q + j) : 0;
        for (int r : rim_) {
            bool away = r >= q && !(r == q && x > 0) && !(r / n_ > 0 && r - n_ < q);
            ord[len++] = away ? open(r) : 0;
        }
        std::array<int, 256> at;
        std::array<std::pair<int, int>, 3 * kMaxSize> spans, pieces;
        int colours = 0, pieceCount = 0;
        for (int i = 0; i < len; ++i) at[ord[i]] = -1;
        for (int i = 0; i < len; ++i) {
            uint8_t v = ord[i];
            if (!v) continue;
            if (at[v] < 0) {
                at[v] = i;
                continue;
            }
            if (v >= kPiece)
                pieces[pieceCount++] = {at[v], i};
            else
                spans[colours++] = {at[v], i};
        }
        if (colours < 2) return true;
        // A piece joins its two crossings outside the open part, so the border
        // falls into loops: the crossings strictly inside a piece's span (and
        // not inside a smaller piece) form one, the rest another. Only ends on
        // one loop can cut each other off.
        auto loop = [&](int p) {
            int best = -1, span = 1 << 20;
            for (int i = 0; i < pieceCount; ++i)
                if (pieces[i].first < p && p < pieces[i].second && pieces[i].second - pieces[i].first < span) {
                    span = pieces[i].second - pieces[i].first;
                    best = i;
                }
            return best;
        };
        std::array<int, 3 * kMaxSize> on;
        for (int a = 0; a < colours; ++a) {
            int l = loop(spans[a].first);
            on[a] = l == loop(spans[a].second) ? l : -2;
        }
        for (int a = 0; a < colours; ++a)
            for (int b = 0; b < colours; ++b) {
                if (on[a] == -2 || on[a] != on[b]) continue;
                auto [a1, a2] = spans[a];
                auto [b1, b2] = spans[b];
                if (a1 < b1 && b1 < a2 && a2 < b2) return false;
            }
        return true;
    }

    struct KeyHash {
        size_t operator()(const Key& k) const {
            uint64_t h = 0xcbf29ce484222325ull;
            for (uint8_t b : k) h = (h ^ b) * 0x100000001b3ull;
            return static_cast<size_t>(h ^ (h >> 29));
        }
    };
    // One of the eight sweeps: rows along `along`, each next row towards `across`.
    struct Scan {
        std::vector<int> order;  // scan index -> cell
        std::vector<int> pos;    // cell -> scan index (kCells outside the board)
        int along = 0, across = 2;
        std::unordered_set<Key, KeyHash> dead;
    };

    void setUpScan(int o) {
        Scan& sc = scans_[o];
        // Directions: 0 right, 1 left, 2 up, 3 down.
        static constexpr int kAlong[8] = {0, 1, 0, 1, 2, 2, 3, 3};
        static constexpr int kAcross[8] = {2, 2, 3, 3, 0, 1, 0, 1};
        sc.along = kAlong[o];
        sc.across = kAcross[o];
        sc.order.clear();
        sc.pos.assign(kCells, kCells);
        sc.dead.clear();
        auto coord = [&](int d, int t) { return d == 0 || d == 2 ? t : n_ - 1 - t; };
        for (int r = 0; r < n_; ++r)
            for (int t = 0; t < n_; ++t) {
                int a = coord(sc.along, t), b = coord(sc.across, r);
                int x = sc.along < 2 ? a : b, y = sc.along < 2 ? b : a;
                sc.pos[at(x, y)] = static_cast<int>(sc.order.size());
                sc.order.push_back(at(x, y));
            }
    }

#ifdef __EMSCRIPTEN__
    static constexpr size_t kDeadLimit = 1u << 17;  // states remembered over all sweeps (phone memory)
#else
    static constexpr size_t kDeadLimit = 1u << 20;  // states remembered over all sweeps
#endif
    // The first round is short: a board the end-first search settles at all
    // mostly takes it a few hundred nodes, and open boards go on to the
    // repair sooner. (The generator's proofs stop below this, so they only
    // ever run the first round.)
    static constexpr uint64_t kFirstRound = 300;
    static constexpr uint64_t kFirstBudget = 1000;
    static constexpr int kWays = 9;     // the end-first search and the eight sweeps
    static constexpr int kRounds = 16;  // budget steps before the unbudgeted round
    std::array<Scan, 8> scans_;
    Scan* scan_ = nullptr;
    uint64_t roundEnd_ = 0, reached_ = 0, rng_ = 0x9e3779b97f4a7c15ull;
    size_t remembered_ = 0;
    bool stopped_ = false;
    std::vector<int> rim_;
    int bestOpen_ = 1 << 20;                 // fewest open cells a sweep has reached
    std::array<uint8_t, 2 * kCells> bestLink_{};  // the links of that state
    std::vector<uint32_t> mark_ = std::vector<uint32_t>(kCells);
    uint32_t stamp_ = 0;
};

}  // namespace

template <class S>
static SolveResult runSolve(S& search, const SolveOptions& options) {
    SolveResult result;
    if (!search.valid()) return result;
    search.maxSolutions = std::max(2, options.maxSolutions);
    search.nodeLimit = options.nodeLimit;
    search.repairs = options.repair;
    search.run();
    result.nodes = search.nodes;
    result.rootFilled = search.rootFilled;
    if (!search.found.empty()) result.solution = search.found[0];
    if (search.found.size() > 1) {
        result.second = search.found[1];
        result.status = Status::Several;
    } else if (search.aborted) {
        result.status = Status::Unknown;
    } else {
        result.status = search.found.empty() ? Status::None : Status::Unique;
    }
    return result;
}

SolveResult solve(const Puzzle& puzzle, const SolveOptions& options) {
    LinkSearch search(puzzle);
    if (options.known) search.setKnown(*options.known);
    return runSolve(search, options);
}

EmptyWin winsWithEmptyCells(const Puzzle& puzzle, const std::vector<Path>* full, uint64_t nodeLimit) {
    if (full) {
        // A path that touches itself can cut the corner and leave cells empty.
        for (const Path& p : *full)
            for (size_t i = 0; i < p.size(); ++i)
                for (size_t j = i + 2; j < p.size(); ++j)
                    if (adjacent(p[i], p[j])) return EmptyWin::Yes;
    }
    Search search(puzzle, kRelaxed);
    if (!search.valid()) return EmptyWin::No;
    search.maxSolutions = 1;
    search.nodeLimit = nodeLimit;
    search.run();
    if (!search.found.empty()) return EmptyWin::Yes;
    return search.aborted ? EmptyWin::Unknown : EmptyWin::No;
}

double forcedShare(const Puzzle& puzzle) {
    Search search(puzzle, kLocal);
    return search.localShare();
}

}  // namespace brellows::levels
