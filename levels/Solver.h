#pragma once
// Exhaustive search for the linkings of a puzzle.
//
// A full solution links every pair and covers every cell. `solve` finds one and
// proves whether a second exists. The search decides the links between cells
// (every free cell takes two, every dot one) and prunes with forced links (a
// cell with as many open links as it needs, no loops, no two colours joined),
// stranded regions and colours (each free region must be filled by paths whose
// two ends touch it, and each path fills at most one region), a colouring count
// per region (on the chequered board a path with ends of equal shade adds one
// cell of the other shade), pockets and necks, and colours whose ends alternate
// round the border of the open part. It sweeps the board row by row and
// remembers the states whose rest has no completion; short rounds in turn in
// the eight sweep orders and from the most hemmed-in path end find solutions
// of open boards quickly, and the last round finishes the proof. Open boards
// with many solutions get theirs sooner from a rough linking mended window by
// window, and the second from windows round the first.
#include "levels/Level.h"

#include <cstdint>
#include <vector>

namespace brellows::levels {

enum class Status {
    None,     // no full solution
    Unique,   // exactly one
    Several,  // two or more
    Unknown,  // the node limit ended the search before it could tell
};

const char* statusName(Status s);  // "none", "unique", "several", "unknown"

// Follows a search as it runs: `progress` is called on the searching thread
// every few hundred nodes (SAT: conflicts; also between passes of repair's
// routing, which visits none) with the count so far, and once it
// returns true the search ends as at the node limit.
struct SolveWatch {
    virtual ~SolveWatch() = default;
    virtual bool progress(uint64_t nodes) = 0;
};

struct SolveOptions {
    int maxSolutions = 2;     // stop after this many (at least 2, to tell unique from several)
    uint64_t nodeLimit = 0;   // 0: no limit
    // A full solution known beforehand (such as the linking a level was made
    // from). The search then follows it first at each choice and stops at the
    // first different solution, so a board with several is told sooner.
    // Ignored unless it is a full solution of the puzzle.
    const std::vector<Path>* known = nullptr;
    // When the first round leaves the board open: lay rough linkings, cover
    // their empty cells window by window, and look round a solution for a
    // second one. Off: the rounds alone.
    bool repair = true;
    SolveWatch* watch = nullptr;  // none: the search runs to its end or the node limit
    // The caller asks only whether the board is unique within nodeLimit. The
    // search may then end as Unknown as soon as the nodes it is sure to visit
    // pass the limit, before it counts them all; the verdict "unique" or not
    // is the same as without, but "several" may come back as Unknown, and
    // the node count is lower.
    bool uniqueWithinLimit = false;
    // Other random choices (repair's rough linkings, the sweeps' value order)
    // for another run over the same board; 0: the usual ones.
    uint64_t variant = 0;
};

struct SolveResult {
    Status status = Status::None;
    std::vector<Path> solution;  // the first full solution, one path per pair, dot to dot
    std::vector<Path> second;    // a different one, when found
    uint64_t nodes = 0;          // search nodes visited
    double rootFilled = 0;       // share of free cells fixed before the first branch
};

SolveResult solve(const Puzzle& puzzle, const SolveOptions& options = {});

// Whether every pair can be linked with some cell left empty (the game accepts
// such a win). `full`, when given, is a full solution used as a quick witness.
// `nodeLimit` bounds the searches and the SAT back end's conflicts (0: none).
enum class EmptyWin { No, Yes, Unknown };
EmptyWin winsWithEmptyCells(const Puzzle& puzzle, const std::vector<Path>* full, uint64_t nodeLimit = 200000);
// The same question put to the SAT back end alone, which winsWithEmptyCells
// asks after a short search: Unknown in a build without it, past
// `conflictLimit` conflicts (0: no limit), or past 40 pairs.
EmptyWin winsWithEmptyCellsSat(const Puzzle& puzzle, uint64_t conflictLimit = 0);

// Share of free cells that the two local rules alone (a path end with one way
// on, a free cell with two ways in) fix from the start: how far a player gets
// by forced moves only.
double forcedShare(const Puzzle& puzzle);

}  // namespace brellows::levels
