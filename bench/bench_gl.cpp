// Section "gl": the window backend's figures. Desktop start-up and idle CPU
// run the real program under Xvfb (started here when there is no display);
// the board frame draws offscreen; the web figures need the web preset built.
#include "bench/bench.h"
#include "engine/backend/gl/Gl.h"
#include "engine/backend/gl/FramePacer.h"
#include "engine/backend/gl/GlRenderer.h"
#include "engine/backend/gl/Offscreen.h"
#include "engine/backend/headless/Headless.h"
#include "board/Brellow.h"
#include "scenes/Scenes.h"
#include "state/GameData.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using namespace engine;

namespace {

long long monoNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

fs::path binDir() { return fs::read_symlink("/proc/self/exe").parent_path(); }
fs::path sourceDir() { return fs::path(BRELLOWS_ASSET_DIR).parent_path(); }

pid_t spawn(const std::vector<std::string>& args, int stdoutFd = -1) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&fa, stdoutFd, 1);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : -1;
}

// A display for the window program: the current one, or an Xvfb of our own.
struct Display {
    pid_t xvfb = -1;
    bool ok = false;
    Display() {
        if (std::getenv("DISPLAY")) {
            ok = true;
            return;
        }
        int fds[2];
        if (pipe(fds) != 0) return;
        xvfb = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1080x1920x24", "-nolisten", "tcp"});
        close(fds[1]);
        if (xvfb < 0) {
            close(fds[0]);
            return;
        }
        char buf[32] = {};
        ssize_t n = read(fds[0], buf, sizeof buf - 1);
        close(fds[0]);
        if (n <= 0) return;
        std::string d = ":" + std::string(buf, size_t(n));
        while (!d.empty() && (d.back() == '\n' || d.back() == ' ')) d.pop_back();
        setenv("DISPLAY", d.c_str(), 1);
        ok = true;
    }
    ~Display() {
        if (xvfb > 0) {
            kill(xvfb, SIGTERM);
            waitpid(xvfb, nullptr, 0);
            unsetenv("DISPLAY");
        }
    }
};

void desktopFigures() {
    fs::path prog = binDir() / "brellows";
    if (!fs::exists(prog)) {
        std::printf("desktop: brellows not built\n");
        return;
    }
    Display display;
    if (!display.ok) {
        std::printf("desktop: no display and no Xvfb; skipped\n");
        return;
    }
    setenv("ALSOFT_DRIVERS", "null", 1);
    fs::path tmp = fs::temp_directory_path() / ("brellows-bench-" + std::to_string(getpid()));
    fs::create_directories(tmp);
    std::string prefs = (tmp / "prefs.json").string();

    // Start to first frame: from spawning the window program (as a player
    // starts it) to its first swap, with the stages it reports on the way.
    setenv("BRELLOWS_TIMING", "1", 1);
    std::vector<double> ms;
    std::vector<std::string> order;
    std::map<std::string, std::vector<double>> stages;
    for (int i = 0; i < 9; ++i) {
        int fds[2];
        if (pipe(fds) != 0) break;
        long long t0 = monoNs();
        pid_t pid = spawn({prog.string(), "--scene", "DrawableTest", "--size", "540x960", "--prefs", prefs}, fds[1]);
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            break;
        }
        FILE* in = fdopen(fds[0], "r");
        char line[256];
        long long t1 = 0;
        while (!t1 && std::fgets(line, sizeof line, in)) {
            char name[64];
            long long t = 0;
            if (std::sscanf(line, "first-frame-monotonic-ns %lld", &t) == 1) {
                t1 = t;
            } else if (std::sscanf(line, "stage-monotonic-ns %63s %lld", name, &t) == 2) {
                if (!stages.count(name)) order.push_back(name);
                stages[name].push_back(double(t - t0) / 1e6);
            }
        }
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        std::fclose(in);
        if (t1 > t0) ms.push_back(double(t1 - t0) / 1e6);
    }
    unsetenv("BRELLOWS_TIMING");
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    if (!ms.empty()) {
        std::printf("desktop start-to-first-frame ms (median of %zu, Xvfb + llvmpipe): %.0f (min %.0f; target <= 150)\n",
                    ms.size(), median(ms), *std::min_element(ms.begin(), ms.end()));
        std::printf("  stages, ms from spawn to the end of each:");
        for (auto& n : order) std::printf(" %s %.0f", n.c_str(), median(stages[n]));
        std::printf(" first-frame %.0f\n", median(ms));
    }

    // Idle: the real main menu (its Play label pulsing) once it has popped in,
    // at two window sizes; the whole process, software GL threads included.
    // The first run of a fresh save makes levels ahead in the background: a
    // warm-up run lets that finish (its CPU settles) before the measured runs.
    auto cpuTicks = [](pid_t pid) {
        std::ifstream st("/proc/" + std::to_string(pid) + "/stat");
        std::string s((std::istreambuf_iterator<char>(st)), {});
        size_t close = s.rfind(')');
        if (close == std::string::npos) return -1LL;
        std::vector<std::string> f;
        std::string tok;
        for (size_t i = close + 2; i <= s.size(); ++i) {
            if (i == s.size() || s[i] == ' ') {
                f.push_back(tok);
                tok.clear();
            } else {
                tok += s[i];
            }
        }
        return f.size() > 13 ? std::stoll(f[11]) + std::stoll(f[12]) : -1LL;
    };
    const double tick = double(sysconf(_SC_CLK_TCK));
    if (pid_t pid = spawn({prog.string(), "--size", "540x960", "--prefs", prefs}); pid > 0) {
        long long last = -1;
        for (int s = 0; s < 60; ++s) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            long long now = cpuTicks(pid);
            if (s >= 4 && last >= 0 && now >= last && double(now - last) / tick < 0.2) break;
            last = now;
        }
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    for (const char* size : {"540x960", "1080x1920"}) {
        std::vector<double> runs;
        for (int run = 0; run < 3; ++run) {
            pid_t pid = spawn({prog.string(), "--size", size, "--prefs", prefs});
            if (pid <= 0) break;
            std::this_thread::sleep_for(std::chrono::seconds(4));
            long long a = cpuTicks(pid);
            std::this_thread::sleep_for(std::chrono::seconds(5));
            long long b = cpuTicks(pid);
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            if (a >= 0 && b >= a) runs.push_back(double(b - a) / tick / 5.0 * 100.0);
        }
        if (runs.empty()) continue;
        std::sort(runs.begin(), runs.end());
        std::printf("desktop main menu at rest (Play pulsing), %s window, CPU %% of one core over 5 s, %zu runs: "
                    "min %.1f median %.1f max %.1f (target <= 3)\n",
                    size, runs.size(), runs.front(), runs[runs.size() / 2], runs.back());
    }
    fs::remove_all(tmp);
}

// A 15x15 board as the game draws one: cells, fills, four link segments per
// cell, 44 dots with their decoration, a title.
void boardFrame() {
    auto ctx = gl::OffscreenContext::create(1080, 1920);
    if (!ctx) {
        std::printf("board frame: no offscreen GL context; skipped\n");
        return;
    }
    headless::HeadlessPlatform hp;
    Engine e(hp.platform());
    Object& cam = e.create("cam");
    cam.tag = "MainCamera";
    cam.add<Camera>().orthographicSize = 960;
    const int n = 15;
    const float cell = 1000.0f / n;
    auto sprite = [&](const char* name, Object* parent, const char* s, Vec2 size, Color c, int order) -> Object& {
        Object& o = e.create(name, parent);
        auto& r = o.add<SpriteRenderer>();
        r.sprite = e.assets().sprite(s);
        r.size = size;
        r.color = c;
        r.sortingOrder = order;
        return o;
    };
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            Object& bg = sprite("BG", nullptr, "builtin/square", {cell - 2, cell - 2}, Color::hex(0x1C2242), 0);
            bg.localPosition = {(float(x) - 7) * cell, (float(y) - 7) * cell, 0};
            bg.add<BoxCollider>();
            sprite("fill", &bg, "builtin/square", {cell, cell}, Color::hex(0xE84A5F, 0.3f), 1);
            for (int k = 0; k < 4; ++k) {
                Object& l = sprite("Line", &bg, "builtin/bar", {0, 0}, Color::hex(0xE84A5F), 2);
                l.localRotation = float(k * 90);
                l.localScale = {cell / 200.0f, cell * 0.32f / 32.0f, 1};
            }
        }
    for (int d = 0; d < 44; ++d) {
        int x = (d * 7) % n, y = (d * 11) % n;
        Object& dot = sprite("dot", nullptr, "builtin/circle", {cell * 0.72f, cell * 0.72f}, Color::hex(0x3B82F6), 3);
        dot.localPosition = {(float(x) - 7) * cell, (float(y) - 7) * cell, 0};
        sprite("deco", &dot, "builtin/ring", {cell * 0.43f, cell * 0.43f}, Color::white(), 4);
    }
    Object& title = e.create("title");
    title.localPosition = {0, 800, 0};
    title.add<Text>().text = "Hard 12";
    gl::GlRenderer r(hp.assets, nullptr);
    gl::Letterbox lb = gl::Letterbox::fit(1080, 1920);
    for (int i = 0; i < 10; ++i) {
        e.frame(1 / 60.f);
        r.prepare(e, lb);
        r.draw();
    }
    glFinish();
    const int frames = 300;
    double cpu0 = threadCpuMs(), engineMs = 0, prepareMs = 0;
    long long w0 = monoNs();
    for (int i = 0; i < frames; ++i) {
        double t0 = threadCpuMs();
        e.frame(1 / 60.f);
        double t1 = threadCpuMs();
        r.prepare(e, lb);
        double t2 = threadCpuMs();
        r.draw();
        engineMs += t1 - t0;
        prepareMs += t2 - t1;
    }
    glFinish();
    double cpu = (threadCpuMs() - cpu0) / frames;
    double wall = double(monoNs() - w0) / 1e6 / frames;
    std::printf("board 15x15, all segments, 44 dots: %zu quads in %d draw calls; CPU ms per frame (engine + "
                "renderer, main thread): %.3f; wall ms with software GL: %.2f\n",
                r.stats().quads, r.stats().drawCalls, cpu, wall);
    // The draw calls' share is mostly the software GL's own vertex work on
    // this thread; the draw list is the renderer's part.
    std::printf("  of which engine frame %.3f, draw list (prepare) %.3f (target <= 0.3), GL calls %.3f\n",
                engineMs / frames, prepareMs / frames, cpu - (engineMs + prepareMs) / frames);
}

// The real game screen on the first 15x15 expert level, every stored path
// stroked a cell a frame until the board is full: the main thread's CPU per
// frame for the engine, the draw list (prepare) and the GL calls (software
// GL's vertex work), each frame drawn whole, or (kept) only where it changed,
// as the desktop window does with a preserved back buffer.
void strokeFrames(bool kept) {
    auto ctx = gl::OffscreenContext::create(1080, 1920);
    if (!ctx) {
        std::printf("stroke frames: no offscreen GL context; skipped\n");
        return;
    }
    headless::HeadlessPlatform hp;
    Engine e(hp.platform());
    gl::Letterbox lb = gl::Letterbox::fit(1080, 1920);
    e.setScreenSize(lb.logical, lb.view);
    sceneSettings(e).startupLoads = false;
    registerScenes(e);
    e.loadScene(firstScene());
    e.frame(1 / 60.f);
    e.loadScene("Game");
    e.frame(1 / 60.f);
    GameData& g = GameData::getInstance();
    GameData::difficulty = 4;
    g.cLevel = 34;
    g.tipUsed = 0;
    e.require("GameElementsContainer").require<Brellow>().init();
    gl::GlRenderer r(hp.assets, nullptr);
    r.setKeepsPicture(kept);
    std::vector<double> engineMs, prepareMs, glMs;
    size_t quads = 0, sent = 0;
    auto frame = [&](bool measured) {
        double t0 = threadCpuMs();
        e.frame(1 / 60.f);
        double t1 = threadCpuMs();
        r.prepare(e, lb);
        double t2 = threadCpuMs();
        r.draw();
        glFinish();
        double t3 = threadCpuMs();
        if (!measured) return;
        engineMs.push_back(t1 - t0);
        prepareMs.push_back(t2 - t1);
        glMs.push_back(t3 - t2);
        quads = std::max(quads, r.stats().quads);
        sent = std::max(sent, r.stats().sentQuads);
    };
    for (int i = 0; i < 150; ++i) frame(false);  // the screen and the dots come in
    if (GameData::bsize != 15 || g.level.paths.empty()) {
        std::printf("stroke frames: level 4/34 is not a 15x15 board here; skipped\n");
        return;
    }
    auto at = [&](int x, int y) {
        Object& c = e.require("BG_" + std::to_string(x) + "_" + std::to_string(y));
        Vec3 p = e.mainCamera()->worldToScreen(c.position());
        return Vec2{p.x, p.y};
    };
    for (const auto& path : g.level.paths) {
        e.pointerDown(at(path.front().x, path.front().y));
        frame(true);
        for (size_t i = 1; i < path.size(); ++i) {
            e.pointerMove(at(path[i].x, path[i].y));
            frame(true);
        }
        e.pointerUp(at(path.back().x, path.back().y));
        frame(true);
    }
    auto stat = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        char buf[96];
        std::snprintf(buf, sizeof buf, "%.3f / %.3f / %.3f", v.front(), v[v.size() / 2], v.back());
        return std::string(buf);
    };
    std::printf("game screen, 15x15 stroked full, %s (%zu frames, up to %zu quads, %zu sent to GL, won %s), main "
                "thread CPU ms per frame, min / median / max: engine %s; draw list (prepare) %s (target <= 0.3); GL "
                "calls %s\n",
                kept ? "drawn where it changed" : "drawn whole", prepareMs.size(), quads, sent, g.isWin ? "yes" : "no",
                stat(engineMs).c_str(), stat(prepareMs).c_str(), stat(glMs).c_str());
}

// The window loop's pacing (FramePacer, as the window program runs it) over
// the real scenes at rest, on a simulated clock: engine frames, looks and
// draws a second, and the main thread's CPU for them as a share of one core
// (the renderer draws offscreen; no swap, no software GL threads counted).
void restFigures() {
    auto ctx = gl::OffscreenContext::create(1080, 1920);
    if (!ctx) {
        std::printf("rest: no offscreen GL context; skipped\n");
        return;
    }
    struct Scene {
        const char* what;
        bool menu;
        double target;
    };
    for (const Scene& s : {Scene{"main menu (Play pulsing)", true, 3}, Scene{"game screen at rest", false, 1}}) {
        headless::HeadlessPlatform hp;
        Engine e(hp.platform());
        gl::Letterbox lb = gl::Letterbox::fit(1080, 1920);
        e.setScreenSize(lb.logical, lb.view);
        if (!s.menu) sceneSettings(e).startupLoads = false;
        registerScenes(e);
        e.loadScene(firstScene());
        if (!s.menu) {
            e.frame(1 / 60.f);
            e.loadScene("Game");
        }
        gl::GlRenderer r(hp.assets, nullptr);
        r.setKeepsPicture(true);  // an offscreen framebuffer keeps its picture
        gl::FramePacer pacer;
        double now = 0;
        pacer.start(now);
        struct Counts {
            int frames = 0, looks = 0, draws = 0;
            double cpuMs = 0;
        };
        auto run = [&](double seconds) {
            Counts c;
            double end = now + seconds, cpu0 = threadCpuMs();
            while (now < end) {
                double start = now;
                if (pacer.due(e, now, false)) {
                    unsigned long long activity = e.activity();
                    e.frame(pacer.step(e, now, false));
                    ++c.frames;
                    if (pacer.look(e, now, false, activity)) {
                        ++c.looks;
                        bool changed = r.prepare(e, lb, pacer.tolerance(e, false));
                        pacer.looked(now, changed, r.shift(), r.movedOutOfView());
                        if (changed) {
                            r.draw();
                            ++c.draws;
                        }
                    }
                }
                double next = std::max(start + 1.0 / 60, pacer.nextFrame(e));
                now = next;
            }
            glFinish();
            c.cpuMs = threadCpuMs() - cpu0;
            return c;
        };
        run(4);  // the start and its animations
        const double seconds = 5;
        Counts c = run(seconds);
        std::printf("%s, 1080x1920, %.0f s: %.1f engine frames, %.1f looks, %.1f draws a second; main thread %.2f %% of "
                    "one core (target <= %.0f %%)\n",
                    s.what, seconds, c.frames / seconds, c.looks / seconds, c.draws / seconds,
                    c.cpuMs / (seconds * 1000) * 100, s.target);
    }
}

void webFigures() {
    fs::path site = binDir().parent_path().parent_path() / "web" / "site";
    // The module's name may carry a hash of its contents.
    bool built = false;
    if (fs::exists(site))
        for (auto& f : fs::directory_iterator(site)) {
            std::string n = f.path().filename().string();
            built = built || (n.rfind("brellows.", 0) == 0 && f.path().extension() == ".wasm");
        }
    if (!built) {
        std::printf("web: site not built (cmake --preset web && cmake --build --preset web)\n");
        return;
    }
    long long total = 0;
    std::printf("site transfer size (gzip -9), by file:\n");
    for (auto& e : fs::recursive_directory_iterator(site)) {
        if (!e.is_regular_file()) continue;
        std::string cmd = "gzip -9c '" + e.path().string() + "' | wc -c";
        FILE* p = popen(cmd.c_str(), "r");
        long long n = 0;
        if (p) {
            if (std::fscanf(p, "%lld", &n) != 1) n = 0;
            pclose(p);
        }
        total += n;
        std::printf("  %-28s %8lld bytes (raw %lld)\n", fs::relative(e.path(), site).c_str(), n,
                    (long long)e.file_size());
    }
    std::printf("  %-28s %8lld bytes (target <= 1.5 MB)\n", "total", total);
    // What the data package holds, from the staged asset folder it is made of.
    fs::path staged = site.parent_path() / "assets";
    if (fs::exists(staged)) {
        std::printf("  brellows.data by kind (gzip -9 of the staged files):");
        for (const char* kind : {"png", "ogg", "wav", "ttf", "txt", "json"}) {
            std::string cmd = "find '" + staged.string() + "' -type f -name '*." + kind +
                              "' -print0 | sort -z | xargs -0 -r cat | gzip -9c | wc -c";
            long long n = 0;
            if (FILE* p = popen(cmd.c_str(), "r")) {
                if (std::fscanf(p, "%lld", &n) != 1) n = 0;
                pclose(p);
            }
            if (n > 20) std::printf(" %s %lld", kind, n);
        }
        std::printf("\n");
    }
    fs::path e2e = sourceDir() / "tests" / "web" / "e2e.mjs";
    if (!fs::exists(sourceDir() / "tests" / "web" / "node_modules" / "playwright-core")) {
        std::printf("web load-to-first-frame: playwright-core not installed (scripts/test.d/web.sh installs it)\n");
        return;
    }
    std::fflush(stdout);
    std::string cmd = "node '" + e2e.string() + "' --bench '" + site.string() + "'";
    if (std::system(cmd.c_str()) != 0) std::printf("web load-to-first-frame: the browser run failed\n");
    std::fflush(stdout);
    // The main menu at rest, as a phone, at full speed and slowed four times.
    // The game screen at rest needs the test build's hooks to find its buttons.
    fs::path testSite = site.parent_path() / "site-test";
    std::string idle = "node '" + (sourceDir() / "tests" / "web" / "idle.mjs").string() + "' '" + site.string() + "'";
    if (fs::exists(testSite)) idle += " '" + testSite.string() + "'";
    if (std::system(idle.c_str()) != 0) std::printf("web idle: the browser run failed\n");
}

}  // namespace

// `bench gl` runs them all, `bench gl.board` one.
BENCH_SECTION("gl.desktop") { desktopFigures(); }
BENCH_SECTION("gl.rest") { restFigures(); }
BENCH_SECTION("gl.board") { boardFrame(); }
BENCH_SECTION("gl.stroke") {
    strokeFrames(false);
    strokeFrames(true);
}
BENCH_SECTION("gl.web") { webFigures(); }
