/*
 * Turns a script into a flat list of actions and plays that list on the engine. load() passes each
 * line to parseLine(), which checks it and queues its actions; advance() later performs them in
 * order until one needs frames, and the caller has to run those frames before calling again.
 * Pointer targets stay symbolic until point() resolves them at play time, so they refer to the
 * scene as it is then. Script errors in either stage go through fail(), whose flag stops the run.
 * dump() reports the state and keeps cursors into the recorders' lists, so an entry is printed
 * once.
 */
#include "app/brellows/ScriptRunner.h"

#include "board/Brellow.h"
#include "engine/Prefs.h"
#include "scenes/Scenes.h"
#include "state/Flow.h"
#include "state/GameData.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <istream>
#include <ostream>
#include <sstream>

using engine::Object;
using engine::Vec2;
using json = nlohmann::ordered_json;

namespace {

// Accepts a string only when the whole of it is a decimal integer that fits an int: "-3" passes,
// while "", "+3", "3x" and an overflowing number do not.
bool toInt(const std::string& s, int& v) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size();
}

// The number must fill the whole string, so "1.5s" fails, and infinities and NaN are refused.
bool toFloat(const std::string& s, float& v) {
    if (s.empty()) return false;
    std::istringstream in(s);
    // The classic locale keeps "." as the decimal point whatever the global locale is.
    in.imbue(std::locale::classic());
    in >> v;
    // The stream is tested before peek(), because peeking at the end of the input sets the fail
    // bit.
    return in && in.peek() == EOF && std::isfinite(v);
}

// Dumped numbers: four decimals, no negative zero.
double tidy(float v) {
    // A small negative such as -0.00001 rounds to -0.0, which equals 0, so the next line returns
    // plain 0.0 and the dumps stay comparable as text.
    double r = std::round(double(v) * 10000.0) / 10000.0;
    return r == 0 ? 0.0 : r;
}

}  // namespace

// The engine, the recorders and both streams are borrowed, so they must outlive the runner.
ScriptRunner::ScriptRunner(engine::Engine& e, engine::headless::HeadlessPlatform* recorders, std::ostream& out,
                           std::ostream& err)
    : e_(e), rec_(recorders), out_(out), err_(err) {}

// Returns false so that callers can report and leave in one statement. Nothing here clears the
// flag again: once set, done() is true and advance() plays no further action.
bool ScriptRunner::fail(int line, const std::string& message) {
    err_ << "line " << line << ": " << message << "\n";
    failed_ = true;
    return false;
}

// Lines count from 1, with blank and comment lines included. Actions queued before a bad line stay
// in the list, but the failure flag keeps them from being played.
bool ScriptRunner::load(std::istream& in) {
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        std::string error;
        if (!parseLine(text, line, error)) return fail(line, error);
    }
    // getline() stops the same way at the end of the input and on a read error; only bad() tells
    // them apart. The line named is the one that could not be read.
    if (in.bad()) return fail(line + 1, "cannot read the script");
    return true;
}

// Cuts the line at the first '#', wherever it stands, and splits the rest at white space, so names
// can hold neither. An empty line is valid and queues nothing. One command may queue several
// actions, with the frames it needs as actions of their own.
bool ScriptRunner::parseLine(const std::string& raw, int line, std::string& error) {
    std::string text = raw.substr(0, raw.find('#'));
    std::istringstream in(text);
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    if (w.empty()) return true;
    const std::string& cmd = w[0];
    size_t args = w.size() - 1;
    auto bad = [&](const std::string& why) {
        error = "bad argument for '" + cmd + "': " + why;
        return false;
    };
    // The reference points into the vector and is good only until the next add(), so an action
    // must be filled in before frameAfter() is called.
    auto add = [&](Action::Kind k) -> Action& {
        actions_.push_back(Action{k, line, 0, 0, {}, {}});
        return actions_.back();
    };
    // Only negative cells can be refused here. The board's size is not known until the action
    // plays, so point() reports a cell beyond its edge.
    auto cellTarget = [&](const std::string& sx, const std::string& sy, Target& t) {
        int x = 0, y = 0;
        if (!toInt(sx, x) || !toInt(sy, y) || x < 0 || y < 0) return false;
        t.kind = Target::Cell;
        t.x = x;
        t.y = y;
        return true;
    };
    // Gives the engine a frame to read the queued input before the next command acts.
    auto frameAfter = [&] { add(Action::Frames).a = 1; };

    if (cmd == "level") {
        int d = 0, n = 0;
        if (args != 2) return bad("expected D N");
        if (!toInt(w[1], d) || d < 0 || d >= GameData::kDifficultyCount) return bad("difficulty 0..4");
        if (!toInt(w[2], n) || n < 0) return bad("level number 0 or more");
        Action& a = add(Action::Level);
        a.a = d;
        a.b = n;
    } else if (cmd == "scene") {
        if (args != 1) return bad("expected NAME");
        // The name is looked up while loading, so the scenes must be registered on the engine
        // before load() is called.
        if (!e_.hasScene(w[1])) return bad("no scene named '" + w[1] + "'");
        add(Action::Scene).name = w[1];
    } else if (cmd == "frames") {
        int k = 0;
        if (args != 1 || !toInt(w[1], k) || k < 0 || k > kMaxFrames)
            return bad("expected a frame count 0.." + std::to_string(kMaxFrames));
        add(Action::Frames).a = k;
    } else if (cmd == "wait") {
        float s = 0;
        if (args != 1 || !toFloat(w[1], s) || s < 0 || s > float(kMaxWaitSeconds)) return bad("expected seconds");
        // Seconds become whole frames at the rate of kFrame: 0.5 gives 30, 0.01 gives 1 (from
        // 0.6), and 0.005 gives none (from 0.3). The limit above keeps the result at 2160000 or
        // less, which fits an int.
        add(Action::Frames).a = int(std::lround(double(s) * 60.0));
    } else if (cmd == "press" || cmd == "drag") {
        Target t;
        // A lone "@" names nothing and falls through to the error. The cell form is tried only
        // with two arguments, which keeps w[2] in range.
        if (args == 1 && w[1].size() > 1 && w[1][0] == '@') {
            t.kind = Target::Object;
            t.name = w[1].substr(1);
        } else if (args != 2 || !cellTarget(w[1], w[2], t)) {
            return bad("expected X Y or @NAME");
        }
        add(cmd == "press" ? Action::Down : Action::Move).target = t;
        frameAfter();
    } else if (cmd == "release") {
        if (args != 0) return bad("takes no argument");
        // Without a target, the release happens where the pointer already is.
        add(Action::Up);
        frameAfter();
    } else if (cmd == "stroke") {
        // The even count makes w[i + 1] valid in the loop. "stroke 0 0 1 0" queues a press on (0,
        // 0), a move to (1, 0) and a release, each followed by a frame, so it takes three frames.
        if (args < 2 || args % 2 != 0) return bad("expected pairs X Y");
        for (size_t i = 1; i < w.size(); i += 2) {
            Target t;
            if (!cellTarget(w[i], w[i + 1], t)) return bad("expected pairs X Y");
            add(i == 1 ? Action::Down : Action::Move).target = t;
            frameAfter();
        }
        add(Action::Up);
        frameAfter();
    } else if (cmd == "samples") {
        // Several pointer samples within one frame; the pointer stays down.
        if (args < 2 || args % 2 != 0) return bad("expected pairs X Y");
        for (size_t i = 1; i < w.size(); i += 2) {
            Target t;
            if (!cellTarget(w[i], w[i + 1], t)) return bad("expected pairs X Y");
            add(Action::Move).target = t;
        }
        frameAfter();
    } else if (cmd == "pointer") {
        Target t;
        t.kind = Target::Screen;
        if (args != 3 || !toFloat(w[2], t.screen.x) || !toFloat(w[3], t.screen.y))
            return bad("expected down|move|up PX PY");
        Action::Kind k;
        if (w[1] == "down") k = Action::Down;
        else if (w[1] == "move") k = Action::Move;
        else if (w[1] == "up") k = Action::Up;
        else return bad("expected down|move|up PX PY");
        add(k).target = t;
        frameAfter();
    } else if (cmd == "tap") {
        if (args != 1) return bad("expected NAME");
        Target t;
        t.kind = Target::Object;
        t.name = w[1];
        add(Action::Down).target = t;
        frameAfter();
        // The release looks the object up again a frame after the press. It follows an object that
        // moved, and the script fails if the object can no longer be found.
        add(Action::Up).target = t;
        frameAfter();
    } else if (cmd == "key") {
        engine::Key k;
        if (args != 1 || !engine::keyByName(w[1], k)) return bad("expected Back, Escape, Left, Right, Up, Down, Enter, Undo or Redo");
        Action& a = add(Action::Key);
        a.a = int(k);
        a.name = w[1];
        frameAfter();
    } else if (cmd == "dump") {
        int sections = 0;
        for (size_t i = 1; i < w.size(); ++i) {
            int bit = w[i] == "objects" ? kDumpObjects : w[i] == "ads" ? kDumpAds : w[i] == "analytics" ? kDumpAnalytics : 0;
            // A repeated section is refused like an unknown one. "objects analytics" gives 1 | 4 =
            // 5.
            if (bit == 0 || (sections & bit)) return bad("expected nothing or any of 'objects', 'ads', 'analytics'");
            sections |= bit;
        }
        add(Action::Dump).a = sections;
    } else {
        error = "unknown command '" + cmd + "'";
        return false;
    }
    return true;
}

// A level counts as two frames, one after each scene load in bringUpAndBuild(). That is the most
// it takes; with the board already there it takes none, so the sum can be higher than the real
// run.
long long ScriptRunner::plannedFrames() const {
    long long n = 0;  // each command is bounded, their sum is not
    for (const Action& a : actions_) {
        if (a.kind == Action::Frames) n += a.a;
        if (a.kind == Action::Level) n += 2;
    }
    return n;
}

// Resolves a target to a screen point at the moment its action plays. A missing cell or object is
// reported with the script line and ends the run.
bool ScriptRunner::point(const Target& t, int line, Vec2& out) {
    engine::Camera* cam = e_.mainCamera();
    auto toScreen = [&](engine::Vec3 w) {
        // With no camera, the world origin is taken as the middle of the screen at one unit to
        // one: on a 400 by 800 screen, world (10, -20) becomes (210, 380).
        if (!cam) return Vec2{w.x + e_.screenWidth() * 0.5f, w.y + e_.screenHeight() * 0.5f};
        engine::Vec3 s = cam->worldToScreen(w);
        return Vec2{s.x, s.y};
    };
    switch (t.kind) {
        case Target::None:
            out = e_.pointer().screen;
            return true;
        case Target::Screen:
            out = t.screen;
            return true;
        case Target::Cell: {
            // Cells are found by object name, so this must match the names the board gives them:
            // column 2, row 0 is "BG_2_0".
            std::string name = "BG_" + std::to_string(t.x) + "_" + std::to_string(t.y);
            Object* o = e_.find(name);
            if (!o) return fail(line, "no cell (" + std::to_string(t.x) + ", " + std::to_string(t.y) + ") on the board");
            out = toScreen(o->position());
            return true;
        }
        case Target::Object: {
            Object* o = e_.find(t.name);
            if (!o) return fail(line, "no active object '" + t.name + "'");
            engine::Vec3 c = o->position();
            // Aims at the middle of the object's area instead of its position. Corners (0, 0) and
            // (100, 40) give (50, 20). A Rect goes before a sprite, and a sprite renderer with
            // neither picture nor width leaves the position as the target.
            if (auto* r = o->get<engine::Rect>()) {
                auto k = r->worldCorners();
                c = {(k[0].x + k[2].x) * 0.5f, (k[0].y + k[2].y) * 0.5f, c.z};
            } else if (auto* s = o->get<engine::SpriteRenderer>(); s && (s->sprite || s->size.x != 0)) {
                auto b = s->bounds();
                c = {(b[0].x + b[1].x) * 0.5f, (b[0].y + b[1].y) * 0.5f, c.z};
            }
            out = toScreen(c);
            return true;
        }
    }
    return false;
}

// The choice is stored in GameData before either path runs, since init() is given no arguments.
void ScriptRunner::buildLevel(int difficulty, int level) {
    GameData::difficulty = difficulty;
    GameData::getInstance().cLevel = level;
    // The game screen's session plays the level when there is one; else the
    // builder builds it.
    Flow& flow = e_.service<Flow>();
    if (flow.isOpen(session::Door::Game)) {
        e_.guarded("the level on the game screen", [&] {
            flow.run([difficulty, level](session::Session& s, session::Progress& p, double, session::Effects& out) {
                s.jump(p, difficulty, level, out);
            });
        });
        return;
    }
    Object* board = e_.find("GameElementsContainer");
    if (!board || !board->get<Brellow>()) {
        // This goes to the engine's failure report and not to fail(), so the script carries on
        // with its next action.
        e_.reportFailure("level", "no board builder on 'GameElementsContainer'");
        return;
    }
    e_.guarded("init of 'GameElementsContainer'", [&] { board->get<Brellow>()->init(); });
}

// advance() calls this again for the same action until it returns true, and phase_ remembers the
// step between calls. From a cold start the first call loads the opening scene, the second the
// game scene, and the third builds; when the board object exists already, the first call builds.
bool ScriptRunner::bringUpAndBuild(Action& a) {
    // Returns true once the board is built; false while frames must pass.
    if (phase_ == 0 && e_.find("GameElementsContainer")) phase_ = 2;
    if (phase_ == 0) {
        sceneSettings(e_).startupLoads = false;
        std::string first = firstScene();
        // With no first scene the load is skipped, but the frame still passes.
        if (!first.empty()) e_.loadScene(first, engine::LoadMode::Replace);
        phase_ = 1;
        return false;  // a frame: the kept objects start and keep themselves
    }
    if (phase_ == 1) {
        e_.loadScene(SceneNames::kGame, engine::LoadMode::Replace);
        phase_ = 2;
        return false;
    }
    buildLevel(a.a, a.b);
    // Back to the start, so the next level command looks for the board afresh.
    phase_ = 0;
    return true;
}

int ScriptRunner::advance() {
    while (!failed_ && next_ < actions_.size()) {
        Action& a = actions_[next_];
        switch (a.kind) {
            case Action::Level:
                // Leaves without moving next_, so the next call comes back to this same level.
                if (!bringUpAndBuild(a)) return 1;
                break;
            case Action::Scene:
                sceneSettings(e_).startupLoads = true;
                e_.loadScene(a.name, engine::LoadMode::Replace);
                break;
            case Action::Frames:
                // Steps past the action before returning, or the next call would ask for the same
                // frames again. A count of 0 goes straight on, because returning 0 means the
                // script has ended or failed.
                ++next_;
                if (a.a > 0) return a.a;
                continue;
            case Action::Down:
            case Action::Move:
            case Action::Up: {
                Vec2 p;
                if (!point(a.target, a.line, p)) return 0;
                if (a.kind == Action::Down) e_.pointerDown(p);
                else if (a.kind == Action::Move) e_.pointerMove(p);
                else e_.pointerUp(p);
                break;
            }
            case Action::Key:
                // The answer comes through a callback that uses this runner, so the runner must
                // still exist when the engine calls it. The name is copied into the callback.
                e_.keyDown(engine::Key(a.a), [this, name = a.name](bool taken) {
                    if (!taken) e_.log("key " + name + ": not taken");
                });
                break;
            case Action::Dump:
                dump(a.a);
                break;
        }
        ++next_;
    }
    return 0;
}

// The JSON type keeps insertion order, so the keys are printed in the order they are assigned
// here.
void ScriptRunner::dump(int sections) {
    GameData& g = GameData::getInstance();
    json j;
    j["difficulty"] = GameData::difficulty;
    j["cLevel"] = g.cLevel;
    j["bsize"] = GameData::bsize;
    j["isWin"] = g.isWin;
    j["isHolding"] = g.isHolding;
    j["pickColor"] = g.pickColor;
    j["lasttx"] = g.lasttx;
    j["lastty"] = g.lastty;
    j["tipRemain"] = g.tipRemain;
    j["tipUsed"] = g.tipUsed;
    j["isLock"] = g.isLock;
    j["winLinkCount"] = g.winLinkCount;
    j["paths"] = g.paths;
    j["ColorData"] = g.ColorData;
    j["DotColorData"] = g.DotColorData;
    j["linkedLines"] = g.linkedLines;
    j["levelPass"] = g.levelPass;
    j["levelPassed"] = g.levelPassed;
    json sounds = json::array(), haptics = json::array(), log = json::array();
    if (rec_) {
        // The cursors are members and carry over between dumps: with 5 sounds recorded and the
        // cursor at 3, two are printed and the cursor ends at 5. Without recorders the lists stay
        // empty.
        for (; sounds_ < rec_->audio.started.size(); ++sounds_) sounds.push_back(rec_->audio.started[sounds_].clip);
        for (; haptics_ < rec_->haptics.kinds.size(); ++haptics_) haptics.push_back(rec_->haptics.kinds[haptics_]);
        for (; log_ < rec_->log.lines.size(); ++log_) log.push_back(rec_->log.lines[log_]);
    }
    j["sounds"] = sounds;
    j["haptics"] = haptics;
    j["log"] = log;
    json prefs = json::object();
    // The in-memory store keeps the type of each value, so integers are printed as JSON numbers.
    // Whatever is not an integer must be a string here, as std::get throws otherwise.
    if (auto* mp = dynamic_cast<engine::MemoryPrefs*>(&e_.prefs())) {
        for (auto& [k, v] : mp->values()) {
            if (auto* i = std::get_if<int32_t>(&v)) prefs[k] = *i;
            else prefs[k] = std::get<std::string>(v);
        }
    } else {
        for (auto& [k, v] : e_.prefs().entries()) prefs[k] = v;
    }
    j["prefs"] = prefs;
    // Ad requests and events, and analytics events, since the last dump that showed them.
    if (sections & kDumpAds) {
        json ads = json::array();
        if (rec_)
            for (; ads_ < rec_->ads.log.size(); ++ads_) ads.push_back(rec_->ads.log[ads_]);
        j["ads"] = std::move(ads);
    }
    if (sections & kDumpAnalytics) {
        json events = json::array();
        if (rec_)
            for (; analytics_ < rec_->analytics.events.size(); ++analytics_)
                events.push_back(json::parse(rec_->analytics.events[analytics_].toJson()));
        j["analytics"] = std::move(events);
    }
    if (sections & kDumpObjects) {
        json list = json::array();
        e_.forEachActive([&](Object& o) {
            json item;
            item["name"] = o.name();
            // Position and scale are the local ones, relative to the parent. Colour and text are
            // null when the object has no component for them, so each item has the same keys.
            item["pos"] = {tidy(o.localPosition.x), tidy(o.localPosition.y)};
            item["scale"] = {tidy(o.localScale.x), tidy(o.localScale.y)};
            if (auto* s = o.get<engine::SpriteRenderer>())
                item["color"] = {tidy(s->color.r), tidy(s->color.g), tidy(s->color.b), tidy(s->color.a)};
            else
                item["color"] = nullptr;
            if (auto* t = o.get<engine::Text>()) item["text"] = t->text;
            else if (auto* f = o.get<engine::InputField>()) item["text"] = f->text;
            else item["text"] = nullptr;
            list.push_back(std::move(item));
        });
        j["objects"] = std::move(list);
    }
    // The indent of -1 keeps the object on one line, and the replace handler swaps invalid UTF-8
    // for a substitute character where dump() would otherwise throw. The flush lets a reader on a
    // pipe see the line before the script goes on.
    out_ << j.dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
    out_.flush();
}
