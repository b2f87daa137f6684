#pragma once
// Names of the editor scene that its builder, its components, the scripted
// runs and the browser tests share. Add names; never rename one.
namespace EditorNames {

inline constexpr const char* SCENE = "Editor";

// Found by name by the editor and its cells.
inline constexpr const char* CANVAS = "Canvas";
inline constexpr const char* BOARD_SIZE_LABEL = "txtBoardSize";
inline constexpr const char* COLOR_COUNT_LABEL = "txtColorTypes";
inline constexpr const char* JSON_FIELD = "JsonField";
inline constexpr const char* BOARD = "editorBoard";
inline constexpr const char* CELL_PARENT = "container";
inline constexpr const char* CELL_TEMPLATE = "gridori";
inline constexpr const char* CELL_FILL = "gridin";
inline constexpr const char* SWATCH_PARENT = "colorContainer";
inline constexpr const char* SWATCH_TEMPLATE = "typedotori";
inline constexpr const char* TEST_BOARD = "GameElementsContainer";
inline constexpr const char* CAMERA = "gameCam";
inline constexpr const char* CHECK_LABEL = "txtCheck";

// Prefixes of the cells and swatches the editor makes: + cell index / colour index.
inline constexpr const char* CELL_PREFIX = "grid_";
inline constexpr const char* SWATCH_PREFIX = "typeDot_";

// Buttons, by the handler they are bound to.
inline constexpr const char* SIZE_PLUS = "btnSizePlus";
inline constexpr const char* SIZE_MINUS = "btnSizeMinus";
inline constexpr const char* COLOR_PLUS = "btnColorPlus";
inline constexpr const char* COLOR_MINUS = "btnColorMinus";
inline constexpr const char* PLAY = "btnPlay";
inline constexpr const char* CLEAR = "btnClear";
inline constexpr const char* COPY = "btnCopy";
inline constexpr const char* CHECK = "btnCheck";
inline constexpr const char* COPY_LINK = "btnCopyLink";

// Texts the editor shows.
inline constexpr const char* EMPTY_LEVEL = "level map is empty or not correct";
inline constexpr const char* PLAY_TEXT = "play";
inline constexpr const char* EDIT_TEXT = "edit";
inline constexpr const char* CHECKING = "checking\u2026";
inline constexpr const char* COPY_TEXT = "copy";
inline constexpr const char* COPIED_TEXT = "copied";
// Before the level load check's reason on the check line when play refuses.
inline constexpr const char* CANNOT_PLAY = "can't play: ";

// Keys of the language files for the texts the editor shows.
inline constexpr const char* TITLE_KEY = "editorTitle";
inline constexpr const char* SIZE_KEY = "sizeLabel";
inline constexpr const char* COLORS_KEY = "colorsLabel";
inline constexpr const char* CHECK_KEY = "btnCheck";
inline constexpr const char* COPY_KEY = "btnCopy";
inline constexpr const char* COPIED_KEY = "btnCopied";
inline constexpr const char* CLEAR_KEY = "btnClear";
inline constexpr const char* PLAY_KEY = "btnPlay";
inline constexpr const char* EDIT_KEY = "btnEdit";
inline constexpr const char* CANNOT_PLAY_KEY = "cannotPlay";  // "{0}": the reason
inline constexpr const char* COPY_LINK_KEY = "btnCopyLink";
inline constexpr const char* SHARED_KEY = "btnShared";
inline constexpr const char* CANNOT_LINK_KEY = "cannotLink";       // "{0}": the reason
inline constexpr const char* LINK_NO_FIT_KEY = "linkNoFit";  // a linked level the editor cannot hold
inline constexpr const char* LINK_REFUSED_KEY = "linkRefused";     // main menu; "{0}": the reason

}  // namespace EditorNames
