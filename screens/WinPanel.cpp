/*
 * Fills the level-complete panel from GameData and animates its body. shown() picks captions and
 * buttons by game mode, while the three event handlers only pass the player's choice to the
 * session through Flow. showHidePanel() starts a scale tween and locks itself; OnShowCompleted()
 * or OnHideCompleted() must follow to record the new state and unlock it.
 */
#include "screens/WinPanel.h"

#include "board/BoardParts.h"
#include "screens/LevelTitle.h"
#include "services/Localization.h"
#include "session/Session.h"
#include "state/Flow.h"
#include "state/GameData.h"

#include <string>

using engine::Object;

namespace {

engine::Text& labelIn(const Object& o) {
    auto* t = o.findInChildren<engine::Text>(true);
    if (!t) throw engine::Missing("'" + o.name() + "' has no text label");
    return *t;
}

// Caption keys of the difficulties, easy first.
constexpr const char* kNextNames[] = {"btneasy", "btnmedium", "btnadvanced", "btnhard", "btnexpert"};

// Levels count from 0, so the last index is one less than the total: 30 levels give 29. The range
// check comes first because the difficulty indexes totalLevel, and shown() relies on it again when
// it indexes kNextNames.
int32_t lastLevel() {
    int32_t d = GameData::difficulty;
    if (d < 0 || d >= GameData::kDifficultyCount) throw engine::BadData("difficulty " + std::to_string(d));
    return GameData::totalLevel[size_t(d)] - 1;
}

}  // namespace

// Each object reference of the class is listed here; a new one has to be added, or a cloned panel
// keeps it without passing it through the clone map.
void WinPanel::remap(const engine::CloneMap& m) {
    for (engine::Ref* r : {&completeTitle, &btnBack, &btnConti, &levelName, &filledLine, &star}) m.fix(*r);
}

void WinPanel::shown() {
    const GameData& g = GameData::getInstance();
    if (g.sized.mode != session::Mode::Levels) {
        // Endless goes on to the side's next level; a day's puzzle back to the menu.
        const bool endless = g.sized.mode == session::Mode::Endless;
        labelIn(*completeTitle).text = Localization::Get("levelComplete");
        // Opposite conditions, so exactly one of the two buttons is active.
        btnBack->setActive(!endless);
        btnConti->setActive(endless);
        labelIn(*btnConti).text = Localization::Get("btnNext");
        labelIn(*btnBack).text = Localization::Get("btnBack");
        // The name, the line and the star may be unset and are then skipped; the title and the
        // buttons are dereferenced without a test and must be set.
        if (Object* name = levelName.get())
            labelIn(*name).text =
                endless ? withValues(Localization::Get("endlessCount"),
                                     {std::to_string(g.sized.side), std::to_string(g.sized.solved[size_t(g.sized.side)])})
                        : withValues(Localization::Get("dailyCount"), {std::to_string(g.sized.side)});
        if (Object* line = filledLine.get())
            labelIn(*line).text = Localization::Get(g.filledPercent() == 100 ? "boardFilled" : "boardNotFilled");
        if (Object* s = star.get()) s->setActive(g.winPerfect);
        return;
    }
    const int32_t last = lastLevel();
    const int32_t d = GameData::difficulty;
    // After the last level of a difficulty, Next leads on to the next one;
    // after the last of all, the panel offers Back.
    const bool end = g.cLevel >= last;
    // With d = 1 on its last level, and a further difficulty to go to, d + 1 = 2 picks
    // "btnadvanced" for the button below. Since d is at least 0, the first name is never used.
    const bool nextDifficulty = end && d + 1 < GameData::kDifficultyCount;
    // Reaching the very last level is not enough for "allComplete": session::allWon must also
    // accept the stored states, otherwise the ordinary title stays.
    labelIn(*completeTitle).text = Localization::Get(end && !nextDifficulty && session::allWon(g.levelStates) ? "allComplete" : "levelComplete");
    Object& back = *btnBack;
    Object& conti = *btnConti;
    back.setActive(end && !nextDifficulty);
    conti.setActive(!end || nextDifficulty);
    labelIn(conti).text = nextDifficulty ? Localization::Get("btnNextDifficulty") + " " +
                                               Localization::Get(kNextNames[size_t(d + 1)])
                                         : Localization::Get("btnNext");
    labelIn(back).text = Localization::Get("btnBack");
    if (Object* name = levelName.get())
        labelIn(*name).text = levelTitle(GameData::difficulty, g.cLevel);
    if (Object* line = filledLine.get())
        labelIn(*line).text = Localization::Get(g.filledPercent() == 100 ? "boardFilled" : "boardNotFilled");
    if (Object* s = star.get()) s->setActive(g.winPerfect);
}

void WinPanel::showHidePanel() {
    if (!canShow) return;
    Object& body = requireNamedChild(object(), kBody);
    if (!isShowed) {
        // The tween runs from the current scale, so the body is shrunk to nothing first to grow
        // from zero on each opening.
        body.localScale = {0, 0, 0};
        engine().tweens().scale(body, {1, 1, 1}, kOpenTime).setEase(engine::Ease::OutBack);
    } else {
        engine().tweens().scale(body, {0, 0, 0}, kCloseTime);
    }
    // Further calls return at the top until a completion handler sets this again, so an opening
    // and a closing tween never overlap. isShowed keeps its old value until then.
    canShow = false;
}

void WinPanel::OnShowCompleted() {
    isShowed = true;
    canShow = true;
}

void WinPanel::OnContinueEventHandler() {
    Flow::get().press(&session::Session::winContinue);
}

void WinPanel::OnRetryEventHandler() {
    Flow::get().press(&session::Session::winRetry);
}

void WinPanel::OnBackEventHandler() {
    Flow::get().press(&session::Session::winBack);
}

void WinPanel::OnHideCompleted() {
    isShowed = false;
    // Deactivated only now, after the closing tween, since an earlier switch-off would hide the
    // animation.
    object().setActive(false);
    canShow = true;
}
