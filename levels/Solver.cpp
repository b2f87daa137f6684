// The solver's driver: the tuning constants, the rounds of the search for
// full solutions, its branching, and the public entry points.
//
// Sections: tuning constants; setting up a search; the rounds; the branching;
// the entry points. The search's parts live in the files listed in
// SolverInternal.h. Every node of every round either finds a solution or
// proves, by the rules of those parts, that the state it stands for has no
// completion, so a round that ends without running out of budget has seen
// every full solution.
#include "levels/SolverInternal.h"

#include <algorithm>
#include <cstring>

namespace brellows::levels::solver {

// ---- Tuning constants

// The first round is short: a board the end-first search settles at all
// mostly takes it a few hundred nodes, and open boards go on to the repair
// sooner. (The generator's proofs stop below this, so they only ever run the
// first round.) Later rounds start from kFirstBudget and grow by half after
// every full turn of the kWays ways; after kRounds turns the round has no
// budget and finishes the proof.
const uint64_t kFirstRound = 300;
const uint64_t kFirstBudget = 1000;
const int kWays = 9;     // the end-first search and the eight sweeps
const int kRounds = 16;  // budget steps before the unbudgeted round
#ifdef __EMSCRIPTEN__
const size_t kDeadLimit = 1u << 17;  // states remembered over all sweeps (phone memory)
#else
const size_t kDeadLimit = 1u << 20;  // states remembered over all sweeps
#endif
// Repair: nodes of its first run (later runs get as many as the turn of
// rounds before), rough linkings tried before giving up, negotiation passes
// of one linking, windows in a row that may fail, and each window's side
// and node budget while filling empty cells and while looking for a second
// solution.
const uint64_t kRepairBudget = 60000;
const int kAttempts = 20;
const int kRoutePasses = 600;
const int kRouteLook = 16;  // passes between asking the watch whether to stop
const int kFillFails = 40;
const int kFillWindow = 5;
const uint64_t kFillStep = 150;
const int kSecondWindow = 6;
const uint64_t kSecondBudget = 300;

// ---- Setting up a search

LinkSearch::LinkSearch(const Puzzle& puzzle)
    : Board(puzzle.size), colours_(static_cast<int>(puzzle.ends.size())), puzzle_(puzzle) {
    valid_ = size_ >= 1 && size_ <= kMaxSize && colours_ <= kColours;
    if (!valid_) return;
    Node& s = root_;
    s.link.fill(kOff);
    s.need.fill(0);
    for (int i : interior_) {
        Cell c = cellOf(i);
        live_.push_back(i);
        shade_[i] = ((c.x + c.y) & 1) ? 1 : -1;
        s.need[i] = 2;
        ++s.openCells;
        s.colour[i] = 0;
        s.parent[i] = static_cast<int16_t>(i);
        s.endA[i] = s.endB[i] = static_cast<int16_t>(i);
    }
    for (int i : interior_)
        for (int d = 0; d < 4; ++d)
            if (inside(i + step_[d])) s.link[linkId(i, d)] = kUnknown;
    for (int c = 1; c <= colours_; ++c) {
        auto [a, b] = puzzle.ends[c - 1];
        for (Cell e : {a, b}) {
            if (e.x < 0 || e.y < 0 || e.x >= size_ || e.y >= size_ || s.need[at(e.x, e.y)] != 2) {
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
    pending_.reserve(kCells * 8);
}

bool LinkSearch::setKnown(const std::vector<Path>& known) {
    if (!valid_ || static_cast<int>(known.size()) != colours_) return false;
    std::vector<uint8_t> seen(kCells, 0);
    std::vector<Path> paths = known;
    int covered = 0;
    for (int c = 0; c < colours_; ++c) {
        Path& p = paths[c];
        if (p.empty()) return false;
        if (at(p.front().x, p.front().y) != dots_[c].first) std::reverse(p.begin(), p.end());
        for (size_t i = 0; i < p.size(); ++i) {
            Cell e = p[i];
            if (e.x < 0 || e.y < 0 || e.x >= size_ || e.y >= size_) return false;
            if (seen[at(e.x, e.y)]++ || (i > 0 && !adjacent(p[i - 1], e))) return false;
            ++covered;
        }
        if (at(p.front().x, p.front().y) != dots_[c].first || at(p.back().x, p.back().y) != dots_[c].second)
            return false;
    }
    if (covered != size_ * size_) return false;
    knownOn_ = layoutOf(paths).on;
    known_ = std::move(paths);
    return true;
}

// ---- The rounds

// Searches in rounds under a node budget that grows from round to round.
// The rounds take turns between branching on the most hemmed-in path end
// and sweeping the board in one of its eight scan orders; what a round
// learnt (solutions, states without a completion) carries over, and the
// last, unbudgeted round finishes the proof. Short rounds in many orders
// find the solutions of open boards far sooner than one long run.
void LinkSearch::run() {
    if (!valid_) return;
    setUpRim();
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
        pending_.clear();
        for (int i : interior_) pending_.push_back(i);
        search(0, 0);
        if (!stopped_) break;
        // A first solution often has a second one square away.
        if (found.size() == 1 && (relinkSquares(found[0]), done())) break;
        // After the first round, and after every full turn of them with
        // as many nodes as the turn had.
        if (useRepair && (round == 0 || way == kWays - 1) && (repair(round == 0 ? kRepairBudget : kWays * budget), done()))
            break;
        if (way == kWays - 1) budget += budget / 2;
    }
}

// One node: the state at `depth` of the stack, its forced links applied. The
// end-first way settles the region rules and branches on a path end; a sweep
// first checks the state against the dead states and the crossings, then
// branches on the next open cell in scan order (`from`: cells before it are
// settled) and remembers the state as dead when its subtree held no solution.
void LinkSearch::search(int depth, int from) {
    ++nodes;
    report();
    if ((nodeLimit && nodes + promised_ > nodeLimit) || (roundEnd_ && nodes > roundEnd_)) {
        (nodeLimit && nodes + promised_ > nodeLimit ? aborted : stopped_) = true;
        pending_.clear();
        return;
    }
    if (stack_.size() < static_cast<size_t>(depth + 2)) stack_.emplace_back();
    Node& s = stack_[depth];
    if (!propagate(s)) return;
    if (depth == 0) rootFilled = 1.0 - double(s.openCells) / std::max<size_t>(1, interior_.size());
    if (s.openCells == 0) {
        reached(s);
        return;
    }
    if (!scan_) {
        if (!regionsSettled(s)) return;
        if (s.openCells == 0) {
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
    Scan& scan = *scan_;
    int q = firstOpen(s, from);
    Key first = signature(s, q);
    if (!crossingsOk(s, first, q) || scan.dead.count(first)) return;
    if (!regionsSettled(s)) return;
    if (s.openCells == 0) {
        reached(s);
        return;
    }
    q = firstOpen(s, q);
    Key key = signature(s, q);
    if (key != first && (!crossingsOk(s, key, q) || scan.dead.count(key))) return;
    int cell = scan.order[q];
    int d = s.link[linkId(cell, scan.along)] == kUnknown ? scan.along : scan.across;
    uint64_t before = solutionsReached_;
    // The furthest state any sweep reached so far guides the value order:
    // a round rebuilds it quickly and searches on around it.
    if (s.openCells <= bestOpen_) {
        bestOpen_ = s.openCells;
        bestLink_ = s.link;
    }
    uint8_t best = bestLink_[linkId(cell, d)];
    bool onFirst = best == kUnknown ? firstChoice() : best == kOn;
    branch(depth, cell, d, onFirst, q);
    if (!aborted && !stopped_ && !done() && solutionsReached_ == before && deadStates_ < kDeadLimit) {
        deadStates_ += scan.dead.insert(key).second;
        deadStates_ += scan.dead.insert(first).second;
    }
}

// Tells the watch the node count now and then. A stop from it becomes the
// node limit, so every part of the search ends as it does there.
void LinkSearch::report() {
    if (!watch || nodes < nextReport_) return;
    nextReport_ = nodes + (variant_ ? kVariantReportEvery : kReportEvery);
    if (watch->progress(nodes)) nodeLimit = nodes;
}

// The same question between nodes, for work that visits none (routing).
bool LinkSearch::stopAsked() {
    if (watch && watch->progress(nodes)) nodeLimit = std::max<uint64_t>(1, nodes);
    return nodeLimit && nodes >= nodeLimit;
}

// ---- The branching

// Branches on an open end that needs one more link, with the fewest
// choices; coloured ends first.
void LinkSearch::branchOnEnd(int depth) {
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
    int d = -1, fewestWays = 1 << 30;
    for (int e = 0; e < 4; ++e) {
        if (s.link[linkId(best, e)] != kUnknown) continue;
        int v = best + step_[e], ways = 0;
        for (int f = 0; f < 4; ++f) ways += s.link[linkId(v, f)] == kUnknown;
        if (ways < fewestWays) {
            fewestWays = ways;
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
void LinkSearch::branch(int depth, int cell, int d, bool onFirst, int from) {
    // Asked only for a verdict within the node limit, the second child is
    // counted at once when it is sure to be searched (its link ruled out, or
    // taken without a conflict): the search ends as soon as the nodes it
    // must visit pass the limit.
    bool promised = uniqueWithinLimit && nodeLimit && (onFirst || canTurnOn(stack_[depth], cell, d));
    promised_ += promised;
    for (int pass = 0; pass < 2 && !done() && !stopped_; ++pass) {
        if (pass == 1 && promised) {
            --promised_;
            promised = false;
        }
        Node& child = stack_[depth + 1];
        copyNode(child, stack_[depth]);
        if ((pass == 0) != onFirst)
            turnOff(child, cell, d);
        else if (!turnOn(child, cell, d)) {
            pending_.clear();
            continue;
        }
        search(depth + 1, from);
    }
    promised_ -= promised;
}

// Copies a node as far as this board's cells reach: the arrays are sized
// for the largest board, and a small one uses only their start.
void LinkSearch::copyNode(Node& to, const Node& from) const {
    const size_t cells = static_cast<size_t>(width_) * static_cast<size_t>(width_);
    std::memcpy(to.link.data(), from.link.data(), 2 * cells);
    std::memcpy(to.need.data(), from.need.data(), cells);
    std::memcpy(to.colour.data(), from.colour.data(), cells);
    std::memcpy(to.parent.data(), from.parent.data(), cells * sizeof(int16_t));
    std::memcpy(to.endA.data(), from.endA.data(), cells * sizeof(int16_t));
    std::memcpy(to.endB.data(), from.endB.data(), cells * sizeof(int16_t));
    to.openCells = from.openCells;
    to.uncolouredCount = from.uncolouredCount;
    if (from.uncolouredCount > 0)
        std::memcpy(to.uncoloured.data(), from.uncoloured.data(), static_cast<size_t>(from.uncolouredCount) * sizeof(int16_t));
}

// A full solution; one seen in an earlier round is not counted again.
void LinkSearch::reached(Node& s) {
    ++solutionsReached_;
    std::vector<Path> p = pathsOf(s);
    if (std::find(found.begin(), found.end(), p) == found.end()) found.push_back(std::move(p));
    // A first solution other than the known one makes two.
    if (!known_.empty() && found.size() == 1 && found[0] != known_) found.push_back(known_);
}

}  // namespace brellows::levels::solver

// ---- The entry points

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

SolveResult solve(const Puzzle& puzzle, const SolveOptions& options) {
    solver::LinkSearch search(puzzle);
    if (options.known) search.setKnown(*options.known);
    SolveResult result;
    if (!search.valid()) return result;
    search.maxSolutions = std::max(2, options.maxSolutions);
    search.nodeLimit = options.nodeLimit;
    search.useRepair = options.repair;
    search.watch = options.watch;
    search.uniqueWithinLimit = options.uniqueWithinLimit;
    search.setVariant(options.variant);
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

}  // namespace brellows::levels
