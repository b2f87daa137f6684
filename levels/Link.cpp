/*
 * Turns a level into a short text code and back, and picks such codes out of addresses. Encoding
 * packs numbers into bits and spells the bytes as text; decoding undoes this in the same order, so
 * the field widths and sequence on both sides must change together. Decoding treats its input as
 * arbitrary: each number is range-checked before it is used, and the first fault ends the work
 * with a reason. Paths that the code does not carry come from a solver, and either way the result
 * must pass the game's own playability check before it is returned.
 */
#include "levels/Link.h"

#include "levels/Solver.h"

#include <array>
#include <chrono>
#include <vector>

namespace brellows::levels {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
// Five bits hold 0..31, enough for both limits of 22 but also for 0 and 23..31, so the decoder has
// to check the range itself.
constexpr int kFieldBits = 5;  // board side and pair count
// The index in this table is the two-bit direction stored in a code, so reordering the entries
// would change the meaning of existing codes.
constexpr std::array<Cell, 4> kSteps{{{1, 0}, {0, 1}, {-1, 0}, {0, -1}}};

// Bits needed for the values 0..max (at least one).
int bitsFor(uint32_t max) {
    // For a 15x15 board max is 224 and the result is 8; for 1x1 max is 0 and the result is still
    // 1. The loop stops at 32 because shifting a 32-bit value that far is undefined.
    int b = 1;
    while (b < 32 && (max >> b) != 0) ++b;
    return b;
}

class BitWriter {
public:
    void put(uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            // A fresh zero byte is added only when the previous one is full, so just the one bits
            // need setting and the unused tail of the last byte stays zero, as finished() demands.
            if (used_ % 8 == 0) bytes_.push_back(0);
            if ((value >> i) & 1u) bytes_.back() |= uint8_t(0x80u >> (used_ % 8));
            ++used_;
        }
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    size_t used_ = 0;
};

// Keeps a reference to the bytes, so the vector must outlive the reader.
class BitReader {
public:
    explicit BitReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    // False once the stream ends before `bits` more.
    bool get(int bits, uint32_t& value) {
        // The check comes before any change, so a failed read leaves both `value` and the position
        // as they were.
        if (at_ + size_t(bits) > bytes_.size() * 8) return false;
        value = 0;
        for (int i = 0; i < bits; ++i, ++at_) value = (value << 1) | ((bytes_[at_ / 8] >> (7 - at_ % 8)) & 1u);
        return true;
    }
    // Only zero bits up to the end of the current byte remain.
    bool finished() const {
        // Rounds the position up to whole bytes: after 11 bits the stream must be exactly 2 bytes
        // long, and the mask 0xff >> 3 then tests the 5 bits left over.
        if ((at_ + 7) / 8 != bytes_.size()) return false;
        if (at_ % 8 == 0) return true;
        return (bytes_.back() & uint8_t(0xffu >> (at_ % 8))) == 0;
    }

private:
    const std::vector<uint8_t>& bytes_;
    size_t at_ = 0;
};

std::string base64url(const std::vector<uint8_t>& bytes) {
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (uint8_t b : bytes) {
        // Old bits fall off the top of `acc` harmlessly, since at most 4 bits wait from earlier
        // bytes when the next 8 arrive.
        acc = (acc << 8) | b;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out.push_back(kAlphabet[(acc >> bits) & 63u]);
        }
    }
    // Left-aligns the remainder: a single byte gives one full character, then its last 2 bits
    // shifted up by 4.
    if (bits > 0) out.push_back(kAlphabet[(acc << (6 - bits)) & 63u]);
    return out;
}

// Bytes of unpadded base64url; nothing for a character outside the alphabet,
// a length no encoder writes, or stray bits in the last character.
std::optional<std::vector<uint8_t>> unbase64url(std::string_view text) {
    // One character beyond a group of four brings only 6 bits, too few for a byte.
    if (text.size() % 4 == 1) return std::nullopt;
    std::vector<uint8_t> out;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        const size_t v = kAlphabet.find(c);
        if (v == std::string_view::npos) return std::nullopt;
        // At most 6 bits are pending before a character adds 6 more, so 12 bits are all that must
        // be kept.
        acc = ((acc << 6) | uint32_t(v)) & 0xfffu;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(uint8_t(acc >> bits));
        }
    }
    if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) return std::nullopt;
    return out;
}

// Ends a search after kLinkSolveTime.
struct Deadline : SolveWatch {
    // The clock starts when the object is built, so build it right before the search.
    std::chrono::steady_clock::time_point end = std::chrono::steady_clock::now() + kLinkSolveTime;
    bool progress(uint64_t /*nodes*/) override { return std::chrono::steady_clock::now() >= end; }
};

// Returning nullopt_t lets functions with different optional types all use this in one return
// statement; a null `fault` just drops the text.
std::nullopt_t refuse(std::string* fault, std::string text) {
    if (fault) *fault = std::move(text);
    return std::nullopt;
}

std::string cellName(Cell c) { return "(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")"; }

bool onBoard(Cell c, int n) { return c.x >= 0 && c.y >= 0 && c.x < n && c.y < n; }

}  // namespace

std::string encodeLink(const Level& level, bool paths) {
    const int n = level.size;
    const int pairs = int(level.paths.size());
    // An empty string reports a level that cannot be encoded, here and below. The bounds also keep
    // both numbers within their 5-bit fields.
    if (n < 1 || n > kMaxSize || pairs < 1 || pairs > kMaxPairs) return {};
    const uint32_t cells = uint32_t(n * n);
    const int b = bitsFor(cells - 1);
    BitWriter w;
    w.put(uint32_t(n), kFieldBits);
    w.put(uint32_t(pairs), kFieldBits);
    w.put(paths ? 1 : 0, 1);
    for (const Path& p : level.paths) {
        // With at most `cells` cells, the step count is at most cells - 1 and fits in b bits.
        // Whether paths overlap is not checked here.
        if (p.size() < 2 || p.size() > cells) return {};
        for (Cell c : p)
            if (!onBoard(c, n)) return {};
        w.put(uint32_t(p.front().x + p.front().y * n), b);
        if (!paths) {
            w.put(uint32_t(p.back().x + p.back().y * n), b);
            continue;
        }
        w.put(uint32_t(p.size() - 1), b);
        for (size_t k = 1; k < p.size(); ++k) {
            const Cell d{p[k].x - p[k - 1].x, p[k].y - p[k - 1].y};
            uint32_t dir = 0;
            while (dir < kSteps.size() && !(kSteps[dir] == d)) ++dir;
            // No direction matched, so the two cells are not neighbours. From (3, 4) to (3, 5) the
            // difference is (0, 1), which is direction 1.
            if (dir == kSteps.size()) return {};
            w.put(dir, 2);
        }
    }
    return kLinkVersion + base64url(w.bytes());
}

std::optional<std::vector<Path>> solveLink(const Puzzle& puzzle, std::string* fault) {
    SolveOptions options;
    options.nodeLimit = kLinkSolveNodes;
    Deadline deadline;
    options.watch = &deadline;
    SolveResult solved = solve(puzzle, options);
    // Tests for a solution, not for uniqueness: a board with several solutions still yields paths.
    // Without one, only the status None proves that there is none; otherwise the search ran out of
    // its limits.
    if (solved.solution.empty()) {
        if (solved.status == Status::None) return refuse(fault, "this level cannot be won");
        return refuse(fault, "this level is too hard to check");
    }
    // A member of a local is not moved implicitly, so the move avoids copying all the paths.
    return std::move(solved.solution);
}

std::optional<Level> decodeLink(std::string_view code, std::string* fault, LinkSolver solver) {
    // Checked first, so the length of the input bounds the work and memory that follow.
    if (code.size() > kMaxLinkChars)
        return refuse(fault, "the link is too long: " + std::to_string(code.size()) + " characters, at most " +
                                 std::to_string(kMaxLinkChars));
    if (code.empty() || code[0] < '0' || code[0] > '9') return refuse(fault, "this is not a level link");
    if (code[0] != kLinkVersion)
        return refuse(fault, std::string("unknown link version ") + code[0] + ": a newer game may open it");
    const std::optional<std::vector<uint8_t>> bytes = unbase64url(code.substr(1));
    if (!bytes) return refuse(fault, "this is not a level link");

    BitReader r(*bytes);
    const std::string cut = "the link is cut short";
    uint32_t n = 0, pairs = 0, carried = 0;
    if (!r.get(kFieldBits, n) || !r.get(kFieldBits, pairs) || !r.get(1, carried)) return refuse(fault, cut);
    // Must precede the arithmetic below: a side of 0 would make cells - 1 wrap around and later
    // divide by zero.
    if (n < 1 || n > uint32_t(kMaxSize))
        return refuse(fault, "board size " + std::to_string(n) + " is outside 1.." + std::to_string(kMaxSize));
    if (pairs < 1 || pairs > uint32_t(kMaxPairs))
        return refuse(fault, "pair count " + std::to_string(pairs) + " is outside 1.." + std::to_string(kMaxPairs));

    const int side = int(n);
    const uint32_t cells = n * n;
    const int b = bitsFor(cells - 1);
    const std::string board = std::to_string(n) + "x" + std::to_string(n);
    Level level;
    level.size = side;
    // Returns the fault text, so an empty optional means success. The index check is needed
    // because b bits can hold more than the board has: on 15x15, 8 bits reach 255 but the last
    // cell is 224.
    auto cellOf = [&](uint32_t& index) -> std::optional<std::string> {
        if (!r.get(b, index)) return cut;
        if (index >= cells) return "cell " + std::to_string(index) + " is off the " + board + " board";
        return std::nullopt;
    };
    for (uint32_t i = 0; i < pairs; ++i) {
        const std::string pair = "pair " + std::to_string(i + 1);
        uint32_t first = 0;
        if (auto bad = cellOf(first)) return refuse(fault, *bad);
        // Undoes x + y * n: index 37 on a side of 15 is (7, 2).
        Path path{{int(first % n), int(first / n)}};
        if (!carried) {
            uint32_t second = 0;
            if (auto bad = cellOf(second)) return refuse(fault, *bad);
            path.push_back({int(second % n), int(second / n)});
        } else {
            uint32_t steps = 0;
            if (!r.get(b, steps)) return refuse(fault, cut);
            // On a 1x1 board cells is 1, so every step count is refused.
            if (steps < 1 || steps >= cells)
                return refuse(fault, "the path of " + pair + " has " + std::to_string(steps) + " steps, outside 1.." +
                                         std::to_string(cells - 1));
            for (uint32_t k = 0; k < steps; ++k) {
                uint32_t dir = 0;
                if (!r.get(2, dir)) return refuse(fault, cut);
                // Two bits give 0..3, so `dir` always indexes kSteps; only the resulting cell
                // needs a check.
                const Cell next{path.back().x + kSteps[dir].x, path.back().y + kSteps[dir].y};
                if (!onBoard(next, side)) return refuse(fault, "the path of " + pair + " leaves the board");
                path.push_back(next);
            }
        }
        level.paths.push_back(std::move(path));
    }
    if (!r.finished()) return refuse(fault, "the link has extra data after the level");

    // Dots first, then the cells the paths run through.
    std::vector<int> owner(cells, 0);
    auto at = [&](Cell c) -> int& { return owner[size_t(c.x) + size_t(c.y) * n]; };
    for (size_t i = 0; i < level.paths.size(); ++i)
        for (Cell c : {level.paths[i].front(), level.paths[i].back()}) {
            if (at(c) != 0) return refuse(fault, "two dots on cell " + cellName(c));
            at(c) = int(i) + 1;
        }
    if (carried) {
        for (size_t i = 0; i < level.paths.size(); ++i) {
            const Path& p = level.paths[i];
            // Skips both ends, which already carry this pair's number and would otherwise look
            // like a second visit.
            for (size_t k = 1; k + 1 < p.size(); ++k) {
                int& o = at(p[k]);
                if (o == int(i) + 1) return refuse(fault, "the path of pair " + std::to_string(i + 1) +
                                                              " runs twice through " + cellName(p[k]));
                if (o != 0)
                    return refuse(fault, "the paths of pairs " + std::to_string(std::min<size_t>(o, i + 1)) + " and " +
                                             std::to_string(std::max<size_t>(o, i + 1)) + " meet at " +
                                             cellName(p[k]));
                o = int(i) + 1;
            }
        }
    } else {
        if (!solver) return refuse(fault, "this level's paths could not be found");
        std::optional<std::vector<Path>> found = solver(level.puzzle(), fault);
        // The solver has already put its reason in `fault`.
        if (!found) return std::nullopt;
        level.paths = std::move(*found);
    }

    std::string unplayable;
    // Writes the level out and reads it back so that it meets the same check as a stored level
    // line.
    if (!playableLevel(readLevel(formatLevel(level)), &unplayable)) return refuse(fault, unplayable);
    return level;
}

std::optional<std::string> linkWithPaths(std::string_view code, std::string* fault) {
    const std::optional<Level> level = decodeLink(code, fault);
    if (!level) return std::nullopt;
    // Encodes with paths by default, so a code that already carried them keeps them.
    return encodeLink(*level);
}

// The result is a view into `text` and is valid only as long as that text is.
std::string_view linkCode(std::string_view text) {
    const size_t q = text.find('?');
    if (q == std::string_view::npos) {
        const size_t from = text.find_first_not_of(" \t\r\n");
        if (from == std::string_view::npos) return {};
        const size_t to = text.find_last_not_of(" \t\r\n");
        return text.substr(from, to - from + 1);
    }
    std::string_view query = text.substr(q + 1);
    // Without a '#', find gives npos and the whole query is kept.
    query = query.substr(0, query.find('#'));
    // Takes one field at a time: in "a=1&level=1abc" the first is skipped and the second yields
    // "1abc". If no field matches, the result is empty, which decodeLink refuses.
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view field = query.substr(0, amp);
        if (field.substr(0, 6) == "level=") {
            std::string_view value = field.substr(6);
            const size_t end = value.find_last_not_of(" \t\r\n");
            return end == std::string_view::npos ? std::string_view() : value.substr(0, end + 1);
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return {};
}

std::string linkAddress(std::string_view base, const Level& level) {
    base = base.substr(0, base.find_first_of("?#"));
    return std::string(base) + "?level=" + encodeLink(level);
}

}  // namespace brellows::levels
