#pragma once
// The session of the current engine (session/Session.h) and the doors that
// play its effects. A screen opens its door when it starts and closes it when
// it ends; each press or report runs one session operation on a view of the
// game state and hands every effect to its door, in order. Stored keys, log
// lines and analytics are played here. An operation started while effects
// are being played (a hint that wins the board) runs after them.
//
// There is one per engine: engine.service<Flow>(), or Flow::get().
#include "engine/Engine.h"
#include "session/Session.h"

#include <array>
#include <functional>
#include <string_view>
#include <vector>

class Flow {
public:
    using Door = std::function<void(const session::Effect&)>;
    using Op = std::function<void(session::Session&, session::Progress&, double now, session::Effects&)>;

    session::Session session;
    // Levels open in order (the level menu's setting).
    bool enableLock = false;

    // The current engine's flow.
    static Flow& get();

    // A screen's door; opening the door of a screen reports it started.
    void open(session::Door d, Door door);
    void close(session::Door d);
    bool isOpen(session::Door d) const { return bool(doors_[size_t(d)]); }

    // Runs op now and plays its effects.
    void run(const Op& op);
    // A press: one of the session's operations of (progress, now, effects).
    using Press = void (session::Session::*)(session::Progress&, double, session::Effects&);
    void press(Press op) {
        run([op](session::Session& s, session::Progress& p, double now, session::Effects& out) { (s.*op)(p, now, out); });
    }
    // Once per engine frame (every screen calls it; the first call works).
    void frame();
    // The system's back (a phone's back gesture, Escape): false when the game
    // has nothing to go back to and the system's own back applies.
    bool systemBack();

    // The view of the game state the session works on.
    session::Progress progress();
    // Stored integers, read from the preference store.
    session::StoredInt stored();

private:
    friend class engine::Context;
    Flow() = default;
    void play(const session::Effects& effects);
    void playOne(const session::Effect& e);

    std::array<Door, session::kDoors> doors_{};
    std::vector<Op> queued_;
    session::Effects effects_;
    bool running_ = false;
    unsigned long long ticked_ = ~0ull;
};
