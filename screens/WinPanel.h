#pragma once
// The level-complete panel: its title, continue (while a next level exists)
// or back (after the last level of a difficulty), the open and close
// animations of its child "bg", and the next board once it has closed.
#include "engine/Engine.h"

#include <string_view>

class WinPanel : public engine::Behaviour<WinPanel> {
public:
    engine::Ref completeTitle;  // the title, with a text label
    engine::Ref btnBack;        // shown after the last level of a difficulty
    engine::Ref btnConti;       // shown while a next level exists
    engine::Ref levelName;      // optional: the level's name under the title
    bool isShowed = false;      // fully open
    bool canShow = true;        // no animation runs

    static constexpr const char* kBody = "bg";
    static constexpr float kOpenTime = 0.5f;
    static constexpr float kCloseTime = 0.4f;

    void shown() override;
    bool receive(std::string_view method) override;
    void remap(const engine::CloneMap& m) override;

    // Opens the panel when it is closed, closes it when it is open.
    void showHidePanel();
    void OnContinueEventHandler();
    void OnRetryEventHandler();
    // Back: to the level menu once the panel has closed.
    void OnBackEventHandler();
    void OnShowCompleted();
    void OnHideCompleted();

private:
    bool toLevelMenu_ = false;
};
