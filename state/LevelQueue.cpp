#include "state/LevelQueue.h"

#include "levels/Daily.h"
#include "levels/Level.h"
#include "state/GenerateJob.h"
#include "state/WorkHere.h"

#include <algorithm>
#include <charconv>

namespace {

// Levels of the side in play made beyond the one in play: more of the large
// sides, whose levels take longer to make than a quick player takes to solve.
constexpr int32_t kAhead = 2, kAheadLarge = 3, kLargeSide = 13;
// Engine seconds after which the kept lines are read even while tweens move.
constexpr double kSettle = 1.5;

// A line of a level made by the job: read back and checked before it is kept.
bool playable(const std::string& line, int32_t side) {
    auto level = brellows::levels::playableLevel(brellows::levels::readLevel(line));
    return level && level->size == side;
}

}  // namespace

LevelQueue& LevelQueue::get() { return engine::Engine::current().service<LevelQueue>(); }

std::string LevelQueue::key(int32_t side) { return "levelsReady" + std::to_string(side); }

bool LevelQueue::background() const { return engine::Engine::current().platform().jobs != nullptr; }

LevelQueue::Lines& LevelQueue::side(int32_t s) {
    auto [it, made] = sides_.try_emplace(s);
    if (!made) return it->second;
    // First use: the lines kept by an earlier run; a damaged one is dropped.
    const std::string text = engine::Engine::current().prefs().getString(key(s), "");
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string_view row(text.data() + at, end - at);
        const size_t space = row.find(' ');
        uint64_t seed = 0;
        if (space != std::string_view::npos &&
            std::from_chars(row.data(), row.data() + space, seed).ptr == row.data() + space) {
            std::string line(row.substr(space + 1));
            if (playable(line, s)) it->second.emplace(seed, std::move(line));
        }
        at = end + 1;
    }
    return it->second;
}

const std::string& LevelQueue::line(int32_t s, uint64_t seed) {
    if (s < session::kMinSide || s > session::kMaxSide) return none_;
    Lines& lines = side(s);
    auto it = lines.find(seed);
    return it == lines.end() ? none_ : it->second;
}

const std::string& LevelQueue::lineNow(int32_t s, uint64_t seed) {
    if (s < session::kMinSide || s > session::kMaxSide) return none_;
    if (ready(s, seed)) return line(s, seed);
    std::string made = generateJob(generateRequest(s, seed));
    if (made.empty()) return none_;
    keep(s, seed, std::move(made));
    return line(s, seed);
}

void LevelQueue::keep(int32_t s, uint64_t seed, std::string text) {
    side(s)[seed] = std::move(text);
    save(s);
}

void LevelQueue::save(int32_t s) {
    std::string text;
    for (const auto& [seed, l] : side(s)) {
        if (!text.empty()) text += '\n';
        text += std::to_string(seed) + " " + l;
    }
    engine::PreferenceStore& prefs = engine::Engine::current().prefs();
    if (prefs.getString(key(s), "") != text) prefs.setString(key(s), text);
}

std::vector<std::pair<int32_t, uint64_t>> LevelQueue::wanted(const session::Sized& z) {
    using session::Mode;
    std::vector<std::pair<int32_t, uint64_t>> out;
    auto add = [&out](int32_t s, uint64_t seed) {
        if (s < session::kMinSide || s > session::kMaxSide) return;
        if (std::find(out.begin(), out.end(), std::pair{s, seed}) == out.end()) out.emplace_back(s, seed);
    };
    auto solved = [&z](int32_t s) { return std::max(z.solved[size_t(s)], 0); };
    if (z.mode != Mode::Levels) add(z.side, z.seed);
    if (z.mode == Mode::Endless && z.side >= session::kMinSide && z.side <= session::kMaxSide)
        for (int32_t k = 0; k <= (z.side >= kLargeSide ? kAheadLarge : kAhead); ++k)
            add(z.side, session::endlessSeedOf(z, z.side, solved(z.side) + k));
    if (session::validDate(z.today))
        for (size_t k = 0; k < session::kDailySides.size(); ++k)
            if (!session::dailyWon(z, int32_t(k), z.today))
                add(session::kDailySides[k], session::dailySeedOf(z.today, session::kDailySides[k]));
    for (int32_t ahead = 0; ahead < 2; ++ahead)
        for (int32_t s = session::kMinSide; s <= session::kMaxSide; ++s)
            add(s, session::endlessSeedOf(z, s, solved(s) + ahead));
    return out;
}

void LevelQueue::dropUnwanted(const std::vector<std::pair<int32_t, uint64_t>>& want) {
    std::set<std::pair<int32_t, uint64_t>> keepSet(want.begin(), want.end());
    for (auto& entry : sides_) {
        const int32_t s = entry.first;
        Lines& lines = entry.second;
        const size_t before = lines.size();
        std::erase_if(lines, [&keepSet, s](const auto& kv) { return !keepSet.count({s, kv.first}); });
        if (lines.size() != before) save(s);
    }
}

void LevelQueue::frame(session::Sized& z) {
    if (busy_ || !dirty_) return;
    engine::Engine& e = engine::Engine::current();
    engine::BackgroundJobs* jobs = e.platform().jobs;
    if (!jobs) return;
    // The kept lines are read and checked a side a frame once the start has
    // settled: none before the first picture, nor while the screens the start
    // shows move in (a tween moving), for at most kSettle seconds; a tap
    // on the first screen waits for none of them.
    if (sides_.size() < size_t(session::kMaxSide - session::kMinSide + 1)) {
        e.wakeAt(e.time());
        if (e.frameCount() <= 1 || (e.time() < kSettle && e.tweens().moving())) return;
        int32_t s = session::kMinSide;
        while (s < session::kMaxSide && sides_.count(s)) ++s;
        side(s);
        if (sides_.size() < size_t(session::kMaxSide - session::kMinSide + 1)) return;
    }
    if (!defined_) {
        if constexpr (kWorkHere) jobs->define(kGenerateJob, [](const std::string& request) { return generateJob(request); });
        defined_ = true;
    }
    const auto want = wanted(z);
    dropUnwanted(want);
    for (const auto& [s, seed] : want) {
        if (ready(s, seed) || failed_.count({s, seed})) continue;
        busy_ = true;
        // Endless levels made ahead are of the base kept from now on.
        if (!z.baseKept) {
            e.prefs().setString(session::keys::endlessBase, std::to_string(z.base));
            z.baseKept = true;
        }
        std::weak_ptr<bool> alive = alive_;
        const int32_t at = s;
        const uint64_t of = seed;
        jobs->start(kGenerateJob, generateRequest(s, seed), [this, alive, at, of](bool ok, std::string made) {
            if (alive.expired()) return;
            busy_ = false;
            dirty_ = true;
            if (!ok || !playable(made, at)) {
                engine::Engine::current().log("no " + std::to_string(at) + "x" + std::to_string(at) +
                                              " level made for seed " + std::to_string(of) +
                                              (ok ? "" : ": " + made));
                // Made here when it is asked for; the others go on.
                failed_.insert({at, of});
                return;
            }
            keep(at, of, std::move(made));
        });
        return;
    }
    dirty_ = false;
}
