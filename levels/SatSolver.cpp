#include "levels/SatSolver.h"

#include "levels/Frontier.h"

#include <algorithm>

#ifdef BRELLOWS_HAVE_SAT
#include <cadical.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#endif

namespace brellows::levels {

#ifndef BRELLOWS_HAVE_SAT

bool haveSat() { return false; }
SolveResult solveSat(const Puzzle& puzzle, const SolveOptions& options) { return solve(puzzle, options); }
SolveResult prove(const Puzzle& puzzle, const SolveOptions& options) { return solve(puzzle, options); }

#else

bool haveSat() { return true; }

namespace {

// Counts learnt clauses (one per conflict) without taking them.
struct ConflictCounter : CaDiCaL::Learner {
    uint64_t count = 0;
    bool learning(int) override {
        ++count;
        return false;
    }
    void learn(int) override {}
};

// Asks the options' watch whether to stop, on every 256th time the solver
// asks (it asks about once per decision or conflict).
struct WatchTerminator : CaDiCaL::Terminator {
    SolveWatch* watch = nullptr;
    const ConflictCounter* conflicts = nullptr;
    uint32_t asked = 0;
    bool stop = false;
    bool terminate() override {
        if (!stop && (++asked & 255) == 0) stop = watch->progress(conflicts->count);
        return stop;
    }
};

class SatBoard {
public:
    explicit SatBoard(const Puzzle& p) : n_(p.size), k_(static_cast<int>(p.ends.size())) {
        if (n_ < 1 || n_ > kMaxSize || k_ < 1) return;
        const int cells = n_ * n_;
        colourAt_.assign(cells, -1);
        for (int c = 0; c < k_; ++c) {
            for (Cell e : {p.ends[c].first, p.ends[c].second}) {
                if (e.x < 0 || e.y < 0 || e.x >= n_ || e.y >= n_) return;
                int i = e.x + e.y * n_;
                if (colourAt_[i] != -1) return;
                colourAt_[i] = c;
            }
            start_.push_back(p.ends[c].first.x + p.ends[c].first.y * n_);
        }
        valid_ = true;
        // Variables: links first (right of each cell, then above), then colours.
        right_.assign(cells, 0);
        up_.assign(cells, 0);
        int next = 1;
        for (int i = 0; i < cells; ++i) {
            if (i % n_ + 1 < n_) right_[i] = next++, links_.push_back({i, i + 1});
            if (i / n_ + 1 < n_) up_[i] = next++, links_.push_back({i, i + n_});
        }
        firstColour_ = next;
        sat_.set("quiet", 1);
        sat_.reserve(firstColour_ + cells * k_ - 1);
        sat_.connect_learner(&conflicts_);
        encode();
    }

    bool valid() const { return valid_; }

    // `wanted` 1 asks only for a model: its verdict then cannot tell unique
    // from several, and says Unique for any board with a solution.
    SolveResult run(const SolveOptions& options, int wanted = 0) {
        SolveResult result;
        if (!valid_) return result;
        if (wanted < 1) wanted = std::max(2, options.maxSolutions);
        std::vector<std::vector<Path>> found;
        WatchTerminator terminator;
        if (options.watch) {
            terminator.watch = options.watch;
            terminator.conflicts = &conflicts_;
            sat_.connect_terminator(&terminator);
        }
        for (;;) {
            if (terminator.stop) return finish(result, found, true);
            if (options.nodeLimit) {
                if (conflicts_.count >= options.nodeLimit) return finish(result, found, true);
                sat_.limit("conflicts", static_cast<int>(std::min<uint64_t>(options.nodeLimit - conflicts_.count, INT32_MAX)));
            }
            int r = sat_.solve();
            if (r == 20) return finish(result, found, false);
            if (r != 10) return finish(result, found, true);
            std::vector<int> on;
            std::vector<Path> paths;
            if (!readModel(on, paths)) continue;  // loops were ruled out; ask again
            found.push_back(std::move(paths));
            if (static_cast<int>(found.size()) >= wanted) return finish(result, found, false);
            // The next model must differ in at least one link.
            for (int v : on) sat_.add(-v);
            sat_.add(0);
        }
    }

private:
    int colour(int cell, int c) const { return firstColour_ + cell * k_ + c; }
    // The link variable of neighbouring cells a < b.
    int linkVar(int a, int b) const { return a + 1 == b ? right_[a] : up_[a]; }

    std::vector<int> linksOf(int i) const {
        std::vector<int> out;
        int x = i % n_, y = i / n_;
        if (x + 1 < n_) out.push_back(right_[i]);
        if (x > 0) out.push_back(right_[i - 1]);
        if (y + 1 < n_) out.push_back(up_[i]);
        if (y > 0) out.push_back(up_[i - n_]);
        return out;
    }

    void clause(std::initializer_list<int> lits) {
        for (int l : lits) sat_.add(l);
        sat_.add(0);
    }

    void encode() {
        const int cells = n_ * n_;
        for (int i = 0; i < cells; ++i) {
            std::vector<int> ls = linksOf(i);
            const int m = static_cast<int>(ls.size());
            if (colourAt_[i] >= 0) {
                // A dot: its colour, and exactly one link.
                clause({colour(i, colourAt_[i])});
                for (int l : ls) sat_.add(l);
                sat_.add(0);
                for (int a = 0; a < m; ++a)
                    for (int b = a + 1; b < m; ++b) clause({-ls[a], -ls[b]});
            } else {
                // Any other cell: exactly two links (no three of them; any m-1 hold one).
                for (int a = 0; a < m; ++a)
                    for (int b = a + 1; b < m; ++b)
                        for (int c = b + 1; c < m; ++c) clause({-ls[a], -ls[b], -ls[c]});
                for (int skip = 0; skip < m; ++skip) {
                    for (int a = 0; a < m; ++a)
                        if (a != skip) sat_.add(ls[a]);
                    sat_.add(0);
                }
            }
            // Exactly one colour.
            for (int c = 0; c < k_; ++c) sat_.add(colour(i, c));
            sat_.add(0);
            for (int c = 0; c < k_; ++c)
                for (int d = c + 1; d < k_; ++d) clause({-colour(i, c), -colour(i, d)});
        }
        // Linked cells share their colour; two dots of different colours never link.
        for (auto [a, b] : links_) {
            int v = linkVar(a, b);
            for (int c = 0; c < k_; ++c) {
                clause({-v, -colour(a, c), colour(b, c)});
                clause({-v, colour(a, c), -colour(b, c)});
            }
        }
        // The smallest loop, ruled out from the start.
        for (int y = 0; y + 1 < n_; ++y)
            for (int x = 0; x + 1 < n_; ++x) {
                int i = x + y * n_;
                clause({-right_[i], -up_[i], -up_[i + 1], -right_[i + n_]});
            }
    }

    // Reads the links of the model. Returns false after ruling out each loop
    // it holds; otherwise fills the links that are on and the paths.
    bool readModel(std::vector<int>& on, std::vector<Path>& paths) {
        const int cells = n_ * n_;
        std::vector<std::vector<int>> adj(cells);
        std::vector<std::vector<int>> adjVar(cells);
        for (auto [a, b] : links_) {
            int v = linkVar(a, b);
            if (sat_.val(v) > 0) {
                on.push_back(v);
                adj[a].push_back(b), adjVar[a].push_back(v);
                adj[b].push_back(a), adjVar[b].push_back(v);
            }
        }
        std::vector<char> seen(cells, 0);
        paths.assign(k_, {});
        for (int c = 0; c < k_; ++c) {
            int prev = -1, at = start_[c];
            Path& path = paths[c];
            for (;;) {
                seen[at] = 1;
                path.push_back({at % n_, at / n_});
                int step = -1;
                for (int t : adj[at])
                    if (t != prev) step = t;
                if (step < 0 || seen[step]) break;
                prev = at, at = step;
            }
        }
        // Cells no path reached form loops. For each loop, any real solution
        // takes a link out of its cells (a path runs through them from a dot
        // outside), and out of the loop with what it encloses when that holds
        // no dot.
        bool loops = false;
        std::vector<int> member(cells, -1);
        int loopCount = 0;
        for (int i = 0; i < cells; ++i) {
            if (seen[i]) continue;
            loops = true;
            std::vector<int> stack{i};
            seen[i] = 1;
            while (!stack.empty()) {
                int at = stack.back();
                stack.pop_back();
                member[at] = loopCount;
                for (int t : adj[at])
                    if (!seen[t]) seen[t] = 1, stack.push_back(t);
            }
            cut(member, loopCount);
            // The enclosed cells: those the board's rim cannot reach around the loop.
            std::vector<char> outside(cells, 0);
            std::vector<int> flood;
            for (int c = 0; c < cells; ++c) {
                int x = c % n_, y = c / n_;
                bool rim = x == 0 || y == 0 || x == n_ - 1 || y == n_ - 1;
                if (rim && member[c] != loopCount) outside[c] = 1, flood.push_back(c);
            }
            while (!flood.empty()) {
                int at = flood.back();
                flood.pop_back();
                int x = at % n_, y = at / n_;
                for (int t : {x + 1 < n_ ? at + 1 : -1, x > 0 ? at - 1 : -1, y + 1 < n_ ? at + n_ : -1, y > 0 ? at - n_ : -1})
                    if (t >= 0 && !outside[t] && member[t] != loopCount) outside[t] = 1, flood.push_back(t);
            }
            bool enclosesMore = false, enclosesDot = false;
            std::vector<int> area(cells, -1);
            for (int c = 0; c < cells; ++c)
                if (!outside[c]) {
                    area[c] = 0;
                    if (member[c] != loopCount) enclosesMore = true;
                    if (colourAt_[c] >= 0) enclosesDot = true;
                }
            if (enclosesMore && !enclosesDot) cut(area, 0);
            ++loopCount;
        }
        return !loops;
    }

    // A real solution takes at least one link out of the cells marked `tag`.
    void cut(const std::vector<int>& mark, int tag) {
        for (auto [a, b] : links_)
            if ((mark[a] == tag) != (mark[b] == tag)) sat_.add(linkVar(a, b));
        sat_.add(0);
    }

    SolveResult& finish(SolveResult& result, std::vector<std::vector<Path>>& found, bool aborted) {
        result.nodes = conflicts_.count;
        if (!found.empty()) result.solution = found[0];
        if (found.size() > 1) {
            result.second = found[1];
            result.status = Status::Several;
        } else if (aborted) {
            result.status = Status::Unknown;
        } else {
            result.status = found.empty() ? Status::None : Status::Unique;
        }
        return result;
    }

    int n_, k_;
    bool valid_ = false;
    std::vector<int> colourAt_;
    std::vector<int> start_;  // the first dot of each pair
    std::vector<int> right_, up_;
    std::vector<std::pair<int, int>> links_;
    int firstColour_ = 1;
    CaDiCaL::Solver sat_;
    ConflictCounter conflicts_;
};

}  // namespace

SolveResult solveSat(const Puzzle& puzzle, const SolveOptions& options) {
    SatBoard board(puzzle);
    return board.run(options);
}

namespace {

// The search settles most boards within kSearchFirst nodes. Past that SAT
// starts on a thread of its own while the search goes on, past kFrontierFirst
// the frontier count on a third, and the first to settle the question stops
// the others: on an open board any one may be far faster.
constexpr uint64_t kSearchFirst = 20000;
constexpr uint64_t kFrontierStep = 1 << 14;  // frontier transitions between looks at the stop flag
// The frontier count joins with SAT, on less memory: past it the count goes
// on without solutions to read back, and past two layers it gives up.
constexpr uint64_t kFrontierFirst = 20000;
constexpr size_t kFrontierMemory = size_t(64) << 20;
// Repair's rough linkings succeed or fail much by luck on boards with few,
// long paths: a board still open after kHelpersAfter gets kHelpers more
// searches beside the search, each on a thread of its own with other random
// choices, and the first to settle the question answers. (Each is the whole
// search, so any verdict of one holds.) Boards settled sooner, most of them,
// never pay for the threads.
constexpr std::chrono::microseconds kHelpersAfter{2000};
constexpr int kHelpers = 2;

class Race final : public SolveWatch {
public:
    Race(const Puzzle& puzzle, const SolveOptions& options) : puzzle_(puzzle), caller_(options.watch) {
        satOptions_ = options;
        satOptions_.watch = &satWatch_;
    }
    ~Race() override { stopOthers(); }

    SolveResult run(SolveOptions searchOptions) {
        searchOptions.watch = this;
        helperOptions_ = searchOptions;
        helperOptions_.watch = &satWatch_;
        SolveResult r = solve(puzzle_, searchOptions);
        if (r.status == Status::Unknown && !cancelled_ && helperSettled_.load()) {
            stopOthers();
            return addNodes(std::move(helperResult_), r.nodes + satResult_.nodes + frontierResult_.nodes);
        }
        if (!sat_.joinable()) {
            if (r.status != Status::Unknown || cancelled_) return r;
            stopOthers();
            // The node limit ended the search before SAT started: SAT alone.
            SolveOptions alone = satOptions_;
            alone.watch = caller_;
            return addNodes(solveSat(puzzle_, alone), r.nodes);
        }
        if (r.status != Status::Unknown || cancelled_) {
            stopOthers();
            return addNodes(std::move(r), satResult_.nodes + frontierResult_.nodes);
        }
        // The search gave up at the node limit, or another settled it and
        // stopped it: the first of the other two to settle it answers.
        while (!satDone_.load() && !frontierDone_.load()) std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (!frontierSettled_.load()) {
            sat_.join();
            if (satError_) std::rethrow_exception(satError_);
            if (satResult_.status != Status::Unknown || frontierDone_.load()) {
                stopOthers();
                if (frontierSettled_.load()) return addNodes(frontierAnswer(r), r.nodes + satResult_.nodes);
                return addNodes(std::move(satResult_), r.nodes + frontierResult_.nodes);
            }
            // SAT hit the node limit too: the frontier may still answer.
            if (frontier_.joinable()) frontier_.join();
            const uint64_t frontierNodes = frontierResult_.nodes;
            return addNodes(frontierSettled_.load() ? frontierAnswer(r) : std::move(satResult_), r.nodes + frontierNodes);
        }
        stopOthers();
        if (satError_) std::rethrow_exception(satError_);
        return addNodes(frontierAnswer(r), r.nodes + satResult_.nodes);
    }

    // The search's watch, on this thread.
    bool progress(uint64_t nodes) override {
        if (caller_ && caller_->progress(nodes)) {
            cancelled_ = true;
            return true;
        }
        if (nodes >= kSearchFirst && !sat_.joinable()) {
            sat_ = std::thread([this] {
                try {
                    satResult_ = solveSat(puzzle_, satOptions_);
                } catch (...) {
                    satError_ = std::current_exception();
                }
                if (satResult_.status != Status::Unknown) satSettled_ = true;
                satDone_ = true;
            });
        }
        if (nodes >= kFrontierFirst && !frontier_.joinable()) frontier_ = std::thread([this] { countFrontier(); });
        if (helpers_.empty() && helperOptions_.repair && std::chrono::steady_clock::now() - start_ >= kHelpersAfter)
            for (int k = 1; k <= kHelpers; ++k) helpers_.emplace_back([this, k] { help(k); });
        return satSettled_.load(std::memory_order_relaxed) || frontierSettled_.load(std::memory_order_relaxed) ||
               helperSettled_.load(std::memory_order_relaxed);
    }

private:
    struct StopFlag final : SolveWatch {
        std::atomic<bool> stop{false};
        bool progress(uint64_t) override { return stop.load(std::memory_order_relaxed); }
    };

    // One more search with its own stream of repair linkings; the first
    // helper to settle the question keeps its answer.
    void help(int k) {
        SolveOptions o = helperOptions_;
        o.variant = static_cast<uint64_t>(k);
        SolveResult r;
        try {
            r = solve(puzzle_, o);
        } catch (const std::bad_alloc&) {
            return;  // the others go on without it
        }
        if (r.status == Status::Unknown) return;
        std::lock_guard<std::mutex> lock(helperMutex_);
        if (helperSettled_.load()) return;
        helperResult_ = std::move(r);
        helperSettled_ = true;
    }

    // The frontier count, in steps so that a stop is seen; past its memory
    // bound it gives up and the others answer.
    void countFrontier() {
        try {
            FrontierCount f(puzzle_, FrontierCount::Mode::Full, kFrontierMemory);
            while (!f.step(kFrontierStep))
                if (satWatch_.stop.load(std::memory_order_relaxed)) break;
            frontierResult_.nodes = f.work();
            if (f.finished() && !f.overflow()) {
                const int count = f.count();
                frontierResult_.status = count == 0 ? Status::None : count == 1 ? Status::Unique : Status::Several;
                if (count >= 1) frontierResult_.solution = f.solution(0);
                if (count >= 2) frontierResult_.second = f.solution(1);
                frontierSettled_ = true;
            } else {
                frontierResult_.status = Status::Unknown;
            }
        } catch (const std::bad_alloc&) {
            frontierResult_.status = Status::Unknown;
        }
        frontierDone_ = true;
    }

    // The frontier's verdict. A count past its bound for solutions has none to
    // read back: the search's or SAT's, found before they were stopped, are
    // solutions of the board all the same. (Call with SAT stopped.)
    SolveResult frontierAnswer(const SolveResult& search) {
        SolveResult a = std::move(frontierResult_);
        for (const SolveResult* other : {&search, static_cast<const SolveResult*>(&satResult_)}) {
            if (a.solution.empty() && a.status != Status::None) a.solution = other->solution;
            if (a.second.empty() && a.status == Status::Several) a.second = other->second;
        }
        if (a.status == Status::Several && a.second == a.solution) a.second.clear();
        // A count without its history and no solution from the others: the
        // board has one, and a SAT model is it.
        if (a.status == Status::Unique && a.solution.empty()) {
            SolveOptions one;
            one.watch = caller_;
            SolveResult model = SatBoard(puzzle_).run(one, 1);
            a.solution = std::move(model.solution);
            a.nodes += model.nodes;
        }
        return a;
    }

    void stopOthers() {
        satWatch_.stop = true;
        if (sat_.joinable()) sat_.join();
        if (frontier_.joinable()) frontier_.join();
        for (std::thread& t : helpers_) t.join();
        helpers_.clear();
    }
    static SolveResult addNodes(SolveResult r, uint64_t more) {
        r.nodes += more;
        return r;
    }

    const Puzzle& puzzle_;
    SolveWatch* caller_;
    SolveOptions satOptions_;
    StopFlag satWatch_;
    bool cancelled_ = false;  // the caller's watch stopped the search
    std::thread sat_;
    SolveResult satResult_;
    std::exception_ptr satError_;
    std::atomic<bool> satSettled_{false};
    std::atomic<bool> satDone_{false};
    std::thread frontier_;
    SolveResult frontierResult_;
    std::atomic<bool> frontierSettled_{false};
    std::atomic<bool> frontierDone_{false};
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    SolveOptions helperOptions_;
    std::vector<std::thread> helpers_;
    std::mutex helperMutex_;
    SolveResult helperResult_;
    std::atomic<bool> helperSettled_{false};
};

}  // namespace

SolveResult prove(const Puzzle& puzzle, const SolveOptions& options) {
    Race race(puzzle, options);
    return race.run(options);
}

#endif

}  // namespace brellows::levels
