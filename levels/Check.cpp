/*
 * Proves that shipped levels are well formed and have exactly one solution, and reports faults as
 * text instead of stopping at the first bad level. checkAssets reads each difficulty's file whole,
 * splits it into lines and lets worker threads run checkLine on them. The faults are then
 * collected in line order, so the report does not depend on which thread finished first.
 */
#include "levels/Check.h"

#include "levels/Generator.h"
#include "levels/Level.h"
#include "levels/Parallel.h"
#include "levels/SatSolver.h"
#include "levels/Solver.h"

#include <atomic>
#include <fstream>
#include <sstream>
#ifndef __EMSCRIPTEN__
#include <thread>
#endif

namespace brellows::levels {

std::vector<std::string> checkLine(const std::string& line) {
    std::string error;
    auto level = parseLevel(line, &error);
    if (!level) return {"does not parse: " + error};
    std::vector<std::string> faults = validate(*level);
    // The solvers run only on a level that passed the rules, so a malformed one reports its rule
    // faults and no solver verdict.
    if (!faults.empty()) return faults;
    SolveResult r = solve(level->puzzle());
    if (r.status != Status::Unique)
        faults.push_back(std::string("solution is not unique (") + statusName(r.status) + ")");
    // Where the build has it, the SAT back end proves it a second, independent way.
    if (r.status == Status::Unique && haveSat()) {
        // Asked only after the first solver found the level unique, so one ambiguous level is not
        // reported twice.
        SolveResult s = solveSat(level->puzzle());
        if (s.status != Status::Unique)
            faults.push_back(std::string("the SAT back end finds it not unique (") + statusName(s.status) + ")");
    }
    return faults;
}

std::optional<std::string> readLevelFile(const std::string& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text;
    char buf[65536];
    // The last, short chunk makes read fail although bytes arrived, so gcount is tested too. A
    // file of 70000 bytes comes as 65536 and then 4464; the next read gets 0 and ends the loop.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        // Compared by subtraction before appending: text never exceeds the limit, so the
        // difference cannot wrap below zero.
        if (size_t(in.gcount()) > kMaxFileBytes - text.size()) {
            if (error) *error = "larger than " + std::to_string(kMaxFileBytes) + " bytes";
            return std::nullopt;
        }
        text.append(buf, size_t(in.gcount()));
    }
    // Reaching the end also leaves the stream failed; bad() singles out a real read error.
    if (in.bad()) {
        if (error) *error = "cannot read the file";
        return std::nullopt;
    }
    return text;
}

std::vector<std::string> checkAssets(const std::string& dir, int threads) {
    std::vector<std::string> out;
    for (int d = 0; d < kDifficulties; ++d) {
        const std::string asset = "brellows/" + std::to_string(d);
        const std::string file = dir + "/" + std::to_string(d) + ".txt";
        std::string why;
        const std::optional<std::string> content = readLevelFile(file, &why);
        if (!content) {
            // An empty reason means that the file could not be opened. The remaining difficulties
            // are still checked.
            out.push_back(asset + ": " + (why.empty() ? "missing (" + std::to_string(d) + ".txt)" : why));
            continue;
        }
        std::vector<std::string> lines;
        std::string line;
        for (std::istringstream split(*content); std::getline(split, line, '\n');) lines.push_back(line);
        // A final line feed leaves no level behind it.
        if (static_cast<int>(lines.size()) < kLevelsPerDifficulty[d])
            out.push_back(asset + ": " + std::to_string(lines.size()) + " levels, expected at least " +
                          std::to_string(kLevelsPerDifficulty[d]));
        // Sized before the threads start, with one slot per line. The counter gives each index to
        // a single worker, so the slots need no lock.
        std::vector<std::vector<std::string>> faults(lines.size());
        std::atomic<size_t> next{0};
        auto work = [&] {
            for (size_t i; (i = next.fetch_add(1)) < lines.size();) faults[i] = checkLine(lines[i]);
        };
        runOnThreads(threads, work);
        // A fault in the third line of difficulty 2 reads "brellows/2:3: ...".
        for (size_t i = 0; i < lines.size(); ++i)
            for (const std::string& f : faults[i]) out.push_back(asset + ":" + std::to_string(i + 1) + ": " + f);
    }
    return out;
}

}  // namespace brellows::levels
