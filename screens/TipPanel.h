#pragma once
// The hint panel: slides in over a blocking overlay and offers yes, no and
// the store; its presses go to the session, which opens and closes it and
// decides what a hint costs. It draws hints: the board is reset and the
// stored solutions of colours 1 to the hints used so far are drawn and
// locked. Its label shows the hints left, refreshed every 21 frames.
#include "board/PathRules.h"
#include "engine/Engine.h"

#include <cstdint>
#include <string_view>

class TipPanel : public engine::Behaviour<TipPanel> {
public:
    engine::Ref bg;       // the sliding body: children "lb_notip", "btnYes", "btnNo"
    engine::Ref overlay;  // the blocker behind the panel while it is open
    engine::ComponentRef<engine::Text> lb_notip;  // found at shown
    engine::ComponentRef<engine::Button> btnYes, btnNo;  // found on each opening
    int32_t n = 0;
    float startX = 0;  // world x of bg before the panel opened
    bool canTick = true;
    bool isShowed = false;
    bool canShow = true;
    bool isOpenStore = false;

    static constexpr float kSlideTime = 0.25f;
    static constexpr float kFillTime = 0.2f;
    static constexpr float kHintFill = 1.5f;  // hint fills are larger than the 1.4 of strokes
    static constexpr int32_t kRefreshFrames = 20;

    void shown() override;
    void frame() override;
    void remap(const engine::CloneMap& m) override;

    // Button handlers.
    void showTipPanel();
    void yesHandler();
    void noHandler();
    void buyNow();
    // The session's: the slides ended.
    void OnShowCompleted();
    void OnHideCompleted();

    void localizeUI();
    void checkUI();
    // Opens the panel when it is closed, closes it when it is open.
    void showOrHideTipPanel();
    // One hint spent now, as yes does.
    void showTip();
    // The board anew with colours 1..upTo drawn and locked; the hint button
    // off when asked.
    void drawHints(int32_t upTo, bool buttonOff);
    void unfillBackground();
    void fillBackground(int32_t id, int32_t colorId);

private:
    void refreshLabel();
    void play(const PathEffects& effects);
};
