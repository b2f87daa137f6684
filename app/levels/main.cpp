// brellows-levels: generate, check and solve level assets.
#include "levels/Check.h"
#include "levels/Generator.h"
#include "levels/Level.h"
#include "levels/SatSolver.h"
#include "levels/Solver.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

using namespace brellows::levels;

namespace {

struct Input {
    std::string where;    // file:line
    std::optional<Puzzle> puzzle;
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
        if (path.size() < 2) return where + "\"v\" has " + std::to_string(path.size()) + " cells, fewer than 2";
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
        out.push_back({file, std::nullopt, {}, why.empty() ? "cannot read the file" : why});
        return out;
    }
    std::istringstream in(*content);
    std::vector<std::string> rows;
    int rowStart = 0, lineNo = 0;
    auto flushGrid = [&] {
        if (rows.empty()) return;
        Input i{file + ":" + std::to_string(rowStart), std::nullopt, {}, {}};
        i.puzzle = parseGrid(rows, &i.symbols, &i.error);
        out.push_back(std::move(i));
        rows.clear();
    };
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) {
            flushGrid();
            continue;
        }
        if (line[first] == '{') {
            flushGrid();
            Input i{file + ":" + std::to_string(lineNo), std::nullopt, {}, {}};
            if (auto level = parseLevel(line, &i.error)) {
                i.error = lineFault(*level);
                if (i.error.empty()) i.puzzle = level->puzzle();
            }
            out.push_back(std::move(i));
            continue;
        }
        if (rows.empty()) rowStart = lineNo;
        rows.push_back(line);
    }
    flushGrid();
    return out;
}

int runSolve(const std::vector<std::string>& files, bool json, uint64_t nodeLimit, const std::string& solver) {
    int failures = 0;
    for (const std::string& file : files) {
        std::vector<Input> inputs = readPuzzles(file);
        if (inputs.empty()) inputs.push_back({file, std::nullopt, {}, "no level line or grid in the file"});
        for (Input& in : inputs) {
            // Dots no linking can win with are a fault of the input, not a verdict.
            if (in.puzzle && in.error.empty()) in.error = puzzleFault(*in.puzzle);
            if (!in.error.empty()) in.puzzle.reset();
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
            SolveOptions o;
            o.nodeLimit = nodeLimit;
            auto t0 = std::chrono::steady_clock::now();
            SolveResult r = solver == "search" ? solve(p, o) : solver == "sat" ? solveSat(p, o) : prove(p, o);
            double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            EmptyWin empty = winsWithEmptyCells(p, r.solution.empty() ? nullptr : &r.solution);
            const char* emptyName = empty == EmptyWin::Yes ? "yes" : empty == EmptyWin::No ? "no" : "unknown";
            if (json) {
                nlohmann::ordered_json j;
                j["status"] = r.status == Status::Unique    ? "unique"
                              : r.status == Status::Several ? "several"
                              : r.status == Status::None    ? "none"
                                                            : "unknown";
                j["ms"] = ms;
                j["nodes"] = r.nodes;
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
                std::cout << j.dump() << "\n";
            } else {
                const char* verdict = r.status == Status::Unique    ? "solved, unique"
                                      : r.status == Status::Several ? "solved, not unique"
                                      : r.status == Status::None    ? "no solution"
                                                                    : "solved, uniqueness unknown (node limit)";
                if (r.status == Status::Unknown && r.solution.empty()) verdict = "unknown (node limit)";
                std::printf("%s: %dx%d, %zu pairs: %s, %.2f ms, %llu nodes\n", in.where.c_str(), p.size, p.size,
                            p.ends.size(), verdict, ms, static_cast<unsigned long long>(r.nodes));
                if (!r.solution.empty()) std::cout << drawGrid(p.size, r.solution, in.symbols);
                if (!r.second.empty()) std::cout << "another solution:\n" << drawGrid(p.size, r.second, in.symbols);
                std::printf("win with empty cells: %s\n", emptyName);
            }
        }
    }
    return failures ? 1 : 0;
}

int runGenerate(int difficulty, int count, uint64_t seed, int jobs, const std::string& outFile) {
    const bool tty = isatty(STDERR_FILENO);
    int lastPlain = -1;
    auto progress = [&](int done, int total) {
        if (tty) {
            const int width = 40;
            int filled = total ? done * width / total : width;
            std::fprintf(stderr, "\r[%s%s] %d/%d", std::string(filled, '#').c_str(),
                         std::string(width - filled, ' ').c_str(), done, total);
            if (done == total) std::fprintf(stderr, "\n");
        } else if (done == total || done * 10 / total != lastPlain) {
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
    std::ofstream file;
    if (!outFile.empty()) {
        file.open(outFile, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "brellows-levels: cannot write %s\n", outFile.c_str());
            return 1;
        }
    }
    std::ostream& out = outFile.empty() ? std::cout : file;
    for (const Generated& g : levels) out << formatLevel(g.level) << "\n";
    out.flush();
    if (!out) {
        std::fprintf(stderr, "brellows-levels: write failed\n");
        return 1;
    }
    return 0;
}

}  // namespace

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

    auto* genCmd = app.add_subcommand("generate", "Write level lines for one difficulty");
    int difficulty = 0, count = 0, jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    uint64_t seed = 1;
    std::string outFile;
    genCmd->add_option("--difficulty", difficulty, "0 easy .. 4 expert")->required()->check(CLI::Range(0, 4));
    genCmd->add_option("--count", count, "Number of levels")->required()->check(CLI::Range(1, 100000));
    genCmd->add_option("--seed", seed, "Seed; the same seed gives the same levels")->required();
    genCmd->add_option("--jobs", jobs, "Worker threads (the result does not depend on it)")->check(CLI::Range(1, 256));
    genCmd->add_option("-o,--output", outFile, "Write to this file instead of standard output");

    auto* checkCmd = app.add_subcommand("check", "Validate the five level assets of a folder");
    std::string dir;
    checkCmd->add_option("dir", dir, "Folder holding 0.txt .. 4.txt")->required();
    checkCmd->add_option("--jobs", jobs, "Worker threads")->check(CLI::Range(1, 256));

    CLI11_PARSE(app, argc, argv);

    if (*solveCmd) return runSolve(files, json, nodeLimit, solver);
    if (*genCmd) return runGenerate(difficulty, count, seed, jobs, outFile);
    if (*checkCmd) {
        auto faults = checkAssets(dir, jobs);
        for (const std::string& f : faults) std::cout << f << "\n";
        if (faults.empty()) std::cout << "all level assets are fine\n";
        return faults.empty() ? 0 : 1;
    }
    return 2;
}
