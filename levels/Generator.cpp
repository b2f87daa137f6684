#include "levels/Generator.h"

#include "levels/Parallel.h"
#include "levels/Random.h"
#include "levels/Solver.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <unordered_map>
#ifndef __EMSCRIPTEN__
#include <thread>
#endif

namespace brellows::levels {

namespace {

// A proof that needs more search nodes counts as a failure: such levels take
// guessing rather than reasoning, and failing fast keeps generation quick.
constexpr uint64_t kProofNodeLimit = 250;
constexpr int kAttempts = 6;
constexpr int kTrustedReshapes = 10;  // reshapes taken before the board is proved again
constexpr int kReshapeFactor = 150;   // reshapes per board side allowed for one level

bool isUnique(int size, const std::vector<Path>& paths, uint64_t* nodes = nullptr) {
    Puzzle p;
    p.size = size;
    for (const Path& path : paths) p.ends.push_back({path.front(), path.back()});
    SolveOptions o;
    o.nodeLimit = kProofNodeLimit;
    o.known = &paths;
    o.uniqueWithinLimit = true;
    SolveResult r = solve(p, o);
    if (nodes) *nodes = r.nodes;
    return r.status == Status::Unique;
}

// The proofs of one generation. The join loop meets the same board again
// after reshapes and put-backs, and a proof depends on the board alone (its
// paths in order, each in its direction), so each board is proved once.
class Proofs {
public:
    bool unique(int size, const std::vector<Path>& paths) {
        // Two bytes a cell; 0xffff, no cell of a board, ends each path.
        std::string key;
        for (const Path& path : paths) {
            for (Cell c : path) {
                const int i = c.x + c.y * size;
                key.push_back(static_cast<char>(i & 0xff));
                key.push_back(static_cast<char>(i >> 8));
            }
            key.append(2, static_cast<char>(0xff));
        }
        if (auto it = seen_.find(key); it != seen_.end()) return it->second;
        const bool unique = isUnique(size, paths);
        if (seen_.size() >= kMaxKept) seen_.clear();  // bounded memory; a board met again is proved again
        seen_.emplace(std::move(key), unique);
        return unique;
    }

private:
    static constexpr size_t kMaxKept = 1 << 12;
    std::unordered_map<std::string, bool> seen_;
};

// A random path through every cell: a serpentine shuffled by backbite moves.
std::vector<Cell> randomHamiltonian(int n, Random& rng) {
    std::vector<Cell> path;
    for (int y = 0; y < n; ++y)
        for (int i = 0; i < n; ++i) path.push_back({y % 2 ? n - 1 - i : i, y});
    const int len = n * n;
    if (len < 2) return path;
    std::vector<int> pos(len);
    auto idx = [n](Cell c) { return c.x + c.y * n; };
    for (int i = 0; i < len; ++i) pos[idx(path[i])] = i;
    const Cell step[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    const int moves = 20 * len;
    for (int m = 0; m < moves; ++m) {
        bool front = rng.below(2) == 0;
        Cell e = front ? path.front() : path.back();
        Cell d = step[rng.below(4)];
        Cell q{e.x + d.x, e.y + d.y};
        if (q.x < 0 || q.y < 0 || q.x >= n || q.y >= n) continue;
        int i = pos[idx(q)];
        if (front) {
            if (i == 1) continue;
            std::reverse(path.begin(), path.begin() + i);
            for (int j = 0; j < i; ++j) pos[idx(path[j])] = j;
        } else {
            if (i == len - 2) continue;
            std::reverse(path.begin() + i + 1, path.end());
            for (int j = i + 1; j < len; ++j) pos[idx(path[j])] = j;
        }
    }
    return path;
}

bool acceptable(const Path& p) { return p.size() >= 3 && !hasSquareBlock(p) && !endpointsAdjacent(p); }

// Cuts a path through every cell into pieces of 3 to 6 cells.
std::optional<std::vector<Path>> randomCover(int n, Random& rng) {
    std::vector<Cell> all = randomHamiltonian(n, rng);
    std::vector<Path> pieces;
    size_t at = 0;
    while (at < all.size()) {
        size_t left = all.size() - at;
        if (left < 3) {
            if (pieces.empty()) return std::nullopt;
            pieces.back().insert(pieces.back().end(), all.begin() + at, all.end());
            if (!acceptable(pieces.back())) return std::nullopt;
            break;
        }
        int lengths[4] = {3, 4, 5, 6};
        for (int i = 3; i > 0; --i) std::swap(lengths[i], lengths[rng.below(i + 1)]);
        bool placed = false;
        for (int len : lengths) {
            if (static_cast<size_t>(len) > left || left - len == 1 || left - len == 2) continue;
            Path p(all.begin() + at, all.begin() + at + len);
            if (!acceptable(p)) continue;
            pieces.push_back(std::move(p));
            at += len;
            placed = true;
            break;
        }
        if (!placed) {
            // The tail: take it whole or give up on this cut.
            Path p(all.begin() + at, all.end());
            if (!acceptable(p)) return std::nullopt;
            pieces.push_back(std::move(p));
            break;
        }
    }
    return pieces;
}

struct Join {
    int a, b;          // path indices, a < b
    bool aFront, bFront;  // which end of each meets the other
    int key;
};

Path joined(const std::vector<Path>& paths, const Join& j) {
    Path a = paths[j.a], b = paths[j.b];
    if (j.aFront) std::reverse(a.begin(), a.end());
    if (!j.bFront) std::reverse(b.begin(), b.end());
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Join> joins(int n, const std::vector<Path>& paths, Random& rng, GeneratorVersion version) {
    std::vector<int> endOwner(n * n, -1);  // 2 * path + (0 front, 1 back)
    for (size_t i = 0; i < paths.size(); ++i) {
        endOwner[paths[i].front().x + paths[i].front().y * n] = static_cast<int>(2 * i);
        endOwner[paths[i].back().x + paths[i].back().y * n] = static_cast<int>(2 * i + 1);
    }
    std::vector<Join> out;
    const Cell step[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (size_t i = 0; i < paths.size(); ++i) {
        for (int side = 0; side < 2; ++side) {
            Cell e = side == 0 ? paths[i].front() : paths[i].back();
            for (Cell d : step) {
                Cell q{e.x + d.x, e.y + d.y};
                if (q.x < 0 || q.y < 0 || q.x >= n || q.y >= n) continue;
                int o = endOwner[q.x + q.y * n];
                if (o < 0 || o / 2 <= static_cast<int>(i)) continue;
                Join j{static_cast<int>(i), o / 2, side == 0, o % 2 == 0, 0};
                // Short pieces first, so lengths stay even; jitter keeps it random.
                j.key = static_cast<int>(paths[i].size() + paths[o / 2].size()) + rng.below(2 * n);
                out.push_back(j);
            }
        }
    }
    if (version == GeneratorVersion::V1) {
        // Ties fall as this standard library's sort leaves them.
        std::sort(out.begin(), out.end(), [](const Join& x, const Join& y) { return x.key < y.key; });
    } else {
        // A total order: the same result from any sort.
        std::sort(out.begin(), out.end(), [](const Join& x, const Join& y) {
            return std::tie(x.key, x.a, x.b, x.aFront, x.bFront) < std::tie(y.key, y.a, y.b, y.aFront, y.bFront);
        });
    }
    return out;
}

// Reshapes two paths without changing their number: the end of one path
// bites into a neighbouring path, taking the part of it on one side.
bool rewire(int n, std::vector<Path>& paths, Random& rng) {
    std::vector<int> owner(n * n, -1), index(n * n, -1);
    for (size_t i = 0; i < paths.size(); ++i)
        for (size_t j = 0; j < paths[i].size(); ++j) {
            Cell c = paths[i][j];
            owner[c.x + c.y * n] = static_cast<int>(i);
            index[c.x + c.y * n] = static_cast<int>(j);
        }
    const Cell step[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    int a = rng.below(static_cast<int>(paths.size()));
    Path A = paths[a];
    if (rng.below(2)) std::reverse(A.begin(), A.end());
    Cell e = A.back();
    Cell d = step[rng.below(4)];
    Cell q{e.x + d.x, e.y + d.y};
    if (q.x < 0 || q.y < 0 || q.x >= n || q.y >= n) return false;
    int b = owner[q.x + q.y * n], i = index[q.x + q.y * n];
    if (b == a) {
        // Backbite within the path itself.
        if (a < 0 || i == static_cast<int>(A.size()) - 2) return false;
        Path fresh = paths[a];
        if (fresh.back() != e) std::reverse(fresh.begin(), fresh.end());
        int at = 0;
        while (!(fresh[at] == q)) ++at;
        std::reverse(fresh.begin() + at + 1, fresh.end());
        if (!acceptable(fresh)) return false;
        paths[a] = std::move(fresh);
        return true;
    }
    Path B = paths[b];
    if (i == 0 || i == static_cast<int>(B.size()) - 1) return false;  // that is a join
    if (rng.below(2)) {
        std::reverse(B.begin(), B.end());
        i = static_cast<int>(B.size()) - 1 - i;
    }
    // A takes B[i], B[i-1] .. B[0]; B keeps B[i+1] ..
    Path A2 = A;
    for (int j = i; j >= 0; --j) A2.push_back(B[j]);
    Path B2(B.begin() + i + 1, B.end());
    if (!acceptable(A2) || !acceptable(B2)) return false;
    paths[a] = std::move(A2);
    paths[b] = std::move(B2);
    return true;
}

// Joins pieces while the solution stays unique, down to `target` paths. When
// no join keeps it unique, reshapes give the joins a new chance; many more
// while there are still more than kMaxPairs paths, since such a level is of no
// use at all.
//
// A join that breaks uniqueness stays broken after any other join (the second
// solution, with the other join's link added, is still a second solution), so
// each join is proved at most once until a reshape changes one of its paths.
// By the same argument a unique join proves the board under it unique, so a
// few reshapes are taken on trust: a join after them proves them too, and
// when none comes the board is proved, or put back to the last proved one.
void joinDown(int n, std::vector<Path>& paths, int target, Random& rng, int reshapeBudget, GeneratorVersion version,
              Proofs& proofs) {
    auto key = [n](Cell a, Cell b) {
        int i = a.x + a.y * n, j = b.x + b.y * n;
        return std::pair<int, int>(std::min(i, j), std::max(i, j));
    };
    using Failed = std::set<std::pair<int, int>>;
    Failed failed;  // the two end cells of joins proved to break uniqueness
    std::vector<Path> proved = paths;
    Failed provedFailed;
    int unproved = 0;  // reshapes since the last proved board
    auto setProved = [&] {
        proved = paths;
        provedFailed = failed;
        unproved = 0;
    };
    auto putBack = [&] {
        paths = proved;
        failed = provedFailed;
        unproved = 0;
    };
    int reshapes = 0;
    while (static_cast<int>(paths.size()) > target) {
        const int maxReshapes = static_cast<int>(paths.size()) > kMaxPairs ? 3 * n * n : reshapeBudget;
        bool done = false;
        for (const Join& j : joins(n, paths, rng, version)) {
            Cell ea = j.aFront ? paths[j.a].front() : paths[j.a].back();
            Cell eb = j.bFront ? paths[j.b].front() : paths[j.b].back();
            if (failed.count(key(ea, eb))) continue;
            Path p = joined(paths, j);
            if (!acceptable(p)) continue;
            std::vector<Path> next = paths;
            next[j.a] = std::move(p);
            next.erase(next.begin() + j.b);
            if (!proofs.unique(n, next)) {
                failed.insert(key(ea, eb));
                continue;
            }
            paths = std::move(next);
            setProved();
            done = true;
            break;
        }
        if (done) continue;
        if (reshapes >= maxReshapes) break;
        if (unproved >= kTrustedReshapes) {
            if (proofs.unique(n, paths))
                setProved();
            else
                putBack();
        }
        for (int tries = 0; tries < 40; ++tries) {
            std::vector<Path> next = paths;
            if (!rewire(n, next, rng)) continue;
            ++reshapes;
            ++unproved;
            // Joins at the reshaped paths get a new chance.
            std::vector<char> changed(n * n, 0);
            for (size_t i = 0; i < next.size(); ++i)
                if (next[i] != paths[i])
                    for (Cell c : next[i]) changed[c.x + c.y * n] = 1;
            std::erase_if(failed, [&](const std::pair<int, int>& f) { return changed[f.first] || changed[f.second]; });
            paths = std::move(next);
            break;
        }
    }
    if (unproved > 0) {
        if (static_cast<int>(paths.size()) <= target && proofs.unique(n, paths)) return;
        putBack();
    }
}

}  // namespace

Level randomPartition(int n, int pairs, uint64_t seed) {
    Random rng(seed);
    Level best;
    best.size = n;
    for (int attempt = 0; attempt < 20; ++attempt) {
        auto cover = randomCover(n, rng);
        if (!cover) continue;
        std::vector<Path>& paths = *cover;
        int stuck = 0;
        while (static_cast<int>(paths.size()) > pairs) {
            std::vector<Join> all = joins(n, paths, rng, GeneratorVersion::V1);
            // Any join that keeps the shipped-level rules, picked at random.
            for (int i = static_cast<int>(all.size()) - 1; i > 0; --i) std::swap(all[i], all[rng.below(i + 1)]);
            bool done = false;
            for (const Join& j : all) {
                Path p = joined(paths, j);
                if (!acceptable(p)) continue;
                paths[j.a] = std::move(p);
                paths.erase(paths.begin() + j.b);
                done = true;
                break;
            }
            if (done) continue;
            // No join fits: a few reshapes bring other ends together.
            int reshaped = 0;
            for (int tries = 0; tries < 20 * n && reshaped < n; ++tries) reshaped += rewire(n, paths, rng);
            if (reshaped == 0 || ++stuck > 50) break;
        }
        if (best.paths.empty() || paths.size() < best.paths.size()) best.paths = paths;
        if (static_cast<int>(best.paths.size()) <= pairs) break;
    }
    return best;
}

Measure measureLevel(const Level& level) {
    Measure m;
    Puzzle p = level.puzzle();
    SolveResult r = solve(p);
    m.nodes = r.nodes;
    m.forced = forcedShare(p);
    m.meanLength = level.paths.empty() ? 0 : double(level.size * level.size) / level.paths.size();
    m.score = std::log2(1.0 + double(m.nodes)) + 6.0 * (1.0 - m.forced) + 0.5 * m.meanLength;
    return m;
}

std::optional<Generated> generateLevel(const LevelTarget& target, uint64_t seed, GeneratorVersion version, bool measure) {
    Random rng(seed);
    const int n = target.size;
    std::optional<Generated> best;
    Proofs proofs;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        auto cover = randomCover(n, rng);
        if (!cover || !proofs.unique(n, *cover)) continue;
        joinDown(n, *cover, target.pairs, rng, kReshapeFactor * n, version, proofs);
        int k = static_cast<int>(cover->size());
        if (k > kMaxPairs) continue;
        if (best && static_cast<int>(best->level.paths.size()) <= k) continue;
        Generated g;
        g.level.size = n;
        g.level.paths = std::move(*cover);
        g.attempts = attempt;
        best = std::move(g);
        if (k <= target.maxPairs) break;
    }
    // The fewest pairs reached stands in when no attempt met the target.
    if (!best) return std::nullopt;
    // Colour order and the direction of each path carry no meaning: mix them.
    auto& paths = best->level.paths;
    for (int i = static_cast<int>(paths.size()) - 1; i > 0; --i) std::swap(paths[i], paths[rng.below(i + 1)]);
    for (Path& p : paths)
        if (rng.below(2)) std::reverse(p.begin(), p.end());
    if (measure) best->measure = measureLevel(best->level);
    return best;
}

std::vector<LevelTarget> ladder(int difficulty, int count) {
    std::vector<LevelTarget> targets;
    const int first = 5 + 2 * difficulty;
    for (int i = 0; i < count; ++i) {
        int group = std::min(2, i * 3 / std::max(1, count));
        LevelTarget s;
        s.size = first + group;
        const int n = s.size;
        if (group == 0 && difficulty > 0) {
            s.minPairs = n - 1, s.maxPairs = n;
        } else if (group == 0 || group == 1) {
            s.minPairs = n - 1, s.maxPairs = n + 1;
        } else {
            s.minPairs = n, s.maxPairs = n + 2;
        }
        s.minPairs = std::min(s.minPairs, kMaxPairs);
        s.maxPairs = std::min(s.maxPairs, kMaxPairs);
        // Slots cycle through the allowed pair counts.
        s.pairs = s.minPairs + i % (s.maxPairs - s.minPairs + 1);
        targets.push_back(s);
    }
    return targets;
}

std::vector<Generated> generateDifficulty(int difficulty, int count, uint64_t seed, int threads,
                                          const std::function<void(int, int)>& progress) {
    std::vector<LevelTarget> targets = ladder(difficulty, count);
    std::vector<std::optional<Generated>> out(count);
    std::atomic<int> next{0};
    std::mutex reportLock;
    int finished = 0;
    auto work = [&] {
        // Largest boards first, so no long slot is left for one thread at the end.
        for (int taken; (taken = next.fetch_add(1)) < count;) {
            const int i = count - 1 - taken;
            uint64_t slotSeed = mixSeed(seed ^ mixSeed(uint64_t(difficulty) * 1000003u + uint64_t(i)));
            for (int tries = 0; !out[i] && tries < 40; ++tries) out[i] = generateLevel(targets[i], mixSeed(slotSeed + tries));
            std::lock_guard<std::mutex> lock(reportLock);
            ++finished;
            if (progress) progress(finished, count);
        }
    };
    runOnThreads(threads, work);
    std::vector<Generated> levels;
    for (int i = 0; i < count; ++i) {
        if (!out[i]) throw std::runtime_error("no level found for slot " + std::to_string(i + 1));
        levels.push_back(std::move(*out[i]));
    }
    std::stable_sort(levels.begin(), levels.end(), [](const Generated& a, const Generated& b) {
        if (a.level.size != b.level.size) return a.level.size < b.level.size;
        return a.measure.score < b.measure.score;
    });
    return levels;
}

std::vector<std::string> checkGenerated(const Level& level) {
    std::vector<std::string> faults = validate(level);
    if (!faults.empty()) return faults;
    SolveResult r = solve(level.puzzle());
    if (r.status != Status::Unique) faults.push_back(std::string("solution is ") + statusName(r.status) + ", not unique");
    return faults;
}

}  // namespace brellows::levels
