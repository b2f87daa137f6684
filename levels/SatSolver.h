#pragma once
// A SAT back end for the full-coverage question, for the native tool (CaDiCaL).
//
// The board becomes clauses over link variables (one per pair of neighbouring
// cells) and colour variables (one per cell and pair): every dot takes one link,
// every other cell two, linked cells share their colour. Loops that touch no dot
// satisfy those clauses too, so each loop a model shows is ruled out by a clause
// and the solver goes on; a found solution is ruled out the same way to look for
// a second. The answers match `solve`; `nodes` counts the solver's conflicts.
#include "levels/Solver.h"

namespace brellows::levels {

// Whether this build carries the SAT back end (not in the web build).
bool haveSat();

// Same contract as `solve`; options.nodeLimit bounds the conflicts. Without the
// back end it is `solve`.
SolveResult solveSat(const Puzzle& puzzle, const SolveOptions& options = {});

// The fastest complete answer this build has. The search runs on this thread;
// after 2 ms without an answer (with repair on), two more searches with other
// random choices (SolveOptions::variant) run beside it; once it passes 20000 nodes
// without settling the question, and the build has it, the SAT back end runs
// beside it on a thread of its own, and the frontier count (Frontier.h, 64 MB
// at most) on another; whichever settles it first stops the others.
// options.nodeLimit bounds the search and SAT (nodes, conflicts); the frontier
// is bounded by its memory and stops when both have given up. `nodes` adds
// up the search, SAT and the frontier (its transitions, also when it
// overflowed), and the other searches' nodes only when one of them answers. options.watch is called on this
// thread while the search runs; when the node limit ends the search first,
// the answer waits for SAT.
SolveResult prove(const Puzzle& puzzle, const SolveOptions& options = {});

}  // namespace brellows::levels
