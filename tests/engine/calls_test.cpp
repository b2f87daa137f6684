// Calls by name: delayed calls and Engine::call check the name; messages do not.
#include "EngineFixture.h"

#include <functional>
#include <limits>
#include <string>

using namespace engine;

namespace {

// Answers one name only; "boom" is a method that fails.
struct Confetti : Behaviour<Confetti> {
    int played = 0;
    bool receive(std::string_view m) override {
        if (m == "boom") throw Missing("boom");
        if (m != "playWinConfettiPS") return false;
        ++played;
        return true;
    }
};

// Calls `method` on `target` from its frame hook, once.
struct Caller : Behaviour<Caller> {
    Confetti* target = nullptr;
    std::string method;
    void frame() override {
        if (method.empty()) return;
        std::string m = std::move(method);
        method.clear();
        engine().call(*target, m);
    }
};

struct Quiet : Behaviour<Quiet> {};

// An engine with strict calls on or off.
struct Strict {
    headless::HeadlessPlatform hp;
    Engine e{hp.platform()};
    Confetti& confetti = e.create("board").add<Confetti>();

    explicit Strict(bool strict) { e.strictCalls = strict; }
    // The message of the UnknownMethod a frame threw, or "".
    std::string frames(int n) {
        try {
            for (int i = 0; i < n; ++i) e.frame(1.0f / 60.0f);
        } catch (const UnknownMethod& x) {
            return x.what();
        }
        return {};
    }
    bool logged(const std::string& part) const {
        for (auto& l : hp.log.lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

void expectNames(const std::string& message, const std::string& method) {
    for (const std::string& part : {method, std::string("Confetti"), std::string("'board'")})
        EXPECT_NE(message.find(part), std::string::npos) << message << " lacks " << part;
}

}  // namespace

TEST(Calls, TestBuildsCallStrictly) {
    headless::HeadlessPlatform hp;
    EXPECT_TRUE(Engine(hp.platform()).strictCalls);
}

TEST(Calls, ADelayedCallToAMisspeltNameFailsTheFrameWhenStrictAndIsLoggedOtherwise) {
    for (bool strict : {true, false}) {
        SCOPED_TRACE(strict ? "strict" : "lenient");
        Strict run(strict);
        run.confetti.invoke("plyWinConfettiPS", 0.05f);
        run.confetti.invoke("playWinConfettiPS", 0.05f);
        EXPECT_EQ(run.frames(2), "");  // not due yet
        std::string thrown = run.frames(2);
        if (strict) {
            expectNames(thrown, "plyWinConfettiPS");
        } else {
            EXPECT_EQ(thrown, "");
        }
        EXPECT_EQ(run.confetti.played, 1);  // the other call due then still runs
        EXPECT_TRUE(run.logged("no method 'plyWinConfettiPS' on Confetti of 'board'"));
        EXPECT_EQ(run.frames(2), "");  // reported once
        EXPECT_EQ(run.e.pendingCalls(), 0u);
    }
}

TEST(Calls, CallingByNameNow) {
    struct Case {
        const char* method;
        bool strict;
        bool throws;
        bool answered;
        int played;
        const char* logs;
    };
    const Case cases[] = {
        {"playWinConfettiPS", true, false, true, 1, nullptr},
        {"plyWinConfettiPS", true, true, false, 0, nullptr},
        {"plyWinConfettiPS", false, false, false, 0, "no method 'plyWinConfettiPS' on Confetti of 'board'"},
        // A method that fails is there: its failure is logged, not a missing name.
        {"boom", true, false, true, 0, "error in boom of 'board': boom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + (c.strict ? " strict" : " lenient"));
        Strict run(c.strict);
        if (c.throws) {
            try {
                run.e.call(run.confetti, c.method);
                ADD_FAILURE() << "no UnknownMethod";
            } catch (const UnknownMethod& x) {
                expectNames(x.what(), c.method);
            }
        } else {
            EXPECT_EQ(run.e.call(run.confetti, c.method), c.answered);
        }
        EXPECT_EQ(run.confetti.played, c.played);
        if (c.logs) {
            EXPECT_TRUE(run.logged(c.logs));
        }
        EXPECT_EQ(run.frames(1), "");  // a failure thrown to the caller is not kept
    }
}

TEST(Calls, AMisspeltNameInsideAHookStillFailsTheFrameWhenStrict) {
    Strict run(true);
    auto& caller = run.e.create("caller").add<Caller>();
    caller.target = &run.confetti;
    caller.method = "plyWinConfettiPS";
    expectNames(run.frames(1), "plyWinConfettiPS");
    EXPECT_TRUE(run.logged("error in frame of 'caller': no method 'plyWinConfettiPS'"));
    caller.method = "playWinConfettiPS";
    EXPECT_EQ(run.frames(1), "");
    EXPECT_EQ(run.confetti.played, 1);
}

TEST(Calls, AMessageNeedsNoReceiverEvenWhenStrict) {
    Strict run(true);
    Object& root = run.e.create("root");
    root.add<Quiet>();
    run.e.create("plain", &root);
    Confetti& inner = run.e.create("inner", &root).add<Confetti>();
    root.broadcast("brellowWin");
    root.broadcast("playWinConfettiPS");
    EXPECT_EQ(run.frames(1), "");
    EXPECT_EQ(inner.played, 1);
    EXPECT_TRUE(run.hp.log.lines.empty());
}

// What the loop may sleep through: timed waits wake it at their time, only
// work for the very next frame keeps it busy.
namespace {
struct Waiter : engine::Behaviour<Waiter> {
    engine::Routine sleeper(float s) { co_await engine::wait(s); }
    engine::Routine dozer(float s) { co_await engine::waitQuietly(s); }
    engine::Routine everyFrame() {
        for (;;) co_await engine::nextFrame();
    }
    bool receive(std::string_view) override { return true; }
};
}  // namespace

TEST_F(EngineTest, TimedWaitsWakeTheLoopAtTheirTimeWithoutKeepingItBusy) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        std::function<void(engine::Object&, Waiter&)> start;
        bool busy;
        double wakeIn;  // from now
    };
    const std::vector<Case> cases = {
        {"nothing", [](engine::Object&, Waiter&) {}, false, inf},
        {"a routine waiting", [](engine::Object&, Waiter& w) { w.startRoutine(w.sleeper(0.5f)); }, false, 0.5},
        {"a routine waiting quietly", [](engine::Object&, Waiter& w) { w.startRoutine(w.dozer(0.5f)); }, false, inf},
        {"a routine every frame", [](engine::Object&, Waiter& w) { w.startRoutine(w.everyFrame()); }, true, inf},
        {"a delayed call", [this](engine::Object&, Waiter& w) { e.invoke(w, "later", 2.0f); }, false, 2.0},
        {"a tween in its delay",
         [this](engine::Object& o, Waiter&) { e.tweens().moveX(o, 10, 1).setDelay(0.75f); }, false, 0.75},
        {"a running tween", [this](engine::Object& o, Waiter&) { e.tweens().moveX(o, 10, 1); }, true, inf},
        {"a wake asked for", [this](engine::Object&, Waiter&) { e.wakeAt(e.time() + 0.25); }, false, 0.25},
    };
    for (const Case& c : cases) {
        engine::Object& o = e.create(c.what);
        Waiter& w = o.add<Waiter>();
        frames(1);
        ASSERT_FALSE(e.busy()) << c.what;
        c.start(o, w);
        EXPECT_EQ(e.busy(), c.busy) << c.what;
        if (c.wakeIn < inf)
            EXPECT_NEAR(e.nextWake() - e.time(), c.wakeIn, 1e-4) << c.what;
        else
            EXPECT_EQ(e.nextWake(), inf) << c.what;
        if (c.wakeIn < inf) {
            // Stepping straight to the wake does the work that waited.
            e.frame(float(c.wakeIn));
            EXPECT_GT(e.nextWake() - e.time(), 1e-6) << c.what;
        }
        e.destroy(o);
        e.tweens().clear();
        frames(2);
    }
}

// A running background job is looked for now and then, unless its answer
// wakes the loop by itself.
TEST(BackgroundJobs, ARestingEngineLooksForAnswersOnlyWhenTheyDoNotWakeTheLoop) {
    struct OneRunning : engine::BackgroundJobs {
        bool wakes = false;
        void define(std::string_view, Work) override {}
        void start(std::string_view, std::string, Done) override {}
        void poll() override {}
        size_t pending() const override { return 1; }
        bool wakesTheLoop() const override { return wakes; }
    };
    for (bool wakes : {false, true}) {
        engine::headless::HeadlessPlatform hp;
        OneRunning jobs;
        jobs.wakes = wakes;
        engine::Platform p = hp.platform();
        p.jobs = &jobs;
        engine::Engine e{p};
        e.frame(1 / 60.f);
        EXPECT_FALSE(e.busy()) << wakes;
        if (wakes)
            EXPECT_EQ(e.nextWake(), std::numeric_limits<double>::infinity());
        else
            EXPECT_NEAR(e.nextWake() - e.time(), 0.02, 1e-9);
    }
}

// A quiet wait resumes on the frames a timed one would, whatever the steps;
// it only leaves the loop free to sleep through its time.
namespace {
struct Ticker : engine::Behaviour<Ticker> {
    bool quietly = false;
    std::vector<unsigned long long> ticks;
    engine::Routine run() {
        for (;;) {
            if (quietly) co_await engine::waitQuietly(0.1f);
            else co_await engine::wait(0.1f);
            ticks.push_back(engine().frameCount());
        }
    }
    void started() override { startRoutine(run()); }
};
}  // namespace

TEST_F(EngineTest, AQuietWaitResumesOnTheFramesATimedOneWould) {
    Ticker& loud = e.create("loud").add<Ticker>();
    Ticker& quiet = e.create("quiet").add<Ticker>();
    quiet.quietly = true;
    frames(1);
    const float steps[] = {1 / 60.f, 1 / 60.f, 0.05f, 0.1f, 0.0999999f, 0.35f, 0, 1 / 30.f, 0.5f, 1 / 60.f};
    for (int i = 0; i < 40; ++i) e.frame(steps[i % 10]);
    EXPECT_FALSE(loud.ticks.empty());
    EXPECT_EQ(quiet.ticks, loud.ticks);
}

namespace {
engine::Routine waitsOnce() { co_await engine::wait(0.1f); }
}  // namespace

// An ended routine's frame is taken again by the next routine of its size.
TEST(RoutineFrames, AnEndedRoutinesFrameIsReused) {
    auto first = waitsOnce().release();
    void* at = first.address();
    first.destroy();
    auto second = waitsOnce().release();
    EXPECT_EQ(second.address(), at);
    auto third = waitsOnce().release();  // the pool is empty: a new frame
    EXPECT_NE(third.address(), at);
    second.destroy();
    third.destroy();
}
