#pragma once
// Scripted runs: one command per line drives the game through the engine's
// pointer input and frames, and `dump` prints the game state as one JSON
// object per line.
//
//   level D N | scene NAME | frames K | wait S
//   press X Y | drag X Y | release | stroke X1 Y1 X2 Y2 ...
//   press @NAME | drag @NAME | pointer down|move|up PX PY | tap NAME
//   samples X1 Y1 X2 Y2 ...   (pointer samples within one frame, then the frame)
//   key Back|Escape|Left|Right|Up|Down|Enter   (a key, then a frame; a key
//   nothing took logs "key NAME: not taken")
//   dump [objects] [ads] [analytics]
//
// A dump always holds the game state, sounds, haptics, log and prefs; the
// named sections add the active objects, the ad requests and events
// ("load banner", "reward 3", ...) and the analytics events. Sounds, haptics
// and log lines are those since the last dump; ads and analytics those since
// the last dump that showed them.
//
// Cells are (column, row), row 0 at the bottom; screen points are logical
// units, origin bottom-left. `#` starts a comment.
#include "engine/Engine.h"
#include "engine/backend/headless/Headless.h"

#include <iosfwd>
#include <string>
#include <vector>

class ScriptRunner {
public:
    // `recorders` gives the sounds, haptics and log lines of the dumps; may be null.
    ScriptRunner(engine::Engine& e, engine::headless::HeadlessPlatform* recorders, std::ostream& out,
                 std::ostream& err);

    // Reads and checks the whole script; false (with a message naming the
    // line on `err`) on an unknown command or a bad argument, or when the
    // stream cannot be read.
    bool load(std::istream& in);
    // Runs actions until one needs frames. Returns how many frames to run
    // before the next call; 0 when the script has ended or failed.
    int advance();
    bool failed() const { return failed_; }
    bool done() const { return next_ >= actions_.size() || failed_; }
    // Frames the whole script runs (when every `level` brings the game up).
    long long plannedFrames() const;

    static constexpr float kFrame = 1.0f / 60.0f;
    // The most one `frames` or `wait` may ask for: ten hours.
    static constexpr int kMaxWaitSeconds = 36000;
    static constexpr int kMaxFrames = kMaxWaitSeconds * 60;

private:
    struct Target {
        enum Kind { None, Cell, Object, Screen } kind = None;
        int x = 0, y = 0;
        std::string name;
        engine::Vec2 screen;
    };
    struct Action {
        enum Kind { Level, Scene, Frames, Down, Move, Up, Key, Dump } kind;
        int line = 0;
        int a = 0, b = 0;  // level D N; frames K; dump sections; key
        std::string name;  // scene; key
        Target target;
    };

    bool parseLine(const std::string& text, int line, std::string& error);
    bool fail(int line, const std::string& message);
    bool point(const Target& t, int line, engine::Vec2& out);
    bool bringUpAndBuild(Action& a);
    void buildLevel(int difficulty, int level);
    static constexpr int kDumpObjects = 1, kDumpAds = 2, kDumpAnalytics = 4;
    void dump(int sections);

    engine::Engine& e_;
    engine::headless::HeadlessPlatform* rec_;
    std::ostream& out_;
    std::ostream& err_;
    std::vector<Action> actions_;
    size_t next_ = 0;
    int phase_ = 0;  // of a `level` that brings the game up
    bool failed_ = false;
    size_t sounds_ = 0, haptics_ = 0, log_ = 0, ads_ = 0, analytics_ = 0;
};
