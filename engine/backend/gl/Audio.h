#pragma once
// OpenAL voices for the engine's audio sources. Without a sound device it
// runs silent and keeps time, so that one-shot voices still end.
#include "engine/Services.h"

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine::gl {

class OpenAlAudio : public AudioDevice {
public:
    explicit OpenAlAudio(Log* log, bool tryDevice = true);
    ~OpenAlAudio() override;
    OpenAlAudio(const OpenAlAudio&) = delete;
    OpenAlAudio& operator=(const OpenAlAudio&) = delete;

    uint64_t play(const Voice& v) override;
    void stop(uint64_t handle) override;
    void setVolume(uint64_t handle, float volume) override;
    bool isPlaying(uint64_t handle) const override;
    void update(double dt) override;

    bool hasDevice() const { return ctx_ != nullptr; }
    size_t voiceCount() const { return voices_.size(); }
    // Browser: resumes the audio context (call from a user gesture).
    static void resumeAfterGesture();

    static constexpr size_t kMaxVoices = 32;

private:
    uint32_t bufferFor(const AudioClipPtr& clip);
    void release(uint64_t handle);
    Log* log_;
    void* dev_ = nullptr;
    void* ctx_ = nullptr;
    struct Buffer {
        std::weak_ptr<const AudioClip> clip;
        uint32_t id = 0;
    };
    std::unordered_map<const AudioClip*, Buffer> buffers_;
    struct V {
        uint32_t source = 0;
        bool loop = false;
        double start = 0, length = 0;  // for the silent clock
    };
    std::map<uint64_t, V> voices_;
    std::vector<uint32_t> freeSources_;
    uint64_t next_ = 1;
    double clock_ = 0;
};

}  // namespace engine::gl
