// brellows-levels: generate, check and solve level assets.
#include "levels/Check.h"
#include "levels/Daily.h"
#include "levels/Generator.h"
#include "levels/Level.h"
#include "levels/Parallel.h"
#include "levels/SatSolver.h"
#include "levels/Solver.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>

using namespace brellows::levels;

namespace {

// One puzzle read from a file, or the reason there is none. Once the first loop of runSolve has
// passed, an entry with an error holds no puzzle, so later steps only test `puzzle`.
struct Input {
    // Just the file name when the file cannot be read or holds nothing to solve.
    std::string where;    // file:line
    std::optional<Puzzle> puzzle;
    // Stays empty for a level line; drawGrid gets it so that a grid's answer can be drawn with its
    // own characters.
    std::string symbols;  // characters of an ASCII grid's pairs
    std::string error;
};

// Why a level line gives no puzzle to solve: a pair of fewer than two cells
// or a cell off the board. Empty when its ends make one.
std::string lineFault(const Level& level) {
    const int n = level.size;
    for (size_t k = 0; k < level.paths.size(); ++k) {
        const Path& path = level.paths[k];
        const std::string where = "pair " + std::to_string(k + 1) + ": ";
        // Checked before the cells are looked at. A first pair of one cell gives: pair 1: "v" has
        // 1 cells, fewer than 2.
        if (path.size() < 2) return where + "\"v\" has " + std::to_string(path.size()) + " cells, fewer than 2";
        // Covers the whole path, not just its ends. On a board of size 5 the valid coordinates are
        // 0..4, so (5,0) is refused.
        for (Cell c : path)
            if (c.x < 0 || c.y < 0 || c.x >= n || c.y >= n)
                return where + "cell (" + std::to_string(c.x) + "," + std::to_string(c.y) + ") is outside the board";
    }
    return {};
}

// Level lines and ASCII grids (blocks of rows separated by blank lines).
std::vector<Input> readPuzzles(const std::string& file) {
    std::vector<Input> out;
    std::string why;
    const std::optional<std::string> content = readLevelFile(file, &why);
    if (!content) {
        // A file that cannot be read becomes an entry too, so it is reported in its place among
        // the others and counts as a failure.
        out.push_back({file, std::nullopt, {}, why.empty() ? "cannot read the file" : why});
        return out;
    }
    std::istringstream in(*content);
    std::vector<std::string> rows;
    int rowStart = 0, lineNo = 0;
    // Ends the current block of rows. It runs at a blank line, before a level line and at the end
    // of the file; with no rows collected it does nothing, so several blank lines in a row add no
    // entries.
    auto flushGrid = [&] {
        if (rows.empty()) return;
        Input i{file + ":" + std::to_string(rowStart), std::nullopt, {}, {}};
        i.puzzle = parseGrid(rows, &i.symbols, &i.error);
        // Added even when parseGrid gave no puzzle, so that its error is printed.
        out.push_back(std::move(i));
        rows.clear();
    };
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        // Files with CRLF line ends leave a '\r' here, which would otherwise make a blank line
        // look like a row.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) {
            flushGrid();
            continue;
        }
        // A line whose first visible character is '{' is taken as a level line, so a grid row
        // cannot start with one. It also ends a grid above it that has no blank line in between.
        if (line[first] == '{') {
            flushGrid();
            Input i{file + ":" + std::to_string(lineNo), std::nullopt, {}, {}};
            if (auto level = parseLevel(line, &i.error)) {
                // The line parsed, but its paths may still not make a puzzle; `puzzle` is set only
                // when lineFault finds nothing.
                i.error = lineFault(*level);
                if (i.error.empty()) i.puzzle = level->puzzle();
            }
            out.push_back(std::move(i));
            continue;
        }
        if (rows.empty()) rowStart = lineNo;
        rows.push_back(line);
    }
    // The last grid may end with the file instead of a blank line.
    flushGrid();
    return out;
}

// The answers for one puzzle.
struct Solved {
    SolveResult result;
    double ms = 0;
    EmptyWin empty = EmptyWin::Unknown;
    double emptyMs = 0;
};

// Reads all the files, solves on threads, then prints from this thread in input order. The exit
// code is 1 only if some input gave no puzzle; a verdict of "no solution" or "unknown" does not
// count as a failure.
int runSolve(const std::vector<std::string>& files, bool json, uint64_t nodeLimit, const std::string& solver, int jobs) {
    int failures = 0;
    std::vector<Input> inputs;
    for (const std::string& file : files) {
        std::vector<Input> read = readPuzzles(file);
        // Without this entry an empty file would pass silently with exit code 0.
        if (read.empty()) read.push_back({file, std::nullopt, {}, "no level line or grid in the file"});
        for (Input& in : read) {
            // Dots no linking can win with are a fault of the input, not a verdict.
            if (in.puzzle && in.error.empty()) in.error = puzzleFault(*in.puzzle);
            if (!in.error.empty()) in.puzzle.reset();
            inputs.push_back(std::move(in));
        }
    }
    // The puzzles are solved on `jobs` threads and printed in order.
    std::vector<Solved> solved(inputs.size());
    std::atomic<size_t> next{0};
    // No more threads than inputs: 8 jobs for 3 inputs start 3.
    runOnThreads(std::max(1, std::min(jobs, static_cast<int>(inputs.size()))), [&] {
        // The atomic increment hands each index to one worker, which writes only solved[i]. The
        // vector is never resized meanwhile, so no lock is needed.
        for (size_t i = next++; i < inputs.size(); i = next++) {
            if (!inputs[i].puzzle) continue;
            const Puzzle& p = *inputs[i].puzzle;
            Solved& out = solved[i];
            SolveOptions o;
            o.nodeLimit = nodeLimit;
            auto t0 = std::chrono::steady_clock::now();
            // "auto" falls through to prove; main has already limited the name to the three known
            // ones.
            out.result = solver == "search" ? solve(p, o) : solver == "sat" ? solveSat(p, o) : prove(p, o);
            out.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            t0 = std::chrono::steady_clock::now();
            // Passes on the solution just found, or null if there is none. Timed apart, so `ms`
            // covers the solver alone.
            out.empty = winsWithEmptyCells(p, out.result.solution.empty() ? nullptr : &out.result.solution);
            out.emptyMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        }
    });
    for (size_t i = 0; i < inputs.size(); ++i) {
        const Input& in = inputs[i];
        if (!in.puzzle) {
            ++failures;
            if (json) {
                nlohmann::ordered_json j;
                j["where"] = in.where;
                j["error"] = in.error;
                std::cout << j.dump() << "\n";
            } else {
                std::cout << in.where << ": " << in.error << "\n";
            }
            continue;
        }
        const Puzzle& p = *in.puzzle;
        const SolveResult& r = solved[i].result;
        const double ms = solved[i].ms, emptyMs = solved[i].emptyMs;
        const EmptyWin empty = solved[i].empty;
        const char* emptyName = empty == EmptyWin::Yes ? "yes" : empty == EmptyWin::No ? "no" : "unknown";
        if (json) {
            // ordered_json keeps insertion order, so the order of these assignments is the order
            // of the keys in the output.
            nlohmann::ordered_json j;
            j["status"] = r.status == Status::Unique    ? "unique"
                          : r.status == Status::Several ? "several"
                          : r.status == Status::None    ? "none"
                                                        : "unknown";
            j["ms"] = ms;
            j["nodes"] = r.nodes;
            // One array per path, each cell as [x,y]: a path over (0,0) and (1,0) becomes
            // [[0,0],[1,0]]. Without a solution it is an empty array.
            nlohmann::ordered_json sol = nlohmann::ordered_json::array();
            for (const Path& path : r.solution) {
                nlohmann::ordered_json cells = nlohmann::ordered_json::array();
                for (Cell c : path) cells.push_back({c.x, c.y});
                sol.push_back(cells);
            }
            j["solution"] = sol;
            j["where"] = in.where;
            j["size"] = p.size;
            j["pairs"] = p.ends.size();
            j["emptyWin"] = emptyName;
            j["emptyMs"] = emptyMs;
            std::cout << j.dump() << "\n";
        } else {
            const char* verdict = r.status == Status::Unique    ? "solved, unique"
                                  : r.status == Status::Several ? "solved, not unique"
                                  : r.status == Status::None    ? "no solution"
                                                                : "solved, uniqueness unknown (node limit)";
            // Status::Unknown covers two cases: a solution was found but not shown to be the only
            // one, or none was found before the limit. Only the second gets this text.
            if (r.status == Status::Unknown && r.solution.empty()) verdict = "unknown (node limit)";
            std::printf("%s: %dx%d, %zu pairs: %s, %.2f ms, %llu nodes\n", in.where.c_str(), p.size, p.size,
                        p.ends.size(), verdict, ms, static_cast<unsigned long long>(r.nodes));
            // printf and std::cout are mixed here; their output stays in order because the streams
            // are synchronised with stdio by default. Turning that off could shuffle the lines.
            if (!r.solution.empty()) std::cout << drawGrid(p.size, r.solution, in.symbols);
            if (!r.second.empty()) std::cout << "another solution:\n" << drawGrid(p.size, r.second, in.symbols);
            std::printf("win with empty cells: %s, %.2f ms\n", emptyName, emptyMs);
        }
    }
    return failures ? 1 : 0;
}

// Limit of --count with --size. The help text and the usage message in main spell the number out,
// so change them together.
constexpr int kMaxSizedCount = 10000;

// Writes lines to `outFile`, or to standard output when it is empty.
int writeLines(const std::vector<std::string>& lines, const std::string& outFile) {
    std::ofstream file;
    if (!outFile.empty()) {
        // Binary mode keeps "\n" as it is on every platform. Opening also empties an existing
        // file.
        file.open(outFile, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "brellows-levels: cannot write %s\n", outFile.c_str());
            return 1;
        }
    }
    std::ostream& out = outFile.empty() ? std::cout : file;
    for (const std::string& line : lines) out << line << "\n";
    // Flushed before the test, since an error such as a full disk may only show when the buffer is
    // written out.
    out.flush();
    if (!out) {
        std::fprintf(stderr, "brellows-levels: write failed\n");
        return 1;
    }
    return 0;
}

// Level i is endless level i of that size from base seed `seed`, as the game makes it.
int runGenerateSized(int size, int count, uint64_t seed, int jobs, const std::string& outFile) {
    std::vector<std::optional<Level>> out(count);
    std::atomic<int> next{0};
    runOnThreads(jobs, [&] {
        // Each result goes to the slot of its index, so the order of the lines does not depend on
        // which thread finishes first. A worker stops at its first index past the end.
        for (int i; (i = next.fetch_add(1)) < count;) out[i] = generateSized(size, endlessSeed(seed, size, uint64_t(i)));
    });
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        // One missing level fails the whole run before anything is written.
        if (!out[i]) {
            std::fprintf(stderr, "brellows-levels: no level found for index %d of seed %llu\n", i,
                         static_cast<unsigned long long>(seed));
            return 1;
        }
        lines.push_back(formatLevel(*out[i]));
    }
    return writeLines(lines, outFile);
}

// The seed is made from the date and the size alone. Lines are collected first, so a failure at a
// later size prints no levels at all.
int runDaily(int year, int month, int day) {
    std::vector<std::string> lines;
    for (int size : kDailySizes) {
        auto level = generateSized(size, dailySeed(year, month, day, size));
        if (!level) {
            std::fprintf(stderr, "brellows-levels: no %dx%d level found\n", size, size);
            return 1;
        }
        lines.push_back(formatLevel(*level));
    }
    return writeLines(lines, {});
}

int runGenerate(int difficulty, int count, uint64_t seed, int jobs, const std::string& outFile) {
    const bool tty = isatty(STDERR_FILENO);
    // No tenth is -1, so the first plain report is always printed.
    int lastPlain = -1;
    auto progress = [&](int done, int total) {
        if (tty) {
            const int width = 40;
            // With 25 of 100 done, 25 * 40 / 100 gives 10 marks and 30 spaces. The carriage return
            // then redraws the same terminal line.
            int filled = total ? done * width / total : width;
            std::fprintf(stderr, "\r[%s%s] %d/%d", std::string(filled, '#').c_str(),
                         std::string(width - filled, ' ').c_str(), done, total);
            if (done == total) std::fprintf(stderr, "\n");
        } else if (done == total || done * 10 / total != lastPlain) {
            // Without a terminal, one line per tenth keeps a log short: of 100 levels, 10 prints
            // as tenth 1 and 11 to 19 stay quiet.
            lastPlain = done * 10 / total;
            std::fprintf(stderr, "generated %d/%d\n", done, total);
        }
        std::fflush(stderr);
    };
    std::vector<Generated> levels;
    try {
        levels = generateDifficulty(difficulty, count, seed, jobs, progress);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "brellows-levels: %s\n", e.what());
        return 1;
    }
    std::vector<std::string> lines;
    for (const Generated& g : levels) lines.push_back(formatLevel(g.level));
    return writeLines(lines, outFile);
}

// An argument fault: the message, and exit code 2.
int usage(const std::string& message) {
    std::fprintf(stderr, "brellows-levels: %s\n", message.c_str());
    return 2;
}

}  // namespace

// Declares the subcommands, parses, then runs the one chosen. Exit code 0 means success, 1 a
// failed run and 2 an argument refused by the checks below.
int main(int argc, char** argv) {
    CLI::App app{"Generate, check and solve Brellows level assets"};
    app.require_subcommand(1);

    auto* solveCmd = app.add_subcommand("solve", "Solve puzzles: level lines or ASCII grids");
    std::vector<std::string> files;
    bool json = false;
    uint64_t nodeLimit = 0;
    solveCmd->add_option("files", files, "Files to read")->required();
    solveCmd->add_flag("--json", json, "One JSON object per puzzle and line");
    solveCmd->add_option("--node-limit", nodeLimit, "Give up after this many search nodes or SAT conflicts (0: never)");
    std::string solver = "auto";
    solveCmd->add_option("--solver", solver, "search, sat, or auto (the search, with SAT beside it for what it cannot settle soon)")
        ->check(CLI::IsMember({"auto", "search", "sat"}));

    // hardware_concurrency may return 0, hence the 1. The variable is shared by three subcommands,
    // which works because only one of them runs.
    int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    solveCmd->add_option("--jobs", jobs, "Worker threads (the output does not depend on it)")->check(CLI::Range(1, 256));

    auto* genCmd = app.add_subcommand("generate", "Write level lines for one difficulty or of one size");
    int difficulty = 0, count = 0, size = 0;
    uint64_t seed = 1;
    std::string outFile;
    auto* difficultyOpt = genCmd->add_option("--difficulty", difficulty, "0 easy .. 4 expert (generator V1, the shipped levels)");
    auto* sizeOpt = genCmd->add_option("--size", size, "Board side 5..15: endless levels 0..count-1 of base seed --seed (generator V2)");
    // Giving both is a parse error; giving neither is caught after parsing.
    difficultyOpt->excludes(sizeOpt);
    genCmd->add_option("--count", count, "Number of levels (1..100000 by difficulty, 1..10000 by size)")->required();
    genCmd->add_option("--seed", seed, "Seed; the same seed gives the same levels")->required();
    genCmd->add_option("--jobs", jobs, "Worker threads (the result does not depend on it)")->check(CLI::Range(1, 256));
    genCmd->add_option("-o,--output", outFile, "Write to this file instead of standard output");

    auto* checkCmd = app.add_subcommand("check", "Validate the five level assets of a folder");
    std::string dir;
    checkCmd->add_option("dir", dir, "Folder holding 0.txt .. 4.txt")->required();
    checkCmd->add_option("--jobs", jobs, "Worker threads")->check(CLI::Range(1, 256));

    auto* dailyCmd = app.add_subcommand("daily", "Print the 7x7, 10x10 and 13x13 levels of a date");
    std::string date;
    dailyCmd->add_option("date", date, "YYYY-MM-DD")->required();

    // Returns from main by itself on a parse error and after printing help.
    CLI11_PARSE(app, argc, argv);

    if (*solveCmd) return runSolve(files, json, nodeLimit, solver, jobs);
    if (*genCmd) {
        // Tests whether the option was given, not its value, so --size 0 is refused by the range
        // check rather than taken as absent.
        if (*sizeOpt) {
            if (size < kMinSizedSide || size > kMaxSizedSide)
                return usage("--size " + std::to_string(size) + " is not in 5..15");
            if (count < 1 || count > kMaxSizedCount)
                return usage("--count " + std::to_string(count) + " is not in 1..10000");
            return runGenerateSized(size, count, seed, jobs, outFile);
        }
        if (!*difficultyOpt) return usage("generate needs --difficulty or --size");
        if (difficulty < 0 || difficulty > 4) return usage("--difficulty " + std::to_string(difficulty) + " is not in 0..4");
        if (count < 1 || count > 100000) return usage("--count " + std::to_string(count) + " is not in 1..100000");
        return runGenerate(difficulty, count, seed, jobs, outFile);
    }
    if (*dailyCmd) {
        int year = 0, month = 0, day = 0;
        if (!parseDate(date, &year, &month, &day)) return usage("\"" + date + "\" is not a date of the form YYYY-MM-DD");
        return runDaily(year, month, day);
    }
    if (*checkCmd) {
        auto faults = checkAssets(dir, jobs);
        for (const std::string& f : faults) std::cout << f << "\n";
        if (faults.empty()) std::cout << "all level assets are fine\n";
        return faults.empty() ? 0 : 1;
    }
    // Every subcommand above has its branch and parsing demands one, so this is reached only if a
    // subcommand is added without a branch.
    return 2;
}
