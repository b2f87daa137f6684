#include "engine/backend/gl/Audio.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// AudioDecode.js
extern "C" {
int brellows_decode_ogg(int id, const void* bytes, int length, int rate);
int brellows_take_ogg(int id, void* out, int frames, int channels);
void brellows_drop_ogg(int id);
// The browser's ALC_SOFT_pause_device (its OpenAL library).
void emscripten_alcDevicePauseSOFT(ALCdevice* device);
void emscripten_alcDeviceResumeSOFT(ALCdevice* device);
EMSCRIPTEN_KEEPALIVE void brellows_ogg_decoded(int id, int channels, int frames, int rate) {
    engine::gl::OpenAlAudio::decoded(id, channels, frames, rate);
}
}
#endif

namespace engine::gl {

OpenAlAudio* OpenAlAudio::decoder_ = nullptr;
#ifdef __EMSCRIPTEN__
namespace {
bool gestured = false;  // the player touched the page: its sound may play
}  // namespace
#endif

namespace {

// Opening ALSA without any sound hardware or sound server floods stderr;
// skip the attempt when there plainly is nothing to play on.
bool soundOutputLikely() {
#ifdef __EMSCRIPTEN__
    return true;
#else
    if (std::getenv("ALSOFT_DRIVERS")) return true;
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists("/dev/snd", ec)) return true;
    if (std::getenv("PULSE_SERVER")) return true;
    if (const char* rt = std::getenv("XDG_RUNTIME_DIR"))
        if (fs::exists(fs::path(rt) / "pulse" / "native", ec) || fs::exists(fs::path(rt) / "pipewire-0", ec))
            return true;
    return false;
#endif
}

}  // namespace

OpenAlAudio::OpenAlAudio(Log* log, bool tryDevice, bool later) : log_(log) {
    decoder_ = this;
    if (tryDevice && later) {
        openLater_ = true;
        return;
    }
#ifndef __EMSCRIPTEN__
    // Opening a device takes a while: it happens beside the window's start.
    if (tryDevice) {
        opener_ = std::thread([this] { open(true); });
        return;
    }
#endif
    open(tryDevice);
    if (!note_.empty() && log_) log_->write(note_);
}

void OpenAlAudio::openDevice() {
    if (!openLater_) return;
    openLater_ = false;
    open(true);
    if (!note_.empty() && log_) log_->write(note_);
    if (!ctx_) return;
    // Voices started while silent go on from where their clock has got to.
    for (auto it = voices_.begin(); it != voices_.end();) {
        V& v = it->second;
        double at = clock_ - v.start;
        if (v.loop && v.length > 0) at = std::fmod(at, v.length);
        bool waiting = false;
        if (!v.loop && at >= v.length) {
            it = voices_.erase(it);
        } else if (startSource(v, float(at))) {
            ++it;
        } else if (decodedSound(v.clip, waiting), waiting) {
            v.source = 0;  // starts once its sound is decoded
            ++it;
        } else {
            it = voices_.erase(it);
        }
    }
}

void OpenAlAudio::prepare(const AudioClipPtr& clip) {
    bool waiting = false;
    decodedSound(clip, waiting);
}

const OpenAlAudio::Decode* OpenAlAudio::decodedSound(const AudioClipPtr& clip, bool& waiting) {
    waiting = false;
    if (!clip || !clip->encoded) return nullptr;
    auto known = decodeOf_.find(clip.get());
    if (known != decodeOf_.end()) {
        auto d = decodes_.find(known->second);
        if (d != decodes_.end() && !d->second.clip.expired()) {
            waiting = d->second.state == Decode::State::Pending;
            return d->second.state == Decode::State::Ready ? &d->second : nullptr;
        }
        decodeOf_.erase(known);  // a new clip at a freed clip's address
    }
#ifdef __EMSCRIPTEN__
    const int id = nextDecode_++;
    Decode& d = decodes_[id];
    d.clip = clip;
    decodeOf_[clip.get()] = id;
    waiting = true;
    brellows_decode_ogg(id, clip->encoded->data(), int(clip->encoded->size()), clip->sampleRate);
#endif
    return nullptr;
}

void OpenAlAudio::decoded(int id, int channels, int frames, int rate) {
    OpenAlAudio* self = decoder_;
    if (!self || self->decodes_.find(id) == self->decodes_.end()) {
#ifdef __EMSCRIPTEN__
        brellows_drop_ogg(id);
#endif
        return;
    }
    Decode& d = self->decodes_[id];
    AudioClipPtr clip = d.clip.lock();
    const bool fits = clip && (channels == 1 || channels == 2) && rate > 0 && frames > 0 &&
                      double(frames) <= kMaxClipSeconds * double(rate);
    bool taken = false;
    if (fits) {
        d.pcm.resize(size_t(frames) * size_t(channels));
#ifdef __EMSCRIPTEN__
        taken = brellows_take_ogg(id, d.pcm.data(), frames, channels) != 0;
#endif
    } else {
#ifdef __EMSCRIPTEN__
        brellows_drop_ogg(id);
#endif
    }
    if (!taken) {
        d.pcm = {};
        d.state = Decode::State::Failed;
        if (self->log_ && clip) self->log_->write("audio: the browser cannot decode the sound " + clip->name + ", silent");
    } else {
        d.channels = channels;
        d.rate = rate;
        d.state = Decode::State::Ready;
    }
    self->startWaiting();
}

// Voices that waited for their sound start where their clock has got to.
void OpenAlAudio::startWaiting() {
    if (!ctx_) return;
    for (auto it = voices_.begin(); it != voices_.end();) {
        V& v = it->second;
        if (v.source != 0) {
            ++it;
            continue;
        }
        bool waiting = false;
        decodedSound(v.clip, waiting);
        if (waiting) {
            ++it;
            continue;
        }
        double at = clock_ - v.start;
        if (v.loop && v.length > 0) at = std::fmod(at, v.length);
        if ((!v.loop && at >= v.length) || !startSource(v, float(at))) {
            it = voices_.erase(it);
        } else {
            ++it;
        }
    }
}

void OpenAlAudio::ready() const {
    if (!opener_.joinable()) return;
    opener_.join();
    if (!note_.empty() && log_) log_->write(note_);
}

void OpenAlAudio::open(bool tryDevice) {
    if (!tryDevice || !soundOutputLikely()) {
        note_ = "audio: no sound output, running silent";
        return;
    }
#ifdef __EMSCRIPTEN__
    // The page's OpenAL tops up its sources' queued buffers on a timer, 40
    // times a second by default. Every clip here is one static buffer (a
    // looping one loops natively, a one-shot is scheduled whole when it
    // starts), so the timer only notes sources that ended: ten times a second
    // will do, and costs the page's main thread a quarter as much.
    EM_ASM({ if (typeof AL !== 'undefined') AL.QUEUE_INTERVAL = 100; });
#endif
    ALCdevice* dev = alcOpenDevice(nullptr);
    if (!dev) {
        note_ = "audio: no sound device, running silent";
        return;
    }
    ALCcontext* ctx = alcCreateContext(dev, nullptr);
    if (!ctx || !alcMakeContextCurrent(ctx)) {
        if (ctx) alcDestroyContext(ctx);
        alcCloseDevice(dev);
        note_ = "audio: cannot start the sound device, running silent";
        return;
    }
    dev_ = dev;
    ctx_ = ctx;
    if (alcIsExtensionPresent(dev, "ALC_SOFT_pause_device")) {
#ifdef __EMSCRIPTEN__
        // Named directly: the browser's alcGetProcAddress would keep every
        // OpenAL function (capture too) in the page's script.
        devicePause_ = [](void* d) { emscripten_alcDevicePauseSOFT(static_cast<ALCdevice*>(d)); };
        deviceResume_ = [](void* d) { emscripten_alcDeviceResumeSOFT(static_cast<ALCdevice*>(d)); };
#else
        devicePause_ = reinterpret_cast<void (*)(void*)>(alcGetProcAddress(dev, "alcDevicePauseSOFT"));
        deviceResume_ = reinterpret_cast<void (*)(void*)>(alcGetProcAddress(dev, "alcDeviceResumeSOFT"));
#endif
        if (!devicePause_ || !deviceResume_) devicePause_ = deviceResume_ = nullptr;
    }
#ifdef __EMSCRIPTEN__
    locked_ = !gestured && EM_ASM_INT({
        try {
            if (typeof AL === 'undefined' || !AL.contexts) return 0;
            return Object.keys(AL.contexts).some(function (k) {
                var c = AL.contexts[k];
                return c && c.audioCtx && c.audioCtx.state === 'suspended';
            }) ? 1 : 0;
        } catch (e) { return 0; }
    });
#endif
    pauseMixer(true);
}

void OpenAlAudio::pauseMixer(bool pause) {
    if (!pause && locked_) return;
    if (!ctx_ || paused_ == pause) return;
    paused_ = pause;
    if (devicePause_) {
        (pause ? devicePause_ : deviceResume_)(dev_);
    } else if (pause) {
        alcSuspendContext(static_cast<ALCcontext*>(ctx_));
    } else {
        alcProcessContext(static_cast<ALCcontext*>(ctx_));
    }
}

OpenAlAudio::~OpenAlAudio() {
    if (decoder_ == this) decoder_ = nullptr;
    ready();
    if (!ctx_) return;
    for (auto& [h, v] : voices_) {
        if (v.source == 0) continue;
        alSourceStop(v.source);
        alDeleteSources(1, &v.source);
    }
    for (ALuint s : freeSources_) alDeleteSources(1, &s);
    for (auto& [k, b] : buffers_) alDeleteBuffers(1, &b.id);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(ctx_));
    alcCloseDevice(static_cast<ALCdevice*>(dev_));
}

uint32_t OpenAlAudio::bufferFor(const AudioClipPtr& clip) {
    auto it = buffers_.find(clip.get());
    if (it != buffers_.end()) {
        if (!it->second.clip.expired()) return it->second.id;
        alDeleteBuffers(1, &it->second.id);  // a new clip at a freed clip's address
        buffers_.erase(it);
    }
    // Clips released since: free their buffers (sources no longer use them).
    for (auto i = buffers_.begin(); i != buffers_.end();) {
        if (i->second.clip.expired()) {
            bool used = false;
            for (auto& [h, v] : voices_) {
                ALint b = 0;
                alGetSourcei(v.source, AL_BUFFER, &b);
                used = used || ALuint(b) == i->second.id;
            }
            if (!used) {
                alDeleteBuffers(1, &i->second.id);
                i = buffers_.erase(i);
                continue;
            }
        }
        ++i;
    }
    const std::vector<int16_t>* pcm = &clip->samples;
    int channels = clip->channels, rate = clip->sampleRate;
    const Decode* decoded = nullptr;
    if (pcm->empty()) {
        bool waiting = false;
        decoded = decodedSound(clip, waiting);
        if (!decoded) return 0;
        pcm = &decoded->pcm;
        channels = decoded->channels;
        rate = decoded->rate;
    }
    ALuint id = 0;
    alGenBuffers(1, &id);
    ALenum fmt = channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    alBufferData(id, fmt, pcm->data(), ALsizei(pcm->size() * sizeof(int16_t)), rate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &id);
        return 0;
    }
    buffers_[clip.get()] = {clip, id};
    // The buffer holds the sound now: the decoded copy goes.
    if (decoded) {
        for (auto d = decodes_.begin(); d != decodes_.end(); ++d)
            if (&d->second == decoded) {
                d->second.pcm = {};
                break;
            }
    }
    return id;
}

uint64_t OpenAlAudio::play(const Voice& v) {
    ready();
    if (!v.clip || (v.clip->samples.empty() && !v.clip->encoded) || v.clip->sampleRate <= 0 ||
        (v.clip->channels != 1 && v.clip->channels != 2))
        return 0;
    update(0);
    if (voices_.size() >= kMaxVoices) {
        // Take the oldest one-shot voice; looping music keeps its voice.
        auto victim = voices_.end();
        for (auto it = voices_.begin(); it != voices_.end(); ++it)
            if (!it->second.loop) {
                victim = it;
                break;
            }
        if (victim == voices_.end()) victim = voices_.begin();
        release(victim->first);
    }
    uint64_t h = next_++;
    V voice;
    voice.clip = v.clip;
    voice.volume = v.volume;
    voice.loop = v.loop;
    voice.start = clock_;
    voice.length = v.clip->seconds();
    if (ctx_ && !startSource(voice, 0)) {
        bool waiting = false;
        decodedSound(voice.clip, waiting);
        if (!waiting) return 0;
        voice.source = 0;  // starts once its sound is decoded
    }
    voices_[h] = voice;
    return h;
}

bool OpenAlAudio::startSource(V& voice, float offset) {
    ALuint buf = bufferFor(voice.clip);
    if (!buf) return false;
    ALuint src = 0;
    if (!freeSources_.empty()) {
        src = freeSources_.back();
        freeSources_.pop_back();
    } else {
        alGenSources(1, &src);
        if (alGetError() != AL_NO_ERROR) return false;
    }
    alSourcei(src, AL_BUFFER, ALint(buf));
    alSourcei(src, AL_LOOPING, voice.loop ? AL_TRUE : AL_FALSE);
    alSourcef(src, AL_GAIN, std::clamp(voice.volume, 0.0f, 1.0f));
    alSourcei(src, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(src, AL_POSITION, 0, 0, 0);
    if (offset > 0) alSourcef(src, AL_SEC_OFFSET, offset);
    pauseMixer(false);
    alSourcePlay(src);
    voice.source = src;
    return true;
}

void OpenAlAudio::release(uint64_t handle) {
    auto it = voices_.find(handle);
    if (it == voices_.end()) return;
    if (ctx_ && it->second.source != 0) {
        alSourceStop(it->second.source);
        alSourcei(it->second.source, AL_BUFFER, 0);
        freeSources_.push_back(it->second.source);
    }
    voices_.erase(it);
}

void OpenAlAudio::stop(uint64_t handle) {
    ready();
    release(handle);
}

void OpenAlAudio::setVolume(uint64_t handle, float volume) {
    ready();
    auto it = voices_.find(handle);
    if (it == voices_.end()) return;
    it->second.volume = volume;
    if (!ctx_ || it->second.source == 0) return;
    alSourcef(it->second.source, AL_GAIN, std::clamp(volume, 0.0f, 1.0f));
}

bool OpenAlAudio::isPlaying(uint64_t handle) const {
    ready();
    auto it = voices_.find(handle);
    if (it == voices_.end()) return false;
    const V& v = it->second;
    if (!ctx_ || v.source == 0) return v.loop || clock_ - v.start < v.length;
    ALint state = 0;
    alGetSourcei(v.source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING || state == AL_PAUSED || state == AL_INITIAL;
}

void OpenAlAudio::update(double dt) {
    ready();
    // The frame's step is the time before it: a voice started in it that
    // waits for its sound to be decoded has not missed any of it (a click
    // would be over before it could start).
    for (auto& [h, v] : voices_)
        if (std::exchange(v.fresh, false) && ctx_ && v.source == 0) v.start += dt;
    clock_ += dt;
    std::vector<uint64_t> done;
    for (auto& [h, v] : voices_)
        if (!isPlaying(h)) done.push_back(h);
    for (uint64_t h : done) release(h);
    if (!voices_.empty()) {
        idleSince_ = clock_;
    } else if (clock_ - idleSince_ >= kPauseAfter) {
        pauseMixer(true);
    }
}

void OpenAlAudio::resumeAfterGesture() {
#ifdef __EMSCRIPTEN__
    EM_ASM({
        try {
            if (typeof AL === 'undefined' || !AL.contexts) return;
            // Resuming inside the gesture unlocks the context; a device paused
            // for lack of voices goes back to sleep until the next one.
            Object.keys(AL.contexts).forEach(function (k) {
                var c = AL.contexts[k];
                if (!c || !c.audioCtx || c.audioCtx.state !== 'suspended') return;
                c.audioCtx.resume().then(function () { if (AL.paused) c.audioCtx.suspend(); }).catch(function () {});
            });
        } catch (e) {}
    });
    gestured = true;
    if (OpenAlAudio* a = decoder_; a && a->locked_) {
        a->locked_ = false;
        if (!a->voices_.empty()) a->pauseMixer(false);
    }
#endif
}

}  // namespace engine::gl
