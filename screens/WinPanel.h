#pragma once
// The level-complete panel: its title and the level, continue (while a next
// level exists) or back (after the last level of a difficulty), and the open
// and close animations of its child "bg". It shows; the choice it reports
// goes to the session, which closes it and builds the next board.
#include "engine/Engine.h"

#include <string_view>

class WinPanel : public engine::Behaviour<WinPanel> {
public:
    engine::Ref completeTitle;  // the title, with a text label
    engine::Ref btnBack;        // shown after the last level of a difficulty
    engine::Ref btnConti;       // shown while a next level exists
    engine::Ref levelName;      // optional: the level's name under the title
    engine::Ref filledLine;     // optional: whether every cell was filled
    engine::Ref star;           // optional: shown for a perfect win
    bool isShowed = false;      // fully open
    bool canShow = true;        // no animation runs

    static constexpr const char* kBody = "bg";
    static constexpr float kOpenTime = 0.5f;
    static constexpr float kCloseTime = 0.4f;

    void shown() override;
    void remap(const engine::CloneMap& m) override;

    // Opens the panel when it is closed, closes it when it is open.
    void showHidePanel();
    void OnContinueEventHandler();
    void OnRetryEventHandler();
    // Back: to the level menu once the panel has closed.
    void OnBackEventHandler();
    // The session's: the open and close animations ended.
    void OnShowCompleted();
    void OnHideCompleted();
};
