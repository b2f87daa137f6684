#pragma once
// Object-name prefixes of the board: cells and the four link segments of
// each cell. A name is prefix + column + "_" + row.

class Constants {
public:
    static constexpr const char* CELL_BACKGROUND_PREFIX = "BG_";
    static constexpr const char* CELL_RIGHT_LINE_PREFIX = "Line_Right_";
    static constexpr const char* CELL_UP_LINE_PREFIX = "Line_Up_";
    // No trailing underscore: the left segment of cell (2, 3) is "Line_Left2_3".
    static constexpr const char* CELL_LEFT_LINE_PREFIX = "Line_Left";
    static constexpr const char* CELL_DOWN_LINE_PREFIX = "Line_Down_";
};
