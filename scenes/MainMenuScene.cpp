// The "MainMenu" scene (also loaded as "mainMenu"): the main menu, left of
// the three side-by-side screens — the game's name drawn with linked dots,
// Play, Continue and Random level stacked, a row of round buttons
// (settings, shop, more games, rate), each named below — with the settings
// popup and the shop; under the name, why a level link given at start was
// refused, once.
//
// Sections: look, small builders, the settings popup, the scene, the layout.
#include "editor/EditorNames.h"
#include "editor/LevelLink.h"
#include "menus/PanelMain.h"
#include "menus/SwitchLook.h"
#include "menus/TextScaleUpDown.h"
#include "scenes/Scenes.h"
#include "scenes/Widgets.h"
#include "services/Localization.h"
#include "state/GameData.h"
#include "state/PrefKeys.h"

#include <array>
#include <string>

using engine::Color;
using engine::Engine;
using engine::ComponentRef;
using engine::Object;
using engine::Vec2;
using namespace widgets;

namespace {

// Declared ahead because the builder's layout callback calls it; the definition stands in the
// second unnamed namespace at the end, which is the same namespace within this source file.
void layout(Engine& e, Object* screen);

constexpr const char* kScreen = "MainMenuScreen";
// The one menu object that may not exist: it is made only when a link was refused, so the layout
// has to look it up without demanding it.
constexpr const char* kLinkFault = "linkFault";
constexpr int kMenuOrder = 20;
// The popup takes orders 100 to 106: veil, rim, card, button shadows, controls, their labels, then
// the language ticks. More layers here must stay below the shop's first order, 160.
constexpr int kPopupOrder = 100;  // the settings popup; the shop lies above it
constexpr int kShopOrder = 160;
constexpr Vec2 kWide{640, 150};   // Play
constexpr Vec2 kStack{640, kControl};
constexpr float kRound = 132;
constexpr float kRoundPitch = 210;     // room for each round button's caption
constexpr float kCaptionGap = 38;      // from a round button's rim to its caption's middle
constexpr Vec2 kPopupSize{900, 1080};
// The daily card: the title and the streak above today's three chips.
constexpr Vec2 kDailySize{760, 260};
// Three chips with gaps of 24 take 3 * 220 + 2 * 24 = 708 of the card's 760, leaving 26 at each
// side. A wider chip or a fourth one needs a wider card.
constexpr Vec2 kDailyChip{220, 124};

// The name's dots: palette colour ids, linked left to right.
constexpr std::array<int, 5> kNameDots{6, 8, 11, 9, 14};

// Builds on the common rounded button and then changes its look. The caption is a child of the
// button, so the layout moves both by placing the button alone.
Object& roundButton(Object& parent, const char* name, art::Icon kind, const char* caption, ComponentRef<PanelMain> pm) {
    Object& b = button(parent, name, {kRound, kRound}, kSecondaryButton, kMenuOrder,
                       [pm](Object& o) { pm->OnClick(o); });
    engine::Engine& e = parent.engine();
    // Only the sprite is swapped; size, colour, collider and shadow stay as button() made them.
    b.require<engine::SpriteRenderer>().sprite = e.assets().sprite("builtin/circle");
    icon(b, kind, 72, kText, kMenuOrder + 1);
    Object& under = localized(b, "Caption", caption, kSmall - 2, kSecondaryText, kMenuOrder).object();
    // With a rim 66 below the centre and a gap of 38, the caption's middle lies at -104.
    under.localPosition = {0, -kRound / 2 - kCaptionGap, 0};
    return b;
}

// The switch reports to PanelMain by handing over the toggle itself, so one OnToggle serves every
// switch. Initial state and position are left to the caller.
engine::Toggle& switchControl(Object& parent, const char* name, ComponentRef<PanelMain> pm, int order) {
    engine::Engine& e = parent.engine();
    Object& s = e.create(name, &parent);
    sprite(s, e.assets().sprite("builtin/roundedSquare"), Color::hex(kGrid), order, {150, 84});
    s.add<engine::BoxCollider>();
    auto& t = s.add<engine::Toggle>();
    ComponentRef<engine::Toggle> tr = &t;
    // The new value is dropped because OnToggle receives the toggle. Both handles are captured by
    // value, as the listener outlives this call and its locals.
    t.addListener([pm, tr](bool) { pm->OnToggle(*tr); });
    Object& knob = e.create("Knob", &s);
    sprite(knob, e.assets().sprite("builtin/circle"), Color::hex(kText), order + 1, {66, 66});
    auto& look = s.add<SwitchLook>();
    look.knob = knob;
    look.travel = 33;
    look.onColor = Color::hex(kAccent);
    look.offColor = Color::hex(kGrid);
    return t;
}

// --- the settings popup -------------------------------------------------------------

void buildSettings(Engine& e, Object& menu, PanelMain& pm) {
    // The listeners keep this handle, while the plain reference is used only during the build to
    // fill in the panel's fields.
    ComponentRef<PanelMain> ref = &pm;
    auto press = [ref](Object& o) { ref->OnClick(o); };
    // Veil and popup are siblings under the menu, not parent and child, so each has to be shown
    // and hidden in its own right.
    Object& veil = overlay(menu, "configPopupOverlay", kPopupOrder);
    Object& popup = card(menu, "configPopup", kPopupSize, kPopupOrder + 2);
    // Buttons put their shadow one order below themselves. Starting at 104 places those shadows at
    // 103, just above the card at 102; one less would tie them with the card.
    const int o = kPopupOrder + 4;
    pm.configPopupOverlay = veil;
    pm.configPopup = popup;

    // Labels made with an empty text are handed to the panel, through whose pointers their text
    // can be set. Those made with localized() carry their own key instead.
    engine::Text& title = label(popup, "settingsLabel", "", kHeader, kText, o, true);
    title.object().localPosition = {0, 430, 0};
    pm.settingsLabel = &title;

    engine::Text& sound = label(popup, "soundLabel", "", kBody + 4, kText, o);
    sound.align = engine::Align::Left;
    sound.object().localPosition = {-360, 270, 0};
    pm.soundLabel = &sound;
    engine::Toggle& music = switchControl(popup, PanelMain::kMusicToggle, ref, o);
    music.object().localPosition = {300, 270, 0};
    // The one toggle switches the music and the effects together.
    pm.toggleMusic = &music;
    pm.toggleSFX = &music;

    engine::Text& vib = label(popup, "vibrationLabel", "", kBody + 4, kText, o);
    vib.align = engine::Align::Left;
    vib.object().localPosition = {-360, 120, 0};
    pm.vibrationLabel = &vib;
    engine::Toggle& vibration = switchControl(popup, PanelMain::kVibrationToggle, ref, o);
    vibration.object().localPosition = {300, 120, 0};
    // Only a stored 1 shows the switch as on; every other number shows it off.
    vibration.isOn = PrefKeys::isVibrationEnabled.get(e.prefs()) == 1;

    engine::Text& aidLabel = label(popup, "colorBlindLabel", "", kBody + 4, kText, o);
    aidLabel.align = engine::Align::Left;
    aidLabel.object().localPosition = {-360, -30, 0};
    pm.colorBlindLabel = &aidLabel;
    engine::Toggle& aid = switchControl(popup, PanelMain::kColorBlindToggle, ref, o);
    aid.object().localPosition = {300, -30, 0};
    aid.isOn = PrefKeys::colorBlindAid.get(e.prefs()) == 1;

    engine::Text& lang = localized(popup, "languageLabel", "languageLabel", kBody + 4, kText, o);
    lang.align = engine::Align::Left;
    lang.object().localPosition = {-360, -150, 0};
    struct Choice {
        const char* button;
        const char* text;
        const char* tick;
        float x;
    };
    // The sign of x does two jobs: it places the button and, at the end of the loop, picks the
    // panel field that gets the tick. At -200 that is the English one, at 200 the Spanish one, so
    // swapping the sides would also swap the ticks. The names are fixed texts, so each language
    // reads the same whichever is in use.
    for (Choice c : {Choice{"btnEnglish", "English", "englishTick", -200},
                     Choice{"btnSpanish", "Español", "spanishTick", 200}}) {
        Object& b = button(popup, c.button, {360, kControl}, kSecondaryButton, o, press);
        b.localPosition = {c.x, -260, 0};
        // Shifted 20 to the left to leave room for the tick, which covers 107 to 163 of the
        // button's right half of 180.
        label(b, "Label", c.text, kButtonText - 8, kText, o + 1, true).object().localPosition = {-20, 0, 0};
        Object& tick = icon(b, art::Icon::Tick, 56, kAccent, o + 2);
        tick.setName(c.tick);
        tick.localPosition = {135, 0, 0};
        (c.x < 0 ? pm.englishLocalizationTick : pm.spanishLocalizationTick) = tick;
    }

    Object& close = button(popup, "btnCloseConfig", {560, kControl}, kAccent, o, press);
    close.localPosition = {0, -420, 0};
    localized(close, "Label", "btnClose", kButtonText, kAccentText, o + 1, true);
    // Hidden only after everything is built and the panel holds its references; the popup is kept
    // for the life of the menu, not made anew at each opening.
    veil.setActive(false);
    popup.setActive(false);
}

}  // namespace

// --- the scene ------------------------------------------------------------------------

void buildMainMenuScene(Engine& e) {
    // Positions set in this function are relative to a parent group. The places of the groups
    // themselves come from layout(), which finds them by name, so a name changed here must be
    // changed there too or part() throws.
    backdrop(e);
    Object& screen = screenRect(e, kScreen, [](Engine& en, Object& o) { layout(en, &o); });
    Object& root = e.create(PanelMain::kAllMainMenu, &screen);
    Object& menu = e.create("panelMain", &root);
    auto& pm = menu.add<PanelMain>();
    pm.all_mainMenu = root;
    ComponentRef<PanelMain> ref = &pm;
    // One handler serves the named buttons; OnClick is given the pressed object to tell them
    // apart. The daily chips do not use it, since they need a slot number.
    auto press = [ref](Object& o) { ref->OnClick(o); };

    // The name, drawn with linked dots of the board's palette.
    Object& name = e.create("Title", &menu);
    label(name, "Name", "Brellows", kTitle + 24, kText, kMenuOrder, true);
    Object& path = e.create("NamePath", &name);
    path.localPosition = {0, -130, 0};
    Object& link = e.create("Link", &path);
    // Placed at the first dot's x and stretched lengthwise; the dots span 480, from -240 to 240.
    // Its order is one below theirs, so it passes behind them.
    link.localPosition = {-240, 0, 0};
    link.localScale = {4.8f, 0.55f, 1};
    sprite(link, e.assets().sprite("builtin/bar"), Color::hex(kGrid), kMenuOrder);
    for (size_t k = 0; k < kNameDots.size(); ++k) {
        Object& dot = e.create("Dot", &path);
        // Steps of 120 from -240 put the third of the five dots at 0. A different number of dots
        // needs a new offset and a new link length to stay centred.
        dot.localPosition = {float(k) * 120 - 240, 0, 0};
        // A copy of the palette's colour, made fully opaque whatever alpha the palette holds,
        // without changing the palette.
        Color c = GameData::palette()[size_t(kNameDots[k])];
        c.a = 1;
        sprite(dot, e.assets().sprite("builtin/circle"), c, kMenuOrder + 1, {56, 56});
    }

    Object& play = button(menu, "btnStart", kWide, kAccent, kMenuOrder, press);
    engine::Text& playText = label(play, "Label", "", kButtonText + 8, kAccentText, kMenuOrder + 1, true);
    // Added to the label's own object, not to the button, which carries the sprite and the
    // collider.
    playText.object().add<TextScaleUpDown>();
    pm.buttonStart = play;
    pm.playLabel = &playText;
    Object& cont = button(menu, "btnContinue", kStack, kSecondaryButton, kMenuOrder, press);
    pm.continueLabel = &label(cont, "Label", "", kButtonText, kText, kMenuOrder + 1, true);
    pm.buttonContinue = cont;
    Object& rnd = button(menu, "btnRandom", kStack, kSecondaryButton, kMenuOrder, press);
    pm.randomLabel = &label(rnd, "Label", "", kButtonText, kText, kMenuOrder + 1, true);
    pm.buttonRandom = rnd;

    // The daily card: the title and the streak, today's three below.
    Object& daily = card(menu, PanelMain::kDailyCard, kDailySize, kMenuOrder);
    pm.dailyCard = daily;
    engine::Text& dailyTitle = label(daily, "Label", "", kBody + 4, kText, kMenuOrder + 1, true);
    dailyTitle.align = engine::Align::Left;
    dailyTitle.object().localPosition = {-kDailySize.x / 2 + 48, kDailySize.y / 2 - 50, 0};
    pm.dailyLabel = &dailyTitle;
    Object& flame = icon(daily, art::Icon::Flame, 60, 0xF0932B, kMenuOrder + 1);
    flame.setName("Flame");
    // The flame's centre is at x 250 and its right edge at 280; the streak's number is placed at
    // 284, so more digits run on towards the card's edge at 380.
    flame.localPosition = {kDailySize.x / 2 - 130, kDailySize.y / 2 - 50, 0};
    pm.streakFlame = flame;
    engine::Text& streak = label(daily, "Streak", "0", kBody + 4, kText, kMenuOrder + 1, true);
    streak.align = engine::Align::Left;
    streak.object().localPosition = {kDailySize.x / 2 - 96, kDailySize.y / 2 - 50, 0};
    pm.streakLabel = &streak;
    for (size_t k = 0; k < session::kDailySides.size(); ++k) {
        const int32_t side = session::kDailySides[k];
        const std::string chipName = PanelMain::dailyChipName(k);
        const int32_t slot = int32_t(k);
        // The slot is captured by value, so each chip keeps its own number after the loop has
        // moved on.
        Object& chip = button(daily, chipName.c_str(), kDailyChip, kSecondaryButton, kMenuOrder + 2,
                              [ref, slot](Object&) { ref->playDaily(slot); });
        // Gives -244, 0 and 244. Subtracting 1 centres the row for exactly three chips.
        chip.localPosition = {(float(k) - 1) * (kDailyChip.x + 24), -40, 0};
        // A side of 7 would read 7×7; the sign is written as an escape, so it does not depend on
        // the source file's encoding.
        const std::string text = std::to_string(side) + "\u00D7" + std::to_string(side);
        label(chip, "Label", text, kBody, kText, kMenuOrder + 3, true).object().localPosition = {-14, 0, 0};
        Object& tick = icon(chip, art::Icon::Tick, 44, kText, kMenuOrder + 3);
        tick.setName("Tick");
        tick.localPosition = {kDailyChip.x / 2 - 32, kDailyChip.y / 2 - 30, 0};
        // Each chip starts unticked. All the ticks share one name, so a search for one must begin
        // at its chip.
        tick.setActive(false);
        pm.dailyChips[k] = chip;
    }

    Object& row = e.create("IconRow", &menu);
    pm.buttonConfig = roundButton(row, "btnConfig", art::Icon::Settings, "settingsLabel", ref);
    pm.buttonShop = roundButton(row, "btnShop", art::Icon::Shop, "titleShop", ref);
    // These two are not kept in the panel's fields; a press still reaches OnClick with the
    // button's object.
    roundButton(row, "btnMore", art::Icon::More, "moreGamesLabel", ref);
    roundButton(row, "btnReview", art::Icon::Star, "rateLabel", ref);

    // Has to be a reference: the clear below must empty the stored fault, or the next build of
    // this menu would show the same refusal again.
    LevelLink& given = levelLink(e);
    if (!given.fault.empty()) {
        // The English sentence stands in when no language tables have been set up.
        std::string line = Localization::IsInstance() ? Localization::Instance()->GetString(EditorNames::LINK_REFUSED_KEY)
                                                      : std::string("This link does not open a level: {0}");
        // Replaces the three characters of the first placeholder. A translation without one is
        // shown unchanged, and the reason is then left out.
        if (auto at = line.find("{0}"); at != std::string::npos) line.replace(at, 3, given.fault);
        engine::Text& t = label(menu, kLinkFault, line, kSmall, kSecondaryText, kMenuOrder, false);
        t.box = {kWide.x + 260, 0};
        given.fault.clear();
    }

    buildSettings(e, menu, pm);
    pm.panelShop = buildShop(e, menu, kShopOrder);
}

// --- the layout ---------------------------------------------------------------------

namespace {
// Run again after resizes, so it only sets sizes and positions and creates nothing. The name
// follows the screen's height, while everything from Play down keeps fixed distances from the
// centre.
void layout(Engine& e, Object* screen) {
    const float H = e.screenHeight();
    screen->require<engine::Rect>().size = e.screenSize();
    // The name in the middle of the top third; the buttons below the centre.
    part(*screen, "Title").localPosition = {0, H / 2 - H / 6, 0};
    // From the centre down: Play (the keyboard's first focus), Continue, the
    // daily card, Random level, the icons.
    part(*screen, "btnStart").localPosition = {0, -20, 0};
    // Looked up with find because part() would throw when no link was refused. At a height of 1920
    // the name sits at 640 and this line at 340, below the dots at 510.
    if (Object* fault = e.find(kLinkFault)) fault->localPosition = {0, H / 2 - H / 6 - 300, 0};
    // The stack is tight: Play ends at -95, Continue covers -124 to -256, the daily card -275 to
    // -535 and Random -549 to -681. A taller control means moving everything below it.
    part(*screen, "btnContinue").localPosition = {0, -190, 0};
    part(*screen, PanelMain::kDailyCard).localPosition = {0, -405, 0};
    part(*screen, "btnRandom").localPosition = {0, -615, 0};
    Object& row = part(*screen, "IconRow");
    row.localPosition = {0, -800, 0};
    const std::array<const char*, 4> round{"btnConfig", "btnShop", "btnMore", "btnReview"};
    // Gives x of -315, -105, 105 and 315. The 1.5 is half of the three gaps between four buttons.
    for (size_t i = 0; i < round.size(); ++i) part(row, round[i]).localPosition = {(float(i) - 1.5f) * kRoundPitch, 0, 0};
}
}  // namespace

void layoutMainMenu(Engine& e) {
    // Does nothing while another scene is loaded, so it may be called at any time.
    if (Object* screen = e.find(kScreen)) layout(e, screen);
}
