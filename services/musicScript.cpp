/*
 * Plays clips on audio sources added to one object and trims the one-shot ones on a timer. The
 * started hook decides whether this pool serves the game; if so, it creates the list and starts
 * recycle, which sleeps and then destroys the oldest sources. PlayAudioClip feeds that list and,
 * past the bound, asks for a frame at the next check.
 */
#include "services/musicScript.h"

namespace {
// Made under an engine when its first pool starts.
struct PoolStarted {};
}  // namespace

bool musicScript::loaded() {
    engine::Engine* e = engine::Engine::currentOrNull();
    return e && e->findService<PoolStarted>();
}

engine::AudioSource* musicScript::PlayAudioClip(const engine::AudioClipPtr& clip, bool isloop) {
    if (!clip) return nullptr;
    if (isloop) {
        std::vector<engine::AudioSource*> sources;
        object().findAllInChildren(sources);
        for (engine::AudioSource* s : sources) {
            if (s->clip && s->clip->name == clip->name) {
                s->play();
                return s;
            }
        }
    }
    auto& s = object().add<engine::AudioSource>();
    s.clip = clip;
    s.minDistance = 1;
    s.maxDistance = 50;
    s.rolloff = engine::AudioSource::Rolloff::Linear;
    s.loop = isloop;
    s.play();
    if (!isloop && asgroups) {
        asgroups->push_back(&s);
        if (overfull()) engine().wakeAt(nextTrim_);
    }
    return &s;
}

void musicScript::started() {
    if (loaded()) {
        // Another pool serves the game; this one takes no part.
        engine().destroy(*this);
        return;
    }
    engine().keepAcrossLoads(object());
    // Must come after the loaded() test, which would otherwise find this pool's own mark and
    // remove the pool.
    engine().service<PoolStarted>();
    asgroups.emplace();
    startRoutine(recycle());
    // Last: an unknown scene ends this hook (logged) with the pool already running.
    if (!startScene.empty()) engine().loadSceneAsync(startScene, engine::LoadMode::Replace);
}

engine::Routine musicScript::recycle() {
    for (;;) {
        nextTrim_ = engine().time() + double(kTrimInterval);
        if (overfull()) co_await engine::wait(kTrimInterval);
        else co_await engine::waitQuietly(kTrimInterval);
        if (!overfull()) continue;
        // With 31 sources one batch leaves 16. A source that is already gone gives null and just
        // leaves the list.
        for (size_t i = 0; i < kTrimBatch && !asgroups->empty(); ++i) {
            if (engine::AudioSource* s = asgroups->front().get()) engine().destroy(*s);
            asgroups->erase(asgroups->begin());
        }
    }
}
