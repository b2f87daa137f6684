/*
 * Checks the session state in GameData apart from level loading: its sharing within one engine,
 * its initial values, the palette, language ids, the reload of progress, the board teardown and
 * the preference keys. The tests put values in the store, the statics or the object tree, call
 * resetData, clearData or a getter, and read the outcome back. GameData follows the current
 * engine, so the engine built by the fixture decides which instance and statics a test sees.
 */
#include "StateFixture.h"

#include "engine/Errors.h"
#include "state/PrefKeys.h"

// Nothing has called init or resetData here, so these are the values a new engine gives before a
// level is loaded.
TEST_F(StateTest, InstanceIsSharedAndStartsFromInitialValues) {
    GameData& a = GameData::getInstance();
    EXPECT_EQ(&a, &GameData::getInstance());
    EXPECT_EQ(GameData::bsize, 6);
    EXPECT_EQ(GameData::difficulty, 0);
    EXPECT_EQ(a.pickColor, -1);
    EXPECT_EQ(a.lasttx, -1);
    EXPECT_EQ(a.lastty, -1);
    EXPECT_FALSE(a.isHolding);
    EXPECT_TRUE(a.levelData.isEmpty());
}

// The outer values 9, 3 and 2 differ from the initial 0, 6 and 0, so a value leaking into the
// second engine would show.
TEST_F(StateTest, NewEngineGetsAFreshInstance) {
    gd().tipRemain = 9;
    GameData::bsize = 3;
    GameData::difficulty = 2;
    {
        // The engine is declared after its platform, so at the closing brace it is destroyed
        // first, while the platform it uses still exists.
        engine::headless::HeadlessPlatform hp2{BRELLOWS_TEST_DIR "/fixtures/state"};
        engine::Engine e2{hp2.platform()};
        // The statics are the new engine's too, even read before getInstance.
        EXPECT_EQ(GameData::difficulty, 0);
        EXPECT_EQ(GameData::bsize, 6);
        EXPECT_EQ(GameData::getInstance().tipRemain, 0);
        // These writes differ from the outer 9 and 2, so the checks after the scope would fail if
        // both engines shared storage.
        GameData::getInstance().tipRemain = 4;
        GameData::difficulty = 4;
        EXPECT_EQ(GameData::getInstance().tipRemain, 4);
        EXPECT_EQ(GameData::difficulty, 4);
    }
    // The first engine is current again, its values untouched.
    EXPECT_EQ(gd().tipRemain, 9);
    EXPECT_EQ(GameData::bsize, 3);
    EXPECT_EQ(GameData::difficulty, 2);
}

// Colour ids start at 1, so id n is hex[n - 1], and slot 0 is fully transparent.
TEST_F(StateTest, PaletteMatchesTheColourTable) {
    const unsigned hex[22] = {0xF6E58D, 0xFEBE76, 0xDE3226, 0xBBDC59, 0xE0FAFB, 0xF9CA24, 0xF0932B, 0xEB4D4A,
                              0x6AB04D, 0xC6ECED, 0x7ED6E0, 0xE155FC, 0x31336C, 0x686DE2, 0x95AFC0, 0x22A6B3,
                              0x4834D4, 0xBE2EDD, 0x130F41, 0x535D69, 0xFFFFFF, 0xFF797A};
    const auto& p = GameData::palette();
    EXPECT_EQ(p[0], engine::Color(0, 0, 0, 0));
    for (int id = 1; id <= 22; ++id) {
        SCOPED_TRACE(id);
        const unsigned h = hex[id - 1];
        EXPECT_EQ(p[size_t(id)], engine::Color(float((h >> 16) & 255) / 255.0f, float((h >> 8) & 255) / 255.0f,
                                              float(h & 255) / 255.0f, 255.0f));
    }
    // A literal value that does not depend on the loop's arithmetic: 0xF6 is 246, and 246 / 255 is
    // 0.9647059.
    EXPECT_FLOAT_EQ(p[1].r, 0.9647059f);
}

// With no stored count, tipRemain becomes the default 3, not the 0 a new instance holds before
// resetData.
TEST_F(StateTest, ResetDataWithEmptyStore) {
    auto& g = gd();
    g.isWin = true;
    g.isLock = true;
    g.bgList = {e.create("cell")};
    g.resetData();
    EXPECT_FALSE(g.isWin);
    EXPECT_TRUE(g.isLock);  // the session's, not the board's
    EXPECT_TRUE(g.bgList.empty());
    EXPECT_EQ(g.tipRemain, 3);
    ASSERT_EQ(g.levelStates.size(), 5u);
    // Levels per difficulty, which fix the row lengths of levelStates.
    const size_t sizes[5] = {100, 99, 50, 50, 50};
    for (size_t d = 0; d < 5; ++d) EXPECT_EQ(g.levelStates[d], std::vector<int32_t>(sizes[d], 0)) << d;
}

TEST_F(StateTest, ResetDataReloadsProgressFromTheStore) {
    auto& prefs = e.prefs();
    // A stored 0 must stay 0; treating it like an absent key would give 3.
    prefs.setInt("tipRemain", 0);
    prefs.setInt("brellow_0_12", 1);
    prefs.setInt("brellow_4_49", 1);
    prefs.setInt("brellow_1_99", 1);  // past the 99 levels of difficulty 1: never read
    auto& g = gd();
    g.resetData();
    EXPECT_EQ(g.tipRemain, 0);
    EXPECT_EQ(g.levelStates[0][12], 1);
    EXPECT_EQ(g.levelStates[4][49], 1);
    EXPECT_EQ(g.levelStates[1].size(), 99u);
    // The sum covers all five rows, so a mark landing in a wrong slot as well would raise it above
    // 2.
    int completed = 0;
    for (auto& row : g.levelStates)
        for (int v : row) completed += v;
    EXPECT_EQ(completed, 2);

    // Every board build reads the store again.
    prefs.setInt("tipRemain", 5);
    prefs.setInt("brellow_2_0", 1);
    g.resetData();
    EXPECT_EQ(g.tipRemain, 5);
    EXPECT_EQ(g.levelStates[2][0], 1);

    // A damaged negative count reads as none, so a reward then gives three.
    prefs.setInt("tipRemain", -5);
    g.resetData();
    EXPECT_EQ(g.tipRemain, 0);
}

// The match is exact: a capital letter or a trailing space already gives 0, the same id as
// English.
TEST_F(StateTest, PlayerAndSystemLanguage) {
    const std::pair<const char*, int> player[] = {
        {"spanish", 1}, {"english", 0}, {"Spanish", 0}, {"", 0}, {"french", 0}, {"spanish ", 0}};
    for (auto [text, id] : player) EXPECT_EQ(GameData::GetPlayerLanguage(text), id) << text;

    const std::pair<const char*, int> device[] = {{"spanish", 1}, {"english", 0}, {"german", 0}};
    for (auto [lang, id] : device) {
        // The language is changed on the running platform, so the lookup has to read the device at
        // each call.
        hp.device.lang = lang;
        EXPECT_EQ(GameData::GetSystemLanguage(), id) << lang;
    }
}

// Builds a container with a nested cell, a plain child and an inactive child, plus a sibling frame
// that must survive. No frame runs after clearData, so the children must be gone as soon as it
// returns.
TEST_F(StateTest, ClearDataDestroysTheBoardOnly) {
    engine::Object& elements = e.create("GameElementsContainer");
    engine::Object& container = e.create("Container", &elements);
    engine::Object& frame = e.create("Frame", &elements);
    engine::Object& cell = e.create("BG_0_0", &container);
    e.create("Line_Right_0_0", &cell);
    e.create("dot", &container);
    e.create("BG_1_0", &container).setActive(false);
    // The Ref tests false once its object is destroyed, whereas the plain reference could not be
    // used after that.
    engine::Ref cellRef = cell;

    gd().clearData();
    EXPECT_EQ(container.childCount(), 0u);
    EXPECT_FALSE(cellRef);
    EXPECT_EQ(e.find("Line_Right_0_0"), nullptr);
    EXPECT_EQ(e.find("dot"), nullptr);
    // Comparing addresses shows that the container itself was kept, not destroyed and created
    // again.
    EXPECT_EQ(e.find("Container"), &container);
    EXPECT_EQ(frame.parent(), &elements);
}

// Both levels of the lookup are needed: first the outer object is absent, then it exists but has
// no child called Container.
TEST_F(StateTest, ClearDataNeedsTheContainer) {
    EXPECT_THROW(gd().clearData(), engine::Missing);
    engine::Object& elements = e.create("GameElementsContainer");
    e.create("Board", &elements);
    EXPECT_THROW(gd().clearData(), engine::Missing);
}

TEST_F(StateTest, PreferenceKeysAndDefaults) {
    auto& prefs = e.prefs();
    EXPECT_EQ(PrefKeys::brellow(0, 12), "brellow_0_12");
    EXPECT_EQ(PrefKeys::levelPassedOf(3), "levelPassed3");

    // Absent keys give the defaults.
    EXPECT_EQ(PrefKeys::levelPassed.get(prefs), 0);
    EXPECT_EQ(PrefKeys::difficultyPassed.get(prefs), 0);
    EXPECT_EQ(PrefKeys::tipRemain.get(prefs), 3);
    EXPECT_EQ(PrefKeys::sound.get(prefs), 1);
    EXPECT_EQ(PrefKeys::sfx.get(prefs), 1);
    EXPECT_EQ(PrefKeys::isVibrationEnabled.get(prefs), 1);
    EXPECT_EQ(PrefKeys::PlayerLanguage.get(prefs), "english");
    EXPECT_EQ(PrefKeys::rateUs.get(prefs), 0);
    EXPECT_EQ(PrefKeys::levelState(prefs, 3, 12), 0);
    EXPECT_EQ(PrefKeys::levelPass(prefs, 3), 0);

    // Stored values are found under the keys as spelled in the store.
    const char* ints[] = {"levelPassed", "difficultyPassed", "tipRemain", "sound",       "sfx",
                          "isVibrationEnabled", "rateUs", "brellow_3_12", "levelPassed3"};
    // Each key gets its own number, counting up from 40 in array order, so a getter reading a
    // neighbouring key returns a wrong value. For example, rateUs is seventh and must give 46.
    // None of the numbers equals a default.
    int v = 40;
    for (const char* k : ints) prefs.setInt(k, v++);
    prefs.setString("PlayerLanguage", "spanish");
    EXPECT_EQ(PrefKeys::levelPassed.get(prefs), 40);
    EXPECT_EQ(PrefKeys::difficultyPassed.get(prefs), 41);
    EXPECT_EQ(PrefKeys::tipRemain.get(prefs), 42);
    EXPECT_EQ(PrefKeys::sound.get(prefs), 43);
    EXPECT_EQ(PrefKeys::sfx.get(prefs), 44);
    EXPECT_EQ(PrefKeys::isVibrationEnabled.get(prefs), 45);
    EXPECT_EQ(PrefKeys::rateUs.get(prefs), 46);
    EXPECT_EQ(PrefKeys::levelState(prefs, 3, 12), 47);
    EXPECT_EQ(PrefKeys::levelPass(prefs, 3), 48);
    EXPECT_EQ(PrefKeys::PlayerLanguage.get(prefs), "spanish");
}
