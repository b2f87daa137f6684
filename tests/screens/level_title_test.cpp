// The texts with values of the sized levels' captions.
#include "screens/LevelTitle.h"

#include <gtest/gtest.h>

TEST(LevelTitle, ValuesGoInTheirMarksAndOtherBracesStay) {
    struct Case {
        const char* text;
        const char* want;
    };
    // With the values 7 and 3, {2} names no value and stays, {00} reads as index 0 and gives 7,
    // and a mark left unclosed is kept.
    for (Case c : {Case{"{0}×{0} · {1} solved", "7×7 · 3 solved"}, Case{"{1} de {0}", "3 de 7"},
                   Case{"{2} stays", "{2} stays"}, Case{"{x} {} {", "{x} {} {"}, Case{"end {0", "end {0"},
                   Case{"{00}", "7"}, Case{"", ""}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(withValues(c.text, {"7", "3"}), c.want);
    }
}
