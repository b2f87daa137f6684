#pragma once
// The title of a level as the game screen and the level-complete panel show
// it: the localized name of its difficulty, one space, and its number.
#include "session/Session.h"

#include <cstdint>
#include <initializer_list>
#include <string>

// The localized name of difficulty d and one space; throws engine::BadData
// for a difficulty outside 0..4.
std::string difficultyLabel(int32_t d);
// difficultyLabel(d) and n + 1, the level as the player counts it.
std::string levelTitle(int32_t d, int32_t n);

// "7×7", the side of a sized level.
std::string sideText(int32_t side);
// The title of a sized level: "Endless 7×7 · 5" (its number among the
// side's), "Daily puzzle 7×7".
std::string sizedTitle(const session::Sized& s);
// `text` with "{0}", "{1}", ... replaced by `values` in turn.
std::string withValues(std::string text, std::initializer_list<std::string> values);
