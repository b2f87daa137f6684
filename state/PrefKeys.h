#pragma once
// Keys of the preference store and the value each yields when absent.
// Numbered keys are plain concatenations in decimal without leading zeros.
#include "engine/Services.h"
#include "session/Session.h"

#include <cstdint>
#include <string>
#include <string_view>

struct IntPref {
    std::string_view key;
    int32_t fallback;
    int32_t get(const engine::PreferenceStore& s) const { return s.getInt(key, fallback); }
    void set(engine::PreferenceStore& s, int32_t value) const { s.setInt(key, value); }
};

struct StringPref {
    std::string_view key;
    std::string_view fallback;
    std::string get(const engine::PreferenceStore& s) const { return s.getString(key, fallback); }
    void set(engine::PreferenceStore& s, std::string_view value) const { s.setString(key, value); }
};

struct PrefKeys {
    // The level to continue with (0-based level after the last one won).
    static constexpr IntPref levelPassed{session::keys::levelPassed, 0};
    // Difficulty of the last level won.
    static constexpr IntPref difficultyPassed{session::keys::difficultyPassed, 0};
    static constexpr IntPref tipRemain{session::keys::tipRemain, 3};
    static constexpr IntPref sound{"sound", 1};
    static constexpr IntPref sfx{"sfx", 1};
    // Vibration is on only when the value is exactly 1.
    static constexpr IntPref isVibrationEnabled{"isVibrationEnabled", 1};
    static constexpr StringPref PlayerLanguage{"PlayerLanguage", "english"};
    // 1: the colour-blind aid marks every dot and path with its colour's
    // shape and number.
    static constexpr IntPref colorBlindAid{"colorBlindAid", 0};
    // The strokes of the level in play: "<difficulty> <level> <hints used>
    // <history>" (board/PathHistory.h); "" for none.
    static constexpr StringPref history{"history", ""};
    // 1 once the rate prompt has been answered.
    static constexpr IntPref rateUs{session::keys::rateUs, 0};

    // Endless: the player's base seed, decimal (made on the first run); the
    // side last played; the level in play, "<side> <index> <seed>".
    static constexpr StringPref endlessBase{session::keys::endlessBase, ""};
    static constexpr IntPref endlessSide{session::keys::endlessSide, 7};
    static constexpr StringPref endlessPlay{session::keys::endlessPlay, ""};
    // "endlessSolved<side>": endless levels of that side won.
    static std::string endlessSolved(int32_t side) { return session::keys::endlessSolved(side); }
    // Daily: the day (yyyymmdd) of the won mask, the mask (bit k: side 7, 10,
    // 13), the streak of days with a win and its last day.
    static constexpr IntPref dailyDate{session::keys::dailyDate, 0};
    static constexpr IntPref dailySolved{session::keys::dailySolved, 0};
    static constexpr IntPref dailyStreak{session::keys::dailyStreak, 0};
    static constexpr IntPref dailyStreakDate{session::keys::dailyStreakDate, 0};
    // "levelsReady<side>": sized levels made ahead, "<seed> <line>" per line
    // (state/LevelQueue.h).

    // "brellow_<d>_<n>": 1 when level n of difficulty d has been completed.
    static std::string brellow(int32_t d, int32_t n) { return session::keys::brellow(d, n); }
    static constexpr int32_t brellowFallback = 0;
    static int32_t levelState(const engine::PreferenceStore& s, int32_t d, int32_t n) {
        return s.getInt(brellow(d, n), brellowFallback);
    }

    // "star_<d>_<n>": 1 when level n of difficulty d was won perfectly (as
    // many moves as pairs, no hint, every cell filled); absent otherwise.
    static std::string star(int32_t d, int32_t n) { return session::keys::star(d, n); }

    // "levelPassed<d>": one more than the highest level won in difficulty d.
    static std::string levelPassedOf(int32_t d) { return session::keys::levelPassedOf(d); }
    static constexpr int32_t levelPassedOfFallback = 0;
    static int32_t levelPass(const engine::PreferenceStore& s, int32_t d) {
        return s.getInt(levelPassedOf(d), levelPassedOfFallback);
    }
};
