#include "levels/Level.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <charconv>
#include <algorithm>
#include <array>
#include <cstdint>

namespace brellows::levels {

using Json = nlohmann::ordered_json;

namespace {

// An integer written as a JSON number or as a string of decimal digits.
std::optional<long long> readInt(const Json& node) {
    if (node.is_number_integer()) return node.get<long long>();
    if (node.is_string()) {
        const std::string& s = node.get_ref<const std::string&>();
        long long v = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (ec == std::errc() && end == s.data() + s.size() && !s.empty()) return v;
    }
    return std::nullopt;
}

bool fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

}  // namespace

Puzzle Level::puzzle() const {
    Puzzle p;
    p.size = size;
    for (const Path& path : paths) p.ends.push_back({path.front(), path.back()});
    return p;
}

std::optional<Level> parseLevel(const std::string& line, std::string* error) {
    Json root = Json::parse(line, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        fail(error, "not a JSON object");
        return std::nullopt;
    }
    if (!root.contains("r")) {
        fail(error, "no \"r\"");
        return std::nullopt;
    }
    auto r = readInt(root["r"]);
    if (!r) {
        fail(error, "\"r\" is not an integer");
        return std::nullopt;
    }
    if (*r < 1 || *r > kMaxSize) {
        fail(error, "\"r\" is " + std::to_string(*r) + ", not 1.." + std::to_string(kMaxSize));
        return std::nullopt;
    }
    if (!root.contains("l") || !root["l"].is_array()) {
        fail(error, "no \"l\" array");
        return std::nullopt;
    }
    Level level;
    level.size = static_cast<int>(*r);
    int pairNo = 0;
    for (const Json& pair : root["l"]) {
        ++pairNo;
        const std::string where = "pair " + std::to_string(pairNo) + ": ";
        if (!pair.is_object() || !pair.contains("v") || !pair["v"].is_array()) {
            fail(error, where + "no \"v\" array");
            return std::nullopt;
        }
        Path path;
        for (const Json& cell : pair["v"]) {
            if (!cell.is_object()) {
                fail(error, where + "a cell is not an object");
                return std::nullopt;
            }
            auto x = cell.contains("x") ? readInt(cell["x"]) : std::optional<long long>(0);
            auto y = cell.contains("y") ? readInt(cell["y"]) : std::optional<long long>(0);
            if (!x || !y) {
                fail(error, where + "a cell has a non-integer coordinate");
                return std::nullopt;
            }
            // Far-off values are kept out of int range; validate reports them.
            auto clampInt = [](long long v) { return static_cast<int>(v < -1000 ? -1000 : v > 1000 ? 1000 : v); };
            path.push_back({clampInt(*x), clampInt(*y)});
        }
        level.paths.push_back(std::move(path));
    }
    return level;
}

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
            if (!std::isalnum(ch)) continue;
            if (cellsOf[ch].empty()) order.push_back(static_cast<char>(ch));
            cellsOf[ch].push_back({x, n - 1 - row});
        }
    }
    Puzzle p;
    p.size = n;
    for (char ch : order) {
        auto& cells = cellsOf[static_cast<unsigned char>(ch)];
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
        char dot = i < symbols.size() ? symbols[i] : static_cast<char>('A' + i);
        char body = static_cast<char>(std::tolower(static_cast<unsigned char>(dot)));
        const Path& path = paths[i];
        for (size_t j = 0; j < path.size(); ++j) {
            Cell c = path[j];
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
        std::array<uint64_t, kSide + 1> rows{};
        for (Cell c : path) rows[c.y] |= uint64_t{1} << c.x;
        for (Cell c : path) {
            uint64_t pair = uint64_t{3} << c.x;
            if ((rows[c.y] & pair) == pair && (rows[c.y + 1] & pair) == pair) return true;
        }
        return false;
    }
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
            if (o != 0) {
                faults.push_back(where + "cell (" + std::to_string(c.x) + "," + std::to_string(c.y) +
                                 ") is already used by pair " + std::to_string(o));
                cellsOk = false;
                break;
            }
            o = static_cast<int>(i + 1);
        }
        if (endpointsAdjacent(path)) faults.push_back(where + "its two dots are adjacent");
        if (hasSquareBlock(path)) faults.push_back(where + "path fills a 2x2 block");
    }
    if (cellsOk) {
        int empty = 0;
        for (int o : owner) empty += o == 0;
        if (empty) faults.push_back(std::to_string(empty) + " cells not covered by any path");
    }
    return faults;
}

}  // namespace brellows::levels
