// brellows: the game. Window by default; --headless for scripted runs.
#include "app/brellows/Options.h"

#include <charconv>
#include <cstdio>
#include <cstring>

const char* usageText() {
    return "usage: brellows [options]\n"
           "  (no options)            play in a window\n"
           "  --editor                open the level editor\n"
           "  --headless              run without a window (with --script)\n"
           "  --script FILE|-         run a command script (headless)\n"
           "  --prefs FILE            preference file to use\n"
           "  --seed N                seed of the random source\n"
           "  --assets DIR            asset folder\n"
           "  --scene NAME            first scene to load\n"
           "  --screenshot FILE       render, write a PNG of the screen and exit\n"
           "  --frames N              frames to render before the screenshot (default 60)\n"
           "  --size WxH              window size in pixels\n"
           "  --help                  this text\n";
}

std::string parseOptions(int argc, char** argv, Options& o) {
    auto needValue = [&](int& i, const char* flag) -> const char* {
        if (i + 1 >= argc) return nullptr;
        (void)flag;
        return argv[++i];
    };
    auto toInt = [](const char* s, long long& v) {
        auto [p, ec] = std::from_chars(s, s + std::strlen(s), v);
        return ec == std::errc() && *p == 0;
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        long long v = 0;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--editor") {
            o.editor = true;
        } else if (a == "--script" || a == "--prefs" || a == "--assets" || a == "--screenshot" || a == "--scene") {
            const char* val = needValue(i, a.c_str());
            if (!val) return a + " needs a value";
            if (a == "--script") o.script = val;
            if (a == "--prefs") o.prefs = val;
            if (a == "--assets") o.assets = val;
            if (a == "--screenshot") o.screenshot = val;
            if (a == "--scene") o.scene = val;
        } else if (a == "--seed") {
            const char* val = needValue(i, "--seed");
            if (!val || !toInt(val, v) || v < 0 || v > 0xffffffffLL) return "--seed needs a number";
            o.seed = uint32_t(v);
        } else if (a == "--frames") {
            const char* val = needValue(i, "--frames");
            if (!val || !toInt(val, v) || v < 1 || v > 100000) return "--frames needs a number from 1 to 100000";
            o.frames = int(v);
        } else if (a == "--size") {
            const char* val = needValue(i, "--size");
            int w = 0, h = 0;
            if (!val || std::sscanf(val, "%dx%d", &w, &h) != 2 || w < 64 || h < 64 || w > 8192 || h > 8192)
                return "--size needs WIDTHxHEIGHT";
            o.width = w;
            o.height = h;
        } else {
            return "unknown option " + a;
        }
    }
    if (!o.script.empty()) o.headless = true;
    return {};
}

#ifndef BRELLOWS_HAVE_GL
int runWindow(const Options&) {
    std::fprintf(stderr, "this build has no window backend; use --headless --script FILE\n");
    return 1;
}
#endif

int main(int argc, char** argv) {
    Options o;
    std::string err = parseOptions(argc, argv, o);
    if (!err.empty()) {
        std::fprintf(stderr, "brellows: %s\n%s", err.c_str(), usageText());
        return 2;
    }
    if (o.help) {
        std::fputs(usageText(), stdout);
        return 0;
    }
    if (o.headless) return runHeadless(o);
    return runWindow(o);
}
