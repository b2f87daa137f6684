// brellows: the game. Window by default; --headless for scripted runs.
#include "app/brellows/Options.h"

#include <cstdio>

#ifndef __EMSCRIPTEN__
#include <CLI/CLI.hpp>
#else
#include <charconv>
#include <string_view>
#endif

#ifndef __EMSCRIPTEN__
namespace {

// "WIDTHxHEIGHT", each side 64..8192 pixels.
bool parseSize(const std::string& s, int& w, int& h) {
    // The fourth conversion is there to catch trailing text: "800x600" converts three items and
    // passes, "800x600p" converts four and "800x" two, so both fail. The sides may have been
    // written even when the result is false.
    char x = 0, rest = 0;
    return std::sscanf(s.c_str(), "%d%c%d%c", &w, &x, &h, &rest) == 3 && x == 'x' && w >= 64 && h >= 64 &&
           w <= 8192 && h <= 8192;
}

}  // namespace

// The options are bound by reference to the fields and to the locals below, and parse() fills them
// in. Seed and size need a second step after parsing.
int parseOptions(int argc, char** argv, Options& o) {
    CLI::App app{"Brellows, the path-connecting puzzle. With no options it plays in a window."};
    app.name("brellows");
    // An option given twice keeps its last value.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_flag("--editor", o.editor, "Open the level editor");
    app.add_option("--level", o.level, "Play a level given by link: its code, its address, a level line or a file")
        ->type_name("TEXT|FILE");
    app.add_option("--link-base", o.linkBase, "Address of the page that opens levels by link")->type_name("URL");
    app.add_flag("--headless", o.headless, "Run without a window (with --script)");
    app.add_option("--script", o.script, "Run a command script, - for standard input (headless)")
        ->type_name("FILE|-");
    app.add_option("--prefs", o.prefs, "Preference file to use")->type_name("FILE");
    // Read as 64 bits so that the range check sees 4294967296 and refuses it, where a 32-bit
    // variable could not hold it.
    uint64_t seed = 0;
    auto* seedOpt = app.add_option("--seed", seed, "Seed of the random source")
                        ->type_name("N")
                        ->check(CLI::Range(uint64_t(0), uint64_t(0xffffffff)));
    auto* assets = app.add_option("--assets", o.assets, "Asset folder")->type_name("DIR");
#ifndef __EMSCRIPTEN__
    // The folder has to exist when the command line is read; otherwise parsing fails with exit
    // code 2.
    assets->check(CLI::ExistingDirectory);
#else
    (void)assets;
#endif
    app.add_option("--scene", o.scene, "First scene to load")->type_name("NAME");
    app.add_option("--screenshot", o.screenshot, "Render, write a PNG of the screen and exit")->type_name("FILE");
    app.add_option("--frames", o.frames, "Frames to render before the screenshot")
        ->type_name("N")
        ->capture_default_str()
        ->check(CLI::Range(1, 100000));
    std::string size;
    app.add_option("--size", size, "Window size in pixels")
        ->type_name("WxH")
        ->check(CLI::Validator(
            [](std::string& s) {
                // An empty string means the value is accepted. The sides found here are thrown
                // away, and the size is parsed again once the whole command line has passed.
                int w = 0, h = 0;
                return parseSize(s, w, h) ? std::string() : "needs WIDTHxHEIGHT, each 64..8192";
            },
            ""));
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help also arrives as an exception, with exit code 0. The library's various error codes
        // all become 2.
        int rc = app.exit(e);  // prints the help, or the error and a pointer to --help
        return rc == 0 ? 0 : 2;
    }
    // Set only when the option was given, which keeps an explicit seed of 0 apart from no seed at
    // all.
    if (*seedOpt) o.seed = uint32_t(seed);
    if (!size.empty()) parseSize(size, o.width, o.height);
    // A script alone is enough to choose runHeadless(), which also handles a script combined with
    // a screenshot.
    if (!o.script.empty()) o.headless = true;
    return -1;
}
#else
// The browser's command line is the page's (web/index.html): --editor,
// --level=CODE or --level-fault=WHY (the level worker refused the link's
// code), --link-base=URL, --scene NAME, --seed N. The command-line
// library stays out of the browser's code; anything else is refused.
int parseOptions(int argc, char** argv, Options& o) {
    // A string_view need not end in a null character, so both texts are printed with an explicit
    // length.
    auto fault = [](std::string_view what, std::string_view arg) {
        std::fprintf(stderr, "brellows: %.*s: %.*s\n", int(what.size()), what.data(), int(arg.size()), arg.data());
        return 2;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Splits at the first '=', so the value may hold more of them: "--level=a=b" has the value
        // "a=b". Without one, the name is the whole argument.
        const auto eq = a.find('=');
        const std::string_view name = a.substr(0, eq);
        const bool inline_ = eq != std::string_view::npos;
        // Takes the text after '=', which may be empty, or else the next argument, even one that
        // starts with "--". Moving i makes the loop skip the argument used as a value. False means
        // that the command line ended first.
        auto value = [&](std::string& out) {
            if (inline_) return out.assign(a.substr(eq + 1)), true;
            if (i + 1 >= argc) return false;
            return out.assign(argv[++i]), true;
        };
        std::string v;
        // A flag takes no value, so "--editor=1" ends up as an unknown option.
        if (name == "--editor" && !inline_) {
            o.editor = true;
        } else if (name == "--level") {
            if (!value(v)) return fault("needs a value", a);
            o.level = v;
        } else if (name == "--level-fault") {
            if (!value(o.levelFault)) return fault("needs a value", a);
        } else if (name == "--link-base") {
            if (!value(o.linkBase)) return fault("needs a value", a);
        } else if (name == "--scene") {
            if (!value(o.scene)) return fault("needs a value", a);
        } else if (name == "--seed") {
            uint64_t seed = 0;
            if (!value(v)) return fault("needs a value", a);
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), seed);
            // The number must fill the whole text and fit 32 bits. A minus sign is not accepted
            // for an unsigned type, so "-1" is refused as well.
            if (ec != std::errc() || end != v.data() + v.size() || seed > 0xffffffffu) return fault("not a seed", v);
            o.seed = uint32_t(seed);
        } else {
            return fault("unknown option", a);
        }
    }
    return -1;
}
#endif

int main(int argc, char** argv) {
    Options o;
    // The test is for 0 or more and not for nonzero, because --help gives 0 and must end the
    // program too.
    if (int rc = parseOptions(argc, argv, o); rc >= 0) return rc;
#ifndef __EMSCRIPTEN__
    if (o.headless) return runHeadless(o);
#endif
    return runWindow(o);
}
