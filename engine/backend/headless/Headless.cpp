#include "engine/backend/headless/Headless.h"

#include <cstdio>

namespace engine::headless {

void RecordingLog::write(std::string_view line) {
    lines.emplace_back(line);
    if (echo) std::fprintf(stderr, "%.*s\n", int(line.size()), line.data());
}

int SeededRandom::range(int lo, int hi) {
    if (hi <= lo) return lo;
    return std::uniform_int_distribution<int>(lo, hi)(gen_);
}

float SeededRandom::value() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(gen_); }

double HeadlessDevice::realtime() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

uint64_t HeadlessAudio::play(const Voice& v) {
    uint64_t h = next_++;
    voices_[h] = {v, clock_};
    started.push_back({v.clip ? v.clip->name : std::string(), v.loop, v.volume});
    return h;
}

void HeadlessAudio::stop(uint64_t handle) { voices_.erase(handle); }

void HeadlessAudio::setVolume(uint64_t handle, float volume) {
    if (auto it = voices_.find(handle); it != voices_.end()) it->second.voice.volume = volume;
}

bool HeadlessAudio::isPlaying(uint64_t handle) const {
    auto it = voices_.find(handle);
    if (it == voices_.end()) return false;
    const V& v = it->second;
    if (v.voice.loop) return true;
    double len = v.voice.clip ? v.voice.clip->seconds() : 0;
    return clock_ - v.start < len;
}

size_t HeadlessAudio::playingCount() const {
    size_t n = 0;
    for (auto& [h, v] : voices_)
        if (isPlaying(h)) ++n;
    return n;
}

HeadlessPlatform::HeadlessPlatform(std::string assetDir, std::string prefsFile, uint32_t seed)
    : assets(std::move(assetDir)), random(seed) {
    if (prefsFile.empty())
        prefs = std::make_unique<MemoryPrefs>();
    else
        prefs = std::make_unique<FilePrefs>(std::move(prefsFile), &log);
}

Platform HeadlessPlatform::platform() {
    Platform p;
    p.assets = &assets;
    p.prefs = prefs.get();
    p.random = &random;
    p.log = &log;
    p.haptics = &haptics;
    p.urls = &urls;
    p.device = &device;
    p.audio = &audio;
    p.clipboard = &clipboard;
    return p;
}

}  // namespace engine::headless
