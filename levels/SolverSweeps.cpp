// The sweeps of the search for full solutions. A sweep branches on the first
// cell, in one of the eight row-by-row scan orders, that has an undecided link,
// so every cell before it is settled. Whether the rest of the board can be
// completed then depends only on the links crossing from the settled part into
// the rest and where they lead (the signature): a state whose subtree held no
// solution is remembered, and any state with the same signature is cut off.
// The open part of the board is a disc; two colours whose ends alternate round
// its border (and on one loop of it, see crossingsOk) would have to cross, so
// such a state has no completion either.
//
// Sections: setting up a sweep, the value order, the signature, crossings.
#include "levels/SolverInternal.h"

namespace brellows::levels::solver {

// The outer rim in scan coordinates, in order round the board: up the last
// column, back along the last row, down the first column.
void LinkSearch::setUpRim() {
    rim_.clear();
    for (int y = 0; y < size_; ++y) rim_.push_back(y * size_ + size_ - 1);
    for (int x = size_ - 2; x >= 0; --x) rim_.push_back((size_ - 1) * size_ + x);
    for (int y = size_ - 2; y >= 1; --y) rim_.push_back(y * size_);
}

// Sets up sweep `way` (0..7): its scan order and an empty store of dead states.
void LinkSearch::setUpScan(int way) {
    Scan& scan = scans_[way];
    // Directions: 0 right, 1 left, 2 up, 3 down.
    static constexpr int kAlong[8] = {0, 1, 0, 1, 2, 2, 3, 3};
    static constexpr int kAcross[8] = {2, 2, 3, 3, 0, 1, 0, 1};
    scan.along = kAlong[way];
    scan.across = kAcross[way];
    scan.order.clear();
    scan.index.assign(kCells, kCells);
    scan.dead.clear();
    auto coord = [&](int d, int t) { return d == 0 || d == 2 ? t : size_ - 1 - t; };
    for (int r = 0; r < size_; ++r)
        for (int t = 0; t < size_; ++t) {
            int a = coord(scan.along, t), b = coord(scan.across, r);
            int x = scan.along < 2 ? a : b, y = scan.along < 2 ? b : a;
            scan.index[at(x, y)] = static_cast<int>(scan.order.size());
            scan.order.push_back(at(x, y));
        }
}

// Which value of a link the furthest state leaves open to try first: in
// the first sweep the link taken, later a fixed pseudo-random mix.
bool LinkSearch::firstChoice() {
    if (scan_ == &scans_[0] && nodes < 2 * kFirstBudget) return true;
    valueRng_ ^= valueRng_ << 13;
    valueRng_ ^= valueRng_ >> 7;
    valueRng_ ^= valueRng_ << 17;
    return valueRng_ & 1;
}

// Scan index of the first cell with an undecided link, from `from` on
// (the cells before `from` are settled).
int LinkSearch::firstOpen(const Node& s, int from) const {
    const Scan& scan = *scan_;
    int total = static_cast<int>(interior_.size());
    for (int q = from; q < total; ++q) {
        int i = scan.order[q];
        if (s.link[linkId(i, scan.along)] == kUnknown || s.link[linkId(i, scan.across)] == kUnknown) return q;
    }
    return total;
}

// The settled cells before scan index q meet the rest of the board across
// n + 1 links: the links to the next row of the last n settled cells and
// the link along the row of the one just before q. Each crossing link is
// off, on a path from a dot (its colour), or on a piece that comes back
// across another crossing link (numbered in order). Only links inside the
// settled part are followed.
LinkSearch::Key LinkSearch::signature(const Node& s, int q) const {
    const Scan& scan = *scan_;
    Key key{};
    key[0] = static_cast<uint8_t>(q & 255);
    key[1] = static_cast<uint8_t>(q >> 8);
    uint8_t* slot = key.data() + 2;
    uint8_t pieces = 0;
    for (int j = 0; j <= size_; ++j) {
        int from = j < size_ ? q - size_ + j : q - 1;
        int d = j < size_ ? scan.across : scan.along;
        if (slot[j] || from < 0 || (j == size_ && q % size_ == 0)) continue;
        int cur = scan.order[from];
        if (s.link[linkId(cur, d)] != kOn) continue;
        // Walk back through the settled cells to a dot or another crossing.
        int came = d;
        for (;;) {
            if (dotColour_[cur]) {
                slot[j] = dotColour_[cur];
                break;
            }
            int e = 0;
            while (e < 4 && (e == came || s.link[linkId(cur, e)] != kOn)) ++e;
            if (e == 4) break;
            int next = cur + step_[e];
            if (scan.index[next] >= q) {
                int other = e == scan.along ? size_ : scan.index[cur] - (q - size_);
                slot[j] = slot[other] = static_cast<uint8_t>(kPiece + pieces++);
                break;
            }
            cur = next;
            came = e ^ 1;
        }
    }
    return key;
}

// The open part is a disc. A colour with both ends on its border (crossing
// links from the settled part, or dots on the outer rim away from the
// settled part) cuts it in two, so two such colours in the order a b a b
// along the border must cross. Pieces of path in the settled part act as
// bridges between their two crossings and can lead round such a cut.
bool LinkSearch::crossingsOk(Node& s, const Key& key, int q) {
    const Scan& scan = *scan_;
    const uint8_t* slot = key.data() + 2;
    const int x = q % size_;
    std::array<uint8_t, 5 * kMaxSize> border;
    int len = 0;
    // A dot next to the settled part sits on the border where its link
    // from there is off; it is taken there and not again on the rim.
    ++stamp_;
    auto open = [&](int scanCell) -> uint8_t {
        if (scanCell >= size_ * size_) return 0;  // past the last row: the wall
        int cell = scan.order[scanCell];
        uint8_t c = dotColour_[cell];
        if (!c || mark_[cell] == stamp_) return 0;
        mark_[cell] = stamp_;
        auto [da, db] = dots_[c - 1];
        return find(s, da) == find(s, db) ? 0 : c;
    };
    auto crossing = [&](int j, int into) -> uint8_t { return slot[j] ? slot[j] : open(into); };
    for (int j = size_ - x; j < size_; ++j) border[len++] = crossing(j, q + j);
    border[len++] = slot[size_] || slot[0] ? slot[size_] : open(q);
    for (int j = 0; j < size_ - x; ++j) border[len++] = slot[j] || j > 0 ? crossing(j, q + j) : 0;
    for (int r : rim_) {
        bool away = r >= q && !(r == q && x > 0) && !(r / size_ > 0 && r - size_ < q);
        border[len++] = away ? open(r) : 0;
    }
    std::array<int, 256> seenAt;
    std::array<std::pair<int, int>, 3 * kMaxSize> spans, pieces;
    int colours = 0, pieceCount = 0;
    for (int i = 0; i < len; ++i) seenAt[border[i]] = -1;
    for (int i = 0; i < len; ++i) {
        uint8_t v = border[i];
        if (!v) continue;
        if (seenAt[v] < 0) {
            seenAt[v] = i;
            continue;
        }
        if (v >= kPiece)
            pieces[pieceCount++] = {seenAt[v], i};
        else
            spans[colours++] = {seenAt[v], i};
    }
    if (colours < 2) return true;
    // A piece joins its two crossings outside the open part, so the border
    // falls into loops: the crossings strictly inside a piece's span (and
    // not inside a smaller piece) form one, the rest another. Only ends on
    // one loop can cut each other off.
    auto loop = [&](int p) {
        int best = -1, span = 1 << 20;
        for (int i = 0; i < pieceCount; ++i)
            if (pieces[i].first < p && p < pieces[i].second && pieces[i].second - pieces[i].first < span) {
                span = pieces[i].second - pieces[i].first;
                best = i;
            }
        return best;
    };
    std::array<int, 3 * kMaxSize> on;
    for (int a = 0; a < colours; ++a) {
        int l = loop(spans[a].first);
        on[a] = l == loop(spans[a].second) ? l : -2;
    }
    for (int a = 0; a < colours; ++a)
        for (int b = 0; b < colours; ++b) {
            if (on[a] == -2 || on[a] != on[b]) continue;
            auto [a1, a2] = spans[a];
            auto [b1, b2] = spans[b];
            if (a1 < b1 && b1 < a2 && a2 < b2) return false;
        }
    return true;
}

}  // namespace brellows::levels::solver
