// Sized levels made ahead: the background jobs on their own thread, and the
// level queue that keeps what the player will want next in storage.
#include "engine/Engine.h"
#include "engine/ThreadJobs.h"
#include "engine/backend/headless/Headless.h"
#include "levels/Daily.h"
#include "levels/Level.h"
#include "state/GenerateJob.h"
#include "state/LevelQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Frames until `done` holds, at most a minute of real time.
template <class Done>
bool framesUntil(engine::Engine& e, Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        e.frame(1.0f / 60);
    }
    return true;
}

session::Sized endlessOf(int32_t side, uint64_t base) {
    session::Sized z;
    z.mode = session::Mode::Endless;
    z.side = side;
    z.base = base;
    z.baseKept = true;
    z.seed = session::endlessSeedOf(z, side, 0);
    return z;
}

}  // namespace

TEST(ThreadJobs, AnswersInOrderOnThePollingThreadAndReportsFailures) {
    engine::ThreadJobs jobs;
    // The thread waits until every job is started, so the order below does not
    // depend on how fast it runs.
    std::atomic<bool> go{false};
    jobs.define("echo", [&go](const std::string& in) {
        while (!go) std::this_thread::yield();
        return in + "!";
    });
    jobs.define("fail", [](const std::string&) -> std::string { throw std::runtime_error("broken"); });
    std::vector<std::string> got;
    const auto main = std::this_thread::get_id();
    bool elsewhere = false;
    auto record = [&](std::string tag) {
        return [&, tag](bool ok, std::string answer) {
            elsewhere |= std::this_thread::get_id() != main;
            got.push_back(tag + (ok ? " ok " : " failed ") + answer);
        };
    };
    jobs.start("echo", "a", record("1"));
    jobs.start("fail", "b", record("2"));
    jobs.start("nothing", "c", record("3"));
    jobs.start("echo", "d", record("4"));
    EXPECT_EQ(jobs.pending(), 4u);
    go = true;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (got.size() < 4 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        jobs.poll();
    }
    EXPECT_FALSE(elsewhere);
    EXPECT_EQ(jobs.pending(), 0u);
    // The unknown job is answered first (it never reaches the thread); the others in order.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], "3 failed no job named so");
    EXPECT_EQ(got[1], "1 ok a!");
    EXPECT_EQ(got[2], "2 failed broken");
    EXPECT_EQ(got[3], "4 ok d!");
}

TEST(GenerateJob, ReadsOnlyWellFormedRequests) {
    struct Case {
        const char* request;
        bool made;
    };
    for (Case c : {Case{"5 42", true}, Case{"5 18446744073709551615", true}, Case{"4 42", false},
                   Case{"16 42", false}, Case{"5 -1", false}, Case{"5 +1", false}, Case{"5  42", false},
                   Case{"5 42 ", false}, Case{"5", false}, Case{"", false}, Case{"x 1", false}}) {
        SCOPED_TRACE(c.request);
        const std::string line = generateJob(c.request);
        EXPECT_EQ(!line.empty(), c.made);
        if (c.made) {
            auto level = brellows::levels::playableLevel(brellows::levels::readLevel(line));
            ASSERT_TRUE(level);
            EXPECT_EQ(level->size, 5);
        }
    }
    // The tool's line for the same seed (generate --size N --seed S prints it).
    auto level = brellows::levels::generateSized(7, brellows::levels::endlessSeed(9, 7, 3));
    ASSERT_TRUE(level);
    EXPECT_EQ(generateJob(generateRequest(7, brellows::levels::endlessSeed(9, 7, 3))),
              brellows::levels::formatLevel(*level));
}

TEST(LevelQueue, MakesTheLevelInPlayAndTheNextOnesInTheBackgroundAndKeepsThemOverARestart) {
    engine::headless::HeadlessPlatform hp{BRELLOWS_ASSET_DIR};
    session::Sized z = endlessOf(5, 77);
    const uint64_t first = z.seed, third = session::endlessSeedOf(z, 5, 2), fourth = session::endlessSeedOf(z, 5, 3);
    {
        engine::ThreadJobs jobs;
        engine::Platform p = hp.platform();
        p.jobs = &jobs;
        engine::Engine e{p};
        LevelQueue& q = LevelQueue::get();
        EXPECT_TRUE(q.background());
        EXPECT_FALSE(q.ready(5, first));
        // The wanted list: the level in play, the next two of its side, then every side's.
        const auto want = LevelQueue::wanted(z);
        ASSERT_GE(want.size(), 3u);
        EXPECT_EQ(want[0], (std::pair<int32_t, uint64_t>{5, first}));
        EXPECT_EQ(want[2], (std::pair<int32_t, uint64_t>{5, third}));

        ASSERT_TRUE(framesUntil(e, [&] {
            q.frame(z);
            return q.ready(5, third);
        }));
        EXPECT_EQ(q.line(5, first), generateJob(generateRequest(5, first)));
        EXPECT_NE(q.line(5, first), q.line(5, third));
        const std::string stored = hp.prefs->getString(LevelQueue::key(5), "");
        EXPECT_NE(stored.find(std::to_string(first) + " {"), std::string::npos);

        // The level won and the next one played: the first is no longer wanted,
        // and one more of the side is made.
        z.solved[5] = 1;
        z.index = 1;
        z.seed = session::endlessSeedOf(z, 5, 1);
        q.changed();
        ASSERT_TRUE(framesUntil(e, [&] {
            q.frame(z);
            return q.ready(5, fourth);
        }));
        EXPECT_FALSE(q.ready(5, first));
        EXPECT_EQ(hp.prefs->getString(LevelQueue::key(5), "").find(std::to_string(first) + " {"), std::string::npos);
    }
    // A restart without background jobs finds them made.
    engine::Engine again{hp.platform()};
    LevelQueue& q = LevelQueue::get();
    EXPECT_FALSE(q.background());
    EXPECT_TRUE(q.ready(5, third));
    EXPECT_TRUE(q.ready(5, fourth));
}

TEST(LevelQueue, WithoutBackgroundJobsALevelIsMadeWhenAskedAndADamagedStoreIsDropped) {
    engine::headless::HeadlessPlatform hp{BRELLOWS_ASSET_DIR};
    hp.prefs->setString(LevelQueue::key(6), "12 {\"r\":6,\"l\":[]}\nnot a line\n99 {broken");
    engine::Engine e{hp.platform()};
    LevelQueue& q = LevelQueue::get();
    EXPECT_FALSE(q.ready(6, 12));
    EXPECT_FALSE(q.ready(6, 99));
    session::Sized z = endlessOf(6, 5);
    q.frame(z);  // nothing is made ahead here
    EXPECT_FALSE(q.busy());
    EXPECT_FALSE(q.ready(6, z.seed));
    const std::string& line = q.lineNow(6, z.seed);
    EXPECT_EQ(line, generateJob(generateRequest(6, z.seed)));
    EXPECT_TRUE(q.ready(6, z.seed));
    EXPECT_TRUE(q.lineNow(16, 1).empty());
    EXPECT_TRUE(q.lineNow(4, 1).empty());
}

// The kept lines are read, and the first job started, once the start's
// screens have moved in (no tween moving), or from 1.5 s on while one still
// moves; a tap on the first screen waits for neither.
TEST(LevelQueue, StartsItsFirstJobOnceTheStartHasSettled) {
    struct Case {
        float tween;       // seconds of a tween begun with the engine
        double earliest, latest;  // engine time of the first job
    } cases[] = {{0.0f, 0.0, 0.4}, {0.5f, 0.5, 0.9}, {10.0f, 1.5, 1.9}};
    engine::headless::HeadlessPlatform hp{BRELLOWS_ASSET_DIR};
    for (const Case& c : cases) {
        engine::ThreadJobs jobs;
        engine::Platform p = hp.platform();
        p.jobs = &jobs;
        engine::Engine e{p};
        if (c.tween > 0) e.tweens().value(nullptr, 0, 1, c.tween, [](float) {});
        LevelQueue& q = LevelQueue::get();
        session::Sized z = endlessOf(5, 77);
        double started = -1;
        for (int i = 0; i < 180 && started < 0; ++i) {
            e.frame(1.0f / 60);
            q.frame(z);
            if (q.busy()) started = e.time();
        }
        EXPECT_GE(started, c.earliest) << c.tween;
        EXPECT_LE(started, c.latest) << c.tween;
    }
}
