/*
 * Stands in for the platform's services in runs without a screen or speakers, keeping what was
 * asked of each in plain fields that a test can read. HeadlessPlatform owns the services and hands
 * out pointers to them. Sound is only bookkeeping: voices are compared with a clock that moves
 * when the device is updated. An ad request is logged and then passed to the inner ad if there is
 * one; events travel the other way, through the fire methods, which log them and then call the
 * game's handler.
 */
#include "engine/backend/headless/Headless.h"

#include "engine/NumberText.h"

#include <cstdio>

namespace engine::headless {

void RecordingLog::write(std::string_view line) {
    lines.emplace_back(line);
    // The precision bounds the print because a string_view need not end in a null character.
    if (echo) std::fprintf(stderr, "%.*s\n", int(line.size()), line.data());
}

int SeededRandom::range(int lo, int hi) {
    // The distribution requires lo <= hi, so an empty or reversed range yields lo and draws
    // nothing from the generator. Both ends are included: range(1, 3) can give 1, 2 or 3.
    if (hi <= lo) return lo;
    return std::uniform_int_distribution<int>(lo, hi)(gen_);
}

float SeededRandom::value() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(gen_); }

double HeadlessDevice::realtime() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

uint64_t HeadlessAudio::play(const Voice& v) {
    // Handles count up from 1, so 0 is never given to a voice.
    uint64_t h = next_++;
    voices_[h] = {v, clock_};
    started.push_back({v.clip ? v.clip->name : std::string(), v.loop, v.volume});
    return h;
}

// A handle that is unknown or already stopped is ignored.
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
    // A 0.5 second clip started at clock 2.0 plays until the clock reaches 2.5. The strict
    // comparison means that a one-shot voice without a clip, whose length is 0, never counts as
    // playing.
    return clock_ - v.start < len;
}

size_t HeadlessAudio::playingCount() const {
    size_t n = 0;
    // Voices that ran out stay in the map until they are stopped, so its size would count too
    // many; each one is asked instead.
    for (auto& [h, v] : voices_)
        if (isPlaying(h)) ++n;
    return n;
}

HeadlessPlatform::HeadlessPlatform(std::string assetDir, std::string prefsFile, uint32_t seed)
    : assets(std::move(assetDir)), random(seed) {
    // Done in the body, where every member is already constructed; log is declared after assets.
    assets.log = &log;
    if (prefsFile.empty())
        prefs = std::make_unique<MemoryPrefs>();
    else
        prefs = std::make_unique<FilePrefs>(std::move(prefsFile), &log);
}

// The result holds bare pointers into this object, which must therefore outlive every user of the
// Platform.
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
    p.ads = &ads;
    p.analytics = &analytics;
    return p;
}

}  // namespace engine::headless

namespace engine::headless {

std::string formatAmount(double amount) { return shortestText(amount); }

namespace {
template <class T>
void forget(std::vector<T*>& v, T* p) {
    // Removal is by value, so ads may be destroyed in any order and the last entry is still the
    // newest live one.
    std::erase(v, p);
}
}  // namespace

void RecordingAds::initialize(std::function<void()> done) {
    ++initializations;
    // With an inner service, calling `done` is left to it. Without one it runs before this call
    // returns, and an empty function is skipped.
    if (inner_) inner_->initialize(std::move(done));
    else if (done) done();
}

std::unique_ptr<BannerAd> RecordingAds::createBanner(std::string_view unitId, AdSize size, AdPosition position) {
    // A null inner ad makes the wrapper a fake whose events come only from calls to its fire
    // methods.
    auto b = std::make_unique<Banner>(*this, inner_ ? inner_->createBanner(unitId, size, position) : nullptr);
    b->unitId = std::string(unitId);
    b->size = size;
    b->position = position;
    return b;
}

std::unique_ptr<InterstitialAd> RecordingAds::createInterstitial(std::string_view unitId) {
    auto a = std::make_unique<Interstitial>(*this, inner_ ? inner_->createInterstitial(unitId) : nullptr);
    a->unitId = std::string(unitId);
    return a;
}

std::unique_ptr<RewardedAd> RecordingAds::createRewarded(std::string_view unitId) {
    auto a = std::make_unique<Rewarded>(*this, inner_ ? inner_->createRewarded(unitId) : nullptr);
    a->unitId = std::string(unitId);
    return a;
}

void RecordingAds::setTexts(Texts texts) {
    if (inner_) inner_->setTexts(std::move(texts));
}

void RecordingAds::setBannerOrder(int sortingOrder) {
    if (inner_) inner_->setBannerOrder(sortingOrder);
}

RecordingAds::Banner::Banner(RecordingAds& r, std::unique_ptr<BannerAd> inner) : r_(r), inner_(std::move(inner)) {
    r_.banners_.push_back(this);
    // The inner ad reports to the wrapper, not to the game, so its events are logged before the
    // game hears of them.
    if (inner_) inner_->onAdOpened = [this] { fireOpened(); };
}
RecordingAds::Banner::~Banner() { forget(r_.banners_, this); }
void RecordingAds::Banner::load() {
    // Logged before passing the call on, so that events an inner ad raises during the call come
    // after their request in the log. The other requests keep the same order.
    r_.log.push_back("load banner");
    if (inner_) inner_->load();
}
void RecordingAds::Banner::show() {
    r_.log.push_back("show banner");
    shown = true;
    if (inner_) inner_->show();
}
void RecordingAds::Banner::hide() {
    r_.log.push_back("hide banner");
    shown = false;
    if (inner_) inner_->hide();
}
void RecordingAds::Banner::fireOpened() {
    r_.log.push_back("opened banner");
    // Calls a copy, because the handler may replace onAdOpened or destroy this ad while it runs.
    // Nothing after the call may touch the ad. The other fire methods follow the same pattern.
    if (auto f = onAdOpened) f();
}

RecordingAds::Interstitial::Interstitial(RecordingAds& r, std::unique_ptr<InterstitialAd> inner)
    : r_(r), inner_(std::move(inner)) {
    r_.interstitials_.push_back(this);
    if (inner_) {
        inner_->onAdOpened = [this] { fireOpened(); };
        inner_->onAdClosed = [this] { fireClosed(); };
    }
}
RecordingAds::Interstitial::~Interstitial() { forget(r_.interstitials_, this); }
void RecordingAds::Interstitial::load() {
    r_.log.push_back("load interstitial");
    if (inner_) inner_->load();
}
// `loaded` counts only for a fake; with an inner ad, setting it has no effect.
bool RecordingAds::Interstitial::isLoaded() const { return inner_ ? inner_->isLoaded() : loaded; }
void RecordingAds::Interstitial::show() {
    r_.log.push_back("show interstitial");
    // A fake does nothing more here: the test calls fireOpened and fireClosed itself.
    if (inner_) inner_->show();
}
void RecordingAds::Interstitial::fireOpened() {
    r_.log.push_back("opened interstitial");
    if (auto f = onAdOpened) f();
}
void RecordingAds::Interstitial::fireClosed() {
    r_.log.push_back("closed interstitial");
    if (auto f = onAdClosed) f();
}

RecordingAds::Rewarded::Rewarded(RecordingAds& r, std::unique_ptr<RewardedAd> inner)
    : r_(r), inner_(std::move(inner)) {
    r_.rewardeds_.push_back(this);
    if (inner_) {
        inner_->onUserEarnedReward = [this](const AdReward& reward) { fireReward(reward); };
        inner_->onAdClosed = [this] { fireClosed(); };
    }
}
RecordingAds::Rewarded::~Rewarded() { forget(r_.rewardeds_, this); }
void RecordingAds::Rewarded::load() {
    r_.log.push_back("load rewarded");
    if (inner_) inner_->load();
}
bool RecordingAds::Rewarded::isLoaded() const { return inner_ ? inner_->isLoaded() : loaded; }
void RecordingAds::Rewarded::show() {
    r_.log.push_back("show rewarded");
    if (inner_) inner_->show();
}
void RecordingAds::Rewarded::fireReward(const AdReward& reward) {
    // An amount of 2.5 is logged as "reward 2.5".
    r_.log.push_back("reward " + formatAmount(reward.amount));
    if (auto f = onUserEarnedReward) f(reward);
}
void RecordingAds::Rewarded::fireClosed() {
    r_.log.push_back("closed rewarded");
    if (auto f = onAdClosed) f();
}

}  // namespace engine::headless
