/*
 * Turns one line of level JSON into a Level and back, checks levels and puzzles, and reads and
 * draws boards as text grids. readLevel first copies the fields into a LevelText with their
 * written kinds, and the two readers then judge that same record: playableLevel reads it
 * leniently, as the game does, while parseLevel holds it to the shipped format. parseLevel accepts
 * a level by its form alone, so bounds, contiguity, overlaps and coverage are left to validate,
 * which has to run after it. playableLevel ends in puzzleFault, which looks at the dots and not at
 * the paths between them. The functions share no state, and the readers report failure as an empty
 * optional with an optional message.
 */
#include "levels/Level.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

namespace brellows::levels {

using Json = nlohmann::ordered_json;

namespace {

// Nesting of arrays and objects a level line may have (its own needs three).
constexpr int kMaxDepth = 512;

// Returning nullopt_t lets a function with any optional result write `return fail(...)`. A null
// `error` drops the message but not the failure.
std::nullopt_t fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return std::nullopt;
}

// --- Fields as written -------------------------------------------------------

Field fieldOf(const Json* node) {
    Field f;
    if (!node) return f;
    // This test has to come before is_number_integer, which is also true for unsigned numbers.
    // There, 18446744073709551615 would wrap to -1 as a long long; here it saturates to the
    // largest one and stays out of range.
    if (node->is_number_unsigned() && node->get<uint64_t>() > uint64_t(std::numeric_limits<long long>::max())) {
        f.kind = Field::Kind::Integer;
        f.integer = std::numeric_limits<long long>::max();
    } else if (node->is_number_integer()) {
        f.kind = Field::Kind::Integer;
        f.integer = node->get<long long>();
    } else if (node->is_number_float()) {
        f.kind = Field::Kind::Real;
        f.real = node->get<double>();
    } else if (node->is_string()) {
        f.kind = Field::Kind::Text;
        f.text = node->get<std::string>();
    } else {
        // Null, booleans, arrays and objects land here, so a written null differs from a missing
        // key: parseLevel takes a missing "x" as 0 but refuses "x": null.
        f.kind = Field::Kind::Other;
        f.text = node->dump();
    }
    return f;
}

// The pointer leads into `object` and is good only while that lives. A node that is not an object
// gives null, as a missing key does, which fieldOf and readList both accept.
const Json* member(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// The game's count of a list: an array's entries; an object counts its
// members, each read as an empty entry; anything else counts none.
template <class Read>
void readList(const Json* node, Read read) {
    if (!node) return;
    if (node->is_array())
        for (const Json& entry : *node) read(&entry);
    else if (node->is_object())
        for (size_t i = 0; i < node->size(); ++i) read(nullptr);
}

// --- The game's readings -----------------------------------------------------

// A whole text as a decimal integer: an optional '+', then what from_chars
// takes (so a '-' too), nothing else; int32 only.
std::optional<int32_t> decimal(std::string_view text) {
    // Since from_chars refuses a '+', one is dropped here: "+5" gives 5 and "++5" fails, but "+-5"
    // passes as -5. A value beyond int32, such as 2147483648, fails through `ec` instead of
    // wrapping.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    int32_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

// Converting a double outside int32 is undefined behaviour, so the limits are tested before the
// cast. Truncation goes toward zero: 2.9 gives 2, and -0.5 gives 0, which is on the board.
int32_t clampInt32(double v) {
    if (!std::isfinite(v)) return 0;
    v = std::trunc(v);
    if (v >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (v <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

// "x"/"y" as an integer: a number truncated, a string holding a decimal
// integer (blanks around it allowed), anything else 0.
int32_t cellInt(const Field& f) {
    switch (f.kind) {
        case Field::Kind::Integer: return clampInt32(double(f.integer));
        case Field::Kind::Real: return clampInt32(f.real);
        case Field::Kind::Text: {
            // Text that does not parse becomes 0, not an error, so a cell with "x": "abc" lands in
            // column 0. playableLevel makes up for this at the two ends of a path with its own
            // check of the text.
            std::string_view t = f.text;
            while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
            while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
            return decimal(t).value_or(0);
        }
        default: return 0;
    }
}

// A field as text: a number in decimal (a whole real without its fraction),
// "" when missing.
std::string fieldText(const Field& f) {
    switch (f.kind) {
        case Field::Kind::Missing: return "";
        case Field::Kind::Integer: return std::to_string(f.integer);
        case Field::Kind::Real:
            // The 1e15 bound keeps the cast to long long in range. So 2.0 becomes "2", while 2.5
            // goes through the JSON writer and stays "2.5", which decimal then refuses.
            if (std::isfinite(f.real) && f.real == std::floor(f.real) && std::fabs(f.real) < 1e15)
                return std::to_string(static_cast<long long>(f.real));
            return Json(f.real).dump();
        default: return f.text;
    }
}

// "r": a JSON integer or a string, read as a decimal integer. A real such as
// 2.0 is not one, however it prints.
std::optional<int32_t> sizeInt(const Field& f) {
    // The kind has to be tested first, because fieldText would turn 2.0 into "2" and let it
    // through. Blanks are not trimmed as they are in cellInt, so " 5" is refused.
    if (f.kind != Field::Kind::Integer && f.kind != Field::Kind::Text) return std::nullopt;
    return decimal(fieldText(f));
}

// --- The shipped format's reading ------------------------------------------

// A JSON integer or a string of decimal digits.
std::optional<long long> plainInt(const Field& f) {
    // Stricter than decimal about the sign, as "+5" is refused, but wider in range, since it reads
    // 64 bits. Callers have to bring the value into int range themselves.
    if (f.kind == Field::Kind::Integer) return f.integer;
    if (f.kind == Field::Kind::Text && !f.text.empty()) {
        long long v = 0;
        auto [end, ec] = std::from_chars(f.text.data(), f.text.data() + f.text.size(), v);
        if (ec == std::errc() && end == f.text.data() + f.text.size()) return v;
    }
    return std::nullopt;
}

}  // namespace

// Every path needs at least one cell, since front() and back() of an empty vector are undefined.
// playableLevel makes sure of two before it calls this; parseLevel lets an empty "v" through, so
// check its levels first.
Puzzle Level::puzzle() const {
    Puzzle p;
    p.size = size;
    for (const Path& path : paths) p.ends.push_back({path.front(), path.back()});
    return p;
}

LevelText readLevel(const std::string& line) {
    LevelText text;
    // Nesting past the bound is refused as not JSON, before anything walks it
    // (a value's text is made by nlohmann's recursive dump).
    bool tooDeep = false;
    // The root has depth 0, so 512 nested levels pass and the 513th sets the flag. Returning false
    // merely discards a value while the parse goes on, which is why `tooDeep` is kept and tested
    // afterwards. Once it is set, all later values are discarded too, so the tree stops growing.
    auto bound = [&tooDeep](int depth, Json::parse_event_t event, Json&) {
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
            depth >= kMaxDepth)
            tooDeep = true;
        return !tooDeep;
    };
    // Only the callback's event parser: Json::parse builds the plain one too.
    Json root;
    // The last argument turns exceptions off, so a syntax error shows up in is_errored() and in
    // the result of sax_parse. The class belongs to nlohmann's detail namespace, so an update of
    // the library may change it.
    nlohmann::detail::json_sax_dom_callback_parser<Json> events(root, bound, false);
    if (!Json::sax_parse(line, &events) || events.is_errored() || root.is_discarded() || tooDeep) return text;
    if (!root.is_object()) {
        text.shape = LevelText::Shape::NotObject;
        return text;
    }
    text.shape = LevelText::Shape::Object;
    text.size = fieldOf(member(root, "r"));
    const Json* l = member(root, "l");
    // `listed` records whether "l" was a real array, because readList also counts the members of
    // an object. parseLevel insists on the array; playableLevel goes by the count alone.
    text.listed = l && l->is_array();
    readList(l, [&](const Json* pair) {
        // An entry is added even for an element that is no object, so pair numbers in messages
        // match positions in the list. The reference stays valid because the inner reader appends
        // to p.cells and not to text.pairs.
        PairText& p = text.pairs.emplace_back();
        const Json* v = pair ? member(*pair, "v") : nullptr;
        p.listed = v && v->is_array();
        readList(v, [&](const Json* cell) {
            CellText& c = p.cells.emplace_back();
            // The cell is already counted by now. It keeps `object` unset and its coordinates
            // unread, so parseLevel can refuse it and playableLevel can still use it as a cell.
            if (!cell || !cell->is_object()) return;
            c.object = true;
            c.x = fieldOf(member(*cell, "x"));
            c.y = fieldOf(member(*cell, "y"));
        });
    });
    return text;
}

// Stops at the first fault. Cells between the ends need only be on the board: gaps, overlaps and
// uncovered cells pass here, unlike in validate. `fault` is written on failure alone.
std::optional<Level> playableLevel(const LevelText& text, std::string* fault) {
    if (text.shape == LevelText::Shape::NotJson) return fail(fault, "not JSON");
    if (text.shape == LevelText::Shape::NotObject) return fail(fault, "not a JSON object");
    const auto r = sizeInt(text.size);
    if (!r) return fail(fault, "\"r\" is missing or not a decimal integer");
    const int n = *r;
    if (n < 1 || n > kMaxSize)
        return fail(fault, "board size \"r\" " + std::to_string(n) + " is outside 1.." + std::to_string(kMaxSize));
    if (text.pairs.size() > size_t(kMaxPairs))
        return fail(fault, std::to_string(text.pairs.size()) + " pairs, at most " + std::to_string(kMaxPairs));

    Level level;
    level.size = n;
    for (size_t k = 0; k < text.pairs.size(); ++k) {
        const std::string pair = "pair " + std::to_string(k + 1);
        const std::vector<CellText>& cells = text.pairs[k].cells;
        // Two cells are the least that give a pair its ends, and the second loop and
        // Level::puzzle() rely on this check for cells.size() - 1, front() and back().
        if (cells.size() < 2)
            return fail(fault, pair + " has " + std::to_string(cells.size()) + " cells in \"v\", needs at least 2");
        Path& path = level.paths.emplace_back();
        for (size_t i = 0; i < cells.size(); ++i) {
            const Cell c{cellInt(cells[i].x), cellInt(cells[i].y)};
            if (c.x < 0 || c.x >= n || c.y < 0 || c.y >= n)
                return fail(fault, pair + " cell " + std::to_string(i) + " (" + std::to_string(c.x) + "," +
                                       std::to_string(c.y) + ") is outside the " + std::to_string(n) + "x" +
                                       std::to_string(n) + " board");
            path.push_back(c);
        }
    }
    // The board places each dot from its cell's "x" and "y" read as decimal
    // text, an empty one as 0; an end that does not read so has no place.
    for (size_t k = 0; k < text.pairs.size(); ++k) {
        const std::vector<CellText>& cells = text.pairs[k].cells;
        for (size_t i : {size_t(0), cells.size() - 1}) {
            for (const auto& [key, f] : {std::pair{"x", &cells[i].x}, std::pair{"y", &cells[i].y}}) {
                const std::string t = fieldText(*f);
                // Both readings have to agree for an end. cellInt takes 2.5 as 2 and " 3" as 3,
                // but neither text is a decimal integer, so both are refused here; 2.0 passes as
                // "2". The same values are accepted in the middle of a path.
                if (!t.empty() && !decimal(t))
                    return fail(fault, "pair " + std::to_string(k + 1) + " cell " + std::to_string(i) + " \"" + key +
                                           "\" is not a number: " + t);
            }
        }
    }
    // With size, pair count and bounds already settled, this adds the faults between dots: no
    // pairs at all, a pair with both ends on one cell, or two pairs sharing an end.
    if (std::string f = puzzleFault(level.puzzle()); !f.empty()) return fail(fault, std::move(f));
    return level;
}

// Returns the first fault found, or an empty string when there is none. The size is checked before
// anything else because it sets the length of `dotOf`.
std::string puzzleFault(const Puzzle& puzzle) {
    const int n = puzzle.size;
    if (n < 1 || n > kMaxSize)
        return "board size \"r\" " + std::to_string(n) + " is outside 1.." + std::to_string(kMaxSize);
    if (puzzle.ends.empty()) return "no pairs";
    if (puzzle.ends.size() > size_t(kMaxPairs))
        return std::to_string(puzzle.ends.size()) + " pairs, at most " + std::to_string(kMaxPairs);
    auto cellText = [](Cell c) {
        std::string t = "(";
        t += std::to_string(c.x);
        t += ",";
        t += std::to_string(c.y);
        return t += ")";
    };
    std::vector<int> dotOf(size_t(n) * size_t(n), 0);  // pair + 1 whose dot is on the cell
    for (size_t k = 0; k < puzzle.ends.size(); ++k) {
        const std::string pair = "pair " + std::to_string(k + 1);
        const auto [a, b] = puzzle.ends[k];
        // Without this test the loop below would claim the cell for the first end and then report
        // the second as a clash of the pair with itself.
        if (a == b) return pair + " has both ends on cell " + cellText(a);
        for (Cell c : {a, b}) {
            if (c.x < 0 || c.x >= n || c.y < 0 || c.y >= n)
                return pair + " end " + cellText(c) + " is outside the " + std::to_string(n) + "x" +
                       std::to_string(n) + " board";
            // Row-major index, valid only after the bounds test above: on a 5x5 board, cell (2,3)
            // is entry 2 + 3 * 5 = 17.
            int& owner = dotOf[size_t(c.x) + size_t(c.y) * size_t(n)];
            if (owner != 0)
                return pair + " end " + cellText(c) + " is also an end of pair " + std::to_string(owner);
            owner = int(k + 1);
        }
    }
    return {};
}

// An empty "l" or "v" passes and gives a level without paths or a path without cells, both of
// which validate reports. The cells of a path are not compared with each other or with the board.
std::optional<Level> parseLevel(const LevelText& text, std::string* error) {
    if (text.shape != LevelText::Shape::Object) return fail(error, "not a JSON object");
    if (text.size.kind == Field::Kind::Missing) return fail(error, "no \"r\"");
    const auto r = plainInt(text.size);
    if (!r) return fail(error, "\"r\" is not an integer");
    if (*r < 1 || *r > kMaxSize)
        return fail(error, "\"r\" is " + std::to_string(*r) + ", not 1.." + std::to_string(kMaxSize));
    if (!text.listed) return fail(error, "no \"l\" array");
    Level level;
    level.size = static_cast<int>(*r);
    for (size_t k = 0; k < text.pairs.size(); ++k) {
        const std::string where = "pair " + std::to_string(k + 1) + ": ";
        const PairText& pair = text.pairs[k];
        if (!pair.listed) return fail(error, where + "no \"v\" array");
        Path& path = level.paths.emplace_back();
        for (const CellText& cell : pair.cells) {
            if (!cell.object) return fail(error, where + "a cell is not an object");
            // Only an absent coordinate counts as 0. One that is present has to be an integer or
            // integer text, so 2.0 and "" are refused.
            auto coordinate = [](const Field& f) {
                return f.kind == Field::Kind::Missing ? std::optional<long long>(0) : plainInt(f);
            };
            const auto x = coordinate(cell.x), y = coordinate(cell.y);
            if (!x || !y) return fail(error, where + "a cell has a non-integer coordinate");
            // Far-off values are kept out of int range; validate reports them.
            auto clampInt = [](long long v) { return static_cast<int>(v < -1000 ? -1000 : v > 1000 ? 1000 : v); };
            // A bare cast could wrap a huge value onto the board, as 4294967297 would become 1;
            // clamped, it is 1000.
            path.push_back({clampInt(*x), clampInt(*y)});
        }
    }
    return level;
}

// A line that is not JSON gets the message "not a JSON object" as well, since the parser tests
// only for Shape::Object.
std::optional<Level> parseLevel(const std::string& line, std::string* error) {
    return parseLevel(readLevel(line), error);
}

// ordered_json writes keys in the order they are set, so the output is stable:
// {"r":5,"c":5,"l":[{"v":[{"x":0,"y":0}]}]}. The readers here ignore "c". Nothing is checked, so
// an invalid level is written as it stands.
std::string formatLevel(const Level& level) {
    Json l = Json::array();
    for (const Path& path : level.paths) {
        Json v = Json::array();
        for (Cell c : path) {
            Json cell = Json::object();
            cell["x"] = c.x;
            cell["y"] = c.y;
            v.push_back(std::move(cell));
        }
        Json pair = Json::object();
        pair["v"] = std::move(v);
        l.push_back(std::move(pair));
    }
    Json root = Json::object();
    root["r"] = level.size;
    root["c"] = level.size;
    root["l"] = std::move(l);
    return root.dump();
}

// Trailing blanks are trimmed but leading ones count as cells, so an empty cell at the end of a
// row needs a visible mark such as '.'. `symbols` is set on success alone, and its character i
// names p.ends[i].
std::optional<Puzzle> parseGrid(const std::vector<std::string>& rows, std::string* symbols, std::string* error) {
    std::vector<std::string> lines;
    for (std::string row : rows) {
        while (!row.empty() && (row.back() == '\r' || row.back() == ' ' || row.back() == '\t')) row.pop_back();
        lines.push_back(row);
    }
    const int n = static_cast<int>(lines.size());
    if (n < 1 || n > kMaxSize) {
        fail(error, "a grid needs 1.." + std::to_string(kMaxSize) + " rows");
        return std::nullopt;
    }
    for (const std::string& row : lines) {
        if (static_cast<int>(row.size()) != n) {
            fail(error, "the grid is not square (" + std::to_string(n) + " rows, a row of " +
                            std::to_string(row.size()) + " characters)");
            return std::nullopt;
        }
    }
    std::string order;
    std::vector<std::vector<Cell>> cellsOf(256);
    for (int row = 0; row < n; ++row) {
        for (int x = 0; x < n; ++x) {
            unsigned char ch = static_cast<unsigned char>(lines[row][x]);
            // Anything but a letter or digit is an empty cell. Case matters: 'a' and 'A' are
            // different symbols.
            if (!std::isalnum(ch)) continue;
            if (cellsOf[ch].empty()) order.push_back(static_cast<char>(ch));
            // Text runs from the top down while y grows upward, so on five rows the first has y =
            // 4 and the last y = 0. drawGrid flips the same way.
            cellsOf[ch].push_back({x, n - 1 - row});
        }
    }
    Puzzle p;
    p.size = n;
    for (char ch : order) {
        auto& cells = cellsOf[static_cast<unsigned char>(ch)];
        // A grid with no symbols skips this loop and gives a puzzle without pairs, which
        // puzzleFault refuses.
        if (cells.size() != 2) {
            fail(error, std::string("symbol '") + ch + "' appears " + std::to_string(cells.size()) +
                            " times, not twice");
            return std::nullopt;
        }
        p.ends.push_back({cells[0], cells[1]});
    }
    if (p.ends.size() > static_cast<size_t>(kMaxPairs)) {
        fail(error, "more than " + std::to_string(kMaxPairs) + " pairs");
        return std::nullopt;
    }
    if (symbols) *symbols = order;
    return p;
}

std::string drawGrid(int size, const std::vector<Path>& paths, const std::string& symbols) {
    std::vector<std::string> rows(size, std::string(size, '.'));
    for (size_t i = 0; i < paths.size(); ++i) {
        // Pairs beyond the end of `symbols` fall back to letters by index, so pair index 2 is
        // drawn with 'C' at its ends and 'c' between them. A digit has no lower case, so its dots
        // and body look alike.
        char dot = i < symbols.size() ? symbols[i] : static_cast<char>('A' + i);
        char body = static_cast<char>(std::tolower(static_cast<unsigned char>(dot)));
        const Path& path = paths[i];
        for (size_t j = 0; j < path.size(); ++j) {
            Cell c = path[j];
            // Lets unvalidated paths be drawn: cells off the board are left out, and where paths
            // overlap the later one shows.
            if (c.x < 0 || c.y < 0 || c.x >= size || c.y >= size) continue;
            rows[size - 1 - c.y][c.x] = (j == 0 || j + 1 == path.size()) ? dot : body;
        }
    }
    std::string out;
    for (auto& r : rows) out += r + "\n";
    return out;
}

bool hasSquareBlock(const Path& path) {
    // Cells on a board of up to 63 x 63 go in a bitmap, row by row.
    constexpr int kSide = 63;
    if (std::all_of(path.begin(), path.end(), [](Cell c) { return c.x >= 0 && c.y >= 0 && c.x < kSide && c.y < kSide; })) {
        // The spare row lets rows[c.y + 1] be read for y = 62, where it is row 63 and stays zero.
        // Likewise the mask 3 << 62 still fits in 64 bits, and bit 63 is never set in a row.
        std::array<uint64_t, kSide + 1> rows{};
        for (Cell c : path) rows[c.y] |= uint64_t{1} << c.x;
        for (Cell c : path) {
            // Each cell is tried as the lowest-x, lowest-y corner, which finds any block because
            // that corner is itself in the path. For (1,0), (2,0), (2,1), (1,1), rows 0 and 1 both
            // hold binary 110, and the mask at (1,0) is 3 << 1 = 110, so both rows match.
            uint64_t pair = uint64_t{3} << c.x;
            if ((rows[c.y] & pair) == pair && (rows[c.y + 1] & pair) == pair) return true;
        }
        return false;
    }
    // Coordinates outside the bitmap, negative ones included, take this slower route: a sorted
    // list searched for the other three corners.
    std::vector<std::pair<int, int>> cells;
    cells.reserve(path.size());
    for (Cell c : path) cells.push_back({c.x, c.y});
    std::sort(cells.begin(), cells.end());
    auto has = [&](int x, int y) { return std::binary_search(cells.begin(), cells.end(), std::pair{x, y}); };
    for (Cell c : path)
        if (has(c.x + 1, c.y) && has(c.x, c.y + 1) && has(c.x + 1, c.y + 1)) return true;
    return false;
}

bool endpointsAdjacent(const Path& path) { return path.size() >= 2 && adjacent(path.front(), path.back()); }

// Collects faults over all pairs instead of stopping at the first, and an empty result means none
// was found. It returns early only for a size or a pair count out of range.
std::vector<std::string> validate(const Level& level) {
    std::vector<std::string> faults;
    const int n = level.size;
    if (n < 1 || n > kMaxSize) {
        faults.push_back("\"r\" is " + std::to_string(n) + ", not 1.." + std::to_string(kMaxSize));
        return faults;
    }
    if (level.paths.empty()) faults.push_back("no pairs");
    if (level.paths.size() > static_cast<size_t>(kMaxPairs)) {
        faults.push_back(std::to_string(level.paths.size()) + " pairs, more than " + std::to_string(kMaxPairs));
        return faults;
    }
    std::vector<int> owner(n * n, 0);
    // Stays true while every path has claimed all its cells in `owner`; otherwise the count of
    // empty cells at the end would mislead and is left out. Adjacent dots and 2x2 blocks do not
    // clear it, as they leave the claims complete.
    bool cellsOk = true;
    for (size_t i = 0; i < level.paths.size(); ++i) {
        const Path& path = level.paths[i];
        const std::string where = "pair " + std::to_string(i + 1) + ": ";
        if (path.size() < 2) {
            faults.push_back(where + "\"v\" has " + std::to_string(path.size()) + " cells, fewer than 2");
            cellsOk = false;
            continue;
        }
        bool inBounds = true;
        for (Cell c : path) {
            if (c.x < 0 || c.y < 0 || c.x >= n || c.y >= n) {
                faults.push_back(where + "cell (" + std::to_string(c.x) + "," + std::to_string(c.y) +
                                 ") is outside the board");
                inBounds = false;
                cellsOk = false;
                break;
            }
        }
        // A cell off the board would index outside `owner`, so the remaining checks are skipped
        // for this path.
        if (!inBounds) continue;
        for (size_t j = 1; j < path.size(); ++j) {
            if (!adjacent(path[j - 1], path[j])) {
                faults.push_back(where + "\"v\" is not contiguous at entry " + std::to_string(j));
                cellsOk = false;
                break;
            }
        }
        for (Cell c : path) {
            int& o = owner[c.x + c.y * n];
            // This also catches a path that crosses itself, in which case the pair named in the
            // message is its own.
            if (o != 0) {
                faults.push_back(where + "cell (" + std::to_string(c.x) + "," + std::to_string(c.y) +
                                 ") is already used by pair " + std::to_string(o));
                cellsOk = false;
                break;
            }
            o = static_cast<int>(i + 1);
        }
        // A path of two cells cannot pass: either its cells are not contiguous or its dots are
        // adjacent.
        if (endpointsAdjacent(path)) faults.push_back(where + "its two dots are adjacent");
        if (hasSquareBlock(path)) faults.push_back(where + "path fills a 2x2 block");
    }
    // A level without pairs gets here too, so an empty 5x5 board reports both "no pairs" and 25
    // uncovered cells.
    if (cellsOk) {
        int empty = 0;
        for (int o : owner) empty += o == 0;
        if (empty) faults.push_back(std::to_string(empty) + " cells not covered by any path");
    }
    return faults;
}

}  // namespace brellows::levels
