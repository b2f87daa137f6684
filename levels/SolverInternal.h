#pragma once
// The search for full solutions, shared by the solver's source files (callers
// use levels/Solver.h). Which file holds what:
//
//   Solver.cpp         the tuning constants, the rounds, the branching, the
//                      public entry points
//   SolverLinks.cpp    the link state: taking and ruling out links, forced
//                      links, reading paths back
//   SolverRegions.cpp  the region rules over the uncoloured cells
//   SolverSweeps.cpp   the row-by-row sweeps: states met before, crossings
//   SolverRepair.cpp   rough linkings mended window by window
//   SolverPaths.cpp    the path-growing search (empty-cell wins, forced share)
//
// Sections below: tuning constants; the LinkSearch class (interface, link
// state, region walk, sweeps, repair), its data first in each part.
#include "levels/Random.h"
#include "levels/Solver.h"
#include "levels/SolverBoard.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

namespace brellows::levels::solver {

// ---- Tuning constants, defined and explained at the top of Solver.cpp.
extern const uint64_t kFirstRound, kFirstBudget, kRepairBudget, kFillStep, kSecondBudget;
extern const int kWays, kRounds, kRoutePasses, kRouteLook, kAttempts, kFillFails, kFillWindow, kSecondWindow;
extern const size_t kDeadLimit;

// The search for full solutions works on the links between cells: every free
// cell takes exactly two links, every dot one. Deductions apply anywhere on the
// board, not only at path ends: a cell with as many open links left as it
// needs takes them all, a link that would close a loop or join two colours is
// ruled out, and the region rules (see regionsOk) bind colours to the free
// regions they can fill and rule out the links that lead elsewhere.
class LinkSearch : private Board {
public:
    explicit LinkSearch(const Puzzle& puzzle);  // Solver.cpp

    bool valid() const { return valid_; }
    // Takes a full solution known beforehand; false (and ignored) unless it
    // links every pair dot to dot, without gaps, covering every cell once.
    bool setKnown(const std::vector<Path>& known);
    void run();
    // Other random choices for a run beside this one (0: the usual ones).
    void setVariant(uint64_t v) {
        variant_ = v;
        if (!v) return;
        valueRng_ = mixSeed(valueRng_ ^ v) | 1;
        nextReport_ = kVariantReportEvery;
    }

    // Settings, before run.
    uint64_t nodeLimit = 0;
    int maxSolutions = 2;
    bool useRepair = true;  // see SolveOptions::repair
    SolveWatch* watch = nullptr;
    bool uniqueWithinLimit = false;  // see SolveOptions
    // Results.
    uint64_t nodes = 0;
    bool aborted = false;  // the node limit ended the search
    double rootFilled = 0;
    std::vector<std::vector<Path>> found;

private:
    // ---- Link state (SolverLinks.cpp)

    static constexpr uint8_t kUnknown = 0, kOn = 1, kOff = 2;  // values of a link
    static constexpr uint8_t kLeftOut = 255;  // colour of an empty cell outside a repair window
    struct Node {
        std::array<uint8_t, kLinks> link;  // right and up link of each cell
        std::array<uint8_t, kCells> need;  // links still to take
        // Per segment of linked cells (valid at its root): colour, the two open ends.
        std::array<uint8_t, kCells> colour;
        std::array<int16_t, kCells> parent, endA, endB;
        int openCells = 0;  // cells that still need a link
        // The uncoloured cells in the order of live_, as the last region
        // walk of this node or its parent found them (-1: not yet). A cell
        // once coloured stays so, so a child only drops cells from the list.
        int uncolouredCount = -1;
        std::array<int16_t, kCells> uncoloured;
    };
    // A linking of every pair as links and covered cells.
    struct Layout {
        std::vector<uint8_t> on, covered, owner;  // owner: pair + 1
        int empty = 0;
    };

    int colours_;
    Puzzle puzzle_;
    bool valid_ = false;
    std::vector<int> live_;  // cells whose links a search may still decide (fewer in a window search)
    std::vector<int> shade_ = std::vector<int>(kCells);  // +1 or -1 by chequer square
    std::vector<std::pair<int, int>> dots_;               // the two dots of each pair
    std::vector<uint8_t> dotColour_ = std::vector<uint8_t>(kCells);
    Node root_{};
    std::deque<Node> stack_;      // one node per depth; grows without moving
    std::vector<int> pending_;    // cells whose links are to be checked again
    std::vector<Path> known_;     // empty: none
    std::vector<uint8_t> knownOn_;  // its links, 1 where on

    // The root of a cell's segment, halving the way up.
    static int find(Node& s, int i) {
        while (s.parent[i] != i) {
            s.parent[i] = s.parent[s.parent[i]];
            i = s.parent[i];
        }
        return i;
    }
    bool turnOn(Node& s, int a, int d);
    bool canTurnOn(const Node& s, int a, int d) const;
    void turnOff(Node& s, int a, int d) {
        s.link[linkId(a, d)] = kOff;
        pending_.push_back(a);
        pending_.push_back(a + step_[d]);
    }
    bool propagate(Node& s);
    void copyNode(Node& to, const Node& from) const;
    std::vector<Path> pathsOf(Node& s) const;
    Layout layoutOf(const std::vector<Path>& paths) const;

    // ---- Rounds and branching (Solver.cpp)

    uint64_t roundEnd_ = 0;  // the node count that ends this round (0: none)
    bool stopped_ = false;   // the round's budget ran out
    uint64_t solutionsReached_ = 0;
    uint64_t nextReport_ = kReportEvery;  // the node count of the next call to the watch
    static constexpr uint64_t kReportEvery = 256;
    // A run beside another (a variant) asks far more often, so that it
    // stops soon after the other answers.
    static constexpr uint64_t kVariantReportEvery = 16;
    // Second children not searched yet but sure to be (uniqueWithinLimit).
    uint64_t promised_ = 0;

    void report();
    bool stopAsked();
    bool done() const { return aborted || static_cast<int>(found.size()) >= maxSolutions; }
    void search(int depth, int from);
    void branchOnEnd(int depth);
    void branch(int depth, int cell, int d, bool onFirst, int from);
    void reached(Node& s);

    // ---- Region rules (SolverRegions.cpp)

    // The regions a colour's path can fill: those both its open ends touch.
    struct Reach {
        std::array<int, 4> regions;
        int count;
        bool direct;  // the two ends are next to each other and may link at once
        bool open;    // the colour is not linked yet
        int shade;    // cells of the other shade the path adds: +1, -1 or 0
        int ends[2];
    };
    std::vector<Reach> reach_ = std::vector<Reach>(kColours + 1);
    // Per cell, from the last region walk.
    std::vector<uint8_t> uncoloured_ = std::vector<uint8_t>(kCells);
    std::vector<int> marked_;  // the cells set in uncoloured_
    std::vector<int> region_ = std::vector<int>(kCells),
                     waysLeft_ = std::vector<int>(kCells), walkParent_ = std::vector<int>(kCells),
                     walkStack_ = std::vector<int>(kCells);
    std::vector<int> discovered_ = std::vector<int>(kCells), lowest_ = std::vector<int>(kCells),
                     lastInSubtree_ = std::vector<int>(kCells);
    std::vector<uint8_t> isCutChild_ = std::vector<uint8_t>(kCells), isCutParent_ = std::vector<uint8_t>(kCells);
    std::vector<int> nearestCut_ = std::vector<int>(kCells);
    std::vector<int> endTouches_ = std::vector<int>(kCells);  // open ends with a way into the cell
    std::vector<uint8_t> neckColour_ = std::vector<uint8_t>(kCells);  // the colour that must pass the cell
    std::vector<int> claimed_;  // the cells with a neck colour
    // Per discovery time.
    std::vector<int> walkOrder_ = std::vector<int>(kCells), touchesBefore_ = std::vector<int>(kCells + 1);
    int walked_ = 0;  // cells the last region walk reached
    std::vector<std::pair<int, int>> cuts_;  // (neck cell, the walk child it cuts off)
    // Per region.
    std::vector<int> regionShade_, fillers_, boundShade_, loosePlus_, looseMinus_;
    std::vector<int> regionStart_;  // its first discovery time
    std::vector<uint32_t> chainsSet_ = std::vector<uint32_t>(kCells);  // stamp of the neck pass that set its chains
    // Marks for one pass over cells (shared with the sweeps).
    std::vector<uint32_t> mark_ = std::vector<uint32_t>(kCells);
    uint32_t stamp_ = 0;

    bool regionsOk(Node& s, bool& changed);
    int walkRegions(const Node& s);
    bool pocketsOk();
    bool necksOk(Node& s, bool& changed);
    bool regionsSettled(Node& s);
    bool canFill(int c, int r) const {
        for (int i = 0; i < reach_[c].count; ++i)
            if (reach_[c].regions[i] == r) return true;
        return false;
    }

    // ---- Sweeps (SolverSweeps.cpp)

    // What a sweep knows of a state: the scan index and the crossing links.
    // Two bytes of scan index, then a crossing per column and the one along
    // the row.
    using Key = std::array<uint8_t, 2 + kMaxSize + 1>;
    static constexpr uint8_t kPiece = 243;  // crossing values from here up number pieces of path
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
        std::vector<int> index;  // cell -> scan index (kCells outside the board)
        int along = 0, across = 2;
        std::unordered_set<Key, KeyHash> dead;  // states whose subtree held no solution
    };

    std::array<Scan, 8> scans_;
    Scan* scan_ = nullptr;  // the sweep of this round; none: the end-first search
    std::vector<int> rim_;  // the outer rim in scan coordinates, in order round the board
    size_t deadStates_ = 0;  // states remembered over all sweeps
    int bestOpen_ = 1 << 20;              // fewest open cells a sweep has reached
    std::array<uint8_t, kLinks> bestLink_{};  // the links of that state
    uint64_t valueRng_ = 0x9e3779b97f4a7c15ull;
    uint64_t variant_ = 0;  // see setVariant

    void setUpRim();
    void setUpScan(int way);
    bool firstChoice();
    int firstOpen(const Node& s, int from) const;
    Key signature(const Node& s, int q) const;
    bool crossingsOk(Node& s, const Key& key, int q);

    // ---- Repair (SolverRepair.cpp)

    std::unique_ptr<LinkSearch> windowSolver_;
    uint64_t repairRuns_ = 0, repairEnd_ = 0;
    bool nearTried_ = false;  // windows round the first solution searched
    bool relinked_ = false;   // squares of the first solution relinked
    Node windowRoot_{};

    void repair(uint64_t budget);
    void relinkSquares(std::vector<Path> first);
    bool fullSolution(const std::vector<Path>& paths) const;
    bool route(Random& rng, std::vector<Path>& out);
    bool fill(Random& rng, std::vector<Path>& paths);
    std::vector<uint8_t> box(int x0, int y0, int x1, int y1) const;
    LinkSearch& windowSolver();
    void windowSearch(LinkSearch& solver, const Layout& cur, const std::vector<uint8_t>& window, int hole, int want,
                      uint64_t budget);
    void searchWindow(const Layout& cur, const std::vector<uint8_t>& window, int hole, int want, uint64_t budget);
};

}  // namespace brellows::levels::solver
