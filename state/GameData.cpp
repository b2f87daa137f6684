/*
 * Builds and keeps the state of the level in play: it picks the level's text, checks it, lays out
 * the per-cell and per-colour arrays, and exchanges progress and stroke history with the
 * preference store. The fields are public and shared, so the order of calls matters: resetData and
 * loadSized fill in what is stored, init then reads the mode, side and seed or cLevel to build the
 * board, and storedHistory is checked against the arrays init made. Sized levels come from
 * LevelQueue, the others from the level asset.
 */
#include "state/GameData.h"

#include "engine/Engine.h"
#include "engine/Errors.h"
#include "state/Datas.h"
#include "state/LevelQueue.h"
#include "state/PrefKeys.h"
#include "state/WorkHere.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>
#include <optional>
#include <random>
#include <string>

namespace {

constexpr engine::Color rgb255(int r, int g, int b) {
    return {float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, 255.0f};
}

// Where a level line came from, for failure messages: the asset, the line as
// an editor numbers it, and the level number the game holds.
std::string levelWhere(const std::string& asset, int32_t line) {
    return "level \"" + asset + "\" line " + std::to_string(int64_t(line) + 1) + " (cLevel " +
           std::to_string(line) + ")";
}

}  // namespace

// An entry's place is its colour id, so inserting or reordering entries recolours existing pairs.
const std::array<engine::Color, GameData::kColorCount>& GameData::palette() {
    static constexpr std::array<engine::Color, kColorCount> colors{
        engine::Color(0, 0, 0, 0),
        rgb255(246, 229, 141), rgb255(254, 190, 118), rgb255(222, 50, 38),   rgb255(187, 220, 89),
        rgb255(224, 250, 251), rgb255(249, 202, 36),  rgb255(240, 147, 43),  rgb255(235, 77, 74),
        rgb255(106, 176, 77),  rgb255(198, 236, 237), rgb255(126, 214, 224), rgb255(225, 85, 252),
        rgb255(49, 51, 108),   rgb255(104, 109, 226), rgb255(149, 175, 192), rgb255(34, 166, 179),
        rgb255(72, 52, 212),   rgb255(190, 46, 221),  rgb255(19, 15, 65),    rgb255(83, 93, 105),
        rgb255(255, 255, 255), rgb255(255, 121, 122),
    };
    return colors;
}

GameData& GameData::getInstance() { return engine::Engine::current().service<GameData>(); }

// Reads the progress back from preferences but builds no board. Both tables get one row per
// difficulty, sized by totalLevel, so [d][n] is valid for each level the game counts.
void GameData::resetData() {
    isWin = false;

    const engine::PreferenceStore& prefs = engine::Engine::current().prefs();
    tipRemain = std::max(0, PrefKeys::tipRemain.get(prefs));

    // Only empties the list; destroying the cell objects is clearData's work.
    bgList = {};

    std::vector<std::vector<int32_t>> states, stars;
    states.reserve(totalLevel.size());
    stars.reserve(totalLevel.size());
    for (int32_t d = 0; d < int32_t(totalLevel.size()); ++d) {
        std::vector<int32_t> row, starRow;
        row.reserve(size_t(totalLevel[size_t(d)]));
        starRow.reserve(size_t(totalLevel[size_t(d)]));
        for (int32_t n = 0; n < totalLevel[size_t(d)]; ++n) {
            row.push_back(PrefKeys::levelState(prefs, d, n));
            // Any stored value other than exactly 1 counts as no star.
            starRow.push_back(prefs.getInt(PrefKeys::star(d, n), 0) == 1 ? 1 : 0);
        }
        states.push_back(std::move(row));
        stars.push_back(std::move(starRow));
    }
    levelStates = std::move(states);
    levelStars = std::move(stars);
    loadSized();
}

int32_t GameData::localDate() {
    // Asked every frame; the local time is worked out once a second (in the
    // browser it goes through a JS Date).
    thread_local bool known = false;
    // The flag, not a zero time, marks the cache as filled. It is per thread, so no lock is
    // needed.
    thread_local std::time_t at = 0;
    thread_local int32_t date = 0;
    const std::time_t now = std::time(nullptr);
    if (known && now == at) return date;
    std::tm local{};
    localtime_r(&now, &local);
    known = true;
    at = now;
    // tm_year counts from 1900 and tm_mon from 0: 100, 0 and 9 give 20000000 + 100 + 9 = 20000109.
    // Later days compare greater.
    date = (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
    return date;
}

void GameData::loadSized() {
    engine::PreferenceStore& prefs = engine::Engine::current().prefs();
    // The base seed: made once per install, from the device's randomness and
    // the clock; stored when endless is first played or made ahead.
    const std::string text = PrefKeys::endlessBase.get(prefs);
    uint64_t base = 0;
    auto read = std::from_chars(text.data(), text.data() + text.size(), base);
    // The whole text has to be one number that fits 64 bits: "12x" stops early and is refused, as
    // is a value too large.
    if (!text.empty() && read.ec == std::errc() && read.ptr == text.data() + text.size()) {
        sized.base = base;
        // A base that was made but not stored yet survives a reload, since neither condition holds
        // for it; replacing it would change the seeds derived from it. A new one is made only when
        // there is none, or when the stored one can no longer be read.
        sized.baseKept = true;
    } else if (sized.baseKept || sized.base == 0) {
        if (sized.baseKept) engine::Engine::current().log("stored endless base seed \"" + text + "\" is not one: a new one");
        std::random_device device;
        // Two draws fill the high and low halves; mixing in the clock still varies the seed where
        // the random device repeats itself.
        sized.base = (uint64_t(device()) << 32 | device()) ^
                     uint64_t(std::chrono::system_clock::now().time_since_epoch().count());
        // Tells LevelQueue that the base must be written before a level is made ahead from it.
        sized.baseKept = false;
    }
    // The array is indexed by the side itself, not by its distance from kMinSide.
    for (int32_t side = session::kMinSide; side <= session::kMaxSide; ++side)
        sized.solved[size_t(side)] = std::max(0, prefs.getInt(PrefKeys::endlessSolved(side), 0));
    sized.dailyDate = PrefKeys::dailyDate.get(prefs);
    // Keeps the three lowest bits: a stored 13 (binary 1101) becomes 5.
    sized.dailySolved = PrefKeys::dailySolved.get(prefs) & 7;
    sized.streak = std::max(0, PrefKeys::dailyStreak.get(prefs));
    sized.streakDate = PrefKeys::dailyStreakDate.get(prefs);
    sized.today = localDate();
}

void GameData::init() {
    // 1. The line of the current level, parsed: the editor's test level while
    // it is testing, else the level store's.
    std::string line;
    std::string where;
    if (isTesting) {
        line = testData.dump();
        where = "the editor's test level";
    } else if (sized.mode != session::Mode::Levels) {
        where = std::string(sized.mode == session::Mode::Endless ? "endless" : "daily") + " level " +
                std::to_string(sized.side) + "x" + std::to_string(sized.side) + " of seed " + std::to_string(sized.seed);
        LevelQueue& queue = LevelQueue::get();
        // With background jobs only a line already made is taken, so the caller never waits for
        // generation; without them lineNow makes it on the spot. A build that cannot generate here
        // can only look it up. An empty line means the level is not ready.
        if constexpr (kWorkHere)
            line = queue.background() ? queue.line(sized.side, sized.seed) : queue.lineNow(sized.side, sized.seed);
        else
            line = queue.line(sized.side, sized.seed);
        if (line.empty()) throw engine::Missing(where + ": not made yet");
    } else {
        Datas store;
        const std::vector<std::string> lines = store.getData("brellows");
        where = levelWhere(Datas::assetPath("brellows"), cLevel);
        // The empty line after a final line feed holds no level.
        size_t levels = lines.size();
        // Only one trailing line is discounted, so blank lines elsewhere keep their numbers. For
        // lines a, b and an empty one, levels is 2 and cLevel 2 throws Missing.
        if (levels > 0 && lines.back().empty()) --levels;
        if (cLevel < 0 || size_t(cLevel) >= levels)
            throw engine::Missing(where + ": no such line, the asset has " + std::to_string(levels) +
                                  (levels == 1 ? " level" : " levels"));
        line = lines[size_t(cLevel)];
        if (line.find_first_not_of(" \t\r") == std::string::npos) throw engine::BadData(where + ": an empty line");
    }
    engine::Json root;
    try {
        root = engine::Json::parse(line);
    } catch (const engine::BadData& bad) {
        throw engine::BadData(where + ": " + bad.what());  // "not JSON: ..."
    }

    // 2. The whole level is checked before anything of it is kept but the
    // parsed line, so a rejected level leaves bsize matching the previous arrays.
    std::string fault;
    // The text is read a second time into the typed level that the board is built from; root
    // serves only the raw JSON fields.
    std::optional<brellows::levels::Level> read =
        brellows::levels::playableLevel(brellows::levels::readLevel(line), &fault);
    if (!root.isObject()) throw engine::BadData(where + ": " + fault);
    // Kept even when the next check rejects the level; text that is not a JSON object leaves the
    // old levelData in place.
    levelData = root;
    if (!read) throw engine::BadData(where + ": " + fault);
    bsize = read->size;

    // 3. The palette.
    colors.assign(palette().begin(), palette().end());

    // 4. Board arrays.
    const size_t cells = size_t(bsize) * size_t(bsize);
    ColorData = std::vector<int32_t>(cells, 0);
    DotColorData = std::vector<int32_t>(cells, 0);

    // 5. The pairs.
    dotPoses = root["l"];
    // The level is moved out, so read must not be used below this line.
    level = std::move(*read);

    // 6, 7. One empty path per colour (0 unused); both dots of every pair.
    const int pairCount = int(level.paths.size());
    // Index 0 is a placeholder, which lets a colour id index paths directly: pair n has colour n +
    // 1.
    paths = std::vector<std::vector<int32_t>>(1);
    for (int n = 0; n < pairCount; ++n) {
        // Room for a path over the whole board: a stroke's cells allocate nothing.
        paths.emplace_back().reserve(size_t(bsize) * size_t(bsize));
        const brellows::levels::Path& path = level.paths[size_t(n)];
        for (brellows::levels::Cell dot : {path.front(), path.back()})
            DotColorData[size_t(dot.x) + size_t(dot.y) * size_t(bsize)] = n + 1;
    }

    // 8, 9.
    winLinkCount = pairCount;
    // Five pairs give 6 paths and 7 entries here, one more than the colour ids need.
    linkedLines = std::vector<int32_t>(paths.size() + 1, 0);

    // 10. No strokes on the new board.
    history.clear();
    moves = 0;
}

int32_t GameData::filledPercent() const {
    if (ColorData.empty()) return 0;
    size_t filled = 0;
    for (size_t c = 0; c < ColorData.size(); ++c) {
        const int32_t dot = c < DotColorData.size() ? DotColorData[c] : 0;
        // A linked pair's dots count as filled even where ColorData has no colour for their cells.
        const bool linkedDot = dot > 0 && size_t(dot) < linkedLines.size() && linkedLines[size_t(dot)] == 1;
        if (ColorData[c] != 0 || linkedDot) ++filled;
    }
    // Rounded down, so 100 means every cell is filled: 35 of 36 gives 97.
    return int32_t(filled * 100 / ColorData.size());
}

namespace {
// A sized level's strokes are marked by its side and seed ("s7:SEED"), which no
// difficulty reads as its own.
std::string historyPrefix(const session::Sized& z, int32_t difficulty, int32_t level, int32_t hints) {
    // Difficulty 0, level 12 with 1 hint gives "0 12 1 "; side 7, seed 42 without hints gives
    // "s7:42 0 0 ". The closing space keeps 1 hint from matching 10, and a further hint makes the
    // older strokes unmatched.
    const std::string of = z.mode == session::Mode::Levels ? std::to_string(difficulty) + " " + std::to_string(level)
                                                           : "s" + std::to_string(z.side) + ":" + std::to_string(z.seed) + " 0";
    return of + " " + std::to_string(hints) + " ";
}
}  // namespace

void GameData::storeHistory() const {
    if (isTesting) return;
    engine::PreferenceStore& prefs = engine::Engine::current().prefs();
    // A win yields empty text, which erases the strokes stored before it.
    const std::string text = isWin ? std::string() : history.save();
    const std::string value = text.empty() ? std::string() : historyPrefix(sized, difficulty, cLevel, tipUsed) + text;
    // Unchanged text is not written again.
    if (value == PrefKeys::history.get(prefs)) return;
    PrefKeys::history.set(prefs, value);
}

// Call after init, since winLinkCount, bsize and DotColorData must describe the level in play.
PathHistory GameData::storedHistory() const {
    if (isTesting) return {};
    engine::Engine& e = engine::Engine::current();
    const std::string value = PrefKeys::history.get(e.prefs());
    const std::string prefix = historyPrefix(sized, difficulty, cLevel, tipUsed);
    // Strokes of another level or hint count are ignored but stay stored; only a damaged history
    // is erased below.
    if (value.empty() || value.compare(0, prefix.size(), prefix) != 0) return {};
    std::string fault;
    std::optional<PathHistory> h =
        PathHistory::load(std::string_view(value).substr(prefix.size()), winLinkCount, bsize, &fault);
    // The last board has to fit the level as it is: its colours' dots at its paths' ends.
    if (h && h->current()) {
        for (size_t c = 1; c < h->current()->paths.size() && fault.empty(); ++c) {
            const auto& p = h->current()->paths[c];
            // Colours up to tipUsed are exempt from the check. A cell index outside the board
            // makes at() throw rather than read past the array.
            if (!p.empty() && int32_t(c) > tipUsed && DotColorData.at(size_t(p.front())) != int32_t(c))
                fault = "colour " + std::to_string(c) + " does not start on its dot";
        }
        if (!fault.empty()) h.reset();
    }
    if (!h) {
        e.log("stored history dropped: " + fault);
        PrefKeys::history.set(e.prefs(), "");
        return {};
    }
    return std::move(*h);
}

void GameData::clearData() {
    engine::Engine& e = engine::Engine::current();
    engine::Object& elements = e.require("GameElementsContainer");
    engine::Object* container = elements.child("Container");
    if (!container) throw engine::Missing("\"GameElementsContainer\" has no child \"Container\"");
    // The pointers are gathered first, so the loop that destroys does not walk a child list that
    // may change under it.
    std::vector<engine::Object*> board;
    board.reserve(container->childCount());
    for (const auto& child : container->children()) board.push_back(child.get());
    for (engine::Object* o : board) e.destroy(*o);
}

int32_t GameData::GetSystemLanguage() {
    engine::Device* device = engine::Engine::current().platform().device;
    if (!device) throw engine::Missing("no device to ask for its language");
    return device->language() == "spanish" ? 1 : 0;
}

int32_t GameData::GetPlayerLanguage(std::string_view playerLanguage) {
    // The match is exact, so "Spanish" with a capital gives 0.
    return playerLanguage == "spanish" ? 1 : 0;
}
