// The screens pass: the game from "Splash" on the headless backend, driven
// through the engine's pointer as a finger would drive it.
//
// A session is one seeded run: random starting progress (none, or some levels
// of each difficulty won, now and then up to a difficulty's last ones; continue
// leading now and then to a level that asks to be rated or a last one), a new
// engine brought up from the first scene, then steps until its length in
// frames is reached. A step is one of
//   - a press of a named button: every active object with a Button or Toggle
//     whose name is one of kButtons, or "levelN" / "pageDotN" / "dailyN" /
//     "endless5".."endless8" (the sides made quickly enough), whose screen
//     point (as the script runner's `tap` finds it) lies on the screen, the
//     house ads' close control among them: pointer down there, a frame or
//     some, pointer up there (the engine's own hit testing and veils decide
//     what it reaches);
//   - a stroke on the board while the game screen is in view: a random one
//     (a dot or any cell, then a few neighbours), or the stored solution of
//     the level the game holds (GameData::level.paths), colour by colour from
//     the first unhinted one, so that boards are won;
//   - rarely, the app restarting: a new engine from "Splash" over the same
//     stored preferences;
// each followed by a wait of 0 to 90 frames, short ones more likely. The ad
// overlays are real house ads (loads take 0.5 s, the interstitial's close
// shows after 2 s, the video earns its reward after 4 s).
//
// Definitions (W is the screen width): the screens are the roots
// "all_mainMenu", "all_level", "all_game"; a screen is in view when its world
// x lies within W/2 of 0; a slide runs on a screen while a tween runs on its
// root. Something animates while any tween runs (but the endless pulse of a
// label) or a delayed call is pending. A panel is open when it is active and
// its body shows: "panelWin"'s "bg", "panelRateUs"'s "RateContainer", the
// settings popup at a scale above 0, a "panelShop" whenever active, and
// "panelTip" when its "bg" is in view or in place on its own screen. A board
// is built when GameData's cells are new objects; a new level starts when a
// board is built for another (difficulty, cLevel) than the last one, or the
// first time after a menu screen was in view with no slide on it.
//
// After every frame:
//   (a) with all three screens loaded (and kSettle frames given to place
//       themselves) and no slide running, exactly one is in view;
//   (b) the input lock (GameData::isLock) is off once nothing has animated
//       for kLockGrace frames, no hint panel is active and no shop is open;
//   (c) no panel is open on a screen out of view with no slide on it;
//   (d) the stored progress "brellow_<d>_<n>" is 1 from one frame after the
//       level-complete panel opened with its title "Level complete" on the
//       game screen in view, for the (difficulty, cLevel) of that frame; and
//       from kWinGrace frames after the player saw a won board (isWin, every
//       pair linked, the game screen in view), for the level the board is;
//       for a daily or endless level, its day's mask or its side's count;
//   (e) a hint is spent (the stored or GameData tipRemain goes down) only
//       with the hint panel active, the game screen in view, no slide on it
//       and the board not won the frame before;
//   (f) GameData::tipUsed is 0 when a new level starts;
//   (g) the engine logs no failure of the game's code ("error in ...").
// (a), (b), (c) count once each time they start to fail; (d) once per
// level; (e), (f), (g) at each occurrence. A session in which (a) or (b)
// fails for kStuckFrames frames in a row ends there (stuck).
#include "ScreensPass.h"

#include "engine/Engine.h"
#include "engine/backend/headless/Headless.h"
#include "menus/TextScaleUpDown.h"
#include "scenes/Scenes.h"
#include "services/Localization.h"
#include "state/GameData.h"
#include "state/PrefKeys.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <random>
#include <set>
#include <string_view>
#include <utility>

namespace {

using engine::Object;
using engine::Ref;
using engine::Vec2;
using engine::Vec3;
namespace lv = brellows::levels;

constexpr float kDt = 1.0f / 60.0f;
constexpr int kMaxWait = 90;         // frames between steps, at most
constexpr int kLockGrace = 10;       // frames after the last animation before the lock must be off
constexpr int kWinGrace = 150;       // frames after a won board before its progress must be stored
constexpr int kStuckFrames = 600;    // a session stuck this long ends
constexpr size_t kHistory = 40;      // steps shown with a violation
constexpr unsigned long long kSettle = 2;  // frames after the screens load before they are checked
constexpr int kMinSession = 3600, kMaxSession = 14400;

constexpr std::array<std::string_view, 31> kButtons{
    "btnStart", "btnContinue", "btnRandom", "btnConfig", "btnCloseConfig", "btnShop", "btnMore", "btnReview",
    "btnClose", "btnBuyCoin", "btnEnglish", "btnSpanish", "ToggleMusic", "ToggleVibration", "btneasy", "btnmedium",
    "btnadvanced", "btnhard", "btnexpert", "btnLevelBack", "btnGameBack", "btnTip", "btnRetry", "btnYes", "btnNo",
    "btnStore", "btnConti", "btnBack", "btnRate", "btnNoRate", "btnRateLater"};
constexpr std::string_view kAdClose = "HouseAdClose";

const char* const kKindNames[kScreensKinds] = {"(a) screens in view", "(b) input lock",  "(c) panel aside",
                                               "(d) progress",        "(e) hint spent",  "(f) hints used",
                                               "(g) engine error"};
constexpr const char* kRoots[3] = {"all_mainMenu", "all_level", "all_game"};
constexpr int kMain = 0, kLevel = 1, kGame = 2;

uint64_t mix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

bool numbered(std::string_view name, std::string_view prefix) {
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return false;
    return std::all_of(name.begin() + long(prefix.size()), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The button group a name belongs to; empty when it is not pressed.
std::string_view groupOf(std::string_view name) {
    for (std::string_view b : kButtons)
        if (b == name) return b;
    // The daily chips and the small endless sides (larger ones are made too
    // slowly on the main thread of a debug build for the pass's pace).
    if (numbered(name, "daily")) return "daily";
    for (std::string_view b : {"endless5", "endless6", "endless7", "endless8"})
        if (b == name) return "endless";
    if (name == kAdClose) return kAdClose;
    if (numbered(name, "level")) return "level";
    if (numbered(name, "pageDot")) return "pageDot";
    return {};
}

std::string levelKey(const lv::Level& l) {
    std::string k = std::to_string(l.size);
    for (const lv::Path& p : l.paths) {
        k += '|';
        for (lv::Cell c : p) k += std::to_string(c.x) + ',' + std::to_string(c.y) + ';';
    }
    return k;
}

engine::HouseAds::Config adsConfig() {
    engine::HouseAds::Config c;
    c.appId = "soak";
    c.immediate = false;
    c.loadSeconds = 0.5;
    c.interstitialSeconds = 2;
    c.rewardedSeconds = 4;
    c.reward = {"hints", 3};
    c.creatives = {{"Soak", "A house ad", "", engine::Color::hex(0x2f5d8a), "", ""}};
    return c;
}

using Prefs = std::map<std::string, engine::MemoryPrefs::Value, std::less<>>;

struct Panel {
    std::string name;
    Ref object, body;
    int screen = -1;
    bool slides = false;  // open when its body is in place, not when it has grown
    bool failing = false;
};

struct Requirement {
    unsigned long long due = 0;
    bool reported = false;
};

// A sized level stands in the requirements as (kDailyKey + slot, date) or
// (kEndlessKey + side, index): its stored mark is the day's mask or the side's count.
constexpr int kDailyKey = 100, kEndlessKey = 200;

std::pair<int, int> sizedLevel(const session::Sized& z) {
    if (z.mode == session::Mode::Endless) return {kEndlessKey + z.side, z.index};
    const auto at = std::find(session::kDailySides.begin(), session::kDailySides.end(), z.side);
    return {kDailyKey + int(at - session::kDailySides.begin()), z.date};
}

class Session {
public:
    Session(const ScreensOptions& o, const std::map<std::string, std::pair<int, int>>& byContent, ScreensStats& st,
            std::array<int, kScreensKinds>& printed, uint64_t index)
        : o_(o), byContent_(byContent), st_(st), printed_(printed), index_(index),
          rng_(mix(o.seed ^ mix(index))) {}

    ~Session() {
        e_.reset();
        hp_.reset();
    }

    void run(const std::function<bool()>& timeUp) {
        ++st_.sessions;
        length_ = kMinSession + int(rng_() % uint64_t(kMaxSession - kMinSession));
        startApp(startingProgress());
        while (frame_ < (unsigned long long)length_ && !stuck_) {
            if (timeUp()) return;
            step();
        }
        if (stuck_) ++st_.stuck;
    }

private:
    // --- the app --------------------------------------------------------------

    Prefs startingProgress() {
        engine::MemoryPrefs p;
        const int kind = int(rng_() % 3);
        if (kind > 0) {
            int lastD = 0, lastPass = 0;
            for (int d = 0; d < lv::kDifficulties; ++d) {
                const int total = GameData::totalLevel[size_t(d)];
                int pass = int(rng_() % uint64_t(std::min(total, 35)));
                if (rng_() % 4 == 0) pass = std::max(0, total - 1 - int(rng_() % 3));
                for (int n = 0; n < pass; ++n) p.setInt(PrefKeys::brellow(d, n), 1);
                p.setInt(PrefKeys::levelPassedOf(d), pass);
                if (rng_() % 2) {
                    lastD = d;
                    lastPass = std::min(pass, total - 1);
                }
            }
            // Continue leads to the level after the last won, or to one that
            // asks to be rated, or to the last one of its difficulty.
            const int total = GameData::totalLevel[size_t(lastD)];
            const int targets[] = {lastPass, 15, 30, total - 1};
            lastPass = std::min(targets[rng_() % 4], total - 1);
            PrefKeys::difficultyPassed.set(p, lastD);
            PrefKeys::levelPassed.set(p, lastPass);
            PrefKeys::rateUs.set(p, rng_() % 4 == 0);
            PrefKeys::PlayerLanguage.set(p, rng_() % 3 == 0 ? "spanish" : "english");
        }
        PrefKeys::tipRemain.set(p, int32_t(rng_() % 6));
        return p.values();
    }

    // A new engine from the first scene over `prefs`.
    void startApp(const Prefs& prefs) {
        e_.reset();
        hp_.reset();
        hp_ = std::make_unique<engine::headless::HeadlessPlatform>(o_.assets, std::string(), uint32_t(rng_()));
        hp_->houseAds.config() = adsConfig();
        for (const auto& [k, v] : prefs) {
            if (auto* i = std::get_if<int32_t>(&v)) hp_->prefs->setInt(k, *i);
            else hp_->prefs->setString(k, std::get<std::string>(v));
        }
        e_ = std::make_unique<engine::Engine>(hp_->platform());
        registerScenes(*e_);
        e_->loadScene(firstScene());
        roots_ = {};
        panels_.clear();
        pulses_.clear();
        found_ = false;
        lastAnimation_ = frame_;
        failing_ = {};
        persist_ = {};
        boardId_ = 0;
        lastLevel_ = {-1, -1};
        menuSeen_ = true;
        wonSeen_ = false;
        winShown_ = false;
        prevTipPref_ = PrefKeys::tipRemain.get(*hp_->prefs);
        prevTipData_ = -1;
        prevWon_ = false;
        logSeen_ = 0;
    }

    void restart() {
        note("restart");
        ++st_.restarts;
        Prefs saved = hp_->prefs->values();
        startApp(saved);
    }

    // --- steps ----------------------------------------------------------------

    void step() {
        const int r = int(rng_() % 1000);
        if (r < 2) {
            restart();
        } else if (r < 400 && boardInView()) {
            GameData& g = GameData::getInstance();
            if (!g.isWin && rng_() % 2) solutionStroke();
            else randomStroke();
        } else {
            pressSomething();
        }
        const double u = std::uniform_real_distribution<double>(0, 1)(rng_);
        const int wait = int(double(kMaxWait + 1) * u * u);
        if (wait > 0) note("wait " + std::to_string(wait));
        for (int i = 0; i < wait && !stuck_; ++i) frame();
    }

    struct Candidate {
        std::string_view group;
        Object* object;
        bool reached;  // the point picks the button itself
    };

    // Three presses in four go to buttons the pointer can reach; the others
    // may land on a veil or a button that is still growing.
    void pressSomething() {
        std::vector<Candidate> all;
        e_->forEachActive([&](Object& o) {
            std::string_view group = groupOf(o.name());
            if (group.empty() || (!o.get<engine::Button>() && !o.get<engine::Toggle>())) return;
            Vec2 p = pointOf(o);
            if (p.x < 0 || p.y < 0 || p.x > e_->screenWidth() || p.y > e_->screenHeight()) return;
            all.push_back({group, &o, e_->pick(p) == &o});
        });
        const bool reachable = rng_() % 4 != 0 &&
                               std::any_of(all.begin(), all.end(), [](const Candidate& c) { return c.reached; });
        if (reachable) all.erase(std::remove_if(all.begin(), all.end(), [](const Candidate& c) { return !c.reached; }),
                                 all.end());
        if (all.empty()) return;
        std::vector<std::string_view> groups;
        for (const Candidate& c : all)
            if (std::find(groups.begin(), groups.end(), c.group) == groups.end()) groups.push_back(c.group);
        std::string_view group = groups[rng_() % groups.size()];
        // An open ad is closed sooner than a uniform pick would close it.
        if (std::find(groups.begin(), groups.end(), kAdClose) != groups.end() && rng_() % 3 == 0) group = kAdClose;
        std::vector<Object*> pick;
        for (const Candidate& c : all)
            if (c.group == group) pick.push_back(c.object);
        press(*pick[rng_() % pick.size()], group);
    }

    void press(Object& o, std::string_view group) {
        const Vec2 p = pointOf(o);
        const bool reached = e_->pick(p) == &o;
        ++st_.presses;
        st_.reached += reached;
        ++st_.pressed[std::string(group)];
        note("press " + o.name() + (reached ? "" : " (under a veil)"));
        e_->pointerDown(p);
        frame();
        const int hold = rng_() % 6 == 0 ? int(rng_() % 20) : 0;
        for (int i = 0; i < hold; ++i) frame();
        e_->pointerUp(p);
        frame();
    }

    void randomStroke() {
        GameData& g = GameData::getInstance();
        const int n = GameData::bsize;
        if (n <= 0 || g.bgList.size() < size_t(n * n) || g.level.paths.empty()) return;
        ++st_.strokes;
        int32_t cell = int32_t(rng_() % uint64_t(n * n));
        if (rng_() % 2) {
            const lv::Path& p = g.level.paths[rng_() % g.level.paths.size()];
            lv::Cell c = rng_() % 2 ? p.front() : p.back();
            cell = c.x + c.y * n;
        }
        const int moves = 1 + int(rng_() % 10);
        note("stroke from " + std::to_string(cell) + ", " + std::to_string(moves) + " moves");
        const uint64_t board = boardId();
        e_->pointerDown(cellPoint(cell));
        frame();
        for (int k = 0; k < moves && boardId() == board; ++k) {
            static constexpr int dx[] = {1, -1, 0, 0}, dy[] = {0, 0, 1, -1};
            const int dir = int(rng_() % 4);
            const int x = cell % n + dx[dir], y = cell / n + dy[dir];
            if (x >= 0 && y >= 0 && x < n && y < n) cell = x + y * n;
            e_->pointerMove(cellPoint(cell));
            frame();
        }
        e_->pointerUp(e_->pointer().screen);
        frame();
    }

    void solutionStroke() {
        GameData& g = GameData::getInstance();
        const std::vector<lv::Path> paths = g.level.paths;  // the board may change under the stroke
        const int n = g.level.size;
        if (n <= 0 || g.bgList.size() < size_t(n * n)) return;
        ++st_.solutions;
        note("solution stroke");
        const uint64_t board = boardId();
        auto same = [&] { return boardId() == board && boardInView(); };
        for (size_t c = size_t(std::max(0, g.tipUsed)); c < paths.size() && same() && !g.isWin; ++c) {
            const lv::Path& p = paths[c];
            e_->pointerDown(cellPoint(p.front().x + p.front().y * n));
            frame();
            for (size_t k = 1; k < p.size() && same(); ++k) {
                e_->pointerMove(cellPoint(p[k].x + p[k].y * n));
                frame();
            }
            e_->pointerUp(e_->pointer().screen);
            frame();
        }
    }

    // --- where things are -----------------------------------------------------

    // The screen point of an object, as the script runner's `tap` finds it.
    Vec2 pointOf(const Object& o) const {
        Vec3 c = o.position();
        if (auto* r = o.get<engine::Rect>()) {
            auto k = r->worldCorners();
            c = {(k[0].x + k[2].x) * 0.5f, (k[0].y + k[2].y) * 0.5f, c.z};
        } else if (auto* s = o.get<engine::SpriteRenderer>(); s && (s->sprite || s->size.x != 0)) {
            auto b = s->bounds();
            c = {(b[0].x + b[1].x) * 0.5f, (b[0].y + b[1].y) * 0.5f, c.z};
        }
        return worldToScreen(c);
    }
    Vec2 worldToScreen(Vec3 w) const {
        if (engine::Camera* cam = e_->mainCamera()) return cam->worldToScreen(w).xy();
        return {w.x + e_->screenWidth() * 0.5f, w.y + e_->screenHeight() * 0.5f};
    }
    Vec2 cellPoint(int32_t cell) const {
        GameData& g = GameData::getInstance();
        Object* o = size_t(cell) < g.bgList.size() ? g.bgList[size_t(cell)].get() : nullptr;
        return o ? worldToScreen(o->position()) : Vec2{-1, -1};
    }
    uint64_t boardId() const {
        GameData& g = GameData::getInstance();
        return g.bgList.empty() ? 0 : g.bgList.front().id();
    }
    bool inView(int screen) const {
        Object* o = roots_[size_t(screen)].get();
        return o && std::fabs(o->position().x) < e_->screenWidth() * 0.5f;
    }
    bool sliding(int screen) const {
        Object* o = roots_[size_t(screen)].get();
        return o && e_->tweens().runningOn(*o) > 0;
    }
    bool boardInView() const {
        GameData& g = GameData::getInstance();
        return found_ && inView(kGame) && !g.bgList.empty() && g.bgList.front().get() && g.bgList.back().get();
    }

    // The screens, the panels and the endless pulses, active or not, once all are loaded.
    void findObjects() {
        if (found_) return;
        std::array<Ref, 3> roots{};
        std::vector<Panel> panels;
        std::vector<Ref> pulses;
        std::function<void(Object&)> walk = [&](Object& o) {
            for (int s = 0; s < 3; ++s)
                if (o.name() == kRoots[s]) roots[size_t(s)] = o;
            const std::string& n = o.name();
            const char* body = n == "panelWin" || n == "panelTip" ? "bg"
                             : n == "panelRateUs"                 ? "RateContainer"
                             : n == "panelShop"                   ? "panel"
                                                                  : nullptr;
            if (body || n == "configPopup") {
                Panel p;
                p.name = n;
                p.object = o;
                p.body = body ? o.child(body) : &o;
                p.slides = n == "panelTip";
                panels.push_back(std::move(p));
            }
            if (o.get<TextScaleUpDown>()) pulses.push_back(o);
            for (size_t i = 0; i < o.childCount(); ++i) walk(*o.childAt(i));
        };
        for (const auto& scene : e_->scenes())
            for (const auto& r : scene->roots()) walk(*r);
        if (!roots[0] || !roots[1] || !roots[2]) return;
        for (Panel& p : panels)
            for (Object* up = p.object.get(); up; up = up->parent())
                for (int s = 0; s < 3; ++s)
                    if (roots[size_t(s)].id() == up->id() && p.screen < 0) p.screen = s;
        roots_ = roots;
        panels_ = std::move(panels);
        pulses_ = std::move(pulses);
        found_ = true;
        foundAt_ = frame_;
    }

    bool isOpen(const Panel& p) const {
        Object* o = p.object.get();
        Object* body = p.body.get();
        if (!o || !o->activeInHierarchy() || !body) return false;
        if (!p.slides) return body->localScale.x > 1e-3f;
        const float half = e_->screenWidth() * 0.5f, x = body->position().x;
        Object* root = p.screen >= 0 ? roots_[size_t(p.screen)].get() : nullptr;
        return std::fabs(x) < half || (root && std::fabs(x - root->position().x) < half);
    }
    bool active(std::string_view name) const {
        for (const Panel& p : panels_)
            if (p.name == name && p.object.get() && p.object->activeInHierarchy()) return true;
        return false;
    }

    // --- the checks -----------------------------------------------------------

    void frame() {
        e_->frame(kDt);
        ++frame_;
        ++st_.frames;
        check();
    }

    // Counts a failing condition once each time it starts to fail.
    void condition(ScreensKind k, bool failing, const std::string& what) {
        if (failing && !failing_[k]) violation(k, what);
        failing_[k] = failing;
        persist_[k] = failing ? persist_[k] + 1 : 0;
        if (persist_[k] >= kStuckFrames && (k == kScreensInView || k == kInputLock)) stuck_ = true;
    }

    void check() {
        findObjects();
        GameData& g = GameData::getInstance();
        const int32_t d = GameData::difficulty;

        size_t tweens = e_->tweens().running();
        for (const Ref& r : pulses_)
            if (Object* o = r.get()) tweens -= std::min(tweens, e_->tweens().runningOn(*o));
        if (tweens > 0 || e_->pendingCalls() > 0) lastAnimation_ = frame_;

        // The screens place themselves as they start, the frame after they load.
        if (found_ && frame_ > foundAt_ + kSettle) {
            // (a)
            const bool slide = sliding(kMain) || sliding(kLevel) || sliding(kGame);
            const int shown = int(inView(kMain)) + int(inView(kLevel)) + int(inView(kGame));
            condition(kScreensInView, !slide && shown != 1,
                      std::to_string(shown) + " screens in view with no slide running");

            // (b)
            const bool held = active("panelTip") || active("panelShop");
            const bool idle = frame_ - lastAnimation_ > (unsigned long long)kLockGrace;
            condition(kInputLock, idle && !held && g.isLock,
                      "the input lock is on with nothing animating for " + std::to_string(kLockGrace) +
                          " frames, no hint panel and no shop open");

            // (c)
            for (Panel& p : panels_) {
                const bool aside = p.screen >= 0 && !inView(p.screen) && !sliding(p.screen) && isOpen(p);
                if (aside && !p.failing)
                    violation(kPanelAside, "'" + p.name + "' open on " + kRoots[p.screen] + ", out of view");
                p.failing = aside;
            }

            // (f), and what a new level is.
            if (inView(kMain) && !sliding(kMain)) menuSeen_ = true;
            if (inView(kLevel) && !sliding(kLevel)) menuSeen_ = true;
            if (const uint64_t id = boardId(); id != 0 && id != boardId_) {
                boardId_ = id;
                const std::pair<int, int> level{d, g.cLevel};
                if (level != lastLevel_ || menuSeen_) {
                    if (d >= 0 && d < 5) ++st_.started[size_t(d)];
                    if (g.tipUsed != 0)
                        violation(kHintsUsed, "level " + std::to_string(d) + " " + std::to_string(g.cLevel) +
                                                  " started with tipUsed " + std::to_string(g.tipUsed));
                }
                lastLevel_ = level;
                menuSeen_ = false;
                wonSeen_ = false;
            }

            // (d)
            Panel* win = nullptr;
            for (Panel& p : panels_)
                if (p.name == "panelWin") win = &p;
            bool winShown = false;
            if (win && inView(kGame) && isOpen(*win)) {
                auto* title = win->body->child("completeTitle");
                auto* text = title ? title->findInChildren<engine::Text>(true) : nullptr;
                winShown = text && text->text == Localization::Get("levelComplete");
            }
            const bool sized = g.sized.mode != session::Mode::Levels;
            if (winShown && !winShown_) require(sized ? sizedLevel(g.sized) : std::pair{d, g.cLevel}, frame_ + 1);
            winShown_ = winShown;
            if (!wonSeen_ && g.isWin && inView(kGame) && boardInView() && allLinked(g)) {
                wonSeen_ = true;
                auto it = byContent_.find(levelKey(g.level));
                const std::pair<int, int> level =
                    sized ? sizedLevel(g.sized) : it != byContent_.end() ? it->second : lastLevel_;
                if (level.first >= 0 && level.first < 5) ++st_.wins[size_t(level.first)];
                require(level, frame_ + kWinGrace);
            }
        }
        checkProgress();

        // (e)
        const int32_t pref = PrefKeys::tipRemain.get(e_->prefs());
        const bool spent = pref < prevTipPref_ || (prevTipData_ >= 0 && g.tipRemain < prevTipData_);
        if (spent && found_) {
            std::string why;
            if (!active("panelTip")) why = "with the hint panel closed";
            else if (!inView(kGame)) why = "with the game screen out of view";
            else if (sliding(kGame)) why = "during a slide of the game screen";
            else if (prevWon_) why = "on a won board";
            if (!why.empty()) violation(kHintSpent, "a hint spent " + why);
        }
        prevTipPref_ = pref;
        prevTipData_ = g.tipRemain;
        prevWon_ = g.isWin;

        // (g)
        const auto& lines = hp_->log.lines;
        for (; logSeen_ < lines.size(); ++logSeen_)
            if (lines[logSeen_].rfind("error in ", 0) == 0) violation(kEngineError, lines[logSeen_]);
    }

    static bool allLinked(const GameData& g) {
        const size_t pairs = g.level.paths.size();
        if (pairs == 0 || g.linkedLines.size() < pairs + 1) return false;
        for (size_t c = 1; c <= pairs; ++c)
            if (g.linkedLines[c] != 1) return false;
        return true;
    }

    void require(std::pair<int, int> level, unsigned long long due) {
        auto [it, added] = required_.try_emplace(level, Requirement{due, false});
        if (!added) it->second.due = std::min(it->second.due, due);
    }

    // Due requirements at once, the others every second.
    void checkProgress() {
        for (auto& [level, r] : required_) {
            if (r.reported || frame_ < r.due) continue;
            if (frame_ != r.due && frame_ % 60 != 0) continue;
            const engine::PreferenceStore& prefs = e_->prefs();
            if (level.first >= kEndlessKey) {
                const int side = level.first - kEndlessKey;
                if (prefs.getInt(PrefKeys::endlessSolved(side), 0) > level.second) continue;
                r.reported = true;
                violation(kProgress, "endless level " + std::to_string(level.second) + " of side " +
                                         std::to_string(side) + " won before the player's eyes, yet " +
                                         PrefKeys::endlessSolved(side) + " is not above it");
                continue;
            }
            if (level.first >= kDailyKey) {
                const int slot = level.first - kDailyKey;
                if (PrefKeys::dailyDate.get(prefs) == level.second && (PrefKeys::dailySolved.get(prefs) >> slot & 1) == 1)
                    continue;
                r.reported = true;
                violation(kProgress, "daily " + std::to_string(slot) + " of " + std::to_string(level.second) +
                                         " won before the player's eyes, yet not stored as won");
                continue;
            }
            if (PrefKeys::levelState(prefs, level.first, level.second) == 1) continue;
            r.reported = true;
            violation(kProgress, "level " + std::to_string(level.first) + " " + std::to_string(level.second) +
                                     " won before the player's eyes, yet " +
                                     PrefKeys::brellow(level.first, level.second) + " is not 1");
        }
    }

    // --- reports ----------------------------------------------------------------

    void note(const std::string& what) {
        history_.push_back("f" + std::to_string(frame_) + " " + what);
        if (history_.size() > kHistory) history_.pop_front();
    }

    std::string state() const {
        GameData& g = GameData::getInstance();
        char buf[320];
        auto x = [&](int s) { return roots_[size_t(s)].get() ? double(roots_[size_t(s)]->position().x) : 0.0; };
        std::snprintf(buf, sizeof buf,
                      "screens x: main %.0f%s, level %.0f%s, game %.0f%s; lock %d; isWin %d; level %d %d; tipUsed %d; "
                      "tipRemain %d; tweens %zu; calls %zu",
                      x(kMain), sliding(kMain) ? " (sliding)" : "", x(kLevel), sliding(kLevel) ? " (sliding)" : "",
                      x(kGame), sliding(kGame) ? " (sliding)" : "", int(g.isLock), int(g.isWin),
                      int(GameData::difficulty), int(g.cLevel), int(g.tipUsed), int(g.tipRemain),
                      e_->tweens().running(), e_->pendingCalls());
        std::string out = buf;
        std::string open;
        for (const Panel& p : panels_)
            if (isOpen(p)) open += " " + p.name;
        return out + "; open:" + (open.empty() ? " none" : open);
    }

    void violation(ScreensKind k, const std::string& what) {
        ++st_.violations[k];
        if (printed_[k]++ >= o_.show) return;
        std::fprintf(stderr, "VIOLATION screens pass %s: %s\n", kKindNames[k], what.c_str());
        std::fprintf(stderr,
                     "  replay: brellows-soak --pass screens --seed %llu --session %llu --sessions 1 --seconds 600"
                     " (frame %llu of the session)\n",
                     (unsigned long long)o_.seed, (unsigned long long)index_, frame_);
        std::fprintf(stderr, "  after:");
        for (const std::string& h : history_) std::fprintf(stderr, " %s;", h.c_str());
        std::fprintf(stderr, "\n  state: %s\n", state().c_str());
    }

    const ScreensOptions& o_;
    const std::map<std::string, std::pair<int, int>>& byContent_;
    ScreensStats& st_;
    std::array<int, kScreensKinds>& printed_;
    uint64_t index_;
    std::mt19937_64 rng_;
    int length_ = 0;
    unsigned long long frame_ = 0;
    bool stuck_ = false;
    std::deque<std::string> history_;
    std::map<std::pair<int, int>, Requirement> required_;  // kept over restarts, as the preferences are

    std::unique_ptr<engine::headless::HeadlessPlatform> hp_;
    std::unique_ptr<engine::Engine> e_;
    // Per app start.
    bool found_ = false;
    unsigned long long foundAt_ = 0;
    std::array<Ref, 3> roots_{};
    std::vector<Panel> panels_;
    std::vector<Ref> pulses_;
    unsigned long long lastAnimation_ = 0;
    std::array<bool, kScreensKinds> failing_{};
    std::array<int, kScreensKinds> persist_{};
    uint64_t boardId_ = 0;
    std::pair<int, int> lastLevel_{-1, -1};
    bool menuSeen_ = true, wonSeen_ = false, winShown_ = false;
    int32_t prevTipPref_ = 0, prevTipData_ = -1;
    bool prevWon_ = false;
    size_t logSeen_ = 0;
};

}  // namespace

uint64_t ScreensStats::totalViolations() const {
    uint64_t n = 0;
    for (uint64_t v : violations) n += v;
    return n;
}

void runScreensPass(const ScreensOptions& options, const std::vector<ShippedLevel>& levels,
                    const std::function<bool()>& timeUp, ScreensStats& stats) {
    std::map<std::string, std::pair<int, int>> byContent;
    for (const ShippedLevel& l : levels) byContent.emplace(levelKey(l.level), std::pair{l.difficulty, l.number});
    std::array<int, kScreensKinds> printed{};
    for (uint64_t k = options.firstSession; !timeUp(); ++k) {
        if (options.sessions && k - options.firstSession >= options.sessions) break;
        Session s(options, byContent, stats, printed, k);
        s.run(timeUp);
    }
}

void printScreensStats(const ScreensStats& s) {
    auto u = [](uint64_t v) { return (unsigned long long)v; };
    std::printf("screens pass: %llu sessions (%llu restarts, %llu stuck), %llu frames (%.0f/s), %llu presses (%llu "
                "reached their button), %llu strokes, %llu solutions drawn\n",
                u(s.sessions), u(s.restarts), u(s.stuck), u(s.frames), s.seconds > 0 ? double(s.frames) / s.seconds : 0.0,
                u(s.presses), u(s.reached), u(s.strokes + s.solutions), u(s.solutions));
    std::printf("screens pass by difficulty (easy..expert): levels started %llu %llu %llu %llu %llu, boards won %llu "
                "%llu %llu %llu %llu\n",
                u(s.started[0]), u(s.started[1]), u(s.started[2]), u(s.started[3]), u(s.started[4]), u(s.wins[0]),
                u(s.wins[1]), u(s.wins[2]), u(s.wins[3]), u(s.wins[4]));
    std::printf("screens pass violations:");
    for (int k = 0; k < kScreensKinds; ++k) std::printf("%s %s %llu", k ? "," : "", kKindNames[k], u(s.violations[k]));
    std::printf("\nscreens pass presses:");
    for (const auto& [name, n] : s.pressed) std::printf(" %s %llu", name.c_str(), u(n));
    std::printf("\n");
}
