#pragma once
// Command line of the `brellows` program.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Options {
    bool headless = false;
    bool editor = false;
    std::string script;       // scripted run: file, or "-" for standard input
    std::string prefs;        // preference file (headless default: in memory)
    std::string assets;       // asset folder (default: the built-in one)
    std::string screenshot;   // write a PNG of the framebuffer after `frames` frames
    std::string scene;        // first scene to load instead of the game's own
    std::optional<std::string> level;  // a level by link: code, address, level line or a file of one
    std::string linkBase;     // the page's address for level links (browser)
    std::string levelFault;   // why the page's level worker refused the code of the link (browser)
    int frames = 60;
    std::optional<uint32_t> seed;
    int width = 0, height = 0;  // window size (0 = default)
};

// Reads argv into `out`. Returns -1 to go on, else the exit code: 0 after
// --help, 2 for a command line that does not parse (the message is printed).
int parseOptions(int argc, char** argv, Options& out);

// The text of --level: a file's contents when it names a readable file
// (desktop), else the text itself. Nothing, with the reason, for a file
// that cannot be read or is too large.
std::optional<std::string> levelOptionText(const std::string& value, std::string* fault);

// Runs the game without a window (tests, scripted runs).
int runHeadless(const Options& o);
// Runs the game in a window (desktop) or canvas (web).
int runWindow(const Options& o);
