// The course of play on plain state: press sequences with times, each
// checked against what the session decided (effects, stored keys, the lock).
#include "session/Session.h"

#include "levels/Daily.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace session;

namespace {

// The game state's fields the session works on, as a plain record.
struct Record {
    int32_t difficulty = 0, cLevel = 0, tipUsed = 0, tipRemain = 3, levelPassed = 0;
    std::vector<int32_t> levelPass = std::vector<int32_t>(5, 0);
    std::vector<std::vector<int32_t>> levelStates{std::vector<int32_t>(100, 0), std::vector<int32_t>(99, 0),
                                                  std::vector<int32_t>(50, 0), std::vector<int32_t>(50, 0),
                                                  std::vector<int32_t>(50, 0)};
    bool isWin = false, isLock = false;
    int32_t pairs = 3;
    bool enableLock = true;
    std::vector<std::vector<int32_t>> levelStars = levelStates;
    bool winPerfect = false;
    int32_t moves = 0;
    bool filled = false;  // every cell covered when the board is won
    Sized sized;
};

// What a player does, at a time.
enum class Do {
    Play, Continue, Random, Difficulty, LevelBack, Level, Back, Win, Hint, Yes, No, Store, Retry,
    WinContinue, WinBack, RateNo, RateLater, Config, CloseConfig, Shop, CloseShop, Endless, Daily
};
struct Press {
    double at;
    Do what;
    int32_t arg = 0;  // difficulty, level number
};

// The three screens as the game starts them, and a clock stepped like frames.
struct Course {
    Session s;
    Record r;
    std::map<std::string, int32_t> stored;
    std::map<std::string, std::string> texts;  // stored text keys
    Effects all;  // every effect so far
    double now = 0;

    Progress view() {
        return {r.difficulty, r.cLevel,     r.tipUsed,    r.tipRemain, r.levelPassed,
                r.levelPass,  r.levelStates, r.isWin,     r.isLock,    r.pairs,
                r.enableLock, r.levelStars,  r.winPerfect, r.moves,     &r.sized};
    }
    StoredInt reader() {
        return [this](std::string_view k, int32_t fallback) {
            auto it = stored.find(std::string(k));
            return it == stored.end() ? fallback : it->second;
        };
    }
    void take(Effects& out) {
        for (const Effect& e : out) {
            if (e.kind == Effect::SaveInt) stored[e.text] = e.value;
            if (e.kind == Effect::SaveText) texts[e.text] = e.text2;
            // The board the game builds: no win yet.
            if (e.kind == Effect::BuildBoard) r.isWin = false;
            all.push_back(e);
        }
        out.clear();
    }
    explicit Course(bool menus = true) {
        Effects out;
        Progress p = view();
        if (menus) {
            for (Screen sc : {Screen::MainMenu, Screen::LevelMenu, Screen::Game}) s.screenStarted(p, sc, out);
        } else {
            s.screenStarted(p, Screen::Game, out);
        }
        take(out);
    }
    // Frames of 1/60 s up to time t; the lock mirrors the session after each.
    void until(double t) {
        while (now + 1.0 / 60 <= t + 1e-9) {
            now += 1.0 / 60;
            Effects out;
            Progress p = view();
            s.tick(p, reader(), now, out);
            take(out);
            ASSERT_EQ(r.isLock, s.locked());
        }
    }
    void press(const Press& x) {
        until(x.at);
        Effects out;
        Progress p = view();
        switch (x.what) {
            case Do::Play: s.play(p, now, out); break;
            case Do::Continue: s.continueStored(p, reader(), now, out); break;
            case Do::Random: s.randomLevel(p, [](int32_t lo, int32_t) { return lo; }, now, out); break;
            case Do::Difficulty: s.selectDifficulty(p, x.arg, now, out); break;
            case Do::LevelBack: s.levelBack(p, now, out); break;
            case Do::Level: s.clickLevel(p, x.arg, now, out); break;
            case Do::Back: s.back(p, now, out); break;
            case Do::Win:
                r.isWin = true;  // the board's own check
                s.won(p, r.filled, now, out);
                break;
            case Do::Hint: s.hintButton(p, now, out); break;
            case Do::Yes: s.tipYes(p, now, out); break;
            case Do::No: s.tipNo(p, now, out); break;
            case Do::Store: s.tipStore(p, now, out); break;
            case Do::Retry: s.retry(p, now, out); break;
            case Do::WinContinue: s.winContinue(p, now, out); break;
            case Do::WinBack: s.winBack(p, now, out); break;
            case Do::RateNo: s.rateAnswer(p, "norate", now, out); break;
            case Do::RateLater: s.rateAnswer(p, "later", now, out); break;
            case Do::Config: s.openConfig(p, now, out); break;
            case Do::CloseConfig: s.closeConfig(p, now, out); break;
            case Do::Shop: s.openShop(p, Screen::MainMenu, now, out); break;
            case Do::CloseShop: s.closeShop(p); break;
            case Do::Endless: s.playEndless(p, x.arg, now, out); break;
            case Do::Daily: s.playDaily(p, x.arg, now, out); break;
        }
        take(out);
        ASSERT_EQ(r.isLock, s.locked());
    }
    void play(const std::vector<Press>& presses, double end) {
        for (const Press& x : presses) press(x);
        until(end);
    }
    // Effects of one kind (and panel, for the panel kinds) so far.
    int count(Effect::Kind k, Panel q = Panel::Tip) const {
        int n = 0;
        for (const Effect& e : all)
            if (e.kind == k && (k != Effect::OpenPanel || e.panel == q)) ++n;
        return n;
    }
    int clicks() const { return count(Effect::Sound); }
    int32_t key(const std::string& k) const {
        auto it = stored.find(k);
        return it == stored.end() ? -1 : it->second;
    }
    bool logged() const { return count(Effect::Log) > 0; }
};

// From the main menu to the grid of easy, as a player taps.
const std::vector<Press> kToGrid{{0.0, Do::Play}, {0.3, Do::Difficulty, 0}};
constexpr double kGridShown = 1.4;

std::vector<Press> then(std::vector<Press> a, const std::vector<Press>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

// --- the course a player takes ------------------------------------------------------

TEST(Session, ANewPlayerGoesToTheGridPlaysWinsAndContinues) {
    Course run;
    EXPECT_EQ(run.s.screen(), Screen::MainMenu);
    run.play(then(kToGrid, {{1.5, Do::Level, 2}, {1.6, Do::Level, 1}}), 1.9);  // level 2 is locked
    EXPECT_EQ(run.s.screen(), Screen::Game);
    EXPECT_EQ(run.r.cLevel, 0);
    EXPECT_EQ(run.count(Effect::BuildBoard), 1);
    EXPECT_FALSE(run.r.isLock);

    run.play({{2.0, Do::Win}}, 2.0);
    // Kept the moment it is won, before anything opens.
    EXPECT_EQ(run.key("brellow_0_0"), 1);
    run.until(3.9);
    EXPECT_EQ(run.count(Effect::OpenPanel, Panel::Win), 0);
    EXPECT_EQ(run.count(Effect::Progression), 0);
    run.until(4.0);  // 2 s after the last link
    EXPECT_EQ(run.count(Effect::Progression), 1);
    EXPECT_EQ(run.count(Effect::OpenPanel, Panel::Win), 1);
    EXPECT_EQ(run.key("levelPassed0"), 1);
    EXPECT_EQ(run.key("levelPassed"), 1);
    EXPECT_EQ(run.key("difficultyPassed"), 0);
    EXPECT_TRUE(run.r.isLock);  // the panel opens

    run.play({{4.2, Do::WinContinue}, {4.6, Do::WinContinue}}, 5.2);  // the first while opening: refused
    EXPECT_EQ(run.r.cLevel, 1);
    EXPECT_EQ(run.count(Effect::BuildBoard), 2);
    EXPECT_FALSE(run.r.isLock);
}

// As many moves as pairs, no hint, every cell filled: a star beside the
// completion; any of them missing: the completion alone.
TEST(Session, APerfectWinEarnsAStarBesideTheCompletion) {
    struct Case {
        const char* name;
        int32_t moves, hints;
        bool filled, star;
    };
    for (Case c : {Case{"perfect", 3, 0, true, true}, Case{"a move more", 4, 0, true, false},
                   Case{"a hint", 3, 1, true, false}, Case{"a cell left empty", 3, 0, false, false}}) {
        SCOPED_TRACE(c.name);
        Course run(false);
        run.r.difficulty = 2;
        run.r.cLevel = 7;
        run.r.moves = c.moves;
        run.r.tipUsed = c.hints;
        run.r.filled = c.filled;
        run.play({{0.1, Do::Win}}, 0.2);
        EXPECT_EQ(run.key("brellow_2_7"), 1);
        EXPECT_EQ(run.key("star_2_7"), c.star ? 1 : -1);
        EXPECT_EQ(run.r.levelStars[2][7], c.star ? 1 : 0);
        EXPECT_EQ(run.r.winPerfect, c.star);
    }
}

TEST(Session, TheRatePromptComesAtTheFifteenthLevelsUntilAnsweredThenThePanel) {
    struct Case {
        int32_t level, rateUs;
        bool prompt;
        int interstitials;
    };
    for (Case c : {Case{15, 0, true, 0}, Case{30, 0, true, 0}, Case{15, 1, false, 1}, Case{5, 0, false, 1},
                   Case{0, 0, false, 1}}) {
        SCOPED_TRACE(c.level);
        Course run(false);
        run.stored["rateUs"] = c.rateUs;
        run.r.cLevel = c.level;
        run.play({{0.1, Do::Win}}, 2.2);
        EXPECT_EQ(run.count(Effect::OpenPanel, Panel::Rate), c.prompt ? 1 : 0);
        int ads = 0;
        for (const Effect& e : run.all) ads += e.kind == Effect::RequestAd && e.ad == Ad::Interstitial;
        EXPECT_EQ(ads, c.interstitials);
        EXPECT_EQ(run.key("levelPassed"), c.level + 1);  // even while the prompt is open
        // Kept at the win, prompt or not: quitting at the prompt loses nothing.
        EXPECT_EQ(run.key("brellow_0_" + std::to_string(c.level)), 1);
        if (!c.prompt) continue;
        run.play({{2.7, Do::RateNo}}, 4.15);
        EXPECT_EQ(run.key("rateUs"), 1);
        EXPECT_EQ(run.count(Effect::OpenPanel, Panel::Win), 0);
        run.until(4.22);  // 1.5 s after the answer
        EXPECT_EQ(run.count(Effect::OpenPanel, Panel::Win), 1);
        EXPECT_EQ(run.key("brellow_0_" + std::to_string(c.level)), 1);
    }
}

// --- the faults of quick taps, each a press sequence ----------------------------------

TEST(Session, QuickTapsNeitherLockNorTangleTheGame) {
    struct Case {
        const char* name;
        std::vector<Press> presses;
        double end;
        std::function<void(const Course&)> check;
    };
    const std::vector<Press> toLevel = then(kToGrid, {{1.5, Do::Level, 1}});  // board from 1.77 s
    const Case cases[] = {
        {"back within 2 s of the last link keeps the win and opens nothing",
         then(toLevel, {{2.0, Do::Win}, {3.0, Do::Back}}), 6.0,
         [](const Course& r) {
             EXPECT_EQ(r.count(Effect::OpenPanel, Panel::Win), 0);
             EXPECT_EQ(r.count(Effect::OpenPanel, Panel::Rate), 0);
             EXPECT_EQ(r.key("brellow_0_0"), 1);
             EXPECT_EQ(r.key("levelPassed0"), 1);
             EXPECT_EQ(r.key("levelPassed"), 1);
             EXPECT_EQ(r.count(Effect::Progression), 1);
             EXPECT_EQ(r.s.screen(), Screen::LevelMenu);
             EXPECT_FALSE(r.r.isLock);
         }},
        {"continue during the slide to the level menu does nothing",
         {{0.0, Do::Play}, {0.1, Do::Continue}}, 0.5,
         [](const Course& r) {
             EXPECT_EQ(r.s.screen(), Screen::LevelMenu);
             EXPECT_EQ(r.count(Effect::MoveScreen), 2);
             EXPECT_EQ(r.count(Effect::BuildBoard), 0);
         }},
        {"a second back during the slide from a level does nothing",
         then(toLevel, {{2.0, Do::Back}, {2.1, Do::Back}}), 2.5,
         [](const Course& r) {
             int hides = 0;
             for (const Effect& e : r.all) hides += e.kind == Effect::RequestAd && e.ad == Ad::HideBanner;
             EXPECT_EQ(hides, 1);
             EXPECT_EQ(r.s.screen(), Screen::LevelMenu);
         }},
        {"the hint button during the slide away opens nothing and spends nothing",
         then(toLevel, {{2.0, Do::Back}, {2.1, Do::Hint}, {2.4, Do::Yes}, {2.6, Do::Level, 1}}), 3.0,
         [](const Course& r) {
             EXPECT_EQ(r.count(Effect::OpenPanel, Panel::Tip), 0);
             EXPECT_EQ(r.r.tipRemain, 3);
             EXPECT_EQ(r.key("tipRemain"), -1);
             EXPECT_EQ(r.r.tipUsed, 0);
             EXPECT_EQ(r.count(Effect::BuildBoard), 2);
         }},
        {"a difficulty backed out of within 1 s drops its grid",
         {{0.0, Do::Play}, {0.3, Do::Difficulty, 1}, {0.8, Do::LevelBack}, {1.5, Do::Play}}, 3.0,
         [](const Course& r) {
             EXPECT_EQ(r.count(Effect::ShowGrid), 0);
             EXPECT_FALSE(r.s.grid());
             EXPECT_EQ(r.s.screen(), Screen::LevelMenu);
         }},
        {"the hint button on a won board opens nothing; the panel follows",
         then(toLevel, {{2.0, Do::Win}, {2.5, Do::Hint}, {2.9, Do::Yes}, {3.0, Do::Retry}}), 4.6,
         [](const Course& r) {
             EXPECT_EQ(r.count(Effect::OpenPanel, Panel::Tip), 0);
             EXPECT_EQ(r.r.tipRemain, 3);
             EXPECT_EQ(r.count(Effect::BuildBoard), 1);  // the won board stays
             EXPECT_EQ(r.count(Effect::OpenPanel, Panel::Win), 1);
         }},
        {"a stroke that wins a board sliding away keeps the win at once",
         then(toLevel, {{2.0, Do::Back}, {2.1, Do::Win}}), 5.0,
         [](const Course& r) {
             EXPECT_EQ(r.key("brellow_0_0"), 1);
             EXPECT_EQ(r.count(Effect::OpenPanel, Panel::Win), 0);
         }},
        {"back from the level-complete panel slides to the grid once it has closed",
         then(toLevel, {{2.0, Do::Win}, {4.6, Do::WinBack}, {4.7, Do::WinBack}}), 5.5,
         [](const Course& r) {
             EXPECT_EQ(r.s.screen(), Screen::LevelMenu);
             EXPECT_EQ(r.count(Effect::ClearBoard), 1);
             EXPECT_EQ(r.clicks(), 5);  // play, easy, level, back, and the way back's own
         }},
        {"the settings popup takes no press while it scales; the shop locks the menu",
         {{0.0, Do::Config}, {0.1, Do::CloseConfig}, {0.5, Do::CloseConfig}, {1.0, Do::Shop}, {1.1, Do::Play},
          {1.2, Do::CloseShop}, {1.3, Do::Play}},
         1.7,
         [](const Course& r) {
             EXPECT_EQ(r.s.panel(Panel::Config), Session::PanelState::Closed);
             EXPECT_EQ(r.count(Effect::ClosePanel), 1);
             EXPECT_EQ(r.s.screen(), Screen::LevelMenu);
             EXPECT_EQ(r.count(Effect::MoveScreen), 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Course run;
        run.play(c.presses, c.end);
        c.check(run);
    }
}

// --- hints, retry, rewards ----------------------------------------------------------------

TEST(Session, RetryKeepsTheHintedColoursAndANewLevelStartsWithNone) {
    Course run(false);
    run.r.pairs = 5;
    run.play({{0.1, Do::Hint}, {0.4, Do::Yes}, {0.8, Do::Hint}, {1.1, Do::Yes}}, 1.5);
    EXPECT_EQ(run.r.tipUsed, 2);
    EXPECT_EQ(run.key("tipRemain"), 1);
    run.all.clear();
    run.play({{1.6, Do::Retry}}, 1.7);
    ASSERT_EQ(run.all.size(), 3u);  // click, the board anew, the two hinted colours
    EXPECT_EQ(run.all[1].kind, Effect::BuildBoard);
    EXPECT_EQ(run.all[2].kind, Effect::DrawHints);
    EXPECT_EQ(run.all[2].value, 2);
    EXPECT_EQ(run.all[2].value2, 0);  // the hint button stays on
    EXPECT_EQ(run.r.tipUsed, 2);
    EXPECT_EQ(run.r.tipRemain, 1);
    // The next level from the panel starts with no hint.
    run.play({{1.8, Do::Win}, {4.4, Do::WinContinue}}, 5.0);
    EXPECT_EQ(run.r.tipUsed, 0);
    EXPECT_EQ(run.r.cLevel, 1);
}

TEST(Session, TheLastHintsTurnTheButtonOffAndNoHintLeftAsksForTheVideo) {
    Course run(false);
    run.r.pairs = 3;
    run.r.tipRemain = 3;
    auto last = [&run](Effect::Kind k) {
        for (auto it = run.all.rbegin(); it != run.all.rend(); ++it)
            if (it->kind == k) return *it;
        return Effect{};
    };
    const struct {
        int32_t drawn, off;
    } hints[] = {{1, 0}, {2, 1}, {3, 0}};  // off once n - 1 are drawn and a hint is left
    double t = 0.1;
    for (auto h : hints) {
        run.play({{t, Do::Hint}, {t + 0.3, Do::Yes}}, t + 0.7);
        EXPECT_EQ(last(Effect::DrawHints).value, h.drawn);
        EXPECT_EQ(last(Effect::DrawHints).value2, h.off);
        t += 0.8;
    }
    run.play({{t, Do::Hint}, {t + 0.3, Do::Yes}}, t + 0.7);
    EXPECT_EQ(run.r.tipRemain, 0);
    EXPECT_EQ(run.r.tipUsed, 3);
    EXPECT_EQ(last(Effect::RequestAd).ad, Ad::Reward);
    Effects out;
    Progress p = run.view();
    run.r.tipRemain = -5;  // a damaged count
    run.s.reward(p, 3, out);
    EXPECT_EQ(run.r.tipRemain, 3);
}

TEST(Session, TheStoreButtonClosesThePanelThenOpensTheShopWithTheInputLocked) {
    Course run(false);
    run.play({{0.1, Do::Hint}, {0.4, Do::Store}}, 0.8);
    EXPECT_EQ(run.count(Effect::OpenPanel, Panel::Shop), 1);
    EXPECT_TRUE(run.r.isLock);
    run.play({{0.9, Do::CloseShop}}, 1.0);
    EXPECT_FALSE(run.r.isLock);
}

// --- continue and random --------------------------------------------------------------------

TEST(Session, ContinueFallsBackToTheNearestValidStoredPosition) {
    struct Case {
        int32_t level, difficulty;
        int32_t wantLevel, wantDifficulty;
        bool logged;
    };
    // A level past the last (a finished difficulty) goes on to the next one.
    for (Case c : {Case{3, 3, 3, 3, false}, Case{100, 0, 0, 1, false}, Case{-1, -1, -1, -1, false},
                   Case{2, 7, 2, 4, true}, Case{-4, 1, 0, 1, true}, Case{60, -2, 60, 0, true}}) {
        SCOPED_TRACE(std::to_string(c.level) + " " + std::to_string(c.difficulty));
        Course run;
        if (c.level != -1) run.stored["levelPassed"] = c.level;
        if (c.difficulty != -1) run.stored["difficultyPassed"] = c.difficulty;
        run.play({{0.1, Do::Continue}}, 0.5);
        EXPECT_EQ(run.r.difficulty, c.wantDifficulty == -1 ? 0 : c.wantDifficulty);
        EXPECT_EQ(run.r.cLevel, c.wantLevel == -1 ? 0 : c.wantLevel);
        EXPECT_EQ(run.logged(), c.logged);
        EXPECT_EQ(run.count(Effect::BuildBoard), 1);
    }
    // The first level not won of the next difficulties; every level won: the last.
    Course some;
    some.stored = {{"levelPassed", 50}, {"difficultyPassed", 4}};
    for (int32_t n = 0; n < 7; ++n) some.r.levelStates[0][size_t(n)] = 1;
    some.play({{0.1, Do::Continue}}, 0.5);
    EXPECT_EQ(some.r.difficulty, 0);
    EXPECT_EQ(some.r.cLevel, 7);
    Course all;
    all.stored = {{"levelPassed", 50}, {"difficultyPassed", 4}};
    for (auto& row : all.r.levelStates) row.assign(row.size(), 1);
    all.play({{0.1, Do::Continue}}, 0.5);
    EXPECT_EQ(all.r.difficulty, 4);
    EXPECT_EQ(all.r.cLevel, 49);
}

TEST(Session, TheSystemBackClosesWhatIsOpenThenGoesBackOneScreen) {
    Course run;
    Effects out;
    auto back = [&run, &out](double t) {
        run.until(t);
        Progress p = run.view();
        const bool taken = run.s.systemBack(p, run.now, out);
        run.take(out);
        return taken;
    };
    EXPECT_FALSE(back(0.1));  // the main menu at rest: the system's own back
    run.play({{0.2, Do::Config}}, 0.7);
    EXPECT_TRUE(back(0.8));  // closes the settings
    run.play({}, 1.3);
    EXPECT_EQ(run.s.panel(Panel::Config), Session::PanelState::Closed);
    run.play(then({{1.4, Do::Play}, {1.8, Do::Difficulty, 0}}, {{3.0, Do::Level, 1}}), 3.4);
    ASSERT_EQ(run.s.screen(), Screen::Game);
    run.play({{3.5, Do::Hint}}, 3.9);
    EXPECT_TRUE(back(4.0));  // closes the hint panel, spends nothing
    EXPECT_EQ(run.r.tipRemain, 3);
    run.until(4.4);
    EXPECT_EQ(run.s.panel(Panel::Tip), Session::PanelState::Closed);
    EXPECT_TRUE(back(4.5));  // game → grid
    EXPECT_TRUE(back(4.6));  // during the slide: taken, nothing more
    run.until(5.0);
    EXPECT_EQ(run.s.screen(), Screen::LevelMenu);
    EXPECT_TRUE(run.s.grid());
    EXPECT_TRUE(back(5.1));  // grid → difficulties
    run.until(6.2);
    EXPECT_FALSE(run.s.grid());
    EXPECT_TRUE(back(6.3));  // difficulties → main menu
    run.until(6.7);
    EXPECT_EQ(run.s.screen(), Screen::MainMenu);
    EXPECT_FALSE(back(6.8));
}

TEST(Session, RandomPicksALevelAlreadyWonOrTheFirst) {
    for (int32_t pass : {0, 1, 5}) {
        Course run;
        run.r.levelPass.assign(5, pass);
        std::vector<std::pair<int32_t, int32_t>> asked;
        Effects out;
        Progress p = run.view();
        run.s.randomLevel(
            p,
            [&](int32_t lo, int32_t hi) {
                asked.push_back({lo, hi});
                return hi;
            },
            0.1, out);
        EXPECT_EQ(run.r.difficulty, 4);
        EXPECT_EQ(run.r.cLevel, pass > 0 ? pass - 1 : 0);
        EXPECT_EQ(asked.size(), pass > 0 ? 2u : 1u);
    }
}

// Only what a win or the rate answer raises merges by the higher value; the
// continue position, hints left and settings go either way.
TEST(SessionKeys, ProgressKeysAreTheOnesThatOnlyRise) {
    const std::pair<const char*, bool> cases[] = {
        {"brellow_0_0", true},    {"brellow_4_49", true},    {"star_2_7", true},       {"levelPassed3", true},
        {"rateUs", true},         {"levelPassed", false},    {"difficultyPassed", false}, {"tipRemain", false},
        {"history", false},       {"sound", false},          {"brellow_0", false},     {"brellow_x_1", false},
        {"levelPassed3x", false}, {"star__1", false},        {"rateUsed", false},
        {"endlessSolved7", true}, {"endlessSolved", false},  {"endlessPlay", false},   {"dailyStreak", false},
    };
    for (auto& [key, progress] : cases) EXPECT_EQ(keys::isProgress(key), progress) << key;
}

// --- endless and the daily puzzle ------------------------------------------------------

namespace {

std::string inPlay(int32_t side, int32_t index, uint64_t base) {
    return std::to_string(side) + " " + std::to_string(index) + " " +
           std::to_string(brellows::levels::endlessSeed(base, side, uint64_t(index)));
}

// Wins the board in play and takes the level-complete panel's Next.
void winAndNext(Course& run) {
    const double t = run.now;
    run.play({{t + 0.1, Do::Win}, {t + 2.7, Do::WinContinue}}, t + 3.3);
    ASSERT_EQ(run.s.panel(Panel::Win), Session::PanelState::Closed);
}

}  // namespace

TEST(Session, EndlessPlaysEachSidesLevelsInTurnFromTheBaseSeed) {
    Course run;
    run.r.sized.base = 987654321;
    const uint64_t base = run.r.sized.base;
    run.play({{0.0, Do::Play}, {0.3, Do::Level, 1}, {0.4, Do::Endless, 4}, {0.5, Do::Endless, 16},
              {0.6, Do::Endless, 7}}, 1.0);  // the grid is not in view; sides 4 and 16 do not exist
    EXPECT_EQ(run.s.screen(), Screen::Game);
    EXPECT_EQ(run.count(Effect::BuildBoard), 1);
    EXPECT_EQ(run.r.sized.mode, Mode::Endless);
    EXPECT_EQ(run.r.sized.seed, brellows::levels::endlessSeed(base, 7, 0));
    EXPECT_EQ(run.key("endlessSide"), 7);
    EXPECT_EQ(run.texts["endlessPlay"], inPlay(7, 0, base));

    run.play({{1.1, Do::Win}}, 1.2);
    // Kept at once: the count and the next level in play; no difficulty's progress.
    EXPECT_EQ(run.key("endlessSolved7"), 1);
    EXPECT_EQ(run.texts["endlessPlay"], inPlay(7, 1, base));
    EXPECT_EQ(run.key("levelPassed"), -1);
    EXPECT_EQ(run.key("brellow_0_0"), -1);
    EXPECT_EQ(run.r.sized.index, 0);  // the board won is still the one shown
    run.play({{3.7, Do::WinContinue}}, 4.3);
    EXPECT_EQ(run.count(Effect::OpenPanel, Panel::Rate), 0);
    EXPECT_EQ(run.count(Effect::BuildBoard), 2);
    EXPECT_EQ(run.r.sized.index, 1);
    EXPECT_EQ(run.r.sized.seed, brellows::levels::endlessSeed(base, 7, 1));
    winAndNext(run);
    EXPECT_EQ(run.key("endlessSolved7"), 2);
    EXPECT_EQ(run.r.sized.seed, brellows::levels::endlessSeed(base, 7, 2));

    // Back to the difficulties: another side starts at its own first level,
    // and the first side resumes where it was.
    run.play({{run.now + 0.1, Do::Back}, {run.now + 0.5, Do::Endless, 10}}, run.now + 1.0);
    EXPECT_EQ(run.r.sized.side, 10);
    EXPECT_EQ(run.r.sized.seed, brellows::levels::endlessSeed(base, 10, 0));
    EXPECT_EQ(run.texts["endlessPlay"], inPlay(10, 0, base));
    run.play({{run.now + 0.1, Do::Back}, {run.now + 0.5, Do::Endless, 7}}, run.now + 1.0);
    EXPECT_EQ(run.r.sized.index, 2);
    EXPECT_EQ(run.texts["endlessPlay"], inPlay(7, 2, base));

    // A hint on an endless level is spent like any other.
    run.play({{run.now + 0.1, Do::Hint}, {run.now + 0.5, Do::Yes}}, run.now + 1.0);
    EXPECT_EQ(run.key("tipRemain"), 2);
    EXPECT_EQ(run.count(Effect::DrawHints), 1);
}

TEST(Session, EndlessAfterAReloadResumesTheStoredLevelAndTheLevelsStayTheirOwn) {
    Course first;
    first.r.sized.base = 42;
    first.play({{0.0, Do::Play}, {0.4, Do::Endless, 13}}, 0.8);
    winAndNext(first);

    // A new run reads the stored count back (state/GameData does): the same level.
    Course again;
    again.r.sized.base = 42;
    again.r.sized.solved[13] = first.key("endlessSolved13");
    again.play({{0.0, Do::Play}, {0.4, Do::Endless, 13}}, 0.8);
    EXPECT_EQ(again.texts["endlessPlay"], first.texts["endlessPlay"]);
    EXPECT_EQ(again.r.sized.seed, first.r.sized.seed);

    // Continue leads to the difficulties' levels again, with their keys.
    again.play({{1.0, Do::Back}, {1.4, Do::LevelBack}, {1.8, Do::Continue}}, 2.2);
    EXPECT_EQ(again.r.sized.mode, Mode::Levels);
    again.play({{2.3, Do::Win}}, 2.4);
    EXPECT_EQ(again.key("brellow_0_0"), 1);
    EXPECT_EQ(again.key("endlessSolved13"), -1);
}

// The day's three, the mask of the day and the streak, won on `today`.
TEST(Session, ADailyWinMarksItsDayAndCarriesTheStreakUnlessADayWasMissed) {
    struct Case {
        const char* name;
        int32_t today, slot;
        int32_t streak, streakDate, dailyDate, dailySolved;  // before
        int32_t wantStreak, wantMask;
    };
    for (Case c : {Case{"the first ever", 20261225, 0, 0, 0, 0, 0, 1, 1},
                   Case{"won yesterday", 20261225, 1, 3, 20261224, 20261224, 7, 4, 2},
                   Case{"a second one today", 20261225, 2, 4, 20261225, 20261225, 1, 4, 5},
                   Case{"a day missed", 20261225, 0, 5, 20261223, 20261223, 1, 1, 1},
                   Case{"a month missed", 20261225, 0, 5, 20261125, 20261125, 1, 1, 1},
                   Case{"over the new year", 20270101, 0, 9, 20261231, 20261231, 1, 10, 1},
                   Case{"over a leap day", 20280301, 0, 2, 20280229, 20280229, 1, 3, 1}}) {
        SCOPED_TRACE(c.name);
        Course run;
        Sized& z = run.r.sized;
        z.today = c.today;
        z.streak = c.streak;
        z.streakDate = c.streakDate;
        z.dailyDate = c.dailyDate;
        z.dailySolved = c.dailySolved;
        EXPECT_EQ(streakOn(z, c.today), c.streak > 0 && c.name != std::string("a day missed") &&
                                                c.name != std::string("a month missed")
                                            ? c.streak
                                            : 0);
        run.play({{0.0, Do::Daily, c.slot}}, 0.4);
        ASSERT_EQ(run.s.screen(), Screen::Game);
        EXPECT_EQ(z.side, kDailySides[size_t(c.slot)]);
        EXPECT_EQ(z.seed, dailySeedOf(c.today, z.side));
        run.play({{0.5, Do::Win}}, 0.6);
        EXPECT_EQ(z.streak, c.wantStreak);
        EXPECT_EQ(run.key("dailyStreak"), c.streakDate == c.today ? -1 : c.wantStreak);
        EXPECT_EQ(run.key("dailySolved"), c.wantMask);
        EXPECT_EQ(z.dailyDate, c.today);
        for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(dailyWon(z, k, c.today), (c.wantMask >> k & 1) == 1) << k;
        EXPECT_EQ(streakOn(z, c.today), c.wantStreak);
    }
}

TEST(Session, ADailyStartedBeforeMidnightCountsForItsOwnDayAndLeadsBackToTheMainMenu) {
    Course run;
    Sized& z = run.r.sized;
    z.today = 20261231;
    run.play({{0.0, Do::Daily, 1}}, 0.4);
    z.today = 20270101;  // the date turns while it is played
    run.play({{0.5, Do::Win}}, 0.6);
    EXPECT_EQ(run.key("dailyDate"), 20261231);
    EXPECT_EQ(run.key("dailyStreakDate"), 20261231);
    EXPECT_TRUE(dailyWon(z, 1, 20261231));
    EXPECT_FALSE(dailyWon(z, 1, 20270101));  // the new day's card starts unsolved
    EXPECT_EQ(streakOn(z, 20270101), 1);     // and the streak waits for it
    EXPECT_EQ(streakOn(z, 20270102), 0);

    // Next leads back to the main menu, whose card is redrawn.
    run.play({{3.1, Do::WinContinue}}, 4.0);
    EXPECT_EQ(run.s.screen(), Screen::MainMenu);
    EXPECT_GE(run.count(Effect::RefreshDaily), 1);
    EXPECT_FALSE(run.r.isLock);

    // The new day's level is the new day's seed; its win carries the streak on.
    run.play({{4.1, Do::Daily, 0}, {4.6, Do::Win}}, 4.7);
    EXPECT_EQ(z.seed, dailySeedOf(20270101, 7));
    EXPECT_EQ(run.key("dailyStreak"), 2);
    EXPECT_EQ(run.key("dailySolved"), 1);
    EXPECT_EQ(run.key("dailyDate"), 20270101);
}

TEST(Session, DatesAreCountedInCalendarDays) {
    EXPECT_EQ(dayNumber(19700101), 0);
    EXPECT_EQ(dayNumber(20000301) - dayNumber(20000228), 2);  // 2000 is a leap year
    EXPECT_EQ(dayNumber(21000301) - dayNumber(21000228), 1);  // 2100 is not
    EXPECT_EQ(dayNumber(20270101) - dayNumber(20261231), 1);
    for (int32_t bad : {0, 20261301, 20260230, -20261225}) EXPECT_FALSE(validDate(bad)) << bad;
    Sized z;
    z.streak = 3;
    z.streakDate = 20261301;  // a damaged stored day shows no streak
    EXPECT_EQ(streakOn(z, 20261225), 0);
}
