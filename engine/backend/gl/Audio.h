#pragma once
// OpenAL voices for the engine's audio sources. Without a sound device it
// runs silent and keeps time, so that one-shot voices still end. While no
// voice plays the device is paused, so an idle game costs no mixing. The
// device opens on a thread of its own (desktop; the first call waits for
// it), or with `later` only when openDevice() is called (the browser opens it
// after the first frame); voices started before go on there. In the browser
// an OGG clip comes encoded and the page's decoder decodes it on its first
// play; its voices wait for the sound, keeping time, and go on from where
// their clock has got to.
#include "engine/Services.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace engine::gl {

class OpenAlAudio : public AudioDevice {
public:
    explicit OpenAlAudio(Log* log, bool tryDevice = true, bool later = false);
    // Opens a device put off with `later` (no-op otherwise).
    void openDevice();
    ~OpenAlAudio() override;
    OpenAlAudio(const OpenAlAudio&) = delete;
    OpenAlAudio& operator=(const OpenAlAudio&) = delete;

    uint64_t play(const Voice& v) override;
    void stop(uint64_t handle) override;
    void setVolume(uint64_t handle, float volume) override;
    bool isPlaying(uint64_t handle) const override;
    void update(double dt) override;
    void prepare(const AudioClipPtr& clip) override;

    bool hasDevice() const {
        ready();
        return ctx_ != nullptr;
    }
    // True while the device is paused for lack of voices.
    bool mixerPaused() const {
        ready();
        return paused_;
    }
    size_t voiceCount() const { return voices_.size(); }
    // Browser: resumes the audio context (call from a user gesture).
    static void resumeAfterGesture();

    static constexpr size_t kMaxVoices = 32;
    // Seconds without a voice before the device pauses (lets the last
    // sound's tail leave the output buffer).
    static constexpr double kPauseAfter = 0.5;

    // Browser decodes: reported by the page (id, format and length; 0
    // channels when the bytes were refused).
    static void decoded(int id, int channels, int frames, int rate);

private:
    uint32_t bufferFor(const AudioClipPtr& clip);
    // An encoded clip's sound: starts its decode on the first call; nullptr
    // until decoded (then `waiting`) or when it failed.
    struct Decode;
    const Decode* decodedSound(const AudioClipPtr& clip, bool& waiting);
    void startWaiting();
    void release(uint64_t handle);
    void pauseMixer(bool pause);
    void open(bool tryDevice);
    void ready() const;  // waits for the opening thread
    Log* log_;
    mutable std::thread opener_;
    bool openLater_ = false;
    std::string note_;  // what the opening has to say
    void* dev_ = nullptr;
    void* ctx_ = nullptr;
    void (*devicePause_)(void*) = nullptr;  // ALC_SOFT_pause_device
    void (*deviceResume_)(void*) = nullptr;
    bool paused_ = false;
    // Browser: the page's sound waits for the player's first gesture; the
    // device stays paused until then (its scheduling timer would run for
    // nothing), voices keep time.
    bool locked_ = false;
    double idleSince_ = 0;
    struct Buffer {
        std::weak_ptr<const AudioClip> clip;
        uint32_t id = 0;
    };
    std::unordered_map<const AudioClip*, Buffer> buffers_;
    struct V {
        AudioClipPtr clip;
        float volume = 1;
        uint32_t source = 0;
        bool loop = false;
        double start = 0, length = 0;  // for the silent clock
        bool fresh = true;             // started in the frame update() ends
    };
    std::map<uint64_t, V> voices_;
    struct Decode {
        std::weak_ptr<const AudioClip> clip;
        enum class State { Pending, Ready, Failed } state = State::Pending;
        std::vector<int16_t> pcm;
        int channels = 0, rate = 0;
    };
    std::map<int, Decode> decodes_;
    std::unordered_map<const AudioClip*, int> decodeOf_;
    int nextDecode_ = 1;
    static OpenAlAudio* decoder_;  // the instance the page reports to
    bool startSource(V& voice, float offset);
    std::vector<uint32_t> freeSources_;
    uint64_t next_ = 1;
    double clock_ = 0;
};

}  // namespace engine::gl
