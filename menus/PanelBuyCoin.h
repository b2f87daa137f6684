#pragma once
// The shop panel: a title, three priced offers and a free one, and a close
// button, all with localized texts. The free offer plays the rewarded video
// (its reward gives three hints); a priced one says it is not available. While it is open the session's input lock keeps the
// screen under it from reacting.
#include "engine/Engine.h"

#include <string_view>

class PanelBuyCoin : public engine::Behaviour<PanelBuyCoin> {
public:
    engine::Ref panelBuyAlert;  // set in the scene; hidden by hideWait
    engine::Ref panel;          // the child "panel", found on start

    static constexpr const char* kPanel = "panel";
    static constexpr const char* kBuyButton = "btnBuyCoin";
    static constexpr const char* kCloseButton = "btnClose";
    static constexpr int kPricedRows = 3;  // "row0".."row2"; "row3" is the free offer
    static constexpr float kAlertSeconds = 30;
    static constexpr float kNoticeSeconds = 2;  // "not available" under a priced offer

    // First opening only: the texts.
    void started() override;
    void remap(const engine::CloneMap& m) override;

    void initView();
    // Press handler of the shop's buttons.
    void OnClick2(engine::Object& g);
    // Closes the panel when `str` is "buyClose".
    void OnHideCompleted(std::string_view str);
    // Hides panelBuyAlert after 30 s; nothing starts it.
    engine::Routine hideWait();

private:
    void close();
    // A priced offer says for a while that it cannot be bought here.
    engine::Routine notAvailable(engine::Ref row);
};
