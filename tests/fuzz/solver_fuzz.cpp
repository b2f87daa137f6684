// The solver on arbitrary small boards. Input starting with '{' is a level
// line: read, checked as the game and as shipped content, and solved when
// playable. Other input is a board in bytes: side 1..7, then two bytes per
// pair (its two cells). Every solution found must link each pair through
// neighbouring cells and cover the board exactly once.
#include "levels/Level.h"
#include "levels/Solver.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace brellows::levels;

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "solver fuzz: %s\n", what);
    std::abort();
}

void checkSolution(const Puzzle& p, const std::vector<Path>& sol) {
    if (sol.size() != p.ends.size()) fail("a solution without one path per pair");
    std::vector<int> seen(size_t(p.size) * size_t(p.size), 0);
    for (size_t i = 0; i < sol.size(); ++i) {
        const Path& path = sol[i];
        if (path.size() < 2) fail("a path shorter than its two dots");
        auto [a, b] = p.ends[i];
        bool ends = (path.front() == a && path.back() == b) || (path.front() == b && path.back() == a);
        if (!ends) fail("a path not from dot to dot");
        for (size_t k = 0; k < path.size(); ++k) {
            Cell c = path[k];
            if (c.x < 0 || c.y < 0 || c.x >= p.size || c.y >= p.size) fail("a path off the board");
            if (k > 0 && !adjacent(path[k - 1], c)) fail("a path through cells that are not neighbours");
            if (++seen[size_t(c.x + c.y * p.size)] != 1) fail("a cell in two paths");
        }
    }
    for (int s : seen)
        if (s != 1) fail("a solution leaving a cell empty");
}

// Ends on the board, each cell at most one dot: what the solver is given.
bool wellFormed(const Puzzle& p) {
    std::vector<int> dots(size_t(p.size) * size_t(p.size), 0);
    for (auto [a, b] : p.ends)
        for (Cell c : {a, b}) {
            if (c.x < 0 || c.y < 0 || c.x >= p.size || c.y >= p.size) return false;
            if (dots[size_t(c.x + c.y * p.size)]++) return false;
        }
    return !p.ends.empty();
}

void solveAndCheck(const Puzzle& p) {
    if (p.size > 8 || !wellFormed(p)) return;
    SolveOptions o;
    o.nodeLimit = 20000;
    SolveResult r = solve(p, o);
    if (r.status == Status::Unique || r.status == Status::Several) checkSolution(p, r.solution);
    if (r.status == Status::Several) {
        checkSolution(p, r.second);
        if (r.second == r.solution) fail("the second solution is the first");
    }
    if (r.status == Status::None && !r.solution.empty()) fail("no solution, yet one given");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 4096) return 0;
    if (data[0] == '{') {
        std::string line(reinterpret_cast<const char*>(data), size);
        LevelText text = readLevel(line);
        std::string fault;
        std::optional<Level> game = playableLevel(text, &fault);
        if (!game && fault.empty()) fail("a level refused without a reason");
        std::string error;
        std::optional<Level> shipped = parseLevel(text, &error);
        if (shipped) {
            std::vector<std::string> faults = validate(*shipped);
            // A shipped-format level that validates is one the game plays.
            if (faults.empty() && !game) fail("a valid level the game refuses");
            // Its paths are a solution; the solver must find one too.
            if (faults.empty() && shipped->size <= 6) {
                SolveOptions o;
                SolveResult r = solve(shipped->puzzle(), o);
                if (r.status == Status::None) fail("no solution for a level that holds one");
            }
            formatLevel(*shipped);
        }
        if (game) solveAndCheck(game->puzzle());
        return 0;
    }
    Puzzle p;
    p.size = 1 + data[0] % 7;
    const int cells = p.size * p.size;
    for (size_t i = 1; i + 1 < size && p.ends.size() < size_t(kMaxPairs); i += 2)
        p.ends.push_back({Cell{data[i] % cells % p.size, data[i] % cells / p.size},
                          Cell{data[i + 1] % cells % p.size, data[i + 1] % cells / p.size}});
    solveAndCheck(p);
    return 0;
}
