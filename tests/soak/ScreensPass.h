#pragma once
// The screens pass of brellows-soak: the whole game from its first scene,
// every named button pressed at random moments, strokes on the board between,
// screen invariants checked after every frame. ScreensPass.cpp says what is
// pressed and how each invariant is decided.
#include "ShippedLevels.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Kinds of violation, in the order the summary prints them.
enum ScreensKind { kScreensInView, kInputLock, kPanelAside, kProgress, kHintSpent, kHintsUsed, kEngineError, kScreensKinds };

struct ScreensStats {
    uint64_t sessions = 0, restarts = 0, stuck = 0, frames = 0, presses = 0, reached = 0, strokes = 0, solutions = 0;
    std::array<uint64_t, 5> started{}, wins{};  // levels started and boards won, by difficulty
    std::array<uint64_t, kScreensKinds> violations{};
    std::map<std::string, uint64_t> pressed;  // by button; "level" and "pageDot" for the numbered ones
    double seconds = 0;
    uint64_t totalViolations() const;
};

struct ScreensOptions {
    std::string assets;
    uint64_t seed = 0;
    uint64_t firstSession = 0;
    uint64_t sessions = 0;  // 0: as many as the time allows
    int show = 3;           // violations printed of each kind
};

// Runs sessions until `timeUp` says so (checked between presses) or the
// sessions asked for are done.
void runScreensPass(const ScreensOptions& options, const std::vector<ShippedLevel>& levels,
                    const std::function<bool()>& timeUp, ScreensStats& stats);

// The summary lines of the pass.
void printScreensStats(const ScreensStats& stats);
