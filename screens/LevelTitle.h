#pragma once
// The title of a level as the game screen and the level-complete panel show
// it: the localized name of its difficulty, one space, and its number.
#include <cstdint>
#include <string>

// The localized name of difficulty d and one space; throws engine::BadData
// for a difficulty outside 0..4.
std::string difficultyLabel(int32_t d);
// difficultyLabel(d) and n + 1, the level as the player counts it.
std::string levelTitle(int32_t d, int32_t n);
