/*
 * Checks the game manager's start-up, stored settings, music and sound effects on an engine over a
 * fake platform, whose preferences, device, haptics and audio record what the manager did. A test
 * first sets the preferences and the fixture's flags, then calls start(), which builds the scene,
 * runs one frame and asks for the manager. Preferences belong to the platform and not to the
 * engine, so a second engine over the same platform acts as a later run of the same installation.
 * Progress and sound switches are read back through the shared GameData instance, which playback
 * also consults.
 */
#include "ServicesFixture.h"
#include "state/GameData.h"

// The two flags choose what the first scene contains. They are read when the scene is built, so a
// test has to change them before it calls start().
struct ManagerTest : ServicesTest {
    bool withLocalization = true;
    bool withPool = true;

    // Brings up the first scene (pool and localization on "MusicManager") as
    // the game does before the main menu first asks for the manager.
    GameManager& start() { return start(e); }
    // The same on another engine over the same platform: a later run.
    GameManager& start(engine::Engine& run) {
        // With the pool present, Localization sits on the same object as the music script; without
        // the pool it gets an object of its own, and with neither flag the scene stays empty.
        run.registerScene("First", [this](engine::Engine& en) {
            if (!withPool && !withLocalization) return;
            auto& mm = en.create(withPool ? "MusicManager" : "Localizer");
            if (withPool) mm.add<musicScript>().startScene.clear();
            if (withLocalization)
                mm.add<Localization>().languages = {{"english", "play = Play"}, {"spanish", "play = Jugar"}};
        });
        run.loadScene("First");
        // The scene gets one whole frame before the manager is first asked for, so the manager
        // finds the scene's components in place.
        run.frame(1.0f / 60.0f);
        return GameManager::getInstance();
    }
    // The key "play" has a different text in each language, so the text returned tells which
    // language is showing: "Play" or "Jugar".
    std::string shownLanguage() { return Localization::Get("play"); }
    engine::PreferenceStore& prefs() { return *hp.prefs; }
};

TEST_F(ManagerTest, FirstRunStoresDefaultsAndShowsTheDeviceLanguageOnce) {
    hp.device.lang = "spanish";
    GameManager& gm = start();
    EXPECT_EQ(&GameManager::getInstance(), &gm);
    EXPECT_TRUE(GameManager::inited());
    EXPECT_TRUE(gm.isVibrationEnabled);
    EXPECT_EQ(prefs().getInt("isVibrationEnabled", -1), 1);
    // The stored and the shown language differ on purpose: "english" is written as the default,
    // while this first run still shows the device's Spanish.
    EXPECT_EQ(prefs().getString("PlayerLanguage", ""), "english");
    EXPECT_EQ(shownLanguage(), "Jugar");
    EXPECT_TRUE(hp.device.keepAwake);
    EXPECT_EQ(hp.device.targetFrameRate, 60);

    GameData& gd = GameData::getInstance();
    ASSERT_EQ(gd.levelStates.size(), 5u);
    // The second difficulty has 99 levels and not 100, so the sizes can't be derived from a single
    // rule.
    const size_t sizes[] = {100, 99, 50, 50, 50};
    for (size_t d = 0; d < 5; ++d) {
        EXPECT_EQ(gd.levelStates[d], std::vector<int32_t>(sizes[d], 0)) << d;
    }
    EXPECT_EQ(gd.levelPass, std::vector<int32_t>(5, 0));
    EXPECT_EQ(gd.isSoundOn, 1);
    EXPECT_EQ(gd.isSfxOn, 1);

    // The next run reads the stored choice: English.
    engine::Engine next{hp.platform()};
    start(next);
    EXPECT_EQ(shownLanguage(), "Play");
}

TEST_F(ManagerTest, LoadsStoredProgressOnceAndIgnoresLaterChanges) {
    // The key holds the difficulty and then the level index, both from zero: "brellow_0_12" ends
    // up in levelStates[0][12]. "brellow_4_49" is the last slot of a 50-level difficulty, which
    // covers the upper end of the loop.
    prefs().setInt("brellow_0_12", 1);
    prefs().setInt("brellow_4_49", 1);
    prefs().setInt("levelPassed3", 13);
    prefs().setInt("sound", 0);
    prefs().setInt("sfx", 0);
    prefs().setString("PlayerLanguage", "spanish");
    GameManager& gm = start();
    GameData& gd = GameData::getInstance();
    EXPECT_EQ(gd.levelStates[0][12], 1);
    EXPECT_EQ(gd.levelStates[0][11], 0);
    EXPECT_EQ(gd.levelStates[4][49], 1);
    EXPECT_EQ(gd.levelPass, (std::vector<int32_t>{0, 0, 0, 13, 0}));
    EXPECT_EQ(gd.isSoundOn, 0);
    EXPECT_EQ(gd.isSfxOn, 0);
    EXPECT_EQ(shownLanguage(), "Jugar");

    prefs().setInt("brellow_1_0", 1);
    prefs().setInt("sound", 1);
    prefs().setString("PlayerLanguage", "english");
    // A repeated init() must not reload: the three values changed just above stay in the store,
    // and the running game keeps what it read first.
    gm.init();
    EXPECT_EQ(gd.levelStates[1][0], 0);
    EXPECT_EQ(gd.isSoundOn, 0);
    EXPECT_EQ(shownLanguage(), "Jugar");
}

TEST_F(ManagerTest, VibrationSettingAndToggle) {
    struct Case {
        // No value stands for a preference that was never stored, which is a different case from a
        // stored 0.
        std::optional<int32_t> stored;
        // Only a stored 1, or nothing stored, means on; 2 and -1 count as off.
        bool on;
    } cases[] = {{std::nullopt, true}, {1, true}, {0, false}, {2, false}, {-1, false}};
    for (const Case& c : cases) {
        // Removes the value the previous case's toggle wrote, without which the "nothing stored"
        // case would not be one.
        static_cast<engine::MemoryPrefs&>(prefs()).clear();
        if (c.stored) prefs().setInt("isVibrationEnabled", *c.stored);
        engine::Engine run{hp.platform()};  // each case a run of its own
        GameManager& gm = start(run);
        EXPECT_EQ(gm.isVibrationEnabled, c.on) << c.stored.value_or(99);
        // A missing setting is written as 1, but a stored one is left as it is: 2 counts as off
        // and still reads back as 2.
        EXPECT_EQ(prefs().getInt("isVibrationEnabled", 99), c.stored.value_or(1));
        hp.haptics.kinds.clear();
        gm.makeVibrationFeedback(HapticKind::Warning);
        gm.toggleVibration();
        gm.makeVibrationFeedback(HapticKind::HeavyImpact);
        // One request is made before the toggle and one after it, so exactly one gets through.
        // Starting on, the warning is recorded as 2 and the heavy impact is dropped; starting off,
        // only the heavy impact is recorded, as 6.
        EXPECT_EQ(hp.haptics.kinds, c.on ? std::vector<int>{2} : std::vector<int>{6});
        // The toggle stores a plain 0 or 1, so an odd value such as 2 becomes 1 after it.
        EXPECT_EQ(prefs().getInt("isVibrationEnabled", 99), c.on ? 0 : 1);
    }
}

TEST_F(ManagerTest, WithoutLocalizationTheLanguageStepIsSkipped) {
    withLocalization = false;
    start();
    EXPECT_TRUE(logged("An instance of Localization is needed in the scene, but there is none."));
    // Only the language step is left out: its default is not stored, while the progress arrays are
    // still set up.
    EXPECT_FALSE(prefs().hasKey("PlayerLanguage"));
    EXPECT_TRUE(GameManager::inited());
    EXPECT_EQ(GameData::getInstance().levelPass.size(), 5u);
}

TEST_F(ManagerTest, ANewEngineGetsANewManager) {
    start();
    engine::headless::HeadlessPlatform hp2;
    engine::Engine e2(hp2.platform());
    // Creating the second engine is enough to make inited() false, although the first engine and
    // its manager still exist.
    EXPECT_FALSE(GameManager::inited());
    GameManager::getInstance();
    EXPECT_TRUE(GameManager::inited());
    // The second platform has its own preferences, so the default found there shows that a new
    // manager went through its own setup.
    EXPECT_EQ(hp2.prefs->getInt("isVibrationEnabled", 0), 1);
}

// ---------------------------------------------------------------- music

TEST_F(ManagerTest, MusicKeepsPlayingUnlessForcedAndRestartsAfterStop) {
    GameManager& gm = start();
    gm.playMusic("bgmusic", false);
    engine::AudioSource* src = gm.bgMusic.get();
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(gm.musicName, "bgmusic");
    EXPECT_FLOAT_EQ(src->volume, 0.25f);
    EXPECT_TRUE(src->loop && src->isPlaying());

    // The same name without force leaves the playing track alone; with force it starts again from
    // the same source, so the count goes from 1 to 2.
    gm.playMusic("bgmusic", false);
    EXPECT_EQ(started().size(), 1u);
    gm.playMusic("bgmusic", true);
    EXPECT_EQ(started(), (std::vector<std::string>{"bgmusic", "bgmusic"}));
    EXPECT_EQ(gm.bgMusic.get(), src);
    EXPECT_FLOAT_EQ(hp.audio.started.back().volume, 0.25f);

    gm.stopBGMusic();
    EXPECT_FALSE(src->isPlaying());
    // Clearing the name is what lets the unforced call below start the same track again. The
    // source itself is kept and reused.
    EXPECT_EQ(gm.musicName, "");
    gm.playMusic("bgmusic", false);
    EXPECT_EQ(started().size(), 3u);
    EXPECT_EQ(gm.bgMusic.get(), src);
    EXPECT_TRUE(src->isPlaying());
}

TEST_F(ManagerTest, MusicOffNeitherStartsNorStops) {
    GameManager& gm = start();
    gm.playMusic("bgmusic", false);
    engine::AudioSource* src = gm.bgMusic.get();
    GameData::getInstance().isSoundOn = 0;
    gm.playMusic("bgother", false);
    // Force does not override the sound switch. With music off the call changes nothing: the old
    // track plays on and its name stays.
    gm.playMusic("bgmusic", true);
    EXPECT_EQ(started().size(), 1u);
    EXPECT_TRUE(src->isPlaying());
    EXPECT_EQ(gm.musicName, "bgmusic");
}

TEST_F(ManagerTest, MissingMusicStopsTheCurrentOneAndIsTriedAgain) {
    GameManager& gm = start();
    gm.playMusic("bgmusic", false);
    engine::AudioSource* src = gm.bgMusic.get();
    gm.playMusic("bgmissing", false);
    EXPECT_FALSE(src->isPlaying());
    // The name is taken over even though no clip was found, while the source reference becomes
    // empty.
    EXPECT_EQ(gm.musicName, "bgmissing");
    EXPECT_FALSE(gm.bgMusic);
    gm.playMusic("bgother", false);
    EXPECT_EQ(gm.musicName, "bgother");
    EXPECT_TRUE(gm.bgMusic.get()->isPlaying());
    EXPECT_EQ(started(), (std::vector<std::string>{"bgmusic", "bgother"}));
}

// ---------------------------------------------------------------- effects

TEST_F(ManagerTest, EffectsOverlapAndOnlyTheFirstPerNameIsStopped) {
    GameManager& gm = start();
    engine::AudioSource* a = gm.playSfx("click");
    engine::AudioSource* b = gm.playSfx("click");
    engine::AudioSource* c = gm.playSfx("link");
    ASSERT_TRUE(a && b && c);
    EXPECT_NE(a, b);
    // Three sounds play but only two entries exist, because the record is kept by name and the
    // second "click" is not added.
    EXPECT_EQ(gm.currentSFX.size(), 2u);
    EXPECT_EQ(started(), (std::vector<std::string>{"click", "click", "link"}));
    gm.stopAllSFX();
    EXPECT_FALSE(a->isPlaying());
    EXPECT_TRUE(b->isPlaying());
    EXPECT_FALSE(c->isPlaying());
    EXPECT_TRUE(gm.currentSFX.empty() && gm.sfxdic.empty());
    // Recorded again after the stop.
    engine::AudioSource* d = gm.playSfx("click");
    gm.stopAllSFX();
    EXPECT_FALSE(d->isPlaying());
    EXPECT_TRUE(b->isPlaying());
}

TEST_F(ManagerTest, EffectsOffOrMissingPlayNothing) {
    GameManager& gm = start();
    EXPECT_EQ(gm.playSfx("missing"), nullptr);
    GameData::getInstance().isSfxOn = 0;
    EXPECT_EQ(gm.playSfx("click"), nullptr);
    EXPECT_TRUE(started().empty());
    EXPECT_TRUE(gm.currentSFX.empty() && gm.sfxdic.empty());
}

TEST_F(ManagerTest, StopAllSkipsSourcesThePoolHasDestroyed) {
    GameManager& gm = start();
    engine::AudioSource* win = gm.playSfx("win");
    // Unlike the raw pointer, this reference turns false once the source is destroyed, so it can
    // still be asked after the trim.
    AudioSourceRef winRef = win;
    // With "win" this makes 32 sources. The 15 oldest are "win" and the first 14 clicks, so both
    // recorded sources are gone after the trim.
    for (int i = 0; i < 31; ++i) gm.playSfx("click");
    frames(6);  // the pool trims the 15 oldest, "win" among them
    EXPECT_FALSE(winRef);
    // The trim does not touch the manager's record, so stopAllSFX() meets two entries whose
    // sources no longer exist.
    EXPECT_EQ(gm.currentSFX.size(), 2u);
    gm.stopAllSFX();
    EXPECT_TRUE(gm.currentSFX.empty());
}

TEST_F(ManagerTest, WithoutMusicManagerNothingPlays) {
    withPool = false;
    GameManager& gm = start();
    EXPECT_FALSE(gm.music);
    EXPECT_EQ(gm.playSfx("click"), nullptr);
    gm.playMusic("bgmusic", false);
    EXPECT_TRUE(started().empty());
    // Without the pool the name is not taken over either, and both stop calls below have to cope
    // with nothing to stop.
    EXPECT_EQ(gm.musicName, "");
    gm.stopBGMusic();
    gm.stopAllSFX();
}
