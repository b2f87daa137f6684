/*
 * Turns the output of a script run into text that diffs well, and finds where two such texts part.
 * readableDumps cuts the output into lines, parses each with its key order kept and hands the
 * objects to writeObject, which breaks up the top level and one level below. firstDifference
 * compares two texts through the same splitLines.
 */
#include "ReadableDump.h"

#include <nlohmann/json.hpp>

#include <sstream>
#include <vector>

namespace {

using json = nlohmann::ordered_json;

// The same serialisation as the runner's own dump.
std::string compact(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// One object or array among the elements is enough to give each element its own line; an empty
// array or one of plain values, like ["d2"], stays on one line.
bool hasNested(const json& a) {
    for (const json& e : a)
        if (e.is_structured()) return true;
    return false;
}

void writeObject(std::ostringstream& out, const json& obj) {
    out << "{\n";
    std::size_t n = 0;
    for (auto& [key, value] : obj.items()) {
        out << "  " << compact(key) << ": ";
        if (value.is_object() && !value.empty()) {
            out << "{\n";
            std::size_t m = 0;
            for (auto& [k, v] : value.items())
                out << "    " << compact(k) << ": " << compact(v) << (++m < value.size() ? "," : "") << "\n";
            out << "  }";
        } else if (value.is_array() && hasNested(value)) {
            out << "[\n";
            for (std::size_t i = 0; i < value.size(); ++i)
                out << "    " << compact(value[i]) << (i + 1 < value.size() ? "," : "") << "\n";
            out << "  ]";
        } else {
            out << compact(value);
        }
        out << (++n < obj.size() ? "," : "") << "\n";
    }
    out << "}\n";
}

// "a" and "a\n" both give one line, so a missing final newline is lost here; firstDifference
// handles that case by itself.
std::vector<std::string> splitLines(const std::string& s) {
    std::vector<std::string> lines;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

}  // namespace

std::string readableDumps(const std::string& lines) {
    std::ostringstream out;
    int n = 0;
    for (const std::string& line : splitLines(lines)) {
        if (n > 0) out << "\n";
        out << "# dump " << ++n << "\n";
        // Parsing without exceptions turns bad text into a discarded value, which is no object, so
        // the line is copied unchanged.
        json j = json::parse(line, nullptr, false);
        if (j.is_object())
            writeObject(out, j);
        else
            out << line << "\n";
    }
    return out.str();
}

std::string firstDifference(const std::string& expected, const std::string& actual) {
    if (expected == actual) return "";
    std::vector<std::string> want = splitLines(expected), got = splitLines(actual);
    std::size_t i = 0;
    while (i < want.size() && i < got.size() && want[i] == got[i]) ++i;
    if (i == want.size() && i == got.size()) return "the lines are equal, the line endings differ\n";
    std::string header;
    // The last header above the difference wins; substr(2) later cuts its "# ".
    for (std::size_t h = 0; h < i && h < want.size(); ++h)
        if (want[h].starts_with("# dump ")) header = want[h];
    std::ostringstream msg;
    msg << "first difference at line " << i + 1 << (header.empty() ? "" : " (in " + header.substr(2) + ")") << "\n";
    auto show = [&](const char* name, const std::vector<std::string>& side) {
        msg << name << ":\n";
        if (i >= side.size()) msg << "  (end)\n";
        for (std::size_t k = i; k < side.size() && k < i + 3; ++k) msg << "  " << side[k] << "\n";
    };
    show("expected", want);
    show("actual", got);
    return msg.str();
}
