// The region rules of the search for full solutions. They look at the
// regions of uncoloured cells (free cells and pieces of path with no dot yet),
// joined by links that are not ruled out. A colour's path runs from one open
// end to the other through one such region, and every cell of the board ends
// up on some path, so in every completion:
//   - each region is filled by colours whose two open ends both touch it, and
//     each colour fills one region; a region only one colour can reach binds
//     that colour to it, and links from an end into a region its colour
//     cannot fill are ruled out;
//   - on the chequered board a path whose ends have the same shade adds one
//     cell of the other shade, so the shade balance of a region bounds the
//     colours that can fill it;
//   - a pocket behind a one-cell neck that no open end touches cannot be
//     entered and left again, and a colour bound to a region passes every neck
//     that parts its two ends' ways in; no other colour may use that cell.
// The necks are the cut cells of one depth-first walk per region.
//
// Sections: the rules (regionsOk, regionsSettled), the walk, pockets, necks.
#include "levels/SolverInternal.h"

#include <algorithm>
#include <bit>

namespace brellows::levels::solver {

// Applies the rules of this file once. False on a contradiction; sets
// `changed` when links were ruled out (then the forced links may find more).
bool LinkSearch::regionsOk(Node& s, bool& changed) {
    changed = false;
    // Only uncoloured cells take part below.
    for (int i : marked_) uncoloured_[i] = 0;
    marked_.clear();
    int kept = 0;
    auto keep = [&](int i) {
        s.uncoloured[kept++] = static_cast<int16_t>(i);
        uncoloured_[i] = 1;
        discovered_[i] = -1;
        marked_.push_back(i);
    };
    if (s.uncolouredCount < 0) {
        for (int i : live_)
            if (s.colour[find(s, i)] == 0) keep(i);
    } else {
        for (int k = 0; k < s.uncolouredCount; ++k) {
            int i = s.uncoloured[k];
            if (s.colour[find(s, i)] == 0) keep(i);
        }
    }
    s.uncolouredCount = kept;
    int regions = walkRegions(s);
    fillers_.assign(regions, 0);
    boundShade_.assign(regions, 0);
    loosePlus_.assign(regions, 0);
    looseMinus_.assign(regions, 0);
    // Candidate regions of each open colour: those both its ends touch.
    for (int c = 1; c <= colours_; ++c) {
        Reach& reach = reach_[c];
        reach.count = 0;
        reach.direct = false;
        reach.open = false;
        int ra = find(s, dots_[c - 1].first), rb = find(s, dots_[c - 1].second);
        if (ra == rb) continue;
        reach.open = true;
        int headA = s.endA[ra] == dots_[c - 1].first ? s.endB[ra] : s.endA[ra];
        int headB = s.endA[rb] == dots_[c - 1].second ? s.endB[rb] : s.endA[rb];
        reach.ends[0] = headA;
        reach.ends[1] = headB;
        std::array<int, 4> regionsA{}, regionsB{};
        int countA = 0, countB = 0;
        for (int d = 0; d < 4; ++d) {
            if (s.link[linkId(headA, d)] != kUnknown) continue;
            int v = headA + step_[d];
            if (v == headB) {
                reach.direct = true;
                continue;
            }
            if (!uncoloured_[v]) continue;
            ++endTouches_[v];
            if (std::find(regionsA.begin(), regionsA.begin() + countA, region_[v]) == regionsA.begin() + countA) regionsA[countA++] = region_[v];
        }
        for (int d = 0; d < 4; ++d) {
            if (s.link[linkId(headB, d)] != kUnknown) continue;
            int v = headB + step_[d];
            if (!uncoloured_[v]) continue;
            ++endTouches_[v];
            if (std::find(regionsB.begin(), regionsB.begin() + countB, region_[v]) == regionsB.begin() + countB) regionsB[countB++] = region_[v];
        }
        for (int i = 0; i < countA; ++i)
            if (std::find(regionsB.begin(), regionsB.begin() + countB, regionsA[i]) != regionsB.begin() + countB) reach.regions[reach.count++] = regionsA[i];
        if (reach.count == 0 && !reach.direct) return false;
        int plusA = shade_[headA] > 0, plusB = shade_[headB] > 0;
        reach.shade = plusA != plusB ? 0 : plusA == 0 ? 1 : -1;
        for (int i = 0; i < reach.count; ++i) ++fillers_[reach.regions[i]];
    }
    // A region only one colour can fill takes that colour.
    for (bool again = true; again;) {
        again = false;
        for (int r = 0; r < regions; ++r) {
            if (fillers_[r] == 0) return false;
            if (fillers_[r] != 1) continue;
            int c = 1;
            while (c <= colours_ && !(reach_[c].open && canFill(c, r))) ++c;
            if (c > colours_) return false;
            Reach& reach = reach_[c];
            if (reach.count == 1 && !reach.direct) continue;
            for (int i = 0; i < reach.count; ++i)
                if (reach.regions[i] != r) {
                    --fillers_[reach.regions[i]];
                    again = true;
                }
            reach.count = 1;
            reach.regions[0] = r;
            reach.direct = false;
        }
    }
    // Shades: colours bound to a region add their share, the others may.
    for (int c = 1; c <= colours_; ++c) {
        const Reach& reach = reach_[c];
        if (!reach.open || reach.shade == 0) continue;
        for (int i = 0; i < reach.count; ++i) {
            int r = reach.regions[i];
            if (reach.count == 1 && !reach.direct)
                boundShade_[r] += reach.shade;
            else
                (reach.shade > 0 ? loosePlus_[r] : looseMinus_[r]) += 1;
        }
    }
    for (int r = 0; r < regions; ++r) {
        int need = regionShade_[r] - boundShade_[r];
        if (need > loosePlus_[r] || -need > looseMinus_[r]) return false;
    }
    if (!pocketsOk()) return false;
    if (!necksOk(s, changed)) return false;
    // Links from an end into a region its colour cannot fill.
    for (int c = 1; c <= colours_; ++c) {
        const Reach& reach = reach_[c];
        if (!reach.open) continue;
        for (int j = 0; j < 2; ++j) {
            int end = reach.ends[j];
            for (int d = 0; d < 4; ++d) {
                if (s.link[linkId(end, d)] != kUnknown) continue;
                int v = end + step_[d];
                bool ok = v == reach.ends[j ^ 1] ? reach.direct : uncoloured_[v] && canFill(c, region_[v]);
                if (ok) continue;
                turnOff(s, end, d);
                changed = true;
            }
        }
    }
    return true;
}

// Region rules and forced links until neither finds more; false on a
// contradiction.
bool LinkSearch::regionsSettled(Node& s) {
    for (bool changed = true; changed;) {
        if (!regionsOk(s, changed)) {
            pending_.clear();
            return false;
        }
        if (changed && !propagate(s)) return false;
    }
    return true;
}

// One depth-first walk per region of uncoloured cells (cells joined by
// links not ruled out) labels the regions, sums their shades,
// and lists the cut pairs (p, u): taking cell p out parts the subtree
// below u from the rest of the region. A subtree is one span of discovery
// times. Returns the number of regions.
int LinkSearch::walkRegions(const Node& s) {
    int regions = 0, time = 0;
    regionShade_.clear();
    regionStart_.clear();
    cuts_.clear();
    // The arrays as plain pointers: stores through the byte arrays could
    // otherwise alias the vectors and make every access reload them.
    int* const walkOrder = walkOrder_.data();
    int* const endTouches = endTouches_.data();
    int* const discovered = discovered_.data();
    int* const lowest = lowest_.data();
    int* const walkParent = walkParent_.data();
    int* const waysLeft = waysLeft_.data();
    int* const region = region_.data();
    int* const walkStack = walkStack_.data();
    int* const lastInSubtree = lastInSubtree_.data();
    uint8_t* const isCutChild = isCutChild_.data();
    uint8_t* const isCutParent = isCutParent_.data();
    const uint8_t* const uncoloured = uncoloured_.data();
    const int* const shade = shade_.data();
    const uint8_t* const links = s.link.data();
    const int width = width_;
    const int step[4] = {step_[0], step_[1], step_[2], step_[3]};
    // Enters cell v into the walk at the next discovery time, with its ways
    // on to uncoloured cells, one bit per direction.
    auto discover = [&](int v, int parent) {
        walkOrder[time] = v;
        endTouches[v] = 0;
        discovered[v] = lowest[v] = time++;
        walkParent[v] = parent;
        const uint8_t* link = links + 2 * v;
        waysLeft[v] = ((link[0] != kOff) & uncoloured[v + 1]) | ((link[-2] != kOff) & uncoloured[v - 1]) << 1 |
                      ((link[1] != kOff) & uncoloured[v + width]) << 2 |
                      ((link[1 - 2 * width] != kOff) & uncoloured[v - width]) << 3;
        region[v] = regions;
        isCutChild[v] = isCutParent[v] = 0;
    };
    for (int k = 0; k < s.uncolouredCount; ++k) {
        int root = s.uncoloured[k];
        if (discovered[root] >= 0) continue;
        int diff = 0, top = 0;
        regionStart_.push_back(time);
        walkStack[top++] = root;
        discover(root, -1);
        diff += shade[root];
        while (top) {
            // Take u's ways on in direction order until one leads to a new
            // cell, which is entered next; u's ways and lowest time stay in
            // registers meanwhile.
            const int u = walkStack[top - 1];
            unsigned ways = static_cast<unsigned>(waysLeft[u]);
            int low = lowest[u];
            const int up = walkParent[u];
            bool entered = false;
            while (ways) {
                const int v = u + step[std::countr_zero(ways)];
                ways &= ways - 1;
                if (discovered[v] < 0) {
                    waysLeft[u] = static_cast<int>(ways);
                    lowest[u] = low;
                    discover(v, u);
                    diff += shade[v];
                    walkStack[top++] = v;
                    entered = true;
                    break;
                }
                if (v != up) low = std::min(low, discovered[v]);
            }
            if (entered) continue;
            waysLeft[u] = 0;
            lowest[u] = low;
            --top;
            lastInSubtree[u] = time - 1;
            if (up < 0) continue;
            lowest[up] = std::min(lowest[up], low);
            if (low >= discovered[up]) {
                isCutChild[u] = 1;
                isCutParent[up] = 1;
                cuts_.push_back({up, u});
            }
        }
        regionShade_.push_back(diff);
        ++regions;
    }
    walked_ = time;
    return regions;
}

// A pocket of uncoloured cells behind a one-cell neck that no open end
// touches: a path would have to enter and leave it through the neck.
bool LinkSearch::pocketsOk() {
    if (cuts_.empty()) return true;
    // Open-end touches summed over discovery order: a subtree's total is
    // the difference at the ends of its span.
    touchesBefore_[0] = 0;
    for (int t = 0; t < walked_; ++t) touchesBefore_[t + 1] = touchesBefore_[t] + endTouches_[walkOrder_[t]];
    for (auto [p, u] : cuts_)
        if (touchesBefore_[lastInSubtree_[u] + 1] == touchesBefore_[discovered_[u]]) return false;
    return true;
}

// A colour bound to one region must pass every neck cell that cuts its
// two ends' ways in apart. Two colours cannot share such a cell, and no
// other colour's end may link into it.
bool LinkSearch::necksOk(Node& s, bool& changed) {
    if (cuts_.empty()) return true;
    for (int e : claimed_) neckColour_[e] = 0;
    claimed_.clear();
    ++stamp_;
    const uint32_t chains = stamp_;  // marks the regions whose chains are set
    for (int c = 1; c <= colours_; ++c) {
        const Reach& reach = reach_[c];
        if (!reach.open || reach.count != 1 || reach.direct) continue;
        // The nearest cut child at or above each cell of the walk: the cuts
        // whose subtree holds a cell are the chain of these from it upwards.
        int r = reach.regions[0];
        if (chainsSet_[r] != chains) {
            chainsSet_[r] = chains;
            const int end = r + 1 < static_cast<int>(regionStart_.size()) ? regionStart_[r + 1] : walked_;
            for (int t = regionStart_[r]; t < end; ++t) {
                int u = walkOrder_[t], p = walkParent_[u];
                nearestCut_[u] = isCutChild_[u] ? u : p >= 0 ? nearestCut_[p] : -1;
            }
        }
        // The ways in of each end (four slots per end) and their discovery
        // times.
        std::array<int, 8> in{}, when{};
        int side[2] = {0, 0}, count = 0;
        for (int j = 0; j < 2; ++j) {
            int end = reach.ends[j];
            for (int d = 0; d < 4; ++d) {
                int v = end + step_[d];
                if (s.link[linkId(end, d)] != kUnknown || !uncoloured_[v] || region_[v] != r) continue;
                in[count++] = v;
                when[4 * j + side[j]++] = discovered_[v];
            }
        }
        // Whether end j has a way in in v's subtree, and whether all its
        // ways in bar those at x (the parent of v) are there. (x is
        // discovered before its subtree, so a way in at x is never below it.)
        auto anyBelow = [&](int j, int lo, unsigned span) {
            for (int k = 0; k < side[j]; ++k)
                if (static_cast<unsigned>(when[4 * j + k] - lo) <= span) return true;
            return false;
        };
        auto allBelow = [&](int j, int tx, int lo, unsigned span) {
            for (int k = 0; k < side[j]; ++k) {
                const int t = when[4 * j + k];
                if (t != tx && static_cast<unsigned>(t - lo) > span) return false;
            }
            return true;
        };
        // Whether taking out x parts one end's ways in, bar those at x, into
        // v's subtree and the other's outside it.
        auto apart = [&](int x, int v) {
            const int tx = discovered_[x], lo = discovered_[v];
            const unsigned span = static_cast<unsigned>(lastInSubtree_[v] - lo);
            return (!anyBelow(1, lo, span) && allBelow(0, tx, lo, span)) ||
                   (!anyBelow(0, lo, span) && allBelow(1, tx, lo, span));
        };
        auto claim = [&](int x) {
            if (neckColour_[x]) return neckColour_[x] == c;
            neckColour_[x] = static_cast<uint8_t>(c);
            claimed_.push_back(x);
            return true;
        };
        // Such a cut either has a way in below it (v on the cut chain
        // above a way in) or has all of one end's ways in at x.
        // The subtrees on the chain above a way in grow upwards: once one
        // holds a way in of the other end (or u is a way in of both), no cut
        // from there up parts the ends, and the walk stops.
        ++stamp_;
        for (int e = 0; e < count; ++e) {
            int u = in[e];
            const int own = e < side[0] ? 0 : 1, other = 1 - own;  // u is a way in of end `own`
            for (int v = nearestCut_[u]; v >= 0 && mark_[v] != stamp_; v = nearestCut_[walkParent_[v]]) {
                mark_[v] = stamp_;
                const int lo = discovered_[v];
                const unsigned span = static_cast<unsigned>(lastInSubtree_[v] - lo);
                if (anyBelow(other, lo, span)) break;
                // u is below v and no way in of the other end is: the cut
                // parts them when all of own's ways in are below v or at x.
                const int x = walkParent_[v];
                if (allBelow(own, discovered_[x], lo, span) && !claim(x)) return false;
            }
            for (int d = 0; d < 4 && isCutParent_[u]; ++d) {
                int v = u + step_[d];
                if (!uncoloured_[v] || walkParent_[v] != u || !isCutChild_[v]) continue;
                if (apart(u, v) && !claim(u)) return false;
            }
        }
    }
    if (claimed_.empty()) return true;
    for (auto [x, v] : cuts_) {
        uint8_t c = neckColour_[x];
        if (!c) continue;
        for (int d = 0; d < 4; ++d) {
            if (s.link[linkId(x, d)] != kUnknown) continue;
            int y = x + step_[d];
            uint8_t cy = s.colour[find(s, y)];
            if ((cy && cy != c) || (neckColour_[y] && neckColour_[y] != c)) {
                turnOff(s, x, d);
                changed = true;
            }
        }
    }
    return true;
}

}  // namespace brellows::levels::solver
