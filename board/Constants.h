#pragma once
// Object names of the board: the prefixes of cells and of the four link
// segments of each cell (a name is prefix + column + "_" + row), and the
// children of the templates and the confetti objects that the board code
// finds by name.

class Constants {
public:
    static constexpr const char* CELL_BACKGROUND_PREFIX = "BG_";
    static constexpr const char* CELL_RIGHT_LINE_PREFIX = "Line_Right_";
    static constexpr const char* CELL_UP_LINE_PREFIX = "Line_Up_";
    // No trailing underscore: the left segment of cell (2, 3) is "Line_Left2_3".
    static constexpr const char* CELL_LEFT_LINE_PREFIX = "Line_Left";
    static constexpr const char* CELL_DOWN_LINE_PREFIX = "Line_Down_";

    // Children of the cell template and of the dot template.
    static constexpr const char* CELL_FILL = "Fill";
    static constexpr const char* DOT = "dot";
    static constexpr const char* DOT_BURST = "Burst";
    static constexpr const char* DOT_DECORATION = "Decoration";
    static constexpr const char* DOT_DECORATION_SHADOW = "DecorationShadow";
    // The colour-blind aid's marks: the dot's (a shape with the colour id on
    // it) and the one on a fill.
    static constexpr const char* DOT_MARK = "Mark";
    static constexpr const char* DOT_MARK_NUMBER = "Number";
    static constexpr const char* PATH_MARK = "Mark";

    // The win's confetti: two objects, each with its particle system on this child.
    static constexpr const char* LEFT_CONFETTI = "LeftConfetti";
    static constexpr const char* RIGHT_CONFETTI = "RightConfetti";
    static constexpr const char* CONFETTI_PARTICLES = "Confetti";
};
