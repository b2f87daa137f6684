#pragma once
// Counting by frontier: the board is swept cell by cell, row by row from the
// bottom, and every partial linking is reduced to what the rest of the board
// can see of it, the frontier: which links cross from the swept cells into
// the unswept ones, the colour each carries (the dot its path starts from), and
// which two crossings are the ends of one uncoloured piece. Equal frontiers
// have equal completions, so they merge and add up their counts (capped at 2):
// the work grows with the number of distinct frontiers, not with a search tree.
//
// Full mode counts full solutions per set of links (every free cell takes two
// links, every dot one, no closed loop). Empty mode asks whether every pair
// can be linked with some cell left empty (free cells take two links or none).
//
// The sweep is resumable: `step` does a bounded amount of work and returns,
// so a caller can spread one proof over many frames. Past its memory bound it
// first drops the history kept for reading solutions back and counts on; past
// it with two layers alone it stops without an answer (`overflow`), and the
// caller falls back to a search.
#include "levels/Level.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace brellows::levels {

class FrontierCount {
public:
    enum class Mode { Full, Empty };

    // The default memory bound of one sweep (its tables and the history kept
    // for reading solutions back): 192 MB natively, 48 MB in the web build.
    static size_t defaultMemory();

    // Most pairs a sweep takes; a puzzle with more overflows at once.
    static constexpr int kMaxColours = 63;

    // `readBack` false: only the count is wanted, so no history is kept from
    // the start.
    explicit FrontierCount(const Puzzle& puzzle, Mode mode = Mode::Full, size_t memoryLimit = defaultMemory(),
                           bool readBack = true);

    // Runs at most `work` frontier transitions; true once the sweep is over
    // (answered or overflowed).
    bool step(uint64_t work);
    void run() { step(UINT64_MAX); }

    bool finished() const { return finished_; }
    bool overflow() const { return overflow_; }
    // Full mode: full solutions found, 0, 1 or 2 (two or more). Empty mode: 1
    // when a win with an empty cell exists, else 0. Valid once finished
    // without overflow.
    int count() const { return count_; }
    // Full mode with its history (read back on and kept within the bound),
    // count() > k: solution k (0 or 1), one path per pair, dot to dot. Empty
    // otherwise.
    std::vector<Path> solution(int k) const;
    bool readsBack() const { return readBack_; }

    uint64_t work() const { return work_; }      // transitions done so far
    size_t peakBytes() const { return peakBytes_; }
    size_t widestLayer() const { return widest_; }  // most frontiers kept after one cell

private:
    // Byte s: the label of slot s. The count of a frontier: in Full mode its
    // partial linkings (capped at 2); in Empty mode 2 once one of them left a
    // cell empty, else 1 (a frontier with an empty cell behind it wins
    // wherever its twin without one does).
    using Key = std::array<uint64_t, 3>;
    struct Back {                         // how a frontier was reached, for reading solutions back
        uint32_t pred[2];
        uint8_t choice[2];  // bit 0: right link on, bit 1: up link on
        uint8_t count;
    };

    static uint8_t label(const Key& k, int s) { return reinterpret_cast<const uint8_t*>(k.data())[s]; }
    static void setLabel(Key& k, int s, uint8_t v) { reinterpret_cast<uint8_t*>(k.data())[s] = v; }

    // Boards from this side up try every orientation first (see probeStep),
    // each within kProbeBytes.
    static constexpr int kProbeFrom = 12;
    static constexpr size_t kProbeBytes = size_t(1) << 20;
    static constexpr int kOrientations = 8;

    // orientation < 0: probe for one (boards of kProbeFrom up, Full mode).
    FrontierCount(const Puzzle& puzzle, Mode mode, size_t memoryLimit, bool readBack, int orientation);
    void start(const Puzzle& puzzle, int orientation);
    bool probeStep(uint64_t& work);
    Cell toSwept(Cell c) const;
    Cell fromSwept(Cell c) const;
    void finishLayer();
    void dropHistory();
    void expand(const Key& key, uint32_t index, uint8_t count);
    void emit(Key key, uint32_t pred, uint8_t count, uint8_t choice);
    void flush();
    void insert(const Key& key, uint64_t hash, uint32_t pred, uint8_t count, uint8_t choice);
    bool nestedOk(const Key& key, int x) const;
    void enterCell();
    void canonical(Key& key) const;
    void grow();
    size_t bytesNow() const;

    Mode mode_;
    bool readBack_ = true;
    int n_ = 0;
    int colours_ = 0;
    size_t memoryLimit_;
    std::vector<uint8_t> dot_;  // colour of the dot on each cell (x + y n), 0 for none
    std::vector<int> start_;    // each pair's first dot, where its path is read from
    bool finished_ = false, overflow_ = false;
    int count_ = 0;
    uint64_t work_ = 0;
    size_t peakBytes_ = 0, widest_ = 0, historyBytes_ = 0;

    int cell_ = 0;         // the cell being swept, x + y n
    int x_ = 0, y_ = 0;    // its column and row
    std::array<uint8_t, kMaxSize + 1> entryDot_{};  // by slot, see enterCell
    size_t at_ = 0;        // the next frontier of the layer before it
    std::vector<Key> keys_, nextKeys_;
    std::vector<uint8_t> counts_, nextCounts_;  // nextCounts_: a layer made without its history
    std::vector<Back> nextBack_;                 // a layer made with its history
    bool layerBack_ = true;                      // the layer being made keeps its history
    struct Pending {  // a frontier on its way into the table
        Key key;
        uint64_t hash;
        uint32_t pred;
        uint8_t count, choice;
    };
    static constexpr size_t kQueue = 32;
    std::vector<Pending> pending_;
    std::vector<uint64_t> table_;  // open addressing into nextKeys_: high half of the hash, index + 1 (0 empty)
    std::vector<std::vector<Back>> history_;  // per cell, Full mode with read back
    uint32_t finalIndex_ = 0;

    int orientation_ = 0;          // how the board lies for the sweep (toSwept)
    Puzzle puzzle_;                // kept while probing
    int probing_ = -1;             // the orientation under probe
    struct Probe {  // owns a sweep; a copy copies it, as a copy of the count copies its state
        std::unique_ptr<FrontierCount> sweep;
        Probe() = default;
        Probe(const Probe& other);
        Probe& operator=(const Probe& other);
        Probe(Probe&&) noexcept = default;
        Probe& operator=(Probe&&) noexcept = default;
        ~Probe();
        FrontierCount* operator->() const { return sweep.get(); }
        explicit operator bool() const { return sweep != nullptr; }
    };
    Probe probe_;  // the probe; once one finished, the answer
    bool nestCheck_ = true;        // the frontiers made from this one need the nesting cut
    uint64_t layersWork_ = 0;  // transitions of the layers finished
    uint64_t bestProbe_ = 0;
    int bestOrientation_ = 0;
};

}  // namespace brellows::levels
