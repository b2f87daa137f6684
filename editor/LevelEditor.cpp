/*
 * Runs the editor scene: the two count labels decide the grid and the swatches, drawn paths become
 * a level record, and that record feeds the text field, the test view, the copy buttons and the
 * solver check. Changing a count rebuilds everything through clearAll, while recordData is the one
 * place that refreshes the record and cancels a running check. An empty tempLevel means there is
 * no level, and the actions that need one test it first. A check runs either as a background job,
 * whose late answers are dropped by serial number, or in slices driven by frame.
 */
#include "editor/LevelEditor.h"

#include "editor/CheckJob.h"

#include "board/Brellow.h"
#include "editor/DragInEditor.h"
#include "editor/EditorNames.h"
#include "editor/LevelLink.h"
#include "editor/RandomColorGenerator.h"
#include "levels/Link.h"
#include "services/Localization.h"
#include "state/GameData.h"
#include "state/WorkHere.h"

#include <string>

using engine::Object;

namespace {

constexpr float kSelectedSwatch = 1.4f;
constexpr float kCopiedTime = 2.0f;
// Shown where the check could not run at all (its worker failed).
constexpr const char* kCheckFailedKey = "checkFailed";
constexpr engine::Color kFieldColor = engine::Color::hex(0x262D55);
constexpr engine::Color kFieldSelected = engine::Color::hex(0x3A4580);

// The labels are the store of the board size and colour count, not just their display, so text
// that is no integer throws instead of passing for some default.
int labelInt(const engine::Text& label) {
    int32_t v = 0;
    if (!engine::parseDecimal(label.text, v)) throw engine::BadData("label text '" + label.text + "' is no integer");
    return v;
}

// The children of `parent` that are not being destroyed.
std::vector<Object*> liveChildren(const Object& parent) {
    std::vector<Object*> out;
    for (const auto& c : parent.children())
        if (!c->isDestroyed()) out.push_back(c.get());
    return out;
}

// liveChildren returns a separate list, so destroying objects does not disturb the loop.
void destroyChildren(engine::Engine& e, const Object& parent) {
    for (Object* o : liveChildren(parent)) e.destroy(*o);
}

// The text of `key` in the current language; the key itself without tables.
std::string say(std::string_view key) {
    if (!Localization::IsInstance()) return std::string(key);
    return Localization::Instance()->GetString(key);
}

void setButtonText(engine::Engine& e, const char* button, std::string_view key) {
    if (Object* b = e.find(button))
        if (auto* t = b->findInChildren<engine::Text>()) t->text = say(key);
}

void setCopyText(engine::Engine& e, std::string_view key) {
    setButtonText(e, EditorNames::COPY, key);
    // Going back to the normal text restores both buttons; any other key changes the copy button
    // alone.
    if (key == EditorNames::COPY_KEY) setButtonText(e, EditorNames::COPY_LINK, EditorNames::COPY_LINK_KEY);
}

std::array<engine::Vec2, 2> spriteBounds(const Object& o) {
    return o.require<engine::SpriteRenderer>().bounds();
}

}  // namespace

void LevelEditor::remap(const engine::CloneMap& m) {
    for (engine::Ref* r : {&container, &colorContainer, &chessBoard, &gridSpOri, &editorScene, &testScene}) m.fix(*r);
}

bool LevelEditor::receive(std::string_view method) {
    if (method != "copyDone") return false;
    setCopyText(engine(), EditorNames::COPY_KEY);
    return true;
}

void LevelEditor::started() {
    engine::Engine& e = engine();
    // 1.
    container = e.require(EditorNames::CELL_PARENT);
    colorContainer = e.require(EditorNames::SWATCH_PARENT);
    txtBoardSize = e.require(EditorNames::BOARD_SIZE_LABEL).require<engine::Text>();
    txtColorTypes = e.require(EditorNames::COLOR_COUNT_LABEL).require<engine::Text>();
    // An empty label gets a number here because labelInt, called by initGrids below, throws on
    // text it cannot parse.
    for (auto* label : {txtBoardSize.get(), txtColorTypes.get()})
        if (label->text.empty()) label->text = std::to_string(EditorRules::kMinSize);
    if (Object* o = e.find(EditorNames::CHECK_LABEL)) txtCheck = o->get<engine::Text>();

    // 2.
    jsonField = e.require(EditorNames::JSON_FIELD).require<engine::InputField>();
    chessBoard = e.require(EditorNames::BOARD);
    // The board sprite's extent is measured once, before initGrids divides it into cells.
    auto b = spriteBounds(*chessBoard);
    frameWidth = b[1].x - b[0].x;
    frameHeight = b[1].y - b[0].y;

    // 3.
    colors[0] = engine::Color(1, 0, 0, 1);
    // The generator ignores the colour passed to it, so each entry is an independent random
    // colour. The palette is filled once per start, and resizing the board keeps it.
    for (size_t i = 1; i < colors.size(); ++i) colors[i] = RandomColorGenerator::GetNextPseudoRandomColor(colors[i - 1]);

    setCopyText(e, EditorNames::COPY_KEY);
    if (auto* t = playText.get()) t->text = say(EditorNames::PLAY_KEY);

    // 4.
    initGrids();
    initTypeDot();
    recordData(true);

    LevelLink& link = levelLink(e);
    if (link.pending) {
        // Taken out and cleared before it is played, so that a later start of the editor does not
        // play it again. This runs last because loading a level needs the references and palette
        // set above.
        const brellows::levels::Level level = std::move(*link.pending);
        link.pending.reset();
        playLink(level);
    }
}

EditorRules::Counts LevelEditor::counts() const { return {labelInt(*txtBoardSize), labelInt(*txtColorTypes)}; }

void LevelEditor::writeCounts(EditorRules::Counts c) {
    txtBoardSize->text = std::to_string(c.size);
    txtColorTypes->text = std::to_string(c.colors);
}

// The rule returns nothing when the step is not allowed, and then the drawing stays. Otherwise the
// labels are written first, since clearAll rebuilds from them, and all drawn paths are lost. The
// other three count buttons work the same way.
void LevelEditor::plus() {
    if (auto c = EditorRules::plus(counts())) {
        writeCounts(*c);
        clearAll();
    }
}

void LevelEditor::Minus() {
    if (auto c = EditorRules::minus(counts())) {
        writeCounts(*c);
        clearAll();
    }
}

void LevelEditor::AddColor() {
    if (auto c = EditorRules::addColor(counts())) {
        writeCounts(*c);
        clearAll();
    }
}

void LevelEditor::minusColor() {
    if (auto c = EditorRules::minusColor(counts())) {
        writeCounts(*c);
        clearAll();
    }
}

void LevelEditor::initGrids() {
    const int n = labelInt(*txtBoardSize);
    // Checked before the divisions below, which a size of zero would break.
    if (n < 1 || n > EditorRules::kMaxSize) throw engine::BadData("board size " + std::to_string(n));
    gridSizeX = gridSizeY = n;
    gridWidth = frameWidth / float(gridSizeX);
    gridHeight = frameHeight / float(gridSizeY);

    Object& tmpl = engine().require(EditorNames::CELL_TEMPLATE);
    gridSpOri = tmpl;
    auto tb = spriteBounds(tmpl);
    const float tw = tb[1].x - tb[0].x, th = tb[1].y - tb[0].y;
    // Written as a negated comparison so that a NaN extent is refused too, not only zero or a
    // negative one.
    if (!(tw > 0) || !(th > 0)) throw engine::BadData("cell template has no size");

    Object& box = *container;
    const int cells = gridSizeX * gridSizeY;
    for (int i = 0; i < cells; ++i) {
        Object& cell = engine().instantiate(tmpl, &box);
        // Scales the template to the cell pitch: a frame 500 wide with 5 columns gives 100, so a
        // template 50 wide is scaled by 2.
        cell.localScale = {cell.localScale.x * gridWidth / tw, cell.localScale.y * gridHeight / th, 1};
        cell.setName(EditorNames::CELL_PREFIX + std::to_string(i));
        // The index runs along x first: with 5 columns, cell 17 lies at column 2, row 3. loadLevel
        // computes the same index from x and y to find a cell by name, so the two must agree.
        cell.localPosition = {gridWidth * float(i % gridSizeX), gridHeight * float(i / gridSizeY), 0};
    }
    colorData.assign(size_t(cells), -1);
}

void LevelEditor::initTypeDot() {
    // The game state as the board builder will read it (the level the test
    // view plays, once there is one); the swatches do not depend on it.
    engine().guarded("level load of the editor", [] { GameData::getInstance().init(); });

    // The swatches follow the colour-count label.
    nColorTypes = std::min({labelInt(*txtColorTypes), gridSizeX, int(colors.size())});
    if (nColorTypes < 1) throw engine::BadData("colour count " + txtColorTypes->text);

    Object& tmpl = engine().require(EditorNames::SWATCH_TEMPLATE);
    Object& box = *colorContainer;
    constexpr int kPerRow = 10;
    constexpr float kPitch = 100;
    Object* first = nullptr;
    for (int i = 0; i < nColorTypes; ++i) {
        Object& dot = engine().instantiate(tmpl, &box);
        dot.setName(EditorNames::SWATCH_PREFIX + std::to_string(i));
        // Ten swatches to a row, with rows going down: swatch 12 sits at x 200, y -100.
        dot.localPosition = {kPitch * float(i % kPerRow), -kPitch * float(i / kPerRow), 0};
        dot.require<engine::SpriteRenderer>().color = colors[size_t(i)];
        if (i == 0) first = &dot;
    }
    // Selects colour 0. The count check above guarantees that first is set.
    clickDot(*first);
    // One empty path per swatch; paths is indexed by colour, so its length must follow
    // nColorTypes.
    paths.assign(size_t(nColorTypes), {});
}

// The colour index is read back from the number in the swatch's name, so initTypeDot's naming and
// this parsing must change together. A clicked object without a valid number throws, while
// siblings without one are merely skipped below.
void LevelEditor::clickDot(Object& dot) {
    const std::string& name = dot.name();
    const size_t prefix = std::string_view(EditorNames::SWATCH_PREFIX).size();
    int32_t index = 0;
    if (name.size() <= prefix || !engine::parseDecimal(std::string_view(name).substr(prefix), index))
        throw engine::BadData("swatch name '" + name + "'");
    cColor = index;
    // Goes through all live swatches, so the previously selected one shrinks back to normal size.
    for (Object* s : liveChildren(*colorContainer)) {
        const std::string& sn = s->name();
        int32_t i = -1;
        if (sn.size() <= prefix || !engine::parseDecimal(std::string_view(sn).substr(prefix), i)) continue;
        const float k = i == cColor ? kSelectedSwatch : 1.0f;
        s->localScale = {k, k, k};
    }
}

// Rebuilds the grid and the swatches from the labels, grid first because the swatch count depends
// on it. The forced record at the end empties the field and abandons any check of the old drawing.
void LevelEditor::clearAll() {
    engine::Engine& e = engine();
    destroyChildren(e, *container);
    initGrids();
    destroyChildren(e, *colorContainer);
    cColor = 0;
    initTypeDot();
    recordData(true);
}

void LevelEditor::recordData(bool isForce) {
    // Cleared first, so that the early return below leaves no level for play, copy or check to
    // use.
    tempLevel = engine::Json();
    check_.reset();
    // Raising the serial makes the answer of a job already under way stale; resetting check_ stops
    // only a check run in slices here.
    ++checkSerial_;
    checkAway_ = false;
    setCheckText("");
    setSelected(false);
    engine::Json level = EditorRules::levelRecord(gridSizeX, gridSizeY, paths);
    if (isForce || liveChildren(*container).empty()) {
        jsonField->setText(EditorNames::EMPTY_LEVEL);
        return;
    }
    jsonField->setText(level.dump());
    // Set only on this path, so the field text and tempLevel describe the same level.
    tempLevel = level;
}

void LevelEditor::play() {
    // A toggle: the first branch leaves the editor view, and only if the level passes; the second
    // comes back and needs no level.
    if (isTesting) {
        if (tempLevel.isEmpty()) return;
        // The test view loads the level as the game does; refuse what it could not.
        std::string fault;
        if (!brellows::levels::playableLevel(brellows::levels::readLevel(tempLevel.dump()), &fault)) {
            reason(EditorNames::CANNOT_PLAY_KEY, fault);
            return;
        }
        openTestView(tempLevel);
    } else {
        testScene->setActive(false);
        editorScene->setActive(true);
        playText->text = say(EditorNames::PLAY_KEY);
        isTesting = true;
    }
}

void LevelEditor::openTestView(const engine::Json& level) {
    testScene->setActive(true);
    editorScene->setActive(false);
    playText->text = say(EditorNames::EDIT_KEY);
    isTesting = false;
    GameData& g = GameData::getInstance();
    // The two flags named isTesting move in opposite directions: the editor's own has just become
    // false.
    g.isTesting = true;
    g.testData = level;
    Object* board = engine().find(EditorNames::TEST_BOARD);
    // Without a board object the views have already switched, but no game is set up.
    if (!board) return;
    GameData::difficulty = 0;
    g.cLevel = 0;
    board->setActive(true);
    // Comes last, after the game state has been given the level, because the board is built from
    // that state.
    board->require<Brellow>().init();
}

void LevelEditor::reason(std::string_view key, const std::string& why) {
    std::string line = say(key);
    // Only the first {0} is replaced; a text without one is shown as it is.
    if (auto at = line.find("{0}"); at != std::string::npos) line.replace(at, 3, why);
    setCheckText(line);
}

bool LevelEditor::loadLevel(const brellows::levels::Level& level) {
    const int n = level.size;
    const int pairs = int(level.paths.size());
    // More pairs than the board size cannot be held, because initTypeDot makes at most that many
    // swatches and paths has one slot for each. All refusals come before writeCounts, which is
    // what keeps the current drawing intact.
    if (n < EditorRules::kMinSize || n > EditorRules::kMaxSize || pairs > n || pairs > int(colors.size()))
        return false;
    for (const brellows::levels::Path& p : level.paths)
        for (brellows::levels::Cell c : p)
            if (c.x < 0 || c.y < 0 || c.x >= n || c.y >= n) return false;
    writeCounts({n, std::max(EditorRules::kMinColors, pairs)});
    // Builds a fresh grid and empty paths at the new counts; the loop below relies on both, and on
    // colorData being all -1.
    clearAll();
    for (int i = 0; i < pairs; ++i) {
        const brellows::levels::Path& p = level.paths[size_t(i)];
        paths[size_t(i)] = p;
        for (size_t k = 0; k < p.size(); ++k) {
            const int index = p[k].x + p[k].y * gridSizeX;
            colorData[size_t(index)] = i;
            engine::Color color = colors[size_t(i)];
            // The first and last cells of a path get the end alpha, which marks them as the pair's
            // endpoints.
            if (k == 0 || k + 1 == p.size()) color.a = DragInEditor::kEndAlpha;
            if (Object* cell = engine().find(EditorNames::CELL_PREFIX + std::to_string(index)))
                if (Object* fill = cell->child(EditorNames::CELL_FILL)) fill->require<engine::SpriteRenderer>().color = color;
        }
    }
    // clearAll left the field empty, so the level is recorded again now that paths is filled.
    recordData(false);
    return true;
}

void LevelEditor::playLink(const brellows::levels::Level& level) {
    if (loadLevel(level)) {
        // Opens the test view only while isTesting is true, as it is by default when the editor
        // starts.
        play();
        return;
    }
    // Beyond the editor's sizes: played as it is; the editor says so.
    reason(EditorNames::LINK_NO_FIT_KEY, "");
    // The level goes straight to the test view; tempLevel is untouched, so the editor's copy and
    // check do not act on it.
    openTestView(engine::Json::parse(brellows::levels::formatLevel(level)));
}

void LevelEditor::copy() {
    if (tempLevel.isEmpty()) return;
    engine::Clipboard* clipboard = engine().platform().clipboard;
    if (!clipboard) throw engine::Missing("no clipboard to copy the level to");
    clipboard->set(jsonField->text);
    setCopyText(engine(), EditorNames::COPIED_KEY);
    // Cancelling first restarts the two seconds: presses at 0 and 1.5 seconds clear the note at
    // 3.5, not at 2.
    cancelInvoke("copyDone");
    invoke("copyDone", kCopiedTime);
}

void LevelEditor::copyLink() {
    if (tempLevel.isEmpty()) return;
    const std::string text = tempLevel.dump();
    std::string fault;
    // This test comes first because it supplies a reason in fault. drawnLevel, which also wants
    // separate chains of neighbouring cells, gives none, so the Broken text stands in for it.
    if (!brellows::levels::playableLevel(brellows::levels::readLevel(text), &fault)) {
        reason(EditorNames::CANNOT_LINK_KEY, fault);
        return;
    }
    const std::optional<brellows::levels::Level> level = LevelCheck::drawnLevel(text);
    if (!level) {
        reason(EditorNames::CANNOT_LINK_KEY, say(checkKey(CheckAnswer::Broken)));
        return;
    }
    LevelLink& link = levelLink(engine());
    const std::string address = brellows::levels::linkAddress(link.base, *level);
    // The clipboard is used when no share function is set or when it returns false.
    if (link.share && link.share(address)) {
        setButtonText(engine(), EditorNames::COPY_LINK, EditorNames::SHARED_KEY);
    } else {
        engine::Clipboard* clipboard = engine().platform().clipboard;
        if (!clipboard) throw engine::Missing("no clipboard to copy the link to");
        clipboard->set(address);
        setButtonText(engine(), EditorNames::COPY_LINK, EditorNames::COPIED_KEY);
    }
    // Both copy buttons share this one timer: a copy at 0 seconds followed by a link copy at 1
    // keeps both notes until 3.
    cancelInvoke("copyDone");
    invoke("copyDone", kCopiedTime);
}

void LevelEditor::strokeBegan() {
    // Without this, the pending call could cut short the note of a copy made soon after the
    // stroke.
    cancelInvoke("copyDone");
    setCopyText(engine(), EditorNames::COPY_KEY);
}

void LevelEditor::selectField() {
    if (tempLevel.isEmpty()) return;
    setSelected(true);
    copy();
}

void LevelEditor::setSelected(bool on) {
    // The flag is kept even when the field has no sprite to tint.
    fieldSelected_ = on;
    if (auto* f = jsonField.get())
        if (auto* s = f->object().get<engine::SpriteRenderer>()) s->color = on ? kFieldSelected : kFieldColor;
}

void LevelEditor::check() {
    // A new press drops the check in slices and, through the serial, outdates a job still running.
    check_.reset();
    const unsigned serial = ++checkSerial_;
    checkAway_ = false;
    if (tempLevel.isEmpty()) {
        setCheckText(say(checkKey(CheckAnswer::Broken)));
        return;
    }
    // With background jobs the proof runs away from the frames, whatever
    // its size; without them it runs here, one bounded slice a frame.
    if (engine::BackgroundJobs* jobs = engine().platform().jobs) {
        // Only a build that carries the solver defines the job here; otherwise it is started by
        // name alone.
        if constexpr (kWorkHere) jobs->define(kCheckJob, [](const std::string& text) { return checkJob(text); });
        checkAway_ = true;
        setCheckText(say(checkKey(CheckAnswer::Pending)));
        // The callback captures a raw this, so it needs a token that shows whether the editor
        // still exists.
        std::weak_ptr<int> alive = alive_;
        const std::string text = tempLevel.dump();
        jobs->start(kCheckJob, text, [this, alive, serial, text](bool ok, std::string answer) {
            // The token must be tested first, since checkSerial_ belongs to an editor that may be
            // gone. If check 3 is out and an edit raises the serial to 4, its answer is ignored.
            if (alive.expired() || serial != checkSerial_) return;
            checkAway_ = false;
            if (const std::optional<CheckAnswer> a = ok ? readCheckJob(answer) : std::nullopt) {
                setCheckText(say(checkKey(*a)));
                return;
            }
            // The job could not run or gave no answer: the check runs here
            // instead, in slices, and "checking…" stays up meanwhile. A build
            // that leaves the proof to its worker can only say so.
            if constexpr (kWorkHere) {
                // Uses the text captured at the start, so the fallback judges the same level that
                // the job was given.
                check_.emplace(text);
                checkFrame_ = engine().frameCount();
            } else {
                setCheckText(say(kCheckFailedKey));
            }
        });
        return;
    }
    if constexpr (kWorkHere) {
        check_.emplace(tempLevel.dump());
        checkFrame_ = engine().frameCount();
        // The constructor may already have answered Broken. frame skips a finished check, so that
        // answer has to be shown here.
        setCheckText(say(checkKey(check_->answer())));
    } else {
        setCheckText(say(kCheckFailedKey));
    }
}

void LevelEditor::frame() {
    // One slice of the check per frame, from the frame after the press, so
    // that "checking…" is drawn first.
    if constexpr (kWorkHere) {
        // A finished check stays in check_ with its answer, and this test keeps later frames from
        // stepping it or rewriting the label.
        if (!check_ || check_->done() || engine().frameCount() == checkFrame_) return;
        check_->step();
        if (check_->done()) setCheckText(say(checkKey(check_->answer())));
    }
}

void LevelEditor::setCheckText(std::string_view text) {
    // The label is optional in the scene; without it the text is dropped and the check still runs.
    if (auto* t = txtCheck.get()) t->text = std::string(text);
}
