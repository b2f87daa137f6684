/*
 * Tests the language-file parser, the text asset loader, the Localization component and the labels
 * that follow it. The parser tests work on plain strings, while the component tests build objects
 * in a headless engine. A language change makes the new table current first and then calls the
 * subscribers, so a callback already reads the new texts. There is one Localization instance at a
 * time, reached through static calls, and it must go away with its object or engine before another
 * can take its place.
 */
#include "ServicesFixture.h"
#include "services/TextLocalizer.h"

#include <map>

namespace {

// Copies the table into an ordered map, so that begin() and whole-table comparisons do not depend
// on the container behind Table.
std::map<std::string, std::string> parsed(std::string_view text) {
    Localization::Table t;
    Localization::parse(text, t);
    return {t.begin(), t.end()};
}

}  // namespace

// The split is at the first equals sign, so "sum = a = b" keeps "a = b" as its value. Blanks
// around key and value go, and either may end up empty. In the file's own characters, backslash n
// becomes a line feed even after another backslash: a\\nb gives a, one backslash, a line feed, b.
// Backslash t stays as two characters.
TEST(LanguageFile, LineRules) {
    struct Case {
        const char* line;
        const char* key;
        const char* value;
    } cases[] = {
        {"play=Play", "play", "Play"},
        {"  play \t=   Play now  ", "play", "Play now"},
        {"sum = a = b", "sum", "a = b"},
        {"=orphan", "", "orphan"},
        {"empty =", "empty", ""},
        {"two = first\\nsecond", "two", "first\nsecond"},
        {"many = \\n\\nx\\n", "many", "\n\nx\n"},
        {"slash = a\\\\nb", "slash", "a\\\nb"},
        {"tab = a\\tb", "tab", "a\\tb"},
    };
    for (const Case& c : cases) {
        auto t = parsed(c.line);
        // Asserted, because the next lines dereference begin(), which an empty table does not
        // allow.
        ASSERT_EQ(t.size(), 1u) << c.line;
        EXPECT_EQ(t.begin()->first, c.key) << c.line;
        EXPECT_EQ(t.begin()->second, c.value) << c.line;
    }
}

// The first three lines hold no equals sign and leave no entry. The carriage return before a line
// feed does not reach the value.
TEST(LanguageFile, SkipsLinesWithoutEqualsAndSplitsOnlyAtLineFeeds) {
    auto t = parsed("# a comment\n\n   \nkey = value\r\nlast=one\rtwo=three");
    // A lone carriage return does not end a line: "one\rtwo" is part of the value.
    EXPECT_EQ(t, (std::map<std::string, std::string>{{"key", "value"}, {"last", "one\rtwo=three"}}));
}

TEST(LanguageFile, WindowsLineEndsGiveTheSameTable) {
    std::string lf = "title = Brellows\nplay = Jugar\ngreet = Hola,\\njugador\n";
    std::string crlf = "title = Brellows\r\nplay = Jugar\r\ngreet = Hola,\\njugador\r\n";
    EXPECT_EQ(parsed(lf), parsed(crlf));
    EXPECT_EQ(parsed(crlf).at("greet"), "Hola,\njugador");
}

// The optional third argument collects the keys that were met again; the later value is dropped,
// not merged.
TEST(LanguageFile, RepeatedKeyKeepsTheFirstEntry) {
    Localization::Table t;
    std::vector<std::string> repeated;
    Localization::parse("a = 1\na = 2\n", t, &repeated);
    EXPECT_EQ(t.at("a"), "1");
    EXPECT_EQ(repeated, std::vector<std::string>{"a"});
}

// The path is given without an extension, the name is its last part, and a file that does not
// exist gives an empty result instead of an exception.
TEST(TextAssetLoad, NamesTheAssetAfterItsFile) {
    engine::FileAssetLoader assets(BRELLOWS_TEST_DIR "/fixtures/services");
    auto en = TextAsset::load(assets, "languages/english");
    ASSERT_TRUE(en);
    EXPECT_EQ(en->name, "english");
    EXPECT_NE(en->text.find("play = Play"), std::string::npos);
    EXPECT_FALSE(TextAsset::load(assets, "languages/klingon"));
}

struct LocalizationTest : ServicesTest {
    engine::Object& host = e.create("Localizer");
    Localization& loc = addLocalization(host, "play = Play\nquit = Quit\n", "play = Jugar\n");
    std::vector<std::string> calls;

    // The lookup runs inside the callback, so each entry records which table was current at that
    // moment. CurrentData is checked first because GetString without a current table would select
    // English itself and notify again.
    void listen(const std::string& tag) {
        loc.subscribeOnLocalize([this, tag] { calls.push_back(tag + ":" + (loc.CurrentData() ? loc.GetString("play") : "")); });
    }
};

TEST_F(LocalizationTest, SetLanguageSwitchesTablesAndNotifiesInOrder) {
    EXPECT_FALSE(loc.data());
    EXPECT_EQ(loc.CurrentData(), nullptr);
    listen("a");
    listen("b");
    loc.SetLanguage(1);
    ASSERT_TRUE(loc.data());
    // data() holds a table for each language, not the entries of the current one: Spanish has a
    // single entry here, yet the size is 2.
    EXPECT_EQ(loc.data()->size(), 2u);
    EXPECT_EQ(loc.GetString("play"), "Jugar");
    EXPECT_EQ(loc.GetString("quit"), "quit");  // missing in Spanish: the key itself
    loc.SetLanguage(0);
    EXPECT_EQ(loc.GetString("quit"), "Quit");
    EXPECT_EQ(calls, (std::vector<std::string>{"a:Jugar", "b:Jugar", "a:Play", "b:Play"}));
}

TEST_F(LocalizationTest, IdOutsideTheFilesChangesNothing) {
    loc.SetLanguage(1);
    listen("a");
    // Two files make 0 and 1 the valid ids, so these lie just past the end, further past it, and
    // below zero. The listener was added after Spanish was set, so an entry in calls could come
    // only from these ids.
    for (int id : {2, 3, -1}) {
        loc.SetLanguage(id);
        EXPECT_EQ(loc.GetString("play"), "Jugar") << id;
    }
    EXPECT_TRUE(calls.empty());
}

// With no table current, the lookup selects the first language, and the listener runs before
// GetString returns. The callback's own lookup finds the table already in place, so there is one
// notification, and the static Get afterwards adds none.
TEST_F(LocalizationTest, FirstLookupMakesEnglishCurrentAndNotifiesFirst) {
    listen("a");
    EXPECT_EQ(loc.GetString("play"), "Play");
    EXPECT_EQ(calls, std::vector<std::string>{"a:Play"});
    EXPECT_EQ(Localization::Get("quit"), "Quit");
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(LocalizationTest, UnsubscribingDuringNotificationSkipsTheRemovedCallback) {
    // Captured by reference, because the id is not known until the second callback is subscribed,
    // after the first lambda is written. The callback added during the round does not run in that
    // round either.
    Localization::Subscription second = 0;
    loc.subscribeOnLocalize([&] {
        calls.push_back("first");
        loc.unsubscribeOnLocalize(second);
        loc.subscribeOnLocalize([&] { calls.push_back("late"); });
    });
    second = loc.subscribeOnLocalize([&] { calls.push_back("second"); });
    loc.SetLanguage(0);
    EXPECT_EQ(calls, std::vector<std::string>{"first"});
}

TEST_F(ServicesTest, LookupWithoutLanguageFilesEndsTheHandler) {
    auto& o = e.create("Localizer");
    auto& loc = o.add<Localization>();
    // A missing key gives back the key itself, but with no language to fall back on the lookup
    // throws.
    EXPECT_THROW(loc.GetString("play"), engine::Missing);
    loc.SetLanguage(0);  // no files: nothing to make current
    EXPECT_EQ(loc.CurrentData(), nullptr);
}

TEST_F(ServicesTest, SecondLocalizationDestroysItsWholeObject) {
    auto& first = e.create("First");
    auto& loc = addLocalization(first, "a = 1", "a = 2");
    auto& second = e.create("Second");
    // The child shows that the duplicate takes its whole object along, not just its own component.
    e.create("Child", &second);
    second.add<Localization>();
    frames(1);
    EXPECT_EQ(e.find("Second"), nullptr);
    EXPECT_EQ(e.find("Child"), nullptr);
    EXPECT_EQ(Localization::Instance(), &loc);
}

// With no component in the scene, Instance logs a warning and returns null, whereas Get throws, as
// it has no text to return.
TEST_F(ServicesTest, InstanceFindsAnUnregisteredComponentAndWarnsWhenThereIsNone) {
    EXPECT_EQ(Localization::Instance(), nullptr);
    EXPECT_TRUE(logged("An instance of Localization is needed in the scene, but there is none."));
    EXPECT_FALSE(Localization::IsInstance());
    EXPECT_THROW(Localization::Get("a"), engine::Missing);

    // Created hooks of a scene run after its builder; a lookup from the builder
    // finds the component, which then stays the instance.
    Localization* seen = nullptr;
    e.registerScene("First", [&](engine::Engine& en) {
        auto& o = en.create("Localizer");
        auto& l = o.add<Localization>();
        l.languages = {{"english", "a = 1"}};
        seen = Localization::Instance();
    });
    e.loadScene("First");
    ASSERT_NE(seen, nullptr);
    EXPECT_TRUE(Localization::IsInstance());
    EXPECT_EQ(Localization::Instance(), seen);
    EXPECT_NE(e.find("Localizer"), nullptr);
    EXPECT_EQ(Localization::Get("a"), "1");
}

TEST_F(ServicesTest, ADestroyedInstanceMakesRoomForTheNextOne) {
    auto& a = e.create("A");
    addLocalization(a, "k = old", "");
    // No frame runs between this and the next add, so the instance must be released during
    // destroy. Otherwise B's component would count as a second one and be removed with its object.
    e.destroy(a);
    EXPECT_FALSE(Localization::IsInstance());
    auto& b = e.create("B");
    auto& loc = addLocalization(b, "k = new", "");
    EXPECT_EQ(Localization::Instance(), &loc);
    EXPECT_EQ(Localization::Get("k"), "new");
}

// The engine ends here with its Localization still in place. The static instance must be cleared
// with it, or the next engine would start with a pointer to a destroyed component.
TEST(LocalizationEngines, ANewEngineStartsWithoutAnInstance) {
    engine::headless::HeadlessPlatform hp;
    {
        engine::Engine e(hp.platform());
        e.create("L").add<Localization>();
        EXPECT_TRUE(Localization::IsInstance());
    }
    engine::Engine e2(hp.platform());
    EXPECT_FALSE(Localization::IsInstance());
}

// ---------------------------------------------------------------- TextLocalizer

struct TextLocalizerTest : ServicesTest {
    engine::Object& host = e.create("Localizer");
    Localization& loc = addLocalization(host, "play = Play\ntitle = Brellows", "play = Jugar\ntitle = Brellows");

    // A label object holding `initial`, made from a template as scenes do.
    engine::Object& label(const std::string& key, const std::string& initial = "scene text", bool active = true) {
        // Key, text and active state are set on the template, so they are in place when the copy's
        // created hook runs. An inactive copy gets that hook on its first activation.
        auto& t = e.createTemplate("Label");
        t.add<engine::Text>().text = initial;
        t.add<TextLocalizer>().key = key;
        t.setActive(active);
        return e.instantiate(t);
    }
    static std::string textOf(engine::Object& o) { return o.require<engine::Text>().text; }
};

// A label subscribes when it is created and stays subscribed when deactivated, so the hidden one
// changes with the language too.
TEST_F(TextLocalizerTest, FollowsLanguageChangesAlsoWhileInactive) {
    auto& shownLabel = label("play");
    EXPECT_EQ(textOf(shownLabel), "Play");  // first lookup made English current
    auto& hiddenLabel = label("play", "scene text", false);
    EXPECT_EQ(textOf(hiddenLabel), "scene text");
    hiddenLabel.setActive(true);  // created now, subscribes
    hiddenLabel.setActive(false);
    loc.SetLanguage(1);
    EXPECT_EQ(textOf(shownLabel), "Jugar");
    EXPECT_EQ(textOf(hiddenLabel), "Jugar");
}

TEST_F(TextLocalizerTest, ShowsTheCurrentTextWhenActivatedLater) {
    auto& l = label("play");
    l.setActive(false);
    loc.SetLanguage(1);
    // The language change already wrote "Jugar" while the label was hidden. Overwriting it here
    // means that only a refresh on activation can bring the text back.
    l.require<engine::Text>().text = "stale";
    l.setActive(true);
    EXPECT_EQ(textOf(l), "Jugar");
}

TEST_F(TextLocalizerTest, WithoutKeyOrLabelItRemovesItself) {
    auto& noKey = label("", "from the scene");
    EXPECT_EQ(noKey.get<TextLocalizer>(), nullptr);
    EXPECT_EQ(textOf(noKey), "from the scene");
    auto& bareTemplate = e.createTemplate("Bare");
    bareTemplate.add<TextLocalizer>().key = "play";
    auto& bare = e.instantiate(bareTemplate);
    EXPECT_EQ(bare.get<TextLocalizer>(), nullptr);
    loc.SetLanguage(1);
    EXPECT_EQ(textOf(noKey), "from the scene");
    // Neither component left a subscription behind, so the language change above had no label to
    // reach.
    EXPECT_EQ(loc.subscriberCount(), 0u);
}

// The count drops as soon as the label is destroyed, with no frame between. A callback left behind
// would reach into a destroyed label at the next language change.
TEST_F(TextLocalizerTest, UnsubscribesWhenDestroyed) {
    auto& a = label("play");
    auto& b = label("title");
    EXPECT_EQ(loc.subscriberCount(), 2u);
    e.destroy(a);
    EXPECT_EQ(loc.subscriberCount(), 1u);
    loc.SetLanguage(1);
    EXPECT_EQ(textOf(b), "Brellows");
    // Destroyed after its Localization: nothing to unsubscribe from, no fault.
    e.destroy(host);
    e.destroy(b);
    EXPECT_FALSE(Localization::IsInstance());
}

TEST_F(ServicesTest, TextLocalizerWithoutLocalizationLeavesItsLabel) {
    auto& t = e.createTemplate("Label");
    t.add<engine::Text>().text = "scene text";
    t.add<TextLocalizer>().key = "play";
    auto& o = e.instantiate(t);
    EXPECT_EQ(o.require<engine::Text>().text, "scene text");
    EXPECT_TRUE(logged("An instance of Localization is needed in the scene, but there is none."));
    // The exception from the created hook stops at the engine, which logs it with the object's
    // name, and instantiate still returns the label.
    EXPECT_TRUE(logged("error in created of 'Label'"));
}
