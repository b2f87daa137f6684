/*
 * Tests the pool of audio sources that musicScript keeps on its object, from start-up to trimming.
 * A run loads "First", whose pool object moves to the kept scene and then loads the main menu. A
 * looping request reuses a source that has the same clip, while each one-shot gets a new source
 * listed in asgroups. A check every tenth of a second shortens that list once it holds more than
 * thirty. The helpers work through the run pointer, so a test can drive an engine other than the
 * fixture's.
 */
#include "ServicesFixture.h"

#include <limits>

struct PoolTest : ServicesTest {
    engine::Engine* run = &e;  // the engine the helpers drive

    PoolTest() { addScenes(e); }
    // The first scene: "MusicManager" with the pool; "MainMenu" marks itself.
    static void addScenes(engine::Engine& en) {
        en.registerScene("First", [](engine::Engine& b) {
            b.create("MusicManager").add<musicScript>();
            b.create("FirstOnly");
        });
        en.registerScene("MainMenu", [](engine::Engine& b) { b.create("MenuMarker"); });
    }
    // Hides the fixture's frames, which would step e even when run points to another engine.
    void frames(int n) {
        for (int i = 0; i < n; ++i) run->frame(1.0f / 60.0f);
    }
    void start() {
        run->loadScene("First");
        frames(2);  // started, then the main menu loads
    }
    musicScript& pool() { return run->require("MusicManager").require<musicScript>(); }
    engine::AudioClipPtr clip(const char* name) { return hp.assets.audio(std::string("sound/") + name); }
    // Counts the components on the object itself, so a source that left asgroups without being
    // destroyed would still show up.
    size_t sources() const {
        std::vector<engine::AudioSource*> v;
        run->require("MusicManager").findAllInChildren(v);
        return v.size();
    }
};

TEST_F(PoolTest, StartKeepsItsObjectAndLoadsTheMainMenu) {
    e.loadScene("First");
    frames(1);  // started: async load requested
    EXPECT_TRUE(musicScript::loaded());
    EXPECT_NE(e.find("FirstOnly"), nullptr);
    frames(1);  // the load completes on a later frame
    EXPECT_NE(e.find("MenuMarker"), nullptr);
    EXPECT_EQ(e.find("FirstOnly"), nullptr);
    ASSERT_NE(e.find("MusicManager"), nullptr);
    EXPECT_TRUE(e.find("MusicManager")->scene()->isKeptScene());
    e.loadScene("MainMenu");  // later loads keep it too
    EXPECT_NE(e.find("MusicManager"), nullptr);
}

TEST_F(ServicesTest, UnknownMainMenuIsLoggedAndThePoolStillWorks) {
    e.registerScene("First", [](engine::Engine& en) { en.create("MusicManager").add<musicScript>(); });
    e.loadScene("First");
    frames(1);
    EXPECT_TRUE(logged("error in started of 'MusicManager': no scene named 'MainMenu'"));
    auto& p = e.require("MusicManager").require<musicScript>();
    // The failed load ends the started hook with an exception, so the list and the checks must be
    // set up before the load is requested.
    ASSERT_TRUE(p.asgroups);
    for (int i = 0; i < 31; ++i) p.PlayAudioClip(hp.assets.audio("sound/click"), false);
    frames(6);
    EXPECT_EQ(p.asgroups->size(), 16u);
}

TEST_F(PoolTest, LoopingClipReusesItsSourceAndRestartsIt) {
    start();
    auto* a = pool().PlayAudioClip(clip("bgmusic"), true);
    auto* b = pool().PlayAudioClip(clip("bgmusic"), true);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(sources(), 1u);
    EXPECT_EQ(started(), (std::vector<std::string>{"bgmusic", "bgmusic"}));
    EXPECT_TRUE(a->loop);
    EXPECT_EQ(a->maxDistance, 50);
    EXPECT_EQ(a->rolloff, engine::AudioSource::Rolloff::Linear);
    // Looping sources stay out of the list, so trimming does not cut the music.
    EXPECT_TRUE(pool().asgroups->empty());
}

TEST_F(PoolTest, OneShotsAlwaysGetNewSourcesThatSoundTogether) {
    start();
    auto* a = pool().PlayAudioClip(clip("click"), false);
    auto* b = pool().PlayAudioClip(clip("click"), false);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->isPlaying() && b->isPlaying());
    EXPECT_EQ(hp.audio.playingCount(), 2u);
    EXPECT_EQ(pool().asgroups->size(), 2u);
    // A null clip returns null and adds no source, which is why the count below is still two.
    EXPECT_EQ(pool().PlayAudioClip(nullptr, false), nullptr);
    EXPECT_EQ(pool().PlayAudioClip(nullptr, true), nullptr);
    EXPECT_EQ(sources(), 2u);
}

TEST_F(PoolTest, LoopingRequestReusesAOneShotSourceOfThatClip) {
    start();
    auto* once = pool().PlayAudioClip(clip("click"), false);
    auto* again = pool().PlayAudioClip(clip("click"), true);
    EXPECT_EQ(once, again);
    // The match is by clip alone, and the reused source keeps its own loop setting, so a looping
    // request can end up playing once.
    EXPECT_FALSE(again->loop);
    EXPECT_EQ(sources(), 1u);
}

// One check removes at most fifteen sources, oldest first, and only above thirty: 30 stays 30, 31
// becomes 16, and 46 becomes 31, then 16 at the next check.
TEST_F(PoolTest, RecycleCutsTheOldestFifteenWhenMoreThanThirty) {
    struct Case {
        int plays;
        std::vector<size_t> afterChecks;
    } cases[] = {{30, {30, 30}}, {31, {16, 16}}, {46, {31, 16}}};
    for (const Case& c : cases) {
        engine::Engine next{hp.platform()};  // each case a run of its own
        run = &next;
        addScenes(next);
        start();
        musicScript& p = pool();
        std::vector<engine::AudioSource*> made;
        for (int i = 0; i < c.plays; ++i) made.push_back(p.PlayAudioClip(clip("click"), false));
        // These references turn false once their source is destroyed, whereas the raw pointers in
        // made would dangle after a trim.
        AudioSourceRef newest = made.back(), oldest = made.front();
        for (size_t n : c.afterChecks) {
            frames(6);  // one 0.1 s check
            EXPECT_EQ(p.asgroups->size(), n) << c.plays;
            EXPECT_EQ(sources(), n) << c.plays;
        }
        EXPECT_TRUE(newest) << c.plays;
        EXPECT_EQ(bool(oldest), c.plays <= 30) << c.plays;
        // The engine next ends with this pass, so run must not go on pointing to it.
        run = &e;
    }
}

// A resting loop sleeps through the checks while there is nothing to trim;
// the one-shot that passes the bound wakes it at the next check.
TEST_F(PoolTest, ItsChecksWakeARestingLoopOnlyWhenThereIsSomethingToTrim) {
    const double inf = std::numeric_limits<double>::infinity();
    start();
    frames(10);
    EXPECT_FALSE(e.busy());
    EXPECT_EQ(e.nextWake(), inf);
    for (int i = 0; i < 30; ++i) pool().PlayAudioClip(clip("click"), false);
    EXPECT_EQ(e.nextWake(), inf);
    e.frame(2.0f);  // a long sleep, checks passed with nothing to do
    // Reuses one of the click sources, so the list stays at thirty.
    pool().PlayAudioClip(clip("click"), true);  // looping: not counted
    EXPECT_EQ(e.nextWake(), inf);
    pool().PlayAudioClip(clip("click"), false);
    // The thirty-first one-shot passes the bound, so a wake time is now set. It lies at most one
    // interval ahead, with a small allowance for rounding.
    double in = e.nextWake() - e.time();
    ASSERT_GT(in, 0);
    ASSERT_LE(in, musicScript::kTrimInterval + 1e-6);
    e.frame(float(in));  // straight to the check
    EXPECT_EQ(pool().asgroups->size(), 16u);
    EXPECT_EQ(e.nextWake(), inf);
}

// The playing count falls with the sources, 31 - 15 = 16, so a destroyed source does not go on
// sounding.
TEST_F(PoolTest, TrimmingStopsTheSoundOfDestroyedSources) {
    start();
    for (int i = 0; i < 31; ++i) pool().PlayAudioClip(clip("win"), false);
    EXPECT_EQ(hp.audio.playingCount(), 31u);
    frames(6);
    EXPECT_EQ(hp.audio.playingCount(), 16u);
}

TEST_F(PoolTest, ASecondPoolStaysOutOfTheWay) {
    start();
    musicScript& first = pool();
    // The second pool would load "Again" instead of the main menu, so a load it made would remove
    // MenuMarker and be noticed below.
    e.registerScene("Again", [](engine::Engine& en) { en.create("MusicManager").add<musicScript>().startScene = "Again"; });
    e.loadScene("Again", engine::LoadMode::Additive);
    frames(3);
    EXPECT_EQ(&pool(), &first);  // the kept one is found first
    int pools = 0;
    e.forEachActive([&](engine::Object& o) { pools += o.get<musicScript>() != nullptr; });
    EXPECT_EQ(pools, 1);
    EXPECT_NE(e.find("MenuMarker"), nullptr);  // "Again" was not loaded over it
    EXPECT_FALSE(e.sceneByName("Again")->isKeptScene());
}
