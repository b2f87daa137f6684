// The frontier count (Frontier.h). Cells are swept row by row from the
// bottom, left to right. Before cell (x, y) the frontier holds n + 1 slots:
// slot i < n is the link coming up into row y at column i (for i < x: the up
// link of the swept cell (i, y)), slot n the link coming into (x, y) from its
// left. A slot is empty, a colour 1..k (the piece runs back to a dot of that
// colour) or a piece label (the piece is uncoloured and its other end is the
// one other slot with the same label). A swept cell's links are all decided,
// so the frontier is all the rest of the board can see of a partial linking;
// two partial linkings with the same frontier have the same completions.
//
// Rules at a cell, from the links in (left, below) and the links out (right,
// up): a dot takes exactly one link, a free cell two (or, in Empty mode, none).
// Two pieces met at a cell join: two colours must be equal (the pair is
// linked), a colour colours the other end of an uncoloured piece, two ends of
// one uncoloured piece would close a loop. The links off the board are not
// there. After the last cell no slot may carry a link, so every piece ended at
// dots: every pair is linked, once.
//
// Two cuts. A colour running into a dot of another colour is dead as soon as
// the link is made (the dot would refuse it a row later, after the dead
// frontier had branched for a whole row). And while no uncoloured piece is
// open, two colours each with both ends on the frontier must be linked by two
// paths through the unswept part, a disc bounded by the frontier, so their
// ends may not alternate along it. (An open uncoloured piece is a way back
// through the swept part, so that cut waits until there is none.)
#include "levels/Frontier.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace brellows::levels {

namespace {

constexpr uint8_t kMate = 243;    // labels of uncoloured pieces from here up
constexpr uint8_t kNewMate = 255;  // a new piece, before relabelling
constexpr uint32_t kNone = UINT32_MAX;

uint64_t hashKey(const std::array<uint64_t, 3>& k) {
    uint64_t h = k[0] * 0x9e3779b97f4a7c15ull;
    h ^= (k[1] + 0x632be59bd9b4e019ull) * 0xc2b2ae3d27d4eb4full;
    h ^= (k[2] + 0x165667b19e3779f9ull) * 0x27d4eb2f165667c5ull;
    return h ^ (h >> 31);
}

// The top bit of every label byte of kMate or more (an uncoloured piece),
// eight at a time: the low seven bits of such a byte plus 13 carry into its
// top bit, and no sum carries into the next byte.
uint64_t pieceBytes(uint64_t w) {
    static_assert(kMate == 0x80 + 0x80 - 13, "the byte test below");
    constexpr uint64_t low7 = 0x7f7f7f7f7f7f7f7full, add = 0x0d0d0d0d0d0d0d0dull, high = 0x8080808080808080ull;
    return ((w & low7) + add) & w & high;
}

bool hasPiece(const std::array<uint64_t, 3>& k) { return (pieceBytes(k[0]) | pieceBytes(k[1]) | pieceBytes(k[2])) != 0; }

}  // namespace

size_t FrontierCount::defaultMemory() {
#ifdef __EMSCRIPTEN__
    return size_t(48) << 20;
#else
    return size_t(192) << 20;
#endif
}

FrontierCount::FrontierCount(const Puzzle& puzzle, Mode mode, size_t memoryLimit, bool readBack)
    : FrontierCount(puzzle, mode, memoryLimit, readBack, -1) {}

FrontierCount::FrontierCount(const Puzzle& puzzle, Mode mode, size_t memoryLimit, bool readBack, int orientation)
    : mode_(mode), readBack_(mode == Mode::Full && readBack), n_(puzzle.size), colours_(static_cast<int>(puzzle.ends.size())), memoryLimit_(memoryLimit) {
    // A board the sweep cannot hold has no answer here.
    if (n_ < 1 || n_ > kMaxSize || colours_ < 1 || colours_ > kMaxColours) {
        finished_ = overflow_ = true;
        return;
    }
    std::vector<uint8_t> seen(size_t(n_) * size_t(n_), 0);
    for (const auto& [a, b] : puzzle.ends) {
        for (Cell e : {a, b}) {
            if (e.x < 0 || e.y < 0 || e.x >= n_ || e.y >= n_ || seen[size_t(e.x + e.y * n_)]) {
                // Dots off the board or on one cell: no linking.
                finished_ = true;
                count_ = 0;
                return;
            }
            seen[size_t(e.x + e.y * n_)] = 1;
        }
    }
    if (orientation < 0 && mode_ == Mode::Full && n_ >= kProbeFrom) {
        puzzle_ = puzzle;
        probing_ = 0;
        probe_.sweep.reset(new FrontierCount(puzzle_, mode_, std::min(memoryLimit_, kProbeBytes), false, 0));
        return;
    }
    start(puzzle, std::max(orientation, 0));
}

FrontierCount::Probe::Probe(const Probe& other)
    : sweep(other.sweep ? std::make_unique<FrontierCount>(*other.sweep) : nullptr) {}

FrontierCount::Probe& FrontierCount::Probe::operator=(const Probe& other) {
    if (this != &other) sweep = other.sweep ? std::make_unique<FrontierCount>(*other.sweep) : nullptr;
    return *this;
}

FrontierCount::Probe::~Probe() = default;

// The sweep's cell for a cell of the board, and back: a swap of x and y, then
// a flip of x and one of y, by the bits 4, 1 and 2 of the orientation.
Cell FrontierCount::toSwept(Cell c) const {
    if (orientation_ & 4) std::swap(c.x, c.y);
    if (orientation_ & 1) c.x = n_ - 1 - c.x;
    if (orientation_ & 2) c.y = n_ - 1 - c.y;
    return c;
}

Cell FrontierCount::fromSwept(Cell c) const {
    if (orientation_ & 1) c.x = n_ - 1 - c.x;
    if (orientation_ & 2) c.y = n_ - 1 - c.y;
    if (orientation_ & 4) std::swap(c.x, c.y);
    return c;
}

void FrontierCount::start(const Puzzle& puzzle, int orientation) {
    orientation_ = orientation;
    dot_.assign(size_t(n_) * size_t(n_), 0);
    start_.clear();
    for (int c = 0; c < colours_; ++c) {
        const Cell first = toSwept(puzzle.ends[size_t(c)].first), second = toSwept(puzzle.ends[size_t(c)].second);
        dot_[size_t(first.x + first.y * n_)] = dot_[size_t(second.x + second.y * n_)] = static_cast<uint8_t>(c + 1);
        start_.push_back(first.x + first.y * n_);
    }
    keys_.push_back(Key{0, 0, 0});
    counts_.push_back(1);
    layerBack_ = readBack_;
    enterCell();
    table_.assign(1024, 0);
}

// The probes: each orientation in turn within kProbeBytes, counting only. One
// that finishes answers for the whole, or, when solutions are to be read
// back, is swept again with its history. Else the sweep runs in the one that
// did the most work in the layers it finished before its bound (a figure
// that does not hang on how the work was sliced): it kept its frontiers fewest
// longest.
bool FrontierCount::probeStep(uint64_t& work) {
    while (probe_) {
        const uint64_t before = probe_->work();
        probe_->step(work);
        const uint64_t done = probe_->work() - before;
        work -= done;
        work_ += done;
        peakBytes_ = std::max(peakBytes_, probe_->peakBytes());
        widest_ = std::max(widest_, probe_->widestLayer());
        if (!probe_->finished()) return false;
        if (!probe_->overflow()) {
            if (!readBack_) {
                count_ = probe_->count();
                finished_ = true;
                return true;
            }
            bestOrientation_ = probing_;  // swept again, keeping what reads solutions back
        } else if (probe_->layersWork_ > bestProbe_) {
            bestProbe_ = probe_->layersWork_;
            bestOrientation_ = probing_;
        }
        if (probe_->overflow() && ++probing_ < kOrientations) {
            probe_.sweep.reset(new FrontierCount(puzzle_, mode_, std::min(memoryLimit_, kProbeBytes), false, probing_));
            continue;
        }
        probe_.sweep.reset();
        start(puzzle_, bestOrientation_);
        puzzle_ = {};
    }
    return false;
}

size_t FrontierCount::bytesNow() const {
    return historyBytes_ + keys_.capacity() * (sizeof(Key) + 1) + nextKeys_.capacity() * sizeof(Key) +
           nextBack_.capacity() * sizeof(Back) + nextCounts_.capacity() + table_.capacity() * sizeof(uint64_t);
}

// Piece labels renumbered in slot order, so that equal frontiers are equal keys.
void FrontierCount::canonical(Key& key) const {
    std::array<uint8_t, 256 - kMate> map{};
    uint8_t next = kMate;
    for (int w = 0; w < 3; ++w) {
        // Slot order is byte order: the key's words in turn, each from its low byte.
        static_assert(std::endian::native == std::endian::little, "slot s is byte s % 8 of word s / 8");
        for (uint64_t bits = pieceBytes(key[size_t(w)]); bits; bits &= bits - 1) {
            const int i = w * 8 + __builtin_ctzll(bits) / 8;
            uint8_t& m = map[label(key, i) - kMate];
            if (!m) m = next++;
            setLabel(key, i, m);
        }
    }
}

// Colours with both ends on the frontier, read along it (slots 0..x, then
// the right link of cell x, then slots x + 1..n - 1), nest like brackets.
bool FrontierCount::nestedOk(const Key& key, int x) const {
    std::array<uint8_t, 24> seq;
    uint64_t once = 0, twice = 0;  // colours seen, by bit
    int len = 0;
    auto take = [&](int s) {
        const uint8_t v = label(key, s);
        if (v >= kMate) return false;
        if (v) {
            seq[size_t(len++)] = v;
            const uint64_t bit = uint64_t(1) << v;
            twice |= once & bit;
            once |= bit;
        }
        return true;
    };
    for (int s = 0; s <= x; ++s)
        if (!take(s)) return true;
    if (!take(n_)) return true;
    for (int s = x + 1; s < n_; ++s)
        if (!take(s)) return true;
    if ((twice & (twice - 1)) == 0) return true;  // fewer than two colours to nest
    std::array<uint8_t, 24> stack;
    int top = 0;
    for (int i = 0; i < len; ++i) {
        const uint8_t v = seq[size_t(i)];
        if (!(twice >> v & 1)) continue;
        if (top > 0 && stack[size_t(top - 1)] == v) {
            --top;
            continue;
        }
        for (int j = 0; j < top; ++j)
            if (stack[size_t(j)] == v) return false;  // opened before another colour still open
        stack[size_t(top++)] = v;
    }
    return true;
}

void FrontierCount::grow() {
    std::vector<uint64_t> bigger(table_.size() * 2, 0);
    const size_t mask = bigger.size() - 1;
    for (size_t i = 0; i < nextKeys_.size(); ++i) {
        const uint64_t hash = hashKey(nextKeys_[i]);
        size_t h = hash & mask;
        while (bigger[h]) h = (h + 1) & mask;
        bigger[h] = (hash >> 32 << 32) | (i + 1);
    }
    table_.swap(bigger);
}

// New frontiers wait in a short queue, their table slots fetched into the
// cache meanwhile: the table is far larger than the cache, and a lookup that
// waits on memory is most of a sweep's time. They go in in the order made.
void FrontierCount::emit(Key key, uint32_t pred, uint8_t count, uint8_t choice) {
    if (hasPiece(key)) {
        canonical(key);
    } else if (nestCheck_ && !nestedOk(key, x_)) {
        return;
    }
    const uint64_t hash = hashKey(key);
    __builtin_prefetch(&table_[hash & (table_.size() - 1)]);
    pending_.push_back(Pending{key, hash, pred, count, choice});
    if (pending_.size() >= kQueue) flush();
}

void FrontierCount::flush() {
    for (const Pending& p : pending_) {
        if (overflow_) break;
        insert(p.key, p.hash, p.pred, p.count, p.choice);
    }
    pending_.clear();
}

void FrontierCount::insert(const Key& key, uint64_t hash, uint32_t pred, uint8_t count, uint8_t choice) {
    const size_t mask = table_.size() - 1;
    const uint64_t tag = hash >> 32 << 32;
    size_t h = hash & mask;
    while (const uint64_t entry = table_[h]) {
        const uint32_t at = static_cast<uint32_t>(entry);
        const Key& other = nextKeys_[at - 1];
        if ((entry >> 32 << 32) == tag && other[0] == key[0] && other[1] == key[1] && other[2] == key[2]) {
            auto merged = [&](uint8_t sum) {
                return mode_ == Mode::Full ? static_cast<uint8_t>(std::min(2, sum + count)) : std::max(sum, count);
            };
            if (!layerBack_) {
                nextCounts_[at - 1] = merged(nextCounts_[at - 1]);
                return;
            }
            Back& b = nextBack_[at - 1];
            if (b.pred[1] == kNone) {
                b.pred[1] = pred;
                b.choice[1] = choice;
            }
            b.count = merged(b.count);
            return;
        }
        h = (h + 1) & mask;
    }
    if (nextKeys_.size() >= UINT32_MAX - 1) {
        overflow_ = true;
        return;
    }
    nextKeys_.push_back(key);
    if (layerBack_) {
        nextBack_.push_back(Back{{pred, kNone}, {choice, 0}, count});
    } else {
        nextCounts_.push_back(count);
    }
    table_[h] = tag | nextKeys_.size();
    if ((nextKeys_.size() & 1023) == 0 || nextKeys_.size() * 2 > table_.size()) {
        // A bigger table counts before it is taken.
        const size_t extra = nextKeys_.size() * 2 > table_.size() ? 2 * table_.size() * sizeof(uint64_t) : 0;
        size_t bytes = bytesNow() + extra;
        peakBytes_ = std::max(peakBytes_, bytes);
        if (bytes > memoryLimit_ && historyBytes_ > 0) {  // the history goes first
            dropHistory();
            bytes = bytesNow() + extra;
        }
        if (bytes > memoryLimit_) {
            overflow_ = true;
            return;
        }
        if (nextKeys_.size() * 2 > table_.size()) grow();
    }
}

// The cell's place, and the dot on the cell each slot leads into once the
// cell is swept (0 for none), worked out once a layer.
void FrontierCount::enterCell() {
    x_ = cell_ % n_;
    y_ = cell_ / n_;
    if (cell_ >= n_ * n_) return;
    for (int s = 0; s <= n_; ++s) {
        uint8_t d = 0;
        if (s == n_) {
            d = x_ + 1 < n_ ? dot_[size_t(cell_ + 1)] : 0;
        } else if (s <= x_) {
            d = y_ + 1 < n_ ? dot_[size_t(s + (y_ + 1) * n_)] : 0;
        } else {
            d = dot_[size_t(s + y_ * n_)];
        }
        entryDot_[size_t(s)] = d;
    }
}

void FrontierCount::expand(const Key& key, uint32_t index, uint8_t count) {
    const int x = x_, y = y_;
    const uint8_t left = label(key, n_), below = label(key, x);
    const uint8_t dot = dot_[size_t(cell_)];
    const bool canRight = x < n_ - 1, canUp = y < n_ - 1;
    Key base = key;
    setLabel(base, n_, 0);
    setLabel(base, x, 0);
    // A frontier without pieces passed the nesting cut when it was made, and a
    // step from it keeps the order of its colours (two adjacent ends of one
    // may go): only a new end at a dot, or a frontier that had pieces, needs
    // the cut again.
    nestCheck_ = hasPiece(key);
    auto blocked = [&](int s, uint8_t v) {
        const uint8_t d = entryDot_[size_t(s)];
        return v < kMate && d && d != v;
    };
    auto out = [&](uint8_t v, int choice) {
        if (blocked(choice == 1 ? n_ : x, v)) return;
        Key k = base;
        setLabel(k, choice == 1 ? n_ : x, v);
        emit(k, index, count, static_cast<uint8_t>(choice));
    };
    // The other end of the uncoloured piece `piece` (one of this cell's links
    // in) takes `colour`.
    auto colourPiece = [&](uint8_t piece, uint8_t colour) {
        Key k = base;
        for (int i = 0; i <= n_; ++i)
            if (label(k, i) == piece) {
                if (blocked(i, colour)) return;
                setLabel(k, i, colour);
            }
        emit(k, index, count, 0);
    };
    if (dot) {
        if (left && below) return;
        if (left || below) {
            const uint8_t v = left ? left : below;
            if (v < kMate) {
                if (v == dot) emit(base, index, count, 0);  // the pair is linked
            } else {
                colourPiece(v, dot);
            }
            return;
        }
        nestCheck_ = true;
        if (canRight) out(dot, 1);
        if (canUp) out(dot, 2);
        return;
    }
    if (left && below) {
        if (left < kMate && below < kMate) {
            if (left == below) emit(base, index, count, 0);
        } else if (left < kMate) {
            colourPiece(below, left);
        } else if (below < kMate) {
            colourPiece(left, below);
        } else if (left != below) {  // two pieces become one
            Key k = base;
            for (int i = 0; i <= n_; ++i)
                if (label(k, i) == below) setLabel(k, i, left);
            emit(k, index, count, 0);
        }
        return;
    }
    if (left || below) {
        const uint8_t v = left ? left : below;
        if (canRight) out(v, 1);
        if (canUp) out(v, 2);
        return;
    }
    if (canRight && canUp) {
        Key k = base;
        setLabel(k, n_, kNewMate);
        setLabel(k, x, kNewMate);
        emit(k, index, count, 3);
    }
    if (mode_ == Mode::Empty) emit(base, index, 2, 0);  // the cell is left empty
}

// Past the bound the solutions are given up before the count is.
void FrontierCount::dropHistory() {
    history_ = {};
    historyBytes_ = 0;
    readBack_ = false;
}

void FrontierCount::finishLayer() {
    flush();
    if (overflow_) return;
    widest_ = std::max(widest_, nextKeys_.size());
    peakBytes_ = std::max(peakBytes_, bytesNow());
    layersWork_ += keys_.size();
    keys_.swap(nextKeys_);
    nextKeys_.clear();
    if (!layerBack_) {
        counts_.swap(nextCounts_);
        nextCounts_.clear();  // its room serves the next layer
    } else {
        counts_.resize(keys_.size());
        for (size_t i = 0; i < keys_.size(); ++i) counts_[i] = nextBack_[i].count;
        if (readBack_) {
            nextBack_.shrink_to_fit();
            historyBytes_ += nextBack_.capacity() * sizeof(Back);
            history_.push_back(std::move(nextBack_));
        }
        nextBack_ = {};
    }
    layerBack_ = readBack_;  // a count alone keeps one byte a frontier
    size_t want = 1024;
    while (want < keys_.size() * 4) want *= 2;
    table_.assign(want, 0);
    at_ = 0;
    ++cell_;
    enterCell();
    if (bytesNow() > memoryLimit_) {
        if (historyBytes_ > 0) dropHistory();
        if (bytesNow() > memoryLimit_) overflow_ = true;
    }
    if (cell_ < n_ * n_ && !keys_.empty()) return;
    finished_ = true;
    count_ = 0;
    for (size_t i = 0; i < keys_.size(); ++i) {
        if (mode_ == Mode::Full) {
            // Every slot is empty after the last cell: there is one frontier.
            count_ = counts_[i];
            finalIndex_ = static_cast<uint32_t>(i);
        } else if (counts_[i] == 2) {
            count_ = 1;
        }
    }
}

bool FrontierCount::step(uint64_t work) {
    if (probe_ && probeStep(work)) return true;
    if (probe_) return false;
    while (!finished_) {
        if (at_ < keys_.size()) {
            if (work == 0) {
                flush();
                if (!overflow_) return false;
            } else {
                --work;
                ++work_;
                expand(keys_[at_], static_cast<uint32_t>(at_), counts_[at_]);
                ++at_;
            }
        } else {
            finishLayer();
        }
        if (overflow_) {
            finished_ = true;
            keys_ = {};
            nextKeys_ = {};
            nextBack_ = {};
            nextCounts_ = {};
            table_ = {};
            history_ = {};
            counts_ = {};
            pending_ = {};
        }
    }
    return true;
}

std::vector<Path> FrontierCount::solution(int k) const {
    if (probe_) return finished_ ? probe_->solution(k) : std::vector<Path>{};
    if (!finished_ || overflow_ || !readBack_ || k < 0 || k >= count_) return {};
    const int cells = n_ * n_;
    std::vector<uint8_t> choice(size_t(cells), 0);
    uint32_t idx = finalIndex_;
    int rank = k;
    for (int c = cells - 1; c >= 0; --c) {
        const Back& b = history_[size_t(c)][idx];
        auto countOf = [&](uint32_t p) -> int { return c == 0 ? 1 : history_[size_t(c - 1)][p].count; };
        const int first = countOf(b.pred[0]);
        if (rank < first || b.pred[1] == kNone) {
            choice[size_t(c)] = b.choice[0];
            idx = b.pred[0];
        } else {
            rank -= first;
            choice[size_t(c)] = b.choice[1];
            idx = b.pred[1];
        }
    }
    // Links back to paths: walk from each pair's first dot.
    auto linked = [&](int a, int d) {  // d: 0 right, 1 left, 2 up, 3 down
        const int x = a % n_, y = a / n_;
        switch (d) {
            case 0: return x + 1 < n_ && (choice[size_t(a)] & 1);
            case 1: return x > 0 && (choice[size_t(a - 1)] & 1);
            case 2: return y + 1 < n_ && (choice[size_t(a)] & 2);
            default: return y > 0 && (choice[size_t(a - n_)] & 2);
        }
    };
    const int steps[4] = {1, -1, n_, -n_};
    std::vector<Path> paths(static_cast<size_t>(colours_));
    for (int colour = 1; colour <= colours_; ++colour) {
        Path& p = paths[size_t(colour - 1)];
        int at = start_[size_t(colour - 1)], from = -1;
        while (at >= 0 && static_cast<int>(p.size()) <= cells) {
            p.push_back(fromSwept({at % n_, at / n_}));
            if (p.size() > 1 && dot_[size_t(at)]) break;
            int nextAt = -1;
            for (int d = 0; d < 4 && nextAt < 0; ++d)
                if (linked(at, d) && at + steps[d] != from) nextAt = at + steps[d];
            from = at;
            at = nextAt;
        }
    }
    return paths;
}

}  // namespace brellows::levels
