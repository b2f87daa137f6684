#include "state/Flow.h"

#include "state/GameData.h"
#include "state/LevelQueue.h"

#include <string>

Flow& Flow::get() { return engine::Engine::current().service<Flow>(); }

namespace {

// The screen a door plays, for the doors that are screens.
bool screenOf(session::Door d, session::Screen& s) {
    if (d == session::Door::Sound) return false;
    s = session::Screen(uint8_t(d));
    return true;
}

}  // namespace

session::Progress Flow::progress() {
    GameData& g = GameData::getInstance();
    // GameData::difficulty is a proxy of the current engine's field: the
    // session gets the field itself.
    return {GameData::difficultyRef(), g.cLevel,      g.tipUsed,    g.tipRemain, g.levelPassed,
            g.levelPass,               g.levelStates, g.isWin,      g.isLock,    g.winLinkCount,
            enableLock,                g.levelStars,  g.winPerfect, g.moves,     &g.sized};
}

session::StoredInt Flow::stored() {
    return [](std::string_view key, int32_t fallback) { return engine::Engine::current().prefs().getInt(key, fallback); };
}

void Flow::open(session::Door d, Door door) {
    const bool was = bool(doors_[size_t(d)]);
    doors_[size_t(d)] = std::move(door);
    session::Screen s;
    if (!was && screenOf(d, s))
        run([s](session::Session& ss, session::Progress& p, double, session::Effects& out) { ss.screenStarted(p, s, out); });
}

void Flow::close(session::Door d) {
    doors_[size_t(d)] = nullptr;
    session::Screen s;
    if (screenOf(d, s)) {
        session.screenEnded(s);
        if (GameData* g = engine::Engine::current().findService<GameData>()) g->isLock = session.locked();
    }
}

void Flow::run(const Op& op) {
    if (running_) {
        queued_.push_back(op);
        return;
    }
    running_ = true;
    engine::Engine& e = engine::Engine::current();
    auto finish = [this] {
        running_ = false;
        queued_.clear();
    };
    try {
        Op next = op;
        for (size_t i = 0;; ++i) {
            effects_.clear();
            session::Progress p = progress();
            next(session, p, e.time(), effects_);
            session::Effects mine = std::move(effects_);
            play(mine);
            // A door may reset the game state (a board build): the lock is the session's.
            p.isLock = session.locked();
            if (i >= queued_.size()) break;
            next = queued_[i];
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void Flow::frame() {
    engine::Engine& e = engine::Engine::current();
    if (ticked_ == e.frameCount()) return;
    ticked_ = e.frameCount();
    const session::StoredInt read = stored();
    GameData& g = GameData::getInstance();
    g.sized.today = GameData::localDate();
    run([&read](session::Session& s, session::Progress& p, double now, session::Effects& out) { s.tick(p, read, now, out); });
    LevelQueue::get().frame(g.sized);
    // The loop may rest between frames: the next step wakes it at its time.
    for (const session::Session::Pending& step : session.pending()) e.wakeAt(step.due);
}

bool Flow::systemBack() {
    bool taken = false;
    run([&taken](session::Session& s, session::Progress& p, double now, session::Effects& out) {
        taken = s.systemBack(p, now, out);
    });
    return taken;
}

void Flow::play(const session::Effects& effects) {
    engine::Engine& e = engine::Engine::current();
    // One effect failing ends that effect, not the ones after it: the
    // session has already moved on.
    for (const session::Effect& fx : effects) e.guarded("session effect", [&] { playOne(fx); });
}

void Flow::playOne(const session::Effect& fx) {
    engine::Engine& e = engine::Engine::current();
    using K = session::Effect::Kind;
    switch (fx.kind) {
        case K::SaveInt:
            e.prefs().setInt(fx.text, fx.value);
            LevelQueue::get().changed();
            return;
        case K::SaveText:
            e.prefs().setString(fx.text, fx.text2);
            LevelQueue::get().changed();
            return;
        case K::Log: e.log(fx.text); return;
        case K::LoadScene: e.loadScene(fx.text); return;
        case K::Progression:
            if (engine::Analytics* a = e.platform().analytics)
                a->progression(engine::ProgressionStatus::Complete,
                               fx.text.empty() ? "Difficulty " + std::to_string(fx.value) : fx.text,
                               "Level " + std::to_string(int64_t(fx.value2) + 1), "Level completed");
            return;
        default: break;
    }
    const Door& door = doors_[size_t(fx.door)];
    if (!door) {
        // A screen that is not loaded has nothing to show.
        return;
    }
    door(fx);
}
