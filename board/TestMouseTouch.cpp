/*
 * Runs one board by hand: a press sets the shared level choice and starts the board, and the win
 * returns as a message that receive passes to brellowWin.
 */
#include "board/TestMouseTouch.h"

#include "board/Brellow.h"
#include "state/GameData.h"

namespace {
constexpr engine::Color kRed{1, 0, 0, 1};
}

void TestMouseTouch::pressed() {
    engine::Object* game = brellowgame.get();
    if (!game) return;
    GameData::difficulty = 0;
    GameData::getInstance().cLevel = 0;
    game->setActive(true);
    game->require<Brellow>().init();
    // Takes off the red a previous win left, so each run starts unmarked.
    object().require<engine::SpriteRenderer>().color = engine::Color::white();
}

void TestMouseTouch::brellowWin() {
    engine().log("win the game");
    if (GameData::getInstance().isTesting) return;
    object().require<engine::SpriteRenderer>().color = kRed;
}

bool TestMouseTouch::receive(std::string_view method) {
    if (method != "brellowWin") return false;
    brellowWin();
    return true;
}
