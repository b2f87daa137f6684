#include "screens/WinPanel.h"

#include "board/BoardParts.h"
#include "board/Brellow.h"
#include "screens/MainScript.h"
#include "services/GameManager.h"
#include "services/Localization.h"
#include "state/GameData.h"

#include <string>

using engine::Object;

namespace {

engine::Text& labelIn(const Object& o) {
    auto* t = o.findInChildren<engine::Text>(true);
    if (!t) throw engine::Missing("'" + o.name() + "' has no text label");
    return *t;
}

int32_t lastLevel() {
    int32_t d = GameData::difficulty;
    if (d < 0 || d >= GameData::kDifficultyCount) throw engine::BadData("difficulty " + std::to_string(d));
    return GameData::totalLevel[size_t(d)] - 1;
}

void click() { GameManager::getInstance().playSfx("click"); }

}  // namespace

void WinPanel::remap(const engine::CloneMap& m) {
    for (engine::Ref* r : {&completeTitle, &btnBack, &btnConti, &levelName}) m.fix(*r);
}

bool WinPanel::receive(std::string_view method) {
    if (method == "showHidePanel") showHidePanel();
    else if (method == "OnContinueEventHandler") OnContinueEventHandler();
    else if (method == "OnRetryEventHandler") OnRetryEventHandler();
    else if (method == "OnBackEventHandler") OnBackEventHandler();
    else if (method == "OnShowCompleted") OnShowCompleted();
    else if (method == "OnHideCompleted") OnHideCompleted();
    else return false;
    return true;
}

void WinPanel::shown() {
    labelIn(*completeTitle).text = Localization::Get("levelComplete");
    const GameData& g = GameData::getInstance();
    const int32_t last = lastLevel();
    Object& back = *btnBack;
    Object& conti = *btnConti;
    back.setActive(g.cLevel >= last);
    conti.setActive(g.cLevel < last);
    labelIn(conti).text = Localization::Get("btnNext");
    labelIn(back).text = Localization::Get("btnBack");
    if (Object* name = levelName.get()) {
        if (MainScript* main = g.main) labelIn(*name).text = main->getDifficultyLabel() + std::to_string(int64_t(g.cLevel) + 1);
    }
}

void WinPanel::showHidePanel() {
    if (!canShow) return;
    Object& body = requireNamedChild(object(), kBody);
    engine::ComponentRef<WinPanel> self = this;
    if (!isShowed) {
        body.localScale = {0, 0, 0};
        engine().tweens().scale(body, {1, 1, 1}, kOpenTime).setEase(engine::Ease::OutBack).onComplete([self] {
            if (WinPanel* p = self.get()) p->OnShowCompleted();
        });
    } else {
        engine().tweens().scale(body, {0, 0, 0}, kCloseTime).onComplete([self] {
            if (WinPanel* p = self.get()) p->OnHideCompleted();
        });
    }
    canShow = false;
}

void WinPanel::OnShowCompleted() {
    isShowed = true;
    canShow = true;
}

void WinPanel::OnContinueEventHandler() {
    if (!isShowed) return;
    click();
    showHidePanel();
    GameData& g = GameData::getInstance();
    g.tipUsed = 0;
    if (g.cLevel < lastLevel()) ++g.cLevel;
    else g.cLevel = 0;
}

void WinPanel::OnRetryEventHandler() {
    click();
    showHidePanel();
    GameData::getInstance().tipUsed = 0;
}

void WinPanel::OnBackEventHandler() {
    if (!isShowed || !canShow) return;
    click();
    GameData& g = GameData::getInstance();
    g.tipUsed = 0;
    toLevelMenu_ = true;
    showHidePanel();
}

void WinPanel::OnHideCompleted() {
    isShowed = false;
    object().setActive(false);
    canShow = true;
    GameData& g = GameData::getInstance();
    if (toLevelMenu_) {
        toLevelMenu_ = false;
        if (!g.main) throw engine::Missing("no game screen to leave");
        g.main->loadLevelScene();
        return;
    }
    if (!g.isWin) return;
    engine().require(MainScript::kBoard).require<Brellow>().init();
    Object& game = engine().require(MainScript::kAllGame);
    Object* screen = game.parent();
    if (!screen) throw engine::Missing("'all_game' has no parent");
    screen->require<MainScript>().refreshView();
    g.tipUsed = 0;
}
