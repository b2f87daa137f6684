#pragma once
// A weak reference to an audio source component: empty once the component
// (or its object) is destroyed.
#include "engine/Engine.h"

#include <cstdint>

class AudioSourceRef {
public:
    AudioSourceRef() = default;
    AudioSourceRef(engine::AudioSource* s)  // NOLINT(google-explicit-constructor)
        : ptr_(s), cid_(s ? s->componentId() : 0), serial_(s ? s->engine().serial() : 0) {}

    engine::AudioSource* get() const {
        engine::Engine* e = engine::Engine::currentOrNull();
        if (!ptr_ || !e || e->serial() != serial_ || e->component(cid_) != ptr_) return nullptr;
        return ptr_;
    }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const AudioSourceRef& o) const { return cid_ == o.cid_ && serial_ == o.serial_; }

private:
    engine::AudioSource* ptr_ = nullptr;
    uint64_t cid_ = 0;
    uint64_t serial_ = 0;
};
