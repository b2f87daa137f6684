/*
 * Fills the shop panel's texts on start and answers the presses of its buttons by object name. The
 * free row goes to the session through Flow, while a priced row starts a routine that puts a
 * notice in its detail text. Closing hides the panel here and then tells the session.
 */
#include "menus/PanelBuyCoin.h"

#include "services/GameManager.h"
#include "services/Localization.h"
#include "state/Flow.h"

#include <string>

using engine::Object;

namespace {

// Searches the children too and throws with the object's name, so a wrongly built scene shows
// which label is lacking.
engine::Text& labelOf(Object& o) {
    auto* t = o.findInChildren<engine::Text>(true);
    if (!t) throw engine::Missing("'" + o.name() + "' has no text label");
    return *t;
}

Object& childOf(Object& o, const char* name) {
    Object* c = o.child(name);
    if (!c) throw engine::Missing("'" + o.name() + "' has no child '" + name + "'");
    return *c;
}

void click() { GameManager::getInstance().playSfx("click"); }

}  // namespace

void PanelBuyCoin::remap(const engine::CloneMap& m) {
    m.fix(panelBuyAlert);
    m.fix(panel);
}

void PanelBuyCoin::started() {
    panel = object().child(kPanel);
    initView();
}

void PanelBuyCoin::initView() {
    Object& p = *panel;
    labelOf(childOf(p, "title")).text = Localization::Get("titleShop");
    labelOf(childOf(p, kCloseButton)).text = Localization::Get("btnClose");
    for (int i = 0; i < kPricedRows; ++i) {
        // The row number builds both the object name and the text keys: 1 gives "row1",
        // "price1Tip" and "price1".
        const std::string n = std::to_string(i);
        Object& row = engine().require("row" + n);
        labelOf(childOf(row, "lbDetail")).text = Localization::Get("price" + n + "Tip");
        labelOf(childOf(row, "lbPrice")).text = Localization::Get("price" + n);
    }
    Object& free = engine().require("row3");
    labelOf(childOf(free, "lbPrice")).text = Localization::Get("free");
    labelOf(childOf(free, "lbDetail")).text = Localization::Get("freeCoin");
}

void PanelBuyCoin::OnClick2(Object& g) {
    click();
    if (g.name() == kBuyButton) {
        click();
        Object* row = g.parent();
        if (row && row->name() == "row3") {
            // Nothing is granted here; the session decides and puts what should follow into `out`.
            Flow::get().run([](session::Session& s, session::Progress& p, double, session::Effects& out) { s.freeHints(p, out); });
        } else if (row) {
            startRoutine(notAvailable(*row));
        }
    } else if (g.name() == kCloseButton) {
        click();
        close();
    }
}

void PanelBuyCoin::OnHideCompleted(std::string_view str) {
    if (str == "buyClose") close();
}

void PanelBuyCoin::close() {
    // closeShop is given no use of its effects here, so the panel has to hide itself.
    object().setActive(false);
    Flow::get().run([](session::Session& s, session::Progress& p, double, session::Effects&) { s.closeShop(p); });
}

engine::Routine PanelBuyCoin::notAvailable(engine::Ref row) {
    Object* detail = row ? row->child("lbDetail") : nullptr;
    if (!detail) co_return;
    engine::Text& text = labelOf(*detail);
    const std::string was = text.text;
    text.text = Localization::Get("notAvailable");
    co_await engine::wait(kNoticeSeconds);
    // The row is looked up again because it may have been destroyed during the wait.
    if (Object* d = row ? row->child("lbDetail") : nullptr) labelOf(*d).text = was;
}

engine::Routine PanelBuyCoin::hideWait() {
    co_await engine::wait(kAlertSeconds);
    panelBuyAlert->setActive(false);
}
