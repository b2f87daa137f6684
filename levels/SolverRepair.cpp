// Repair: a quick way to the solutions of open boards, where the rounds can
// take long over the first one. Each pair is routed by a cheapest way round
// the other dots, pairs that share cells paying more on every pass until none
// share; the empty cells this leaves are then covered a window at a time. A
// window search fixes every link reaching outside the window and asks the same
// search, confined to the window, for a completion covering it. Once the board
// is covered, windows across the solution look for a second one.
//
// Repair proves no verdict by itself, so it cannot make one wrong: whatever it
// finds is a full solution checked by the search's own rules (the window
// search only leaves links fixed), and "unique" or "none" still come from the
// rounds alone.
//
// Sections: repair, routing, filling, windows.
#include "levels/SolverInternal.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace brellows::levels::solver {

// A rough linking of every pair is quick to find on an open board, where
// the search can take long over its first full solution. The linking's
// empty cells are then taken a small window at a time: the links reaching
// outside the window keep their value, and the window is searched for a
// completion that covers all its cells. Once the board is covered, windows
// across it look for a second solution next to the first.
void LinkSearch::repair(uint64_t budget) {
    repairEnd_ = nodes + budget;
    Random rng(0x5eedull + static_cast<uint64_t>(size_) * 131 + static_cast<uint64_t>(colours_) * 7 + repairRuns_++ +
               (variant_ ? mixSeed(variant_) : 0));
    std::vector<Path> first;
    if (!found.empty()) {
        if (nearTried_) return;
        first = found[0];
    } else {
        // Fresh linkings until one fills up.
        for (int attempt = 0;; ++attempt) {
            if (attempt == kAttempts || nodes > repairEnd_ || (nodeLimit && nodes >= nodeLimit)) return;
            if (route(rng, first) && fill(rng, first) && fullSolution(first)) break;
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
    relinkSquares(first);
    if (done()) return;
    std::vector<std::pair<int, int>> corners;
    const int k = std::min(size_, kSecondWindow), step = std::max(1, k - 2);
    for (int y = 0; y + k <= size_ + k - 2; y += step)
        for (int x = 0; x + k <= size_ + k - 2; x += step)
            corners.push_back({std::min(x, size_ - k), std::min(y, size_ - k)});
    for (size_t i = corners.size(); i > 1; --i) std::swap(corners[i - 1], corners[rng.below(static_cast<int>(i))]);
    LinkSearch& solver = windowSolver();
    for (auto [x, y] : corners) {
        if (nodeLimit && nodes >= nodeLimit) return;
        windowSearch(solver, full, box(x, y, x + k - 1, y + k - 1), -1, 2, kSecondBudget);
        for (std::vector<Path>& p : solver.found)
            if (fullSolution(p) && std::find(found.begin(), found.end(), p) == found.end()) {
                found.push_back(std::move(p));
                return;
            }
    }
}

// Other solutions one relinking away from `first`: where a path runs a->b
// and later c->d along the opposite side of a 2x2 square (a beside c, b
// beside d), linking a-c and b-d and running the stretch from b to c
// backwards covers the same cells with other links. Each one found is
// checked as a full solution before it counts. The first solution never
// changes once found, so this runs once. (`first` is a copy: `found` grows.)
void LinkSearch::relinkSquares(std::vector<Path> first) {
    if (relinked_) return;
    relinked_ = true;
    std::vector<int> pos(kCells, -1);
    for (size_t c = 0; c < first.size() && !done(); ++c) {
        const Path& p = first[c];
        const int len = static_cast<int>(p.size());
        for (int i = 0; i < len; ++i) pos[at(p[i].x, p[i].y)] = i;
        for (int i = 0; i + 1 < len && !done(); ++i) {
            const int a = at(p[i].x, p[i].y), b = at(p[i + 1].x, p[i + 1].y);
            for (int o : step_) {
                if (o == b - a || o == a - b || !inside(a + o) || !inside(b + o)) continue;
                const int j = pos[a + o];
                if (j <= i + 1 || j + 1 >= len || pos[b + o] != j + 1) continue;
                std::vector<Path> other = first;
                Path& q = other[c];
                std::reverse(q.begin() + i + 1, q.begin() + j + 1);
                if (fullSolution(other) && std::find(found.begin(), found.end(), other) == found.end())
                    found.push_back(std::move(other));
                if (done()) break;
            }
        }
        for (const Cell& e : p) pos[at(e.x, e.y)] = -1;
    }
}

// Every pair linked from dot to dot by steps between neighbours, every
// cell of the board on exactly one path.
bool LinkSearch::fullSolution(const std::vector<Path>& paths) const {
    if (static_cast<int>(paths.size()) != colours_) return false;
    std::vector<uint8_t> seen(kCells, 0);
    int covered = 0;
    for (int c = 0; c < colours_; ++c) {
        const Path& p = paths[c];
        if (p.empty()) return false;
        const int s = at(p.front().x, p.front().y), e = at(p.back().x, p.back().y);
        if (!((s == dots_[c].first && e == dots_[c].second) || (s == dots_[c].second && e == dots_[c].first))) return false;
        for (size_t i = 0; i < p.size(); ++i) {
            const Cell q = p[i];
            if (q.x < 0 || q.y < 0 || q.x >= size_ || q.y >= size_) return false;
            if (seen[at(q.x, q.y)]++ || (i > 0 && std::abs(q.x - p[i - 1].x) + std::abs(q.y - p[i - 1].y) != 1))
                return false;
            ++covered;
        }
    }
    return covered == size_ * size_;
}

// Each pair by a cheapest way that avoids the other dots; pairs may share
// cells at a price that rises on every pass and on every cell shared
// before. Each pass lays anew the pairs that share a cell, until none do.
bool LinkSearch::route(Random& rng, std::vector<Path>& out) {
    std::vector<int> order(colours_);
    for (int c = 0; c < colours_; ++c) order[c] = c;
    std::vector<double> history(kCells, 0.0), dist(kCells), base(kCells);
    for (int i : interior_) base[i] = 1.0 + 0.5 * (rng.below(1024) / 1024.0);
    std::vector<int> use(kCells, 0), prev(kCells);
    std::vector<uint8_t> again(colours_, 1), closed(kCells);
    std::vector<int> column(kCells), row(kCells);
    for (int i = 0; i < kCells; ++i) {
        closed[i] = !inside(i) || dotColour_[i];
        column[i] = i % width_;
        row[i] = i / width_;
    }
    out.assign(colours_, {});
    using Item = std::pair<double, int>;
    std::vector<Item> heap;
    double pressure = 0.5;
    for (int pass = 0; pass < kRoutePasses; ++pass, pressure *= 1.3) {
        // Routing visits no nodes: a stop from the watch is asked for here.
        if ((variant_ || pass % kRouteLook == kRouteLook - 1) && stopAsked()) return false;
        for (int i = colours_ - 1; i > 0; --i) std::swap(order[i], order[rng.below(i + 1)]);
        for (int c : order) {
            if (!again[c]) continue;
            const int from = dots_[c].first, to = dots_[c].second;
            // A*: every cell on the way costs at least 1.
            auto guess = [&](int v) {
                return std::max(0, std::abs(column[v] - column[to]) + std::abs(row[v] - row[to]) - 1);
            };
            for (Cell q : out[c]) --use[at(q.x, q.y)];
            std::fill(dist.begin(), dist.end(), 1e300);
            dist[from] = 0;
            heap.assign(1, {guess(from), from});
            while (!heap.empty()) {
                std::pop_heap(heap.begin(), heap.end(), std::greater<>());
                auto [priority, u] = heap.back();
                heap.pop_back();
                if (u == to) break;
                if (priority > dist[u] + guess(u)) continue;
                for (int d : step_) {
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
        for (int c = 0; c < colours_; ++c) {
            again[c] = 0;
            for (Cell q : out[c]) again[c] |= use[at(q.x, q.y)] > 1;
        }
    }
    return false;
}

// Covers the empty cells of a linking window by window; false when the
// budget runs out first.
bool LinkSearch::fill(Random& rng, std::vector<Path>& paths) {
    Layout cur = layoutOf(paths);
    LinkSearch& solver = windowSolver();
    int fails = 0, moves = 0;
    while (cur.empty > 0) {
        if (fails > kFillFails || moves > 4 * size_ || nodes > repairEnd_ || (nodeLimit && nodes >= nodeLimit))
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
        if (fails % 3 == 2 && near > 1 && size_ >= kFillWindow) {
            // Move the empty cell towards the other: a window round it,
            // reaching towards the other, is covered but for one cell of
            // the same shade inside it, nearer the other.
            const int k = kFillWindow;
            int sx = f.x >= c.x ? 0 : k - 1, sy = f.y >= c.y ? 0 : k - 1;
            int x0 = std::clamp(c.x - sx - 1 + rng.below(3), 0, size_ - k);
            int y0 = std::clamp(c.y - sy - 1 + rng.below(3), 0, size_ - k);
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
                for (int d : step_)
                    if (cur.owner[gi + d] > 0)
                        for (Cell q : paths[cur.owner[gi + d] - 1]) window[at(q.x, q.y)] = 1;
            }
        } else {
            // A box round both, grown until its empty cells balance.
            int k = std::min({size_, kFillWindow + fails / 6, kFillWindow + 3});
            int w = std::min(size_, std::max(k, std::abs(f.x - c.x) + 1));
            int height = std::min(size_, std::max(k, std::abs(f.y - c.y) + 1));
            int lx = std::min(c.x, f.x), ly = std::min(c.y, f.y);
            int x0 = std::clamp(lx - rng.below(w - std::abs(f.x - c.x)), 0, size_ - w);
            int y0 = std::clamp(ly - rng.below(height - std::abs(f.y - c.y)), 0, size_ - height);
            int x1 = x0 + w - 1, y1 = y0 + height - 1;
            for (;;) {
                int balance = 0;
                for (int y = y0; y <= y1; ++y)
                    for (int x = x0; x <= x1; ++x)
                        if (!cur.covered[at(x, y)]) balance += ((x + y) & 1) ? 1 : -1;
                if (balance == 0) break;
                // The whole board out of balance: no cover of the empty
                // cells exists (the board has no full solution).
                if (x0 == 0 && y0 == 0 && x1 == size_ - 1 && y1 == size_ - 1) return false;
                switch (rng.below(4)) {
                    case 0: x0 = std::max(0, x0 - 1); break;
                    case 1: x1 = std::min(size_ - 1, x1 + 1); break;
                    case 2: y0 = std::max(0, y0 - 1); break;
                    default: y1 = std::min(size_ - 1, y1 + 1); break;
                }
            }
            window = box(x0, y0, x1, y1);
        }
        windowSearch(solver, cur, window, hole, 1, kFillStep);
        if (solver.found.empty()) {
            ++fails;
            continue;
        }
        if (hole >= 0)
            ++moves;
        fails = 0;
        paths = std::move(solver.found[0]);
        cur = layoutOf(paths);
    }
    return true;
}

// The cells of the box from (x0, y0) to (x1, y1), marked.
std::vector<uint8_t> LinkSearch::box(int x0, int y0, int x1, int y1) const {
    std::vector<uint8_t> w(kCells, 0);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) w[at(x, y)] = 1;
    return w;
}

// A second search of the same puzzle for the windows, made on first use.
LinkSearch& LinkSearch::windowSolver() {
    if (!windowSolver_) windowSolver_ = std::make_unique<LinkSearch>(puzzle_);
    return *windowSolver_;
}

// Runs the window search on `solver` and counts its nodes here.
void LinkSearch::windowSearch(LinkSearch& solver, const Layout& cur, const std::vector<uint8_t>& window, int hole, int want,
                  uint64_t budget) {
    uint64_t before = solver.nodes;
    if (nodeLimit) budget = std::min(budget, nodeLimit - std::min(nodeLimit, nodes));
    if (budget == 0) {
        solver.found.clear();
        return;
    }
    solver.searchWindow(cur, window, hole, want, budget);
    nodes += solver.nodes - before;
    report();
}

// Completions of `cur` that change only the cells marked in `window` and
// cover all of them but `hole` (-1: none), up to `want` of them in
// `found`. Empty cells outside the window, and the hole, stay empty.
void LinkSearch::searchWindow(const Layout& cur, const std::vector<uint8_t>& window, int hole, int want, uint64_t budget) {
    found.clear();
    maxSolutions = want;
    pending_.clear();
    Node& r = windowRoot_;
    r = root_;
    auto inWindow = [&](int i) { return window[i] != 0; };
    for (int i : interior_)
        if ((!inWindow(i) && !cur.covered[i]) || i == hole) {
            r.need[i] = 0;
            --r.openCells;
            r.colour[i] = kLeftOut;
        }
    for (int i : interior_)
        for (int d : {0, 2}) {
            int j = i + step_[d];
            if (!inside(j) || (inWindow(i) && inWindow(j))) continue;
            if (!cur.on[linkId(i, d)]) {
                turnOff(r, i, d);
            } else if (!turnOn(r, i, d)) {
                pending_.clear();
                return;
            }
        }
    // Only the window and the uncoloured pieces of path that pass through
    // it can change: the region rules and the choice of end look at those.
    live_.clear();
    for (int i : interior_) {
        uncoloured_[i] = 0;
        neckColour_[i] = 0;
        if (inWindow(i) || r.colour[find(r, i)] == 0) live_.push_back(i);
    }
    scan_ = nullptr;
    stopped_ = false;
    roundEnd_ = nodes + budget;
    stack_.clear();
    stack_.push_back(r);
    search(0, 0);
}

}  // namespace brellows::levels::solver
