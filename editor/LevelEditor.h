#pragma once
// The level editor on "Canvas": the grid of cells, the colour swatches, the
// palette and the recorded paths. After every stroke it writes the level of
// all drawn paths into "JsonField"; `play` switches to a test view that
// plays that level on the game's board, and back (a level the game could
// not load is refused, its reason on the check line). `check` asks the
// solver whether the drawn level has one solution; `copy` puts the level
// text on the clipboard (its note clears after two seconds or when the next
// stroke begins); `copyLink` the address of the page that opens the level
// (the share sheet where there is one). A level given by link (LevelLink.h)
// is loaded and played when the editor starts. Its texts are the player's
// language's. Nothing is kept between runs.
#include "editor/EditorRules.h"
#include "editor/LevelCheck.h"

#include <memory>
#include "engine/Engine.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

class LevelEditor : public engine::Behaviour<LevelEditor> {
public:
    // Found by name when the editor starts.
    engine::ComponentRef<engine::Text> txtBoardSize;
    engine::ComponentRef<engine::Text> txtColorTypes;
    engine::Ref container;
    engine::Ref colorContainer;
    engine::Ref chessBoard;
    engine::ComponentRef<engine::InputField> jsonField;
    engine::Ref gridSpOri;
    engine::ComponentRef<engine::Text> txtCheck;  // the check's answer; optional

    // Set in the scene.
    engine::Ref editorScene;
    engine::Ref testScene;
    engine::ComponentRef<engine::Text> playText;

    int gridSizeX = EditorRules::kMinSize;
    int gridSizeY = EditorRules::kMinSize;
    float frameWidth = 0, frameHeight = 0;
    float gridWidth = 0, gridHeight = 0;
    std::array<engine::Color, EditorRules::kPaletteSize> colors{};
    std::vector<EditorRules::Path> paths;  // per colour index
    int nColorTypes = 0;
    int cColor = 0;
    bool isTesting = true;          // the editor view is shown
    std::vector<int> colorData;     // per cell: colour index, -1 empty
    engine::Json tempLevel;         // the level in the field; empty for none

    void started() override;
    void frame() override;
    // "copyDone", the delayed call that restores the copy button's text.
    bool receive(std::string_view method) override;
    void remap(const engine::CloneMap& m) override;

    // Buttons.
    void plus();
    void Minus();
    void AddColor();
    void minusColor();
    void clearAll();
    void clickDot(engine::Object& dot);
    void play();
    void save() {}
    void load() {}
    void copy();
    void copyLink();
    void check();
    // A tap on the field: selects its whole text and copies it.
    void selectField();
    // A stroke begins on the grid: the "copied" note goes.
    void strokeBegan();

    // Writes the level of all recorded paths, or the message, into the field.
    void recordData(bool isForce);

    // Draws a level on the editor's grid, its counts set to hold it. False,
    // and the grid untouched, when its size or pair count is beyond the
    // editor's.
    bool loadLevel(const brellows::levels::Level& level);
    // Plays a linked level in the test view; the edit button then shows it
    // in the editor (or says it does not fit).
    void playLink(const brellows::levels::Level& level);

    // The check in progress, if any.
    const std::optional<LevelCheck>& checkInProgress() const { return check_; }
    // Whether a check is out with the platform's background jobs.
    bool checkAway() const { return checkAway_; }
    // Whether the field's text is selected (shown highlighted).
    bool fieldSelected() const { return fieldSelected_; }

private:
    void initGrids();
    void initTypeDot();
    EditorRules::Counts counts() const;
    void writeCounts(EditorRules::Counts c);
    void setCheckText(std::string_view text);
    void setSelected(bool on);
    void openTestView(const engine::Json& level);
    void reason(std::string_view key, const std::string& why);

    std::optional<LevelCheck> check_;  // the check run here in slices (no background jobs)
    unsigned long long checkFrame_ = 0;  // frame the check was asked in
    // The check given to the platform's background jobs: its number (a new
    // check or an edit makes older answers stale) and a token its answer
    // holds weakly, gone with the editor.
    unsigned checkSerial_ = 0;
    bool checkAway_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    bool fieldSelected_ = false;
};
