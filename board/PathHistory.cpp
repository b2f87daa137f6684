/*
 * Undo and redo work by swapping whole boards, so neither has to reverse the effects of a stroke.
 * A press parks a copy of the paths, and the release compares it with the board then and appends a
 * stroke only on a difference, so strokeStarted has to run before the press alters the state. Once
 * a stroke is recorded there is one more board than strokes, and loading a saved text insists on
 * the same. Restoring compares the live board with the wanted one colour by colour and turns the
 * differences into redraw effects.
 */
#include "board/PathHistory.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <set>

// --- strokes ------------------------------------------------------------------

void PathHistory::strokeStarted(const PathState& s, PathCell pressed) {
    // A second press under a held stroke must not replace the board parked by the first.
    if (s.isHolding) return;
    pending_.reset();
    if (s.isWin || pressed.id < 0 || size_t(pressed.id) >= s.ColorData.size() ||
        size_t(pressed.id) >= s.DotColorData.size())
        return;
    // On an empty cell both are 0; such a press changes nothing, so the 0 is never recorded as a
    // stroke.
    const int32_t dot = s.DotColorData[size_t(pressed.id)];
    const int32_t color = dot != 0 ? dot : s.ColorData[size_t(pressed.id)];
    Pending p{PathSnapshot::of(s), {color, true}, false};
    // Picking a path up at its last cell, right after a stroke of the same colour, goes on with
    // the same move. A press on a dot or further back on the path counts as a new one. After an
    // undo, steps_[at_ - 1] is the last stroke still on the board, not the one undone.
    if (dot == 0 && color > 0 && size_t(color) < s.paths.size() && at_ > 0 && steps_[at_ - 1].color == color) {
        const auto& path = s.paths[size_t(color)];
        p.continues = !path.empty() && path.back() == pressed.id;
    }
    pending_ = std::move(p);
}

bool PathHistory::strokeEnded(const PathState& s) {
    if (!pending_) return false;
    Pending p = std::move(*pending_);
    pending_.reset();
    PathSnapshot after = PathSnapshot::of(s);
    // Leaving here keeps the strokes that can be redone: a press without effect does not cost the
    // player the redo.
    if (after == p.before) return false;
    // A board changed outside the strokes starts the line again.
    if (boards_.empty() || boards_[at_] != p.before) {
        boards_ = {p.before};
        steps_.clear();
        at_ = 0;
        p.continues = false;
    }
    // Drops what was undone. With three strokes and at_ 1, two boards and one stroke stay; the
    // pushes below make that three and two, with at_ 2.
    boards_.resize(at_ + 1);
    steps_.resize(at_);
    p.step.newMove = !p.continues;
    steps_.push_back(p.step);
    boards_.push_back(std::move(after));
    ++at_;
    return true;
}

bool PathHistory::undo(PathState& s, PathEffects& out) {
    if (!canUndo(s)) return false;
    pending_.reset();
    --at_;
    PathRules::restoreSnapshot(s, boards_[at_], out);
    return true;
}

bool PathHistory::redo(PathState& s, PathEffects& out) {
    if (!canRedo(s)) return false;
    pending_.reset();
    ++at_;
    // at_ has already moved, so this is the board after the stroke being redone.
    PathRules::restoreSnapshot(s, boards_[at_], out);
    // The restored board may have enough pairs linked to win, and restoreSnapshot does not test
    // for that.
    PathRules::checkWin(s, out);
    return true;
}

// Undone strokes lie past at_ and do not count: "1+,1=,2+" gives 2 moves at position 3 and 1 at
// position 2.
int32_t PathHistory::moves() const {
    return int32_t(std::count_if(steps_.begin(), steps_.begin() + long(at_), [](const Step& k) { return k.newMove; }));
}

void PathHistory::clear() {
    boards_.clear();
    steps_.clear();
    at_ = 0;
    pending_.reset();
}

// --- text -----------------------------------------------------------------------

std::string PathHistory::save() const {
    if (steps_.empty()) return {};
    std::string t = "h1 " + std::to_string(at_) + " ";
    for (size_t k = 0; k < steps_.size(); ++k)
        t += (k ? "," : "") + std::to_string(steps_[k].color) + (steps_[k].newMove ? "+" : "=");
    // For two colours, one stroke that links colour 1 over cells 0 and 1 saves as "h1 1 1+ b/
    // b*0,1/". Colours without a path leave an empty place, so the slashes still tell which colour
    // is which.
    for (const PathSnapshot& b : boards_) {
        t += " b";
        for (size_t c = 1; c < b.paths.size(); ++c) {
            if (c > 1) t += "/";
            if (c < b.linkedLines.size() && b.linkedLines[c] == 1) t += "*";
            for (size_t i = 0; i < b.paths[c].size(); ++i) t += (i ? "," : "") + std::to_string(b.paths[c][i]);
        }
    }
    return t;
}

namespace {

// Empty pieces are kept, so n separators give n + 1 pieces; load relies on it for colours without
// a path. The views point into `s` and must not outlive it.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    size_t from = 0;
    for (;;) {
        size_t k = s.find(sep, from);
        out.push_back(s.substr(from, k == std::string_view::npos ? std::string_view::npos : k - from));
        if (k == std::string_view::npos) return out;
        from = k + 1;
    }
}

// Takes the whole piece or nothing: trailing characters, overflow and negative values fail.
bool number(std::string_view s, int64_t& v) {
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && end == s.data() + s.size() && v >= 0;
}

}  // namespace

std::optional<PathHistory> PathHistory::load(std::string_view text, int32_t pairs, int32_t bsize,
                                             std::string* fault) {
    auto fail = [fault](std::string why) -> std::optional<PathHistory> {
        if (fault) *fault = std::move(why);
        return std::nullopt;
    };
    std::vector<std::string_view> w = split(text, ' ');
    if (w.size() < 4 || w[0] != "h1") return fail("not a history");
    PathHistory h;
    int64_t at = 0;
    if (!number(w[1], at)) return fail("bad position '" + std::string(w[1]) + "'");
    for (std::string_view k : split(w[2], ',')) {
        int64_t c = 0;
        if (k.size() < 2 || (k.back() != '+' && k.back() != '=') || !number(k.substr(0, k.size() - 1), c) || c < 1 ||
            c > pairs)
            return fail("bad stroke '" + std::string(k) + "'");
        h.steps_.push_back({int32_t(c), k.back() == '+'});
    }
    // Three leading words, then one board more than there are strokes.
    if (w.size() != h.steps_.size() + 4) return fail("boards and strokes do not match");
    if (size_t(at) > h.steps_.size()) return fail("position past the strokes");
    h.at_ = size_t(at);
    const int64_t cells = int64_t(bsize) * bsize;
    for (size_t b = 3; b < w.size(); ++b) {
        if (w[b].empty() || w[b][0] != 'b') return fail("bad board " + std::to_string(b - 3));
        std::vector<std::string_view> colours = split(w[b].substr(1), '/');
        if (colours.size() != size_t(pairs)) return fail("board " + std::to_string(b - 3) + " has another number of colours");
        PathSnapshot snap;
        snap.paths.resize(size_t(pairs) + 1);
        // Snapshots compare by size too: if these vectors differed in length from the live
        // board's, the next stroke would start the history again.
        snap.linkedLines.assign(size_t(pairs) + 2, 0);
        // One set for the whole board, so a cell can be neither twice in a path nor in two paths.
        std::set<int64_t> seen;
        for (size_t c = 0; c < colours.size(); ++c) {
            std::string_view p = colours[c];
            if (!p.empty() && p[0] == '*') {
                snap.linkedLines[c + 1] = 1;
                p.remove_prefix(1);
            }
            if (p.empty()) continue;
            for (std::string_view cell : split(p, ',')) {
                int64_t v = 0;
                if (!number(cell, v) || v >= cells || !seen.insert(v).second)
                    return fail("bad cell '" + std::string(cell) + "' on board " + std::to_string(b - 3));
                auto& path = snap.paths[c + 1];
                if (!path.empty()) {
                    int64_t u = path.back();
                    // Column and row are compared apart because ids run on across rows: on 5
                    // columns, 4 and 5 differ by 1 but give dx -4 and dy 1, and are refused.
                    int64_t dx = v % bsize - u % bsize, dy = v / bsize - u / bsize;
                    if (std::abs(dx) + std::abs(dy) != 1)
                        return fail("cells " + std::to_string(u) + " and " + std::to_string(v) + " are not neighbours");
                }
                path.push_back(int32_t(v));
            }
        }
        h.boards_.push_back(std::move(snap));
    }
    return h;
}

// --- redrawing a board ------------------------------------------------------------

void PathRules::restoreSnapshot(PathState& s, const PathSnapshot& to, PathEffects& out) {
    const size_t colours = std::min(s.paths.size(), to.paths.size());
    auto linked = [](const std::vector<int32_t>& l, size_t c) { return c < l.size() && l[c] == 1; };
    // Who holds each cell on the wanted board, 0 for nobody. It is needed before the old cells are
    // cleared and becomes ColorData afterwards.
    std::vector<int32_t> owner(s.ColorData.size(), 0);
    for (size_t c = 1; c < to.paths.size(); ++c)
        for (int32_t v : to.paths[c])
            if (v >= 0 && size_t(v) < owner.size()) owner[size_t(v)] = int32_t(c);
    std::vector<size_t> changed;
    for (size_t c = 1; c < colours; ++c)
        if (s.paths[c] != to.paths[c] || linked(s.linkedLines, c) != linked(to.linkedLines, c)) changed.push_back(c);
    // Old cells first: their segments hide, cells left empty shrink.
    for (size_t c : changed)
        for (int32_t v : s.paths[c]) {
            out.push_back({PathEffect::HideSegments, v});
            // A cell that passes to another path is not shrunk, as the Fill further down recolours
            // it.
            if (size_t(v) < owner.size() && owner[size_t(v)] == 0) out.push_back({PathEffect::Unfill, v});
        }
    bool unlinked = false;
    // Links gained and lost must be noted before linkedLines is overwritten below.
    std::vector<size_t> relinked;
    for (size_t c : changed) {
        unlinked |= linked(s.linkedLines, c) && !linked(to.linkedLines, c);
        if (!linked(s.linkedLines, c) && linked(to.linkedLines, c)) relinked.push_back(c);
    }
    for (size_t c = 1; c < colours; ++c) s.paths[c] = to.paths[c];
    for (size_t c = 0; c < s.linkedLines.size(); ++c) s.linkedLines[c] = linked(to.linkedLines, c) ? 1 : 0;
    s.ColorData = owner;
    // Cuts describe paths of the board just replaced and could not be given back on this one.
    s.cuts.clear();
    // Then the new paths, in drawing order.
    for (size_t c : changed) {
        const auto& p = s.paths[c];
        for (size_t i = 0; i < p.size(); ++i) {
            out.push_back({PathEffect::Fill, p[i], int32_t(c)});
            if (i + 1 < p.size()) {
                int32_t diff = p[i + 1] - p[i];
                // On 5 columns, going from cell 7 to 12 is a difference of 5, so cell 7 shows its
                // Up segment.
                int32_t dir = diff == 1 ? Right : diff == -1 ? Left : diff == s.bsize ? Up : diff == -s.bsize ? Down : -1;
                if (dir >= 0) out.push_back({PathEffect::ShowSegment, p[i], int32_t(c), dir});
            }
        }
    }
    if (unlinked) out.push_back({PathEffect::UnlinkSound});
    if (relinked.empty()) return;
    // One haptic and one sound, however many colours link again; PairLinked goes out for each dot
    // on their paths.
    out.push_back({PathEffect::Haptic, -1, 0, kHapticSelection});
    out.push_back({PathEffect::LinkSound});
    for (size_t c : relinked) {
        for (int32_t v : s.paths[c])
            if (size_t(v) < s.DotColorData.size() && s.DotColorData[size_t(v)] != 0)
                out.push_back({PathEffect::PairLinked, v, int32_t(c)});
    }
}
