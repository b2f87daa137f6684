#pragma once
// "DrawableTest": a scene with every kind of drawable, shown until the game
// has scenes of its own, and used by the screenshot and browser tests.
#include "engine/Engine.h"

#include <string>
#include <vector>

namespace engine::gl {

inline constexpr const char* kTestSceneName = "DrawableTest";

// `title` is the big text at the top.
void registerTestScene(Engine& e, std::string title);

// Points of the scene whose colour is known, in world units (the scene's
// camera is centred on 0,0 and shows one unit per logical pixel).
struct ColourProbe {
    std::string what;
    Vec2 world;
    Color expected;  // as drawn over the scene's background, alpha 1
};
std::vector<ColourProbe> testSceneProbes();

// What pointer input reached the scene's cells ("BG_x_y"), for tests.
struct TapRecord {
    int presses = 0, releases = 0, clicks = 0;
    std::string lastPressed;
};
TapRecord& tapRecord();

// Marks a press on its cell: counts it and flashes the cell.
class TapProbe : public Behaviour<TapProbe> {
public:
    void pressed() override;
    void released() override;

private:
    Color base_;
    bool hasBase_ = false;
};

}  // namespace engine::gl
