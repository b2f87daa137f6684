#pragma once
// The sized levels (endless and daily) ready to play, made ahead by the
// platform's background jobs while the player plays, and kept in the
// preference store so that a level is ready at once after a restart too.
// Each side keeps its lines under "levelsReady<side>": "<seed> <line>" per
// line. What is wanted, most wanted first: the level in play, the next two
// of its side (three from 13x13 up), today's three dailies not won, then the endless level in play
// of every side and the one after it. Lines of levels no longer wanted are
// dropped. Without background jobs (headless runs) a level is made when it
// is asked for and nothing is made ahead.
//
// There is one per engine: LevelQueue::get().
#include "engine/Engine.h"
#include "session/Session.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class LevelQueue {
public:
    static LevelQueue& get();

    // The line of level (side, seed) when it is ready, else "".
    const std::string& line(int32_t side, uint64_t seed);
    bool ready(int32_t side, uint64_t seed) { return !line(side, seed).empty(); }
    // The line of (side, seed), made here and now when it is not ready
    // ("" when no level was found).
    const std::string& lineNow(int32_t side, uint64_t seed);
    // Whether levels are made in the background on this platform.
    bool background() const;

    // The wanted levels of this state, most wanted first.
    static std::vector<std::pair<int32_t, uint64_t>> wanted(const session::Sized& s);
    // Once a frame: when no job runs and the state changed or a job ended,
    // starts the next wanted level that is not ready. With background jobs
    // the kept lines are first read a side a frame, from the second frame
    // once no tween moves (the start's screens have come in) or 1.5 s on.
    // Stores the base seed first when it is not kept yet.
    void frame(session::Sized& s);
    // The state changed (a press, a win): the wanted list is worked out again.
    void changed() { dirty_ = true; }
    bool busy() const { return busy_; }

    static std::string key(int32_t side);

private:
    friend class engine::Context;
    LevelQueue() = default;
    using Lines = std::map<uint64_t, std::string>;
    Lines& side(int32_t s);
    void keep(int32_t side, uint64_t seed, std::string line);
    void save(int32_t side);
    void dropUnwanted(const std::vector<std::pair<int32_t, uint64_t>>& want);

    std::map<int32_t, Lines> sides_;
    std::set<std::pair<int32_t, uint64_t>> failed_;  // no level found: not asked again this run
    bool dirty_ = true;
    bool busy_ = false;
    bool defined_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::string none_;
};
