// Board figures: CPU time per frame of a continuous stroke across 15×15 and
// 20×20 boards, and the time to build a 15×15 board.
#include "bench/bench.h"
#include "board/Brellow.h"
#include "engine/Engine.h"
#include "engine/StandardSprites.h"
#include "engine/backend/headless/Headless.h"
#include "scenes/Art.h"
#include "scenes/Scenes.h"
#include "state/GameData.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string cellJson(int x, int y) { return "{\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) + "}"; }

// The snake through every cell of an n × n board, row by row.
std::vector<std::pair<int, int>> snake(int n) {
    std::vector<std::pair<int, int>> cells;
    for (int y = 0; y < n; ++y)
        for (int i = 0; i < n; ++i) cells.push_back({y % 2 == 0 ? i : n - 1 - i, y});
    return cells;
}

// Line 0: one pair at the two ends of the snake. Line 1: one pair per row
// (at most 22), the densest build.
std::string levels(int n) {
    std::string one = "{\"r\":" + std::to_string(n) + ",\"c\":" + std::to_string(n) + ",\"l\":[{\"v\":[";
    auto s = snake(n);
    for (size_t i = 0; i < s.size(); ++i) one += (i ? "," : "") + cellJson(s[i].first, s[i].second);
    one += "]}]}";
    std::string rows = "{\"r\":" + std::to_string(n) + ",\"c\":" + std::to_string(n) + ",\"l\":[";
    for (int y = 0; y < std::min(n, 22); ++y) {
        rows += y ? ",{\"v\":[" : "{\"v\":[";
        for (int x = 0; x < n; ++x) rows += (x ? "," : "") + cellJson(x, y);
        rows += "]}";
    }
    rows += "]}";
    return one + "\n" + rows + "\n";
}

// Levels in memory; pictures from the engine's standard set; no sounds.
class BenchAssets : public engine::AssetLoader {
public:
    std::string text_;
    std::optional<std::string> text(std::string_view path) override {
        if (path == "brellows/0") return text_;
        return std::nullopt;
    }
    engine::SpritePtr sprite(std::string_view path) override {
        if (path.starts_with("builtin/")) return engine::standardSprite(path.substr(8));
        return nullptr;
    }
    engine::AudioClipPtr audio(std::string_view) override { return nullptr; }
    std::optional<std::string> bytes(std::string_view) override { return std::nullopt; }
};

struct Rig {
    engine::headless::HeadlessPlatform hp;
    BenchAssets assets;
    std::unique_ptr<engine::Engine> e;

    explicit Rig(int n) {
        assets.text_ = levels(n);
        engine::Platform p = hp.platform();
        p.assets = &assets;
        e = std::make_unique<engine::Engine>(p);
        sceneSettings(*e).startupLoads = false;
        registerScenes(*e);
        e->loadScene(firstScene());
        e->frame(1 / 60.0f);
        e->loadScene("Game");
        e->frame(1 / 60.0f);
    }
    ~Rig() { e.reset(); }
    // Microseconds of Brellow::init; the previous board is destroyed first
    // (in the game that happens at the end of the frame, not inside init).
    double build(int level, double* destroyUs = nullptr) {
        GameData::difficulty = 0;
        GameData::getInstance().cLevel = level;
        auto c0 = Clock::now();
        GameData::getInstance().clearData();
        if (destroyUs) *destroyUs = std::chrono::duration<double, std::micro>(Clock::now() - c0).count();
        auto t0 = Clock::now();
        e->require("GameElementsContainer").require<Brellow>().init();
        double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        e->frame(1 / 60.0f);
        return us;
    }
    engine::Vec2 at(int x, int y) {
        engine::Object& c = e->require("BG_" + std::to_string(x) + "_" + std::to_string(y));
        engine::Vec3 s = e->mainCamera()->worldToScreen(c.position());
        return {s.x, s.y};
    }
};

// This thread's CPU time in microseconds: a frame's cost without the time
// the thread waited for a core on a busy machine.
double threadCpuUs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void strokeBench(int n) {
    Rig rig(n);
    rig.build(0);
    for (int i = 0; i < 120; ++i) rig.e->frame(1 / 60.0f);  // dots popped in
    auto cells = snake(n);
    std::vector<double> frames;
    rig.e->pointerDown(rig.at(cells[0].first, cells[0].second));
    // Each cell is hovered for two frames: the frame that enters it and one more.
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i) rig.e->pointerMove(rig.at(cells[i].first, cells[i].second));
        for (int k = 0; k < 2; ++k) {
            auto t0 = Clock::now();
            rig.e->frame(1 / 60.0f);
            frames.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
    }
    rig.e->pointerUp(rig.at(cells.back().first, cells.back().second));
    rig.e->frame(1 / 60.0f);
    GameData& g = GameData::getInstance();
    std::printf("stroke %dx%d: %zu frames, median %.1f us, worst %.1f us (path %zu cells, won %s)\n", n, n,
                frames.size(), median(frames), *std::max_element(frames.begin(), frames.end()),
                g.paths.size() > 1 ? g.paths[1].size() : 0, g.isWin ? "yes" : "no");
}

// A swipe that the platform reports as ten samples per frame: each frame
// carries the next ten cells of the snake (the level's one path over the
// whole board). Ten runs; the allocations of every frame after the first.
void samplesBench(int n) {
    constexpr size_t kPerFrame = 10;
    constexpr int kRuns = 10;
    std::vector<double> frames, medians, cpuFrames, cpuMedians;
    std::vector<unsigned long long> allocs, winAllocs;
    size_t pathCells = 0;
    bool won = true;
    for (int run = 0; run < kRuns; ++run) {
        Rig rig(n);
        rig.build(0);
        for (int i = 0; i < 120; ++i) rig.e->frame(1 / 60.0f);
        auto cells = snake(n);
        std::vector<double> these, cpu;
        these.reserve(cells.size());  // not to count the figures' own allocations
        cpu.reserve(cells.size());
        rig.e->pointerDown(rig.at(cells[0].first, cells[0].second));
        rig.e->frame(1 / 60.0f);
        std::vector<engine::Vec2> at;
        for (auto [x, y] : cells) at.push_back(rig.at(x, y));
        for (size_t i = 1; i < cells.size(); i += kPerFrame) {
            unsigned long long a0 = bench::allocationCount();
            auto t0 = Clock::now();
            double c0 = threadCpuUs();
            for (size_t k = i; k < std::min(cells.size(), i + kPerFrame); ++k) rig.e->pointerMove(at[k]);
            rig.e->frame(1 / 60.0f);
            cpu.push_back(threadCpuUs() - c0);
            these.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            // The frame that wins also saves the win (history, progress):
            // counted on its own.
            const bool winning = GameData::getInstance().isWin && winAllocs.size() < size_t(run + 1);
            if (winning)
                winAllocs.push_back(bench::allocationCount() - a0);
            else if (i > 1)
                allocs.push_back(bench::allocationCount() - a0);
        }
        rig.e->pointerUp(at.back());
        rig.e->frame(1 / 60.0f);
        GameData& g = GameData::getInstance();
        pathCells = g.paths.size() > 1 ? g.paths[1].size() : 0;
        won = won && g.isWin;
        medians.push_back(median(these));
        frames.insert(frames.end(), these.begin(), these.end());
        cpuMedians.push_back(median(cpu));
        cpuFrames.insert(cpuFrames.end(), cpu.begin(), cpu.end());
    }
    double worst = *std::max_element(frames.begin(), frames.end());
    std::sort(allocs.begin(), allocs.end());
    std::printf("stroke %dx%d, %zu samples a frame, %d runs: median %.1f us (target <= 150), worst %.1f us "
                "(target <= 400) (path %zu cells, won %s)\n",
                n, n, kPerFrame, kRuns, median(medians), worst, pathCells, won ? "yes" : "no");
    std::printf("  the same frames in this thread's CPU time: median %.1f us, worst %.1f us\n", median(cpuMedians),
                *std::max_element(cpuFrames.begin(), cpuFrames.end()));
    std::sort(winAllocs.begin(), winAllocs.end());
    std::printf("  allocations per stroke frame after the first: median %llu, most %llu (target 0); "
                "the winning frame: %llu to %llu\n",
                allocs.empty() ? 0ull : allocs[allocs.size() / 2], allocs.empty() ? 0ull : allocs.back(),
                winAllocs.empty() ? 0ull : winAllocs.front(), winAllocs.empty() ? 0ull : winAllocs.back());
}

}  // namespace

// `bench board` runs them all, `bench board.samples` one.
BENCH_SECTION("board.panels") {
    // The game screen's two panels (the board and its rounded rim), painted
    // once per process: time and bytes of their pictures.
    auto t0 = Clock::now();
    engine::SpritePtr board = art::panel(0, 0, 0x1B2040, 0x1B2040);
    engine::SpritePtr rim = art::panel(40, 2, 0x1B2040, 0x2A3160);
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    std::printf("panel pictures (board and rim): %.2f ms, %zu bytes (%dx%d and %dx%d pixels, nine-sliced)\n", ms,
                board->pixels->rgba.size() + rim->pixels->rgba.size(), board->pixels->width, board->pixels->height,
                rim->pixels->width, rim->pixels->height);
}

BENCH_SECTION("board.stroke") {
    strokeBench(15);
    strokeBench(20);
}

BENCH_SECTION("board.samples") { samplesBench(15); }

BENCH_SECTION("board.build") {
    Rig rig(15);
    std::vector<double> builds, destroys;
    for (int i = 0; i < 20; ++i) {
        double d = 0;
        builds.push_back(rig.build(1, &d));
        destroys.push_back(d);
    }
    size_t objects = rig.e->require("Container").childCount();
    int dots = 0;
    for (auto& r : GameData::getInstance().bgList) dots += r->childCount() == 5;
    std::printf("build 15x15 (%zu board objects + %d dots, 15 pairs): median %.0f us, worst %.0f us;"
                " destroying the previous board: median %.0f us\n",
                objects, dots, median(builds), *std::max_element(builds.begin(), builds.end()), median(destroys));
}
