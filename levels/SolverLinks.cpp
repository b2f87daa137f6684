// The link state of the search for full solutions. Every link between two
// cells is unknown, on or off; every free cell needs two links on and every dot
// one. Linked cells form segments, kept in a union-find with the segment's
// colour (from a dot in it) and its two open ends at the root. What is ruled
// out here is ruled out in every completion: a third link at a cell, a link
// closing a loop (a path has two ends), a link joining two colours; and a cell
// whose remaining unknown links are exactly the ones it needs must take them.
#include "levels/SolverInternal.h"

namespace brellows::levels::solver {

// Turns a link on; false on a contradiction.
bool LinkSearch::turnOn(Node& s, int a, int d) {
    int b = a + step_[d];
    int ra = find(s, a), rb = find(s, b);
    if (ra == rb) return false;  // a loop
    uint8_t ca = s.colour[ra], cb = s.colour[rb];
    if (ca && cb && ca != cb) return false;
    if (s.need[a] == 0 || s.need[b] == 0) return false;
    s.link[linkId(a, d)] = kOn;
    s.openCells -= (--s.need[a] == 0) + (--s.need[b] == 0);
    // The joined segment's ends are the far ends of the two parts.
    int fa = s.endA[ra] == a ? s.endB[ra] : s.endA[ra];
    int fb = s.endA[rb] == b ? s.endB[rb] : s.endA[rb];
    s.parent[rb] = static_cast<int16_t>(ra);
    s.colour[ra] = ca ? ca : cb;
    s.endA[ra] = static_cast<int16_t>(fa);
    s.endB[ra] = static_cast<int16_t>(fb);
    pending_.push_back(a);
    pending_.push_back(b);
    pending_.push_back(fa);
    pending_.push_back(fb);
    return true;
}

// Whether turnOn would take the link, leaving the node as it is.
bool LinkSearch::canTurnOn(const Node& s, int a, int d) const {
    auto root = [&](int i) {
        while (s.parent[i] != i) i = s.parent[i];
        return i;
    };
    int b = a + step_[d];
    int ra = root(a), rb = root(b);
    if (ra == rb) return false;
    uint8_t ca = s.colour[ra], cb = s.colour[rb];
    if (ca && cb && ca != cb) return false;
    return s.need[a] != 0 && s.need[b] != 0;
}

// Applies the forced links of the cells waiting in `pending_` until none is
// left: a link that would end at a full cell, close a loop or join two colours
// is ruled out, and a cell with as many links left as it needs takes them all.
// False on a contradiction (a cell short of links).
bool LinkSearch::propagate(Node& s) {
    while (!pending_.empty()) {
        int i = pending_.back();
        pending_.pop_back();
        int unknown = 0;
        // The segments are looked up only when both cells still need a link;
        // ruling links out leaves them as they are.
        int ri = -1;
        uint8_t ci = 0;
        for (int d = 0; d < 4; ++d) {
            if (s.link[linkId(i, d)] != kUnknown) continue;
            int j = i + step_[d];
            bool off = s.need[i] == 0 || s.need[j] == 0;
            if (!off) {
                if (ri < 0) {
                    ri = find(s, i);
                    ci = s.colour[ri];
                }
                int rj = find(s, j);
                uint8_t cj = s.colour[rj];
                off = ri == rj || (ci && cj && ci != cj);
            }
            if (off)
                turnOff(s, i, d);
            else
                ++unknown;
        }
        if (unknown < s.need[i]) {
            pending_.clear();
            return false;
        }
        if (unknown == s.need[i] && unknown > 0) {
            for (int d = 0; d < 4; ++d)
                if (s.link[linkId(i, d)] == kUnknown && !turnOn(s, i, d)) {
                    pending_.clear();
                    return false;
                }
        }
    }
    return true;
}

// The paths of a full solution, dot to dot.
std::vector<Path> LinkSearch::pathsOf(Node& s) const {
    std::vector<Path> out;
    for (auto [a, b] : dots_) {
        Path p;
        int prev = -1, cur = a;
        for (;;) {
            p.push_back(cellOf(cur));
            if (cur == b) break;
            int next = -1;
            for (int d = 0; d < 4; ++d)
                if (s.link[linkId(cur, d)] == kOn && cur + step_[d] != prev) next = cur + step_[d];
            if (next < 0) break;
            prev = cur;
            cur = next;
        }
        out.push_back(std::move(p));
    }
    return out;
}

// The links and covered cells of a linking given as paths.
LinkSearch::Layout LinkSearch::layoutOf(const std::vector<Path>& paths) const {
    Layout l;
    l.on.assign(kLinks, 0);
    l.covered.assign(kCells, 0);
    l.owner.assign(kCells, 0);
    for (size_t c = 0; c < paths.size(); ++c)
        for (size_t i = 0; i < paths[c].size(); ++i) {
            const Path& p = paths[c];
            int a = at(p[i].x, p[i].y);
            l.covered[a] = 1;
            l.owner[a] = static_cast<uint8_t>(c + 1);
            if (i + 1 == p.size()) break;
            int b = at(p[i + 1].x, p[i + 1].y);
            for (int d = 0; d < 4; ++d)
                if (a + step_[d] == b) l.on[linkId(a, d)] = 1;
        }
    for (int i : interior_) l.empty += !l.covered[i];
    return l;
}

}  // namespace brellows::levels::solver
