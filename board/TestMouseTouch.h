#pragma once
// A test harness for a board scene: pressing it builds the first level of
// the first difficulty; the win turns it red (unless the editor's test view
// is running).
#include "engine/Engine.h"

#include <string_view>

class TestMouseTouch : public engine::Behaviour<TestMouseTouch> {
public:
    engine::Ref brellowgame;  // the object carrying the Brellow to start

    void pressed() override;
    void brellowWin();
    // "brellowWin", the message of a win without a game screen.
    bool receive(std::string_view method) override;
    void remap(const engine::CloneMap& m) override { m.fix(brellowgame); }
};
