// brellows-soak: random pointer sequences on every shipped level, the path
// invariants (PathInvariants.h) checked after every step, and the screens
// pass (ScreensPass.cpp) over the whole game.
//
//   levels        the shipped assets (ShippedLevels.h)
//   moves         what a sequence is made of, drawn at random
//   rules pass    the path rules on plain state, no engine: most steps
//   engine pass   the game screen on the headless backend: the board's
//                 cells under the pointer, retry, the hint panel, the win
//                 panel's continue
//   screens pass  every screen from the first scene, its buttons pressed
//                 at random moments, screen invariants after every frame
//   main          options, the passes in turn, the summary line
//
// Each rules and engine sequence ends by drawing the level's stored
// solution, which must win; those passes stop at their first violation, the
// screens pass counts them all. The last line is the summary; the exit code
// is 1 on any violation.
#include "PathInvariants.h"
#include "ScreensPass.h"
#include "ShippedLevels.h"

#include "board/PathRules.h"
#include "engine/Engine.h"
#include "engine/backend/headless/Headless.h"
#include "levels/Level.h"
#include "scenes/Scenes.h"
#include "screens/MainScript.h"
#include "screens/WinPanel.h"
#include "state/GameData.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace lv = brellows::levels;

// --- moves ----------------------------------------------------------------------

enum class Move { Press, Drag, Frame, Release, Retry, Hint };

// Tally of one pass. A step is one run of the path check, so a single step of the engine pass can
// cover many frames. wins counts sequences that ended with the board won, whether by the stored
// solution or by luck before it.
struct Stats {
    uint64_t sequences = 0, steps = 0, violations = 0, wins = 0;
};

// Weighted draw of the next move: mostly drags, the board anew now and then.
Move nextMove(std::mt19937_64& rng) {
    // The limits add up, so each move's share is the gap to the limit before it: press 18, drag
    // 52, frame 10, release 14, retry 3, hint 3 in a hundred. A draw of 69 is a drag and 70 a
    // frame. One number is taken from the generator per call, which a replay from the same seed
    // relies on.
    int r = int(rng() % 100);
    if (r < 18) return Move::Press;
    if (r < 70) return Move::Drag;
    if (r < 80) return Move::Frame;
    if (r < 94) return Move::Release;
    if (r < 97) return Move::Retry;
    return Move::Hint;
}

const char* moveName(Move m) {
    switch (m) {
        case Move::Press: return "press";
        case Move::Drag: return "drag";
        case Move::Frame: return "frame";
        case Move::Release: return "release";
        case Move::Retry: return "retry";
        case Move::Hint: return "hint";
    }
    return "?";
}

// A cell for a press or a drag: a dot, a neighbour of the stroke's head or of
// the pointer's cell, or any cell of the board.
int32_t pickCell(std::mt19937_64& rng, const lv::Level& level, int32_t head, int32_t over) {
    // head and over are cell ids, x + y * n, and a negative one means there is none. The level
    // needs at least one path, and its paths at least one cell.
    const int32_t n = level.size;
    int r = int(rng() % 100);
    // One step right, left, down or up in grid terms. On a board of 5, cell 7 is (2,1), and the
    // step with dy = 1 gives (2,2), cell 12. A step that would leave the board returns the cell it
    // started from, so cell 4 going right stays 4 and doesn't wrap round to 5.
    auto neighbourOf = [&](int32_t c) {
        static constexpr int dx[] = {1, -1, 0, 0}, dy[] = {0, 0, 1, -1};
        int k = int(rng() % 4);
        int x = c % n + dx[k], y = c / n + dy[k];
        if (x < 0 || y < 0 || x >= n || y >= n) return c;
        return x + y * n;
    };
    // A band whose cell is missing falls through to the next one. With a stroke held, 55 draws in
    // a hundred go next to its head. With no stroke but a known pointer cell, the first 70 go next
    // to the pointer. With neither, the first 85 pick an end of some path.
    if (r < 55 && head >= 0) return neighbourOf(head);
    if (r < 70 && over >= 0) return neighbourOf(over);
    if (r < 85) {
        const lv::Path& p = level.paths[rng() % level.paths.size()];
        lv::Cell c = rng() % 2 ? p.front() : p.back();
        return c.x + c.y * n;
    }
    return int32_t(rng() % uint64_t(n * n));
}

// What a failing sequence leaves for report(). where is set and moves emptied at the start of a
// sequence; fault is filled when it fails. Some faults of the engine pass concern panels or
// loading and set no state.
struct Failure {
    std::string where;
    std::vector<std::string> moves;
    std::string fault;
    std::string state;  // the path fields at the fault
};

// Colours count from 1, so slot 0 of paths is passed over. Cells are printed as ids, in the order
// they lie along the path.
std::string describe(const PathView& v) {
    std::ostringstream o;
    o << "paths";
    for (size_t c = 1; c < v.paths.size(); ++c) {
        o << " " << c << ":[";
        for (size_t k = 0; k < v.paths[c].size(); ++k) o << (k ? "," : "") << v.paths[c][k];
        o << "]";
    }
    o << " linkedLines";
    for (int32_t l : v.linkedLines) o << " " << l;
    o << " pickColor " << v.pickColor << " head " << v.lasttx << "," << v.lastty << " holding " << v.isHolding
      << " won " << v.isWin << " hints " << v.tipUsed;
    return o.str();
}

// Prints at most the last 40 moves, since a sequence can run to hundreds. With 100 recorded,
// printing starts at index 60.
void report(const Failure& f) {
    std::fprintf(stderr, "VIOLATION %s: %s\n  after:", f.where.c_str(), f.fault.c_str());
    size_t from = f.moves.size() > 40 ? f.moves.size() - 40 : 0;
    for (size_t i = from; i < f.moves.size(); ++i) std::fprintf(stderr, " %s;", f.moves[i].c_str());
    std::fprintf(stderr, "\n  state: %s\n", f.state.c_str());
}

// --- rules pass -------------------------------------------------------------------

struct RulesBoard {
    // Held by reference, so the level has to outlive the board. The pass takes it from the list
    // that main keeps until the end.
    const lv::Level& level;
    int32_t n;
    std::vector<std::vector<int32_t>> paths;
    std::vector<int32_t> ColorData, DotColorData, linkedLines;
    int32_t pickColor = -1, lasttx = -1, lastty = -1;
    bool isHolding = false, isWin = false;
    std::vector<PathCut> cuts;
    int32_t tipUsed = 0;
    PathCell over;
    BoardPoint point;  // the pointer's last sample

    // Both ends of path c are marked with colour c + 1, which leaves 0 for a cell with no dot. On
    // a board of 5, a first path from (0,0) to (3,1) puts 1 at indexes 0 and 8. The dots are set
    // just once, because fresh() doesn't touch them.
    explicit RulesBoard(const lv::Level& l) : level(l), n(l.size) {
        DotColorData.assign(size_t(n * n), 0);
        for (size_t c = 0; c < l.paths.size(); ++c)
            for (lv::Cell e : {l.paths[c].front(), l.paths[c].back()}) DotColorData[size_t(e.x + e.y * n)] = int32_t(c + 1);
        fresh();
    }
    // The level as a load leaves it (the hints used are kept by the caller).
    void fresh() {
        // Clears what has been drawn, but not the stroke in hand (isHolding, pickColor, the head)
        // nor tipUsed. Callers that rebuild in the middle of a sequence release the stroke first
        // and decide about the hints themselves.
        paths.assign(level.paths.size() + 1, {});
        ColorData.assign(size_t(n * n), 0);
        linkedLines.assign(level.paths.size() + 2, 0);
        isWin = false;
    }
    // The sequence reads isWin, isHolding and the head back from the board after the rules have
    // run, so what the rules write through this state has to reach these fields.
    PathState state() {
        return {paths, ColorData, DotColorData, linkedLines, pickColor, lasttx, lastty, isHolding, isWin,
                cuts, tipUsed, int32_t(level.paths.size()), n};
    }
    PathView view() const {
        return {paths, ColorData, DotColorData, linkedLines, pickColor, lasttx, lastty, isHolding, isWin, tipUsed, n};
    }
    // Inverse of x + y * n: on a board of 5, id 13 is column 3, row 2. It does no range check.
    PathCell cell(int32_t id) const { return {id % n, id / n, id}; }
    // The level's stored paths in the cell type the hint rule takes, in colour order: entry 0 is
    // colour 1.
    std::vector<std::vector<PathCell>> solutions() const {
        std::vector<std::vector<PathCell>> out;
        for (const lv::Path& p : level.paths) {
            auto& v = out.emplace_back();
            for (lv::Cell c : p) v.push_back({c.x, c.y, c.x + c.y * n});
        }
        return out;
    }
};

// Plays sequences on a bare RulesBoard, taking the levels in turn. The random draws all come from
// rng_, so seed and sequence index together fix what happens; replayWithMoves() depends on that.
class RulesPass {
public:
    RulesPass(const std::vector<ShippedLevel>& levels, uint64_t seed) : levels_(levels), rng_(seed) {}

    // One sequence on the next level; false on a violation.
    bool sequence(Stats& st, Failure& fail) {
        // Wraps round at the end of the list. The list mustn't be empty, or the remainder would
        // divide by zero; main leaves before this when no level was read.
        const ShippedLevel& sl = levels_[next_++ % levels_.size()];
        RulesBoard b(sl.level);
        fail.where = "rules pass, level " + std::to_string(sl.difficulty) + " " + std::to_string(sl.number);
        fail.moves.clear();
        ++st.sequences;
        // The rules need somewhere to put their effects. This pass doesn't look at them; it judges
        // the board's fields alone.
        PathEffects out;
        const int pairs = int(sl.level.paths.size());
        // Judges the board after a move. pathFault gives an empty string when the rules hold;
        // otherwise the fault and the fields are saved and the caller must end the sequence at
        // once. The step is counted either way.
        auto check = [&](const std::string& what) {
            if (recordMoves_) fail.moves.push_back(what);
            ++st.steps;
            std::string f = pathFault(b.view(), sl.level);
            if (f.empty()) return true;
            fail.fault = f;
            fail.state = describe(b.view());
            ++st.violations;
            return false;
        };
        // One hover stands for one frame. The solution needs two per cell, because a cell still
        // held by another colour's leftover stroke is cut on the first and taken on the second.
        // The engine pass likewise gives each solution cell two frames.
        auto hoverTwice = [&] {
            PathState s = b.state();
            PathRules::hover(s, b.over, out);
            PathRules::hover(s, b.over, out);  // the next frame: a cut cell is taken
        };
        // Between 1 and 300 moves, fewer if the random strokes happen to win the board.
        const int length = 1 + int(rng_() % 300);
        for (int i = 0; i < length && !b.isWin; ++i) {
            out.clear();
            Move m = nextMove(rng_);
            PathState s = b.state();
            // Read before the move, so that the picked cell is next to where the stroke stands
            // now.
            int32_t head = b.isHolding ? b.lasttx + b.lastty * b.n : -1;
            std::string what = moveName(m);
            switch (m) {
                case Move::Press: {
                    // Now and then a cell of no board at all.
                    PathCell c = rng_() % 50 == 0 ? PathCell{-1, -1, b.n * b.n + int32_t(rng_() % 3)}
                                                  : b.cell(pickCell(rng_, sl.level, head, b.over.id));
                    // A cell of no board has coordinates -1,-1 and, on a board of 5, an id from 25
                    // to 27. Its centre is then -0.5,-0.5, so a drag that follows starts from
                    // outside and has to cross the edge.
                    b.over = c;
                    b.point = {c.tx + 0.5, c.ty + 0.5};
                    PathRules::press(s, c, out);
                    PathRules::hover(s, c, out);
                    what += " " + std::to_string(c.id);
                    break;
                }
                case Move::Drag: {
                    // A sample anywhere in the cell, now and then off the board.
                    PathCell c = b.cell(pickCell(rng_, sl.level, head, b.over.id));
                    // From 0 up to 1023/1024, never 1, so a sample in column 2 stays below 3 and
                    // truncates back to column 2.
                    auto within = [&] { return double(rng_() % 1024) / 1024; };
                    BoardPoint to{c.tx + within(), c.ty + within()};
                    // About one drag in twenty ends above or below the board. On a board of 5, y
                    // is -1.5 or 5.5 while x runs from -2 to just under 7, so the line from the
                    // last sample may cross cells on its way out.
                    if (rng_() % 20 == 0) to = {-2 + (b.n + 4) * within(), rng_() % 2 ? -1.5 : b.n + 0.5};
                    // The rule gets both ends of the movement, so point may move on only after the
                    // call; otherwise the line would have no length.
                    PathRules::sample(s, b.point, to, out);
                    b.point = to;
                    // The range is tested before the cast, since a cast cuts towards zero: x =
                    // -0.5 would become column 0 and count as on the board.
                    bool on = to.x >= 0 && to.y >= 0 && to.x < b.n && to.y < b.n;
                    b.over = on ? b.cell(int32_t(to.x) + int32_t(to.y) * b.n) : PathCell{-1, -1, -1};
                    what += " " + std::to_string(to.x) + "," + std::to_string(to.y);
                    break;
                }
                case Move::Frame: PathRules::hover(s, b.over, out); break;
                // The pointer stays over its cell when the button goes up, so a frame with nothing
                // held follows.
                case Move::Release:
                    PathRules::release(s);
                    PathRules::hover(s, b.over, out);
                    break;
                // Releasing comes first because fresh() keeps the stroke fields. Unlike a hint, a
                // retry also sets the count of hints back to 0, so the solution at the end starts
                // again from colour 1.
                case Move::Retry:
                    PathRules::release(s);
                    b.fresh();
                    b.tipUsed = 0;
                    break;
                case Move::Hint:
                    // The hint button is off once the hints used reach pairs − 1.
                    PathRules::release(s);
                    // One colour is left for the player to draw: with 5 pairs, four hints are
                    // allowed and the fifth is refused. A refused hint has still dropped the
                    // stroke in hand.
                    if (b.tipUsed >= pairs - 1) break;
                    b.fresh();
                    {
                        // The board was just wiped, earlier hints included, so drawHints is given
                        // the count with the new one added and lays them down together.
                        PathState h = b.state();
                        PathRules::drawHints(h, b.solutions(), b.tipUsed + 1, out);
                        ++b.tipUsed;
                        // h was made before the count went up, so it's given the new count before
                        // the win is checked.
                        h.tipUsed = b.tipUsed;
                        PathRules::checkWin(h, out);
                    }
                    break;
            }
            if (!check(what)) return false;
        }
        // The stored solution, colour by colour (hinted ones are drawn already).
        {
            // The random moves may end with a stroke still held; the solution starts with nothing
            // in hand.
            PathState s = b.state();
            PathRules::release(s);
        }
        // Starts after the hinted colours: with two hints used, at colour 3, which is path index
        // 2. Leftovers of the random strokes are not cleared first, so the solution must win over
        // whatever they left. A board already won skips the loop.
        for (int c = b.tipUsed + 1; c <= pairs && !b.isWin; ++c) {
            const lv::Path& p = sl.level.paths[size_t(c - 1)];
            out.clear();
            PathState s = b.state();
            b.over = b.cell(p.front().x + p.front().y * b.n);
            PathRules::press(s, b.over, out);
            PathRules::hover(s, b.over, out);
            if (!check("solution press " + std::to_string(b.over.id))) return false;
            // Goes cell by cell with hover instead of sample, so point isn't needed here and isn't
            // kept up to date.
            for (size_t k = 1; k < p.size(); ++k) {
                b.over = b.cell(p[k].x + p[k].y * b.n);
                hoverTwice();
                if (!check("solution drag " + std::to_string(b.over.id))) return false;
            }
            PathRules::release(s);
            if (!check("solution release")) return false;
        }
        if (!b.isWin) {
            fail.fault = "the stored solution drawn did not win";
            fail.state = describe(b.view());
            ++st.violations;
            return false;
        }
        ++st.wins;
        return true;
    }
    // Moves are recorded only to show a failure: a failing sequence is run again with them.
    void replayWithMoves(uint64_t seed, size_t index, Stats& scratch, Failure& fail) {
        // Puts generator and level counter back to where the constructor left them, then plays
        // sequences 0 to index. For index 41 that's 42 sequences; each clears the moves of the one
        // before, so the failing one's remain. Counts go to scratch, or the totals would include
        // the replay. Recording must not draw from rng_, or the runs would part ways.
        rng_.seed(seed);
        next_ = 0;
        recordMoves_ = true;
        for (size_t i = 0; i <= index; ++i) sequence(scratch, fail);
        recordMoves_ = false;
    }

private:
    const std::vector<ShippedLevel>& levels_;
    std::mt19937_64 rng_;
    size_t next_ = 0;
    bool recordMoves_ = false;
};

// --- engine pass ------------------------------------------------------------------

class EnginePass {
public:
    static constexpr float kDt = 1.0f / 60.0f;

    EnginePass(const std::string& assets, const std::vector<ShippedLevel>& levels, uint64_t seed)
        : hp_(assets), e_(hp_.platform()), levels_(levels), rng_(seed), next_(size_t(seed % levels.size())) {
        // Set before a scene is loaded, so the game finds a large stock from its first read. The
        // scenes are registered before the first load by name, and the first scene gets a frame
        // before the game screen replaces it.
        hp_.prefs->setInt("tipRemain", 1000000);
        sceneSettings(e_).startupLoads = false;
        registerScenes(e_);
        e_.loadScene(firstScene());
        e_.frame(kDt);
        e_.loadScene("Game");
        frames(3);
    }

    bool sequence(Stats& st, Failure& fail) {
        const ShippedLevel& sl = levels_[next_++ % levels_.size()];
        fail.where = "engine pass, level " + std::to_string(sl.difficulty) + " " + std::to_string(sl.number);
        fail.moves.clear();
        ++st.sequences;
        GameData& g = GameData::getInstance();
        // Continue may already have brought up the wanted level, and then it's played as it
        // stands. Otherwise it's built here: at the first sequence, after a jump to another
        // difficulty, or when the last board is still marked won. tipUsed is cleared by hand
        // because a load keeps the hints used.
        if (!(GameData::difficulty == sl.difficulty && g.cLevel == sl.number && !g.isWin && g.bgList.size())) {
            GameData::difficulty = sl.difficulty;
            g.cLevel = sl.number;
            g.tipUsed = 0;
            main().init();
            frames(1);
        }
        const lv::Level& level = g.level;
        const int n = level.size;
        // Checks are made against the shipped level while the solution is taken from the loaded
        // one, so the two must agree before a move is made.
        if (n != sl.level.size || level.paths != sl.level.paths) {
            fail.fault = "the game loaded another level";
            ++st.violations;
            return false;
        }
        // Built anew for each check, so it shows the game's fields as they are at that moment.
        auto view = [&] {
            return PathView{g.paths, g.ColorData, g.DotColorData, g.linkedLines, g.pickColor, g.lasttx,
                            g.lastty, g.isHolding, g.isWin, g.tipUsed, GameData::bsize};
        };
        // Moves are recorded as they happen, unlike in the rules pass, since a failing engine
        // sequence isn't run a second time. The lock and the last log lines are added to the
        // state, as either can explain why a stroke had no effect.
        auto check = [&](const std::string& what) {
            fail.moves.push_back(what);
            ++st.steps;
            std::string f = pathFault(view(), sl.level);
            if (f.empty()) return true;
            fail.fault = f;
            fail.state = describe(view()) + " lock " + std::to_string(g.isLock) + logTail();
            ++st.violations;
            return false;
        };
        const int pairs = int(level.paths.size());
        int32_t over = -1;
        // Whether the button is down, which isn't the same as g.isHolding: a press may land where
        // no stroke begins.
        bool down = false;
        const int length = 1 + int(rng_() % 120);
        for (int i = 0; i < length && !g.isWin; ++i) {
            Move m = nextMove(rng_);
            int32_t head = g.isHolding ? g.lasttx + g.lastty * n : -1;
            std::string what = moveName(m);
            // A point that isn't aimed at a cell sets over to -1, so the next pick can't be a
            // neighbour of it, and the recorded move shows -1.
            auto target = [&] {
                // A quarter of the points fall anywhere round the board, on it or off it.
                if (rng_() % 4 == 0) {
                    over = -1;
                    return anywhere();
                }
                over = pickCell(rng_, level, head, over);
                return screenOf(over);
            };
            switch (m) {
                case Move::Press: {
                    // A press while the button is down lifts it first. No frame runs between, so
                    // the engine meets the release and the new press in the same frame.
                    if (down) e_.pointerUp(e_.pointer().screen);
                    engine::Vec2 p = target();
                    e_.pointerDown(p);
                    down = true;
                    frames(1);
                    what += " " + std::to_string(over);
                    break;
                }
                // The pointer moves whether or not the button is down, so moves without a stroke
                // are covered too.
                case Move::Drag:
                    e_.pointerMove(target());
                    frames(1);
                    what += " " + std::to_string(over);
                    break;
                case Move::Frame: frames(1); break;
                case Move::Release:
                    e_.pointerUp(e_.pointer().screen);
                    down = false;
                    frames(1);
                    break;
                case Move::Retry:
                    // The stroke is ended with a real pointer release before the button is clicked
                    // by name.
                    release(down);
                    click(MainScript::kRetryButton);
                    frames(2);
                    break;
                case Move::Hint:
                    release(down);
                    // Two reasons to pass: the same limit of pairs - 1 as in the rules pass, and a
                    // button that is missing or switched off. The 20 frames after each click, a
                    // third of a second, give the panel time to open and close.
                    if (g.tipUsed >= pairs - 1 || !interactable(MainScript::kTipButton)) break;
                    click(MainScript::kTipButton);
                    frames(20);
                    click("btnYes");
                    frames(20);
                    break;
            }
            if (!check(what)) return false;
        }
        release(down);
        // A hint panel a stray press opened is closed first.
        if (g.isLock && e_.find("btnNo")) {
            click("btnNo");
            frames(20);
        }
        // The stored solution, stroked colour by colour.
        for (int c = g.tipUsed + 1; c <= pairs && !g.isWin; ++c) {
            const lv::Path& p = level.paths[size_t(c - 1)];
            e_.pointerDown(screenOf(p.front().x + p.front().y * n));
            frames(1);
            if (!check("solution press")) return false;
            for (size_t k = 1; k < p.size(); ++k) {
                e_.pointerMove(screenOf(p[k].x + p[k].y * n));
                frames(2);
                if (!check("solution drag")) return false;
            }
            e_.pointerUp(e_.pointer().screen);
            frames(1);
            if (!check("solution release")) return false;
        }
        if (!g.isWin) {
            fail.fault = "the stored solution drawn did not win";
            fail.state = describe(view()) + " lock " + std::to_string(g.isLock) + logTail();
            ++st.violations;
            return false;
        }
        ++st.wins;
        // The rate prompt (answered at random) or straight the level-complete
        // panel, and its continue; the game then builds the next level, which
        // the next sequence plays when it is the next one in the list.
        frames(int(2.6f / kDt));
        if (e_.find("btnRateLater")) {
            // Three times in four the prompt is put off, otherwise refused. The wait covers the
            // prompt's scaling, the delay before the next panel and 0.6 s to spare.
            click(rng_() % 4 ? "btnRateLater" : "btnNoRate");
            frames(int((MainScript::kRateScaleTime + MainScript::kRateToPanelDelay + 0.6f) / kDt));
        }
        // The last level of a difficulty offers the way back to the level
        // menu instead, which this pass has not loaded: the panel is put away
        // and the next sequence builds its own level.
        const char* next = e_.find("btnConti") ? "btnConti" : e_.find("btnBack") ? "btnBack" : nullptr;
        if (!next) {
            fail.fault = "no level-complete panel after the win";
            ++st.violations;
            return false;
        }
        if (std::string_view(next) == "btnBack") {
            // cLevel counts from 0, so with 150 levels in a difficulty the way back is right at
            // 149 and a fault before it.
            if (g.cLevel + 1 != GameData::totalLevel[size_t(GameData::difficulty)]) {
                fail.fault = "the way back offered before the last level";
                ++st.violations;
                return false;
            }
            engine::Object& panel = e_.require("panelWin");
            auto& wp = panel.require<WinPanel>();
            // Both flags are put back along with hiding the panel, so that it can be shown for a
            // later win. Nothing here clears g.isWin, which makes the test at the start of the
            // next sequence build a level.
            wp.isShowed = false;
            wp.canShow = true;
            panel.setActive(false);
            return true;
        }
        // Taken before the click, which changes it. From level 7 the game must be at 8 or at 0
        // half a second later, unlocked and not won.
        const int32_t before = g.cLevel;
        click(next);
        frames(int(0.5f / kDt));
        if (g.isWin || g.isLock || (g.cLevel != before + 1 && g.cLevel != 0)) {
            fail.fault = "continue did not bring up the next level";
            ++st.violations;
            return false;
        }
        return true;
    }

private:
    // The engine's last log lines (a failing hook is logged there).
    std::string logTail() const {
        std::string out;
        const auto& lines = hp_.log.lines;
        for (size_t i = lines.size() > 5 ? lines.size() - 5 : 0; i < lines.size(); ++i) out += "\n  log: " + lines[i];
        return out;
    }
    MainScript& main() { return e_.require("GameScreen").require<MainScript>(); }
    void frames(int k) {
        for (int i = 0; i < k; ++i) e_.frame(kDt);
    }
    // A negative cell turns into a huge index in the cast and fails the range test, so it gets a
    // random point, as does a cell whose object is gone.
    engine::Vec2 screenOf(int32_t cell) {
        GameData& g = GameData::getInstance();
        engine::Object* o = size_t(cell) < g.bgList.size() ? g.bgList[size_t(cell)].get() : nullptr;
        if (!o) return anywhere();
        return e_.mainCamera()->worldToScreen(o->position()).xy();
    }
    // A point of the board's square widened by half a cell on each side: on
    // a cell, between cells or off the board, short of the buttons round it.
    engine::Vec2 anywhere() {
        GameData& g = GameData::getInstance();
        if (g.bgList.empty() || !g.bgList.front().get() || !g.bgList.back().get())
            return {float(rng_() % 1000), float(rng_() % 1000)};
        engine::Vec2 a = e_.mainCamera()->worldToScreen(g.bgList.front()->position()).xy();
        engine::Vec2 b = e_.mainCamera()->worldToScreen(g.bgList.back()->position()).xy();
        // Distance between neighbouring cell centres: bsize cells have bsize - 1 gaps. With 5
        // cells and centres from 100 to 500, side is 100 and x is drawn from 0 to 600, half a cell
        // beyond the outer edges at 50 and 550. The max keeps a board of one cell from dividing by
        // zero. The distributions need their low end first, so this counts on screen x and y
        // growing from the first cell to the last.
        float side = (b.x - a.x) / float(std::max(1, GameData::bsize - 1));
        std::uniform_real_distribution<float> ux(a.x - side, b.x + side), uy(a.y - side, b.y + side);
        return {ux(rng_), uy(rng_)};
    }
    // Lifts the button where the pointer is and lets one frame see it. Does nothing, not even a
    // frame, when the button is up.
    void release(bool& down) {
        if (!down) return;
        e_.pointerUp(e_.pointer().screen);
        down = false;
        frames(1);
    }
    bool interactable(const char* name) {
        engine::Object* o = e_.find(name);
        auto* b = o ? o->get<engine::Button>() : nullptr;
        return b && b->interactable;
    }
    // Calls the button itself, not the pointer, so position and overlap play no part. A name that
    // isn't found is passed over in silence; the checks that follow have to notice.
    void click(const char* name) {
        engine::Object* o = e_.find(name);
        if (auto* b = o ? o->get<engine::Button>() : nullptr) b->click();
    }

    // Declared before the engine, which is built on its platform and must be destroyed before it.
    engine::headless::HeadlessPlatform hp_;
    engine::Engine e_;
    const std::vector<ShippedLevel>& levels_;
    std::mt19937_64 rng_;
    size_t next_;
};

// --- main -------------------------------------------------------------------------

constexpr const char* kUsage =
    "usage: brellows-soak [--seconds S | --minutes M] [--seed N] [--assets DIR]\n"
    "                     [--pass LIST] [--engine-share F] [--screens-share F]\n"
    "                     [--session K] [--sessions N] [--show N]\n"
    "  --pass LIST        passes to run, comma-separated: rules, engine, screens (default all three)\n"
    "  --engine-share F   share of the time for the engine pass; --screens-share for the screens\n"
    "                     pass; the passes run given no share split the rest evenly\n"
    "  --session K        the screens pass starts at its session K (a violation names its session)\n"
    "  --sessions N       the screens pass runs N sessions at most\n"
    "  --show N           violations of each kind the screens pass prints (default 3)\n"
    "The last line is the summary; the exit code is 1 on any violation.\n";

// Exit code 2 keeps bad options and missing levels apart from 1, a violation.
int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 10;
    double engineShare = -1, screensShare = -1;
    bool runRules = true, runEngine = true, runScreens = true;
    ScreensOptions screens;
    // Without --seed each run differs; the summary line prints the seed so that a run can be
    // repeated.
    screens.seed = uint64_t(Clock::now().time_since_epoch().count());
    screens.assets = BRELLOWS_ASSET_DIR;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument and moves i past it. Each test below calls it only once the
        // option's name has matched, so nothing is skipped by mistake. An option at the very end
        // gets null, matches no branch and ends in usage().
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if ((a == "--seconds" || a == "--minutes") && (v = value())) seconds = std::atof(v) * (a == "--minutes" ? 60 : 1);
        else if (a == "--seed" && (v = value())) screens.seed = std::strtoull(v, nullptr, 10);
        else if (a == "--assets" && (v = value())) screens.assets = v;
        else if (a == "--engine-share" && (v = value())) engineShare = std::atof(v);
        else if (a == "--screens-share" && (v = value())) screensShare = std::atof(v);
        else if (a == "--session" && (v = value())) screens.firstSession = std::strtoull(v, nullptr, 10);
        else if (a == "--sessions" && (v = value())) screens.sessions = std::strtoull(v, nullptr, 10);
        else if (a == "--show" && (v = value())) screens.show = std::atoi(v);
        else if (a == "--pass" && (v = value())) {
            // The list replaces the default of all three. An unknown or empty name, as in
            // "rules,,engine", is refused, and so is an empty list.
            runRules = runEngine = runScreens = false;
            std::stringstream list(v);
            for (std::string p; std::getline(list, p, ',');) {
                if (p == "rules") runRules = true;
                else if (p == "engine") runEngine = true;
                else if (p == "screens") runScreens = true;
                else return usage();
            }
            if (!runRules && !runEngine && !runScreens) return usage();
        } else return usage();
    }
    const uint64_t seed = screens.seed;
    const std::string& assets = screens.assets;
    // Shares of the time: given ones as given, the rest split evenly.
    if (!runEngine) engineShare = 0;
    if (!runScreens) screensShare = 0;
    // A negative share means none was given. With three passes and --engine-share 0.5, given is
    // 0.5, two passes are open and each gets 0.25. Passes not run were set to 0 above, so a share
    // named for one of them takes no time from the others.
    const double given = std::max(0.0, engineShare) + std::max(0.0, screensShare);
    const int open = int(runRules) + int(runEngine && engineShare < 0) + int(runScreens && screensShare < 0);
    const double rest = open ? (1 - given) / open : 0;
    if (engineShare < 0) engineShare = rest;
    if (screensShare < 0) screensShare = rest;
    const double rulesShare = runRules ? rest : 0;
    // Written as negated comparisons so that a value that isn't a number fails too. The small
    // margin lets shares that add up to 1 pass despite rounding.
    if (!(seconds > 0) || !(engineShare >= 0 && engineShare <= 1) || !(screensShare >= 0 && screensShare <= 1) ||
        !(given <= 1 + 1e-9))
        return usage();
    std::vector<ShippedLevel> levels = shippedLevels(assets);
    if (levels.empty()) {
        std::fprintf(stderr, "no levels under %s/brellows\n", assets.c_str());
        return 2;
    }

    // Started after the levels are read, so loading them doesn't use up the time asked for.
    const auto start = Clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    Stats rules, eng;
    ScreensStats scr;
    Failure fail;
    int rc = 0;

    // Rules first, in rounds so the clock is read rarely.
    RulesPass rp(levels, seed);
    // Both ends are points on the one clock. A rules pass that stops early leaves its time to what
    // follows, and one that runs over shortens the engine pass.
    const double rulesEnd = seconds * rulesShare;
    const double engineEnd = rulesEnd + seconds * engineShare;
    // index is the number of sequences already passed, which is what the replay needs to find the
    // failing one.
    for (size_t index = 0; rulesShare > 0 && elapsed() < rulesEnd; ++index) {
        if (!rp.sequence(rules, fail)) {
            Stats scratch;
            rp.replayWithMoves(seed, index, scratch, fail);
            report(fail);
            rc = 1;
            break;
        }
    }
    if (rc == 0 && engineShare > 0) {
        // Built inside its own share of time, so loading the scenes counts towards it, and gone
        // before the screens pass begins.
        EnginePass ep(assets, levels, seed);
        while (elapsed() < engineEnd) {
            if (!ep.sequence(eng, fail)) {
                report(fail);
                rc = 1;
                break;
            }
        }
    }
    // Runs even after a violation in an earlier pass, until the whole time is up or its sessions
    // are done, so its real length is measured rather than taken from its share.
    if (screensShare > 0) {
        const double from = elapsed();
        runScreensPass(screens, levels, [&] { return elapsed() >= seconds; }, scr);
        scr.seconds = elapsed() - from;
        if (scr.totalViolations()) rc = 1;
    }
    if (runRules)
        std::printf("rules pass: %llu sequences, %llu steps, %llu solutions won\n", (unsigned long long)rules.sequences,
                    (unsigned long long)rules.steps, (unsigned long long)rules.wins);
    if (runEngine)
        std::printf("engine pass: %llu sequences, %llu steps, %llu solutions won\n", (unsigned long long)eng.sequences,
                    (unsigned long long)eng.steps, (unsigned long long)eng.wins);
    if (runScreens) printScreensStats(scr);
    // A screens session counts as a sequence and its frames as steps.
    std::printf("soak: %llu sequences, %llu steps checked, %llu violations (%zu levels, seed %llu, %.0f s)\n",
                (unsigned long long)(rules.sequences + eng.sequences + scr.sessions),
                (unsigned long long)(rules.steps + eng.steps + scr.frames),
                (unsigned long long)(rules.violations + eng.violations + scr.totalViolations()), levels.size(),
                (unsigned long long)seed, elapsed());
    return rc;
}
