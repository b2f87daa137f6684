#pragma once
// The pool of audio sources on the "MusicManager" object. Looping clips
// (music) reuse the source that already holds the clip; one-shot clips always
// get a new source, and the oldest one-shot sources are destroyed in batches
// so that about 30 remain. The check runs every kTrimInterval; while there is
// nothing to trim it wakes no resting loop, and the one-shot that passes the
// bound asks for a frame at the check's time.
//
// The first pool to start keeps its object across scene loads and loads the
// main menu; a pool that starts after it removes itself.
#include "engine/Engine.h"
#include "services/AudioSourceRef.h"

#include <optional>
#include <string>
#include <vector>

class musicScript : public engine::Behaviour<musicScript> {
public:
    musicScript() = default;
    musicScript(const musicScript& o) : Behaviour(o), startScene(o.startScene) {}

    // Whether a pool has started under the current engine.
    static bool loaded();

    // Scene loaded, replacing the current one, when the first pool starts;
    // empty loads nothing (a scripted run that brings the board up alone).
    std::string startScene = "MainMenu";

    // The one-shot sources this pool created, oldest first; none until the
    // pool starts.
    std::optional<std::vector<AudioSourceRef>> asgroups;

    // Plays `clip` on a source of this object; nullptr when `clip` is null.
    engine::AudioSource* PlayAudioClip(const engine::AudioClipPtr& clip, bool isloop);

    void started() override;

    // More than this many one-shot sources are trimmed, kTrimBatch at a time.
    static constexpr size_t kMaxOneShots = 30;
    static constexpr size_t kTrimBatch = 15;
    static constexpr float kTrimInterval = 0.1f;

private:
    engine::Routine recycle();
    bool overfull() const { return asgroups && asgroups->size() > kMaxOneShots; }
    double nextTrim_ = 0;  // engine time of recycle's next check
};
