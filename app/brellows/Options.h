#pragma once
// Command line of the `brellows` program.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Options {
    bool headless = false;
    bool editor = false;
    bool help = false;
    std::string script;       // scripted run: file, or "-" for standard input
    std::string prefs;        // preference file (headless default: in memory)
    std::string assets;       // asset folder (default: the built-in one)
    std::string screenshot;   // write a PNG of the framebuffer after `frames` frames
    std::string scene;        // first scene to load instead of the game's own
    int frames = 60;
    std::optional<uint32_t> seed;
    int width = 0, height = 0;  // window size (0 = default)
};

// Parses argv; returns an error message or empty.
std::string parseOptions(int argc, char** argv, Options& out);
const char* usageText();

// Runs the game without a window (tests, scripted runs).
int runHeadless(const Options& o);
// Runs the game in a window (desktop) or canvas (web).
int runWindow(const Options& o);
