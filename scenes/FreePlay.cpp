/*
 * Runs play as a loop of messages: started() picks a level from the stored progress and builds it,
 * "brellowWin" saves the win and schedules "nextLevel", which advances and builds again.
 * GameData's difficulty and cLevel hold the current level and are set before each build().
 */
#include "scenes/FreePlay.h"

#include "board/Brellow.h"
#include "services/GameManager.h"
#include "state/GameData.h"
#include "state/PrefKeys.h"

#include <algorithm>

void FreePlay::started() {
    GameManager& gm = GameManager::getInstance();
    auto& prefs = engine().prefs();
    int32_t d = std::clamp(PrefKeys::difficultyPassed.get(prefs), 0, GameData::kDifficultyCount - 1);
    int32_t n = PrefKeys::levelPassed.get(prefs);
    if (n < 0 || n >= GameData::totalLevel[size_t(d)]) {
        n = 0;
        // levelPassed is the last won index plus one, so it is also the next index to play. With
        // 50 levels, a stored 50 opens level 0 of the next difficulty, while a negative value
        // restarts the same one.
        if (PrefKeys::levelPassed.get(prefs) > 0) d = (d + 1) % GameData::kDifficultyCount;
    }
    GameData::difficulty = d;
    GameData::getInstance().cLevel = n;
    gm.playMusic("bgmusic");
    build();
}

void FreePlay::build() {
    engine().require("GameElementsContainer").require<Brellow>().init();
}

bool FreePlay::receive(std::string_view method) {
    if (method == "brellowWin") {
        // The progress a win records, under the keys the menus read.
        GameData& g = GameData::getInstance();
        auto& prefs = engine().prefs();
        int32_t d = GameData::difficulty;
        PrefKeys::levelPassed.set(prefs, g.cLevel + 1);
        PrefKeys::difficultyPassed.set(prefs, d);
        prefs.setInt(PrefKeys::brellow(d, g.cLevel), 1);
        // Only ever raised: winning level 3 again with 10 stored leaves 10.
        if (g.cLevel >= PrefKeys::levelPass(prefs, d)) prefs.setInt(PrefKeys::levelPassedOf(d), g.cLevel + 1);
        invoke("nextLevel", nextDelay);
        return true;
    }
    if (method == "nextLevel") {
        GameData& g = GameData::getInstance();
        if (++g.cLevel >= GameData::totalLevel[size_t(GameData::difficulty)]) {
            g.cLevel = 0;
            GameData::difficulty = (GameData::difficulty + 1) % GameData::kDifficultyCount;
        }
        build();
        return true;
    }
    return false;
}
