#pragma once

#include <string>

// The script runner writes one compact JSON object per line; these turn that
// output into a form whose diffs show what changed.

// One top-level field per line with its value compact, except that an object
// gets one key per line and an array of objects or arrays one element per
// line. Each dump starts with a "# dump N" line; a line that is not a JSON
// object is kept as it is.
std::string readableDumps(const std::string& lines);

// Empty when the texts are equal, else the number of the first differing line
// and a few lines from there on each side.
std::string firstDifference(const std::string& expected, const std::string& actual);
