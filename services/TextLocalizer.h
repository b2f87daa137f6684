#pragma once
// Keeps the text label on its object showing the text of `key` in the
// current language, also after every language change.
#include "engine/Engine.h"
#include "services/Localization.h"

#include <string>

class TextLocalizer : public engine::Behaviour<TextLocalizer> {
public:
    TextLocalizer() = default;
    // A copy holds no subscription of its own until it is created.
    TextLocalizer(const TextLocalizer& o) : Behaviour(o), key(o.key) {}

    std::string key;               // set in the scene
    engine::Text* text = nullptr;  // the label on the same object, found at creation

    void created() override;
    void shown() override;
    void destroyed() override;
    void OnLocalize();

private:
    Localization::Subscription subscription_ = 0;
};
