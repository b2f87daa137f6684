/*
 * Subscribes a label to language changes at creation and rewrites its text on each change and
 * whenever it is shown; destruction ends the subscription.
 */
#include "services/TextLocalizer.h"

void TextLocalizer::created() {
    text = object().get<engine::Text>();
    if (!text || key.empty()) {
        // Nothing to localize: the label keeps its text from the scene.
        text = nullptr;
        engine().destroy(*this);
        return;
    }
    Localization* l = Localization::Instance();
    if (!l) throw engine::Missing("no Localization for the label '" + object().name() + "'");
    subscription_ = l->subscribeOnLocalize([this] { OnLocalize(); });
}

void TextLocalizer::shown() { OnLocalize(); }

void TextLocalizer::OnLocalize() {
    if (!text) return;
    text->text = Localization::Get(key);
}

void TextLocalizer::destroyed() {
    // IsInstance is asked first because Instance would search the scenes and log a warning when
    // none is left.
    if (subscription_ && Localization::IsInstance()) Localization::Instance()->unsubscribeOnLocalize(subscription_);
    subscription_ = 0;
}
